// The module's navigation stand-ins: which heading a location gets.
#include "ovrin/src/ovrin_navigation.h"

#include <gtest/gtest.h>

namespace {

TEST(OvrinNavigation, HeadingsFollowTheModuleOfTheLocation) {
    const ovrin::OvrinConfig config{.basePath = "/ovrin", .embedded = true};
    const struct {
        const char* uri;
        const char* sectionsHeading;
        const char* pageHeading;
    } cases[] = {
        {"/ovrin/finance", "FINANCE", "/ovrin/finance"},
        {"/ovrin/finance/bills?period=q1", "FINANCE", "/ovrin/finance/bills"},
        {"/ovrin/financials", "PROJECT MANAGEMENT", "/ovrin/financials"},
        {"/ovrin/projects/p1#top", "PROJECT MANAGEMENT", "/ovrin/projects/p1"},
        {"/ovrin", "PROJECT MANAGEMENT", "/ovrin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(ovrin::ovrinDefaultSectionsHeading(config, c.uri), c.sectionsHeading);
        EXPECT_EQ(ovrin::ovrinHeadingForUri(c.uri), c.pageHeading);
    }
}

}  // namespace
