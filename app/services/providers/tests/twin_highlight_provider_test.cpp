#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/twin_highlight_provider.h"

#include "engine/state/container.h"
#include "engine/state/scopes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillory {
namespace {

using Strings = std::vector<std::string>;

TEST(TwinHighlightProvider, StartsEmptyAndIsKeptPerAssessment) {
    auto container = std::make_shared<engine::ProviderContainer>();
    EXPECT_TRUE(container->read(twinHighlightProvider("a1")).isEmpty());

    TwinHighlight lit;
    lit.elementGuid = "2O2Fr$t4X7Zf8NOew3FLOH";
    lit.lineItemIds = {"li-1", "li-2"};
    lit.materialNames = {"plasterboard"};
    container->read(twinHighlightProvider("a1").notifier())->set(lit);

    EXPECT_EQ(container->read(twinHighlightProvider("a1")), lit);
    EXPECT_TRUE(container->read(twinHighlightProvider("a2")).isEmpty());

    container->read(twinHighlightProvider("a1").notifier())->clear();
    EXPECT_EQ(container->read(twinHighlightProvider("a1")), TwinHighlight{});
}

TEST(TwinHighlightProvider, ShowKeepsMaterialsTrimmedAndLowerCasedAndMatchesMeasurementsByIdOrMark) {
    auto container = std::make_shared<engine::ProviderContainer>();
    auto notifier = container->read(twinHighlightProvider("a1").notifier());
    notifier->show("g1", {"li-1"}, {"mk-1"}, {" Plasterboard ", "", "STUD", "  ", "\xC3\x89PICEA \xFF"}, {"m-1"});
    const TwinHighlight lit = container->read(twinHighlightProvider("a1"));
    EXPECT_EQ(lit.elementGuid, "g1");
    // Invalid bytes are replaced before matching; non-ASCII letters are lower-cased too.
    EXPECT_EQ(lit.materialNames, (std::set<std::string>{"plasterboard", "stud", "\xC3\xA9picea \xEF\xBF\xBD"}));
    EXPECT_TRUE(lit.hasMaterial(" plasterboard"));
    EXPECT_TRUE(lit.hasMaterial("Stud\t"));
    EXPECT_FALSE(lit.hasMaterial("plaster"));

    const struct {
        const char* id;
        Strings marks;
        bool lit;
    } cases[] = {
        {"m-1", {}, true},
        {"m-2", {"mk-9", "mk-1"}, true},
        {"m-2", {"mk-9"}, false},
        {"m-2", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(lit.hasMeasurement(c.id, c.marks), c.lit) << c.id;

    notifier->show(std::nullopt, {"li-1"}, {}, {}, {});
    EXPECT_TRUE(container->read(twinHighlightProvider("a1")).isEmpty());
}

TEST(TwinHighlightProvider, AWatcherOfTheLineItemIdsHearsOnlyTheirChanges) {
    auto container = std::make_shared<engine::ProviderContainer>();
    auto notifier = container->read(twinHighlightProvider("a1").notifier());
    std::vector<std::set<std::string>> heard;
    auto watching = container->listen(
        twinHighlightProvider("a1").select([](const TwinHighlight& h) { return h.lineItemIds; }),
        [&](const std::set<std::string>& ids) { heard.push_back(ids); });
    notifier->show("g1", {"li-1"}, {"mk-1"}, {}, {});
    notifier->show("g1", {"li-1"}, {"mk-2"}, {"brick"}, {"m-1"});
    notifier->show("g2", {"li-2"}, {"mk-2"}, {}, {});
    EXPECT_EQ(heard, (std::vector<std::set<std::string>>{{"li-1"}, {"li-2"}}));
}

TEST(TwinHighlightProvider, ClearAfterCloseClearsOnlyWhileTheContainerHoldsTheNotifier) {
    auto container = std::make_shared<engine::ProviderContainer>();
    std::shared_ptr<TwinHighlightNotifier> notifier = container->read(twinHighlightProvider("a1").notifier());
    notifier->show("g1", {"li-1"}, {}, {}, {});
    notifier->clearAfterClose();
    EXPECT_TRUE(container->read(twinHighlightProvider("a1")).isEmpty());

    notifier->show("g1", {"li-1"}, {}, {}, {});
    container->dispose();
    container.reset();
    // The pane's late call finds the notifier detached and does nothing.
    notifier->clearAfterClose();
    EXPECT_FALSE(notifier->mounted());
}

TEST(TwinPlanesVersionProvider, EachNotificationRaisesItByOneAndTheValueOutlivesItsWatchers) {
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    std::vector<int> heard;
    {
        auto watching = container->listen(twinPlanesVersionProvider, [&](int v) { heard.push_back(v); },
                                          {.fireImmediately = true});
        notifyTwinPlanesChanged(scope.ref());
        notifyTwinPlanesChanged(scope.ref());
    }
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(container->read(twinPlanesVersionProvider), 2);
}

}  // namespace
}  // namespace quillory
