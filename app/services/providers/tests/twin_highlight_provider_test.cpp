#include "app/services/providers/twin_highlight_provider.h"

#include "engine/state/container.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(TwinHighlightProvider, StartsEmptyAndIsKeptPerAssessment) {
    auto container = std::make_shared<engine::ProviderContainer>();
    EXPECT_TRUE(container->read(twinHighlightProvider("a1")).isEmpty());

    TwinHighlight lit;
    lit.elementGuid = "2O2Fr$t4X7Zf8NOew3FLOH";
    lit.lineItemIds = {"li-1", "li-2"};
    lit.materialNames = {"Plasterboard"};
    container->read(twinHighlightProvider("a1").notifier())->set(lit);

    EXPECT_EQ(container->read(twinHighlightProvider("a1")), lit);
    EXPECT_TRUE(container->read(twinHighlightProvider("a2")).isEmpty());

    container->read(twinHighlightProvider("a1").notifier())->clear();
    EXPECT_TRUE(container->read(twinHighlightProvider("a1")).isEmpty());
}

}  // namespace
}  // namespace quillory
