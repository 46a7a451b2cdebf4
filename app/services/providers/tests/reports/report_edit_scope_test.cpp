#include "app/services/providers/report_edit_scope.h"

#include "engine/state/container.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillory {
namespace {

class ReportEditScopeTest : public vondi::session_testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        signIn(account("cognito-ann", "ann@example.com"));
    }
    PinnedReportEdit pinned(const std::string& id) { return container->read(reportEditScopeProvider(id)); }
    void pin(const std::string& id, PinnedReportEdit edit) {
        container->read(reportEditScopeProvider(id).notifier())->update([&](const PinnedReportEdit&) { return edit; });
    }
};

TEST_F(ReportEditScopeTest, AnOlderEditNeverClearsANewerPin) {
    EXPECT_EQ(pinned("r1"), nullptr);
    EXPECT_EQ(container->read(reportCanvasRefreshProvider("r1")), 0);
    // Equal content, different edits: only identity counts.
    auto first = std::make_shared<const ReportAnchoredEdit>(ReportAnchoredEdit{.instruction = "x", .anchor = "b"});
    auto second = std::make_shared<const ReportAnchoredEdit>(*first);
    pin("r1", first);
    pin("r1", second);
    clearPinnedReportEditIfSame(*container->read(reportEditScopeProvider("r1").notifier()), first);
    EXPECT_EQ(pinned("r1"), second);
    clearPinnedReportEditIfSame(*container->read(reportEditScopeProvider("r1").notifier()), second);
    EXPECT_EQ(pinned("r1"), nullptr);
}

}  // namespace
}  // namespace quillory
