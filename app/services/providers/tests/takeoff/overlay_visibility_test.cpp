// The overlay visibility of one drawing: the focus toggle, the other
// operations and the copy that tells a cleared compared mark from one left out.
#include "app/services/providers/takeoff_overlay_visibility_provider.h"

#include "testing/loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quillory;
using vondi::MeasurementLabelDetail;

namespace {

using Ids = std::set<std::string>;
using Op = std::function<void(TakeoffOverlayVisibilityNotifier&)>;

struct VisibilityCase {
    const char* name;
    TakeoffOverlayVisibility start;
    std::vector<Op> ops;
    TakeoffOverlayVisibility expected;
};

TakeoffOverlayVisibility focused(Ids ids) { return TakeoffOverlayVisibility{}.copyWith({.focusedOverlayIds = ids}); }

TakeoffOverlayVisibility busy() {
    return TakeoffOverlayVisibility{.hiddenLayers = {"L1"},
                                    .hiddenOverlayIds = {"h"},
                                    .shownOverlayIds = {"s"},
                                    .focusedOverlayIds = {"f"},
                                    .comparedMarkId = "m",
                                    .labelDetail = MeasurementLabelDetail::quantity};
}

Op focus(Ids ids) {
    return [ids](TakeoffOverlayVisibilityNotifier& n) { n.toggleFocus(ids); };
}

TEST(TakeoffOverlayVisibility, OperationsTable) {
    TakeoffOverlayVisibility hiddenA;
    hiddenA.hiddenOverlayIds = {"a", "b"};
    hiddenA.shownOverlayIds = {"c"};
    const std::vector<VisibilityCase> cases = {
        {"same set twice clears", {}, {focus({"a", "b"}), focus({"a", "b"})}, {}},
        {"order ignored", {}, {focus({"a", "b"}), focus({"b", "a"})}, {}},
        {"subset replaces", focused({"a", "b"}), {focus({"a"})}, focused({"a"})},
        {"empty while focused sets empty", focused({"a"}), {focus({})}, {}},
        {"empty while nothing stays empty", {}, {focus({})}, {}},
        {"focus keeps other fields", busy(), {focus({"x"})}, busy().copyWith({.focusedOverlayIds = Ids{"x"}})},
        {"compare sets", {}, {[](auto& n) { n.toggleCompared("m"); }}, TakeoffOverlayVisibility{.comparedMarkId = "m"}},
        {"compare again clears", {}, {[](auto& n) { n.toggleCompared("m"); }, [](auto& n) { n.toggleCompared("m"); }}, {}},
        {"compare another replaces", TakeoffOverlayVisibility{.comparedMarkId = "m"},
         {[](auto& n) { n.toggleCompared("k"); }}, TakeoffOverlayVisibility{.comparedMarkId = "k"}},
        {"layer hides", {}, {[](auto& n) { n.toggleLayer("L"); }}, TakeoffOverlayVisibility{.hiddenLayers = {"L"}}},
        {"layer shows again", TakeoffOverlayVisibility{.hiddenLayers = {"L", "M"}},
         {[](auto& n) { n.toggleLayer("L"); }}, TakeoffOverlayVisibility{.hiddenLayers = {"M"}}},
        {"hidden ids shown", hiddenA, {[](auto& n) { n.toggleOverlayIds({"a"}, true); }},
         TakeoffOverlayVisibility{.hiddenOverlayIds = {"b"}, .shownOverlayIds = {"a", "c"}}},
        {"shown ids hidden", hiddenA, {[](auto& n) { n.toggleOverlayIds({"c", "d"}, false); }},
         TakeoffOverlayVisibility{.hiddenOverlayIds = {"a", "b", "c", "d"}}},
        {"an id in neither set seen hidden is shown", {}, {[](auto& n) { n.toggleOverlayIds({"x"}, true); }},
         TakeoffOverlayVisibility{.shownOverlayIds = {"x"}}},
        {"only a hidden layer: shown, others listed hidden, unlisted kept", TakeoffOverlayVisibility{.hiddenLayers = {"Old", "B"}},
         {[](auto& n) { n.showOnlyLayer("B", {"A", "B", "C"}); }},
         TakeoffOverlayVisibility{.hiddenLayers = {"A", "C", "Old"}}},
        {"all visible", busy(), {[](auto& n) { n.setAllVisible(true, {"x", "y"}); }},
         TakeoffOverlayVisibility{.comparedMarkId = "m", .labelDetail = MeasurementLabelDetail::quantity}},
        {"all hidden with no marks still clears", busy(), {[](auto& n) { n.setAllVisible(false, {}); }},
         TakeoffOverlayVisibility{.comparedMarkId = "m", .labelDetail = MeasurementLabelDetail::quantity}},
        {"all hidden hides the page's marks", busy(), {[](auto& n) { n.setAllVisible(false, {"x", "y"}); }},
         TakeoffOverlayVisibility{.hiddenOverlayIds = {"x", "y"},
                                  .comparedMarkId = "m",
                                  .labelDetail = MeasurementLabelDetail::quantity}},
        {"label full to quantity", {}, {[](auto& n) { n.cycleLabelDetail(); }},
         TakeoffOverlayVisibility{.labelDetail = MeasurementLabelDetail::quantity}},
        {"label quantity to none", {}, {[](auto& n) { n.cycleLabelDetail(); }, [](auto& n) { n.cycleLabelDetail(); }},
         TakeoffOverlayVisibility{.labelDetail = MeasurementLabelDetail::none}},
        {"label back to full", {},
         {[](auto& n) { n.cycleLabelDetail(); }, [](auto& n) { n.cycleLabelDetail(); },
          [](auto& n) { n.cycleLabelDetail(); }},
         {}},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ProviderContainer container;
        const auto member = takeoffOverlayVisibilityProvider(TakeoffOverlayScope{"a1", "f1"});
        EXPECT_EQ(container.read(member), TakeoffOverlayVisibility{});
        auto notifier = container.read(member.notifier());
        notifier->setState(c.start);
        for (const Op& op : c.ops) op(*notifier);
        EXPECT_EQ(container.read(member), c.expected);
    }
}

TEST(TakeoffOverlayVisibility, CopyWithTellsAClearedComparedMarkFromOneLeftOut) {
    const TakeoffOverlayVisibility start = busy();
    EXPECT_EQ(start.copyWith({}).comparedMarkId, std::optional<std::string>("m"));
    EXPECT_EQ(start.copyWith({.labelDetail = MeasurementLabelDetail::none}).comparedMarkId,
              std::optional<std::string>("m"));
    const auto cleared = start.copyWith({.comparedMarkId = std::optional<std::optional<std::string>>(std::in_place)});
    EXPECT_EQ(cleared.comparedMarkId, std::nullopt);
    EXPECT_EQ(cleared.hiddenLayers, start.hiddenLayers);
    EXPECT_EQ(start.copyWith({.comparedMarkId = std::optional<std::string>("k")}).comparedMarkId,
              std::optional<std::string>("k"));
}

TEST(TakeoffOverlayVisibility, AScopeKeepsItsStateWhenUnwatched) {
    engine::ProviderContainer container;
    const auto member = takeoffOverlayVisibilityProvider(TakeoffOverlayScope{"a1", "f1"});
    {
        auto watching = container.listen(member, [](const auto&) {});
        container.read(member.notifier())->toggleLayer("L");
        watching.close();
    }
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(container.exists(member));
    EXPECT_EQ(container.read(member).hiddenLayers, Ids{"L"});
}

TEST(TakeoffOverlayVisibility, EqualScopesAreOneMemberAndOthersApart) {
    engine::ProviderContainer container;
    container.read(takeoffOverlayVisibilityProvider(TakeoffOverlayScope{"a1", "f1"}).notifier())->toggleLayer("L");
    std::string assessment = "a";
    assessment += "1";
    EXPECT_EQ(container.read(takeoffOverlayVisibilityProvider(TakeoffOverlayScope{assessment, "f1"})).hiddenLayers,
              Ids{"L"});
    EXPECT_TRUE(container.read(takeoffOverlayVisibilityProvider(TakeoffOverlayScope{"a1", "f2"})).hiddenLayers.empty());
    EXPECT_TRUE(container.read(takeoffOverlayVisibilityProvider(TakeoffOverlayScope{"a2", "f1"})).hiddenLayers.empty());
}

}  // namespace
