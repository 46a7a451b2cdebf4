// The layer chip bar over two drawings' overlay visibility.
#include "app/screens/assessments/tender/widgets/layer_chip_bar.h"
#include "tender_kit_fixture.h"

#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <gtkmm/label.h>

#include <set>

namespace assessment_views_testing {
namespace {

using namespace quillory;

const TakeoffOverlayScope kFirst{"a1", "f1"};
const TakeoffOverlayScope kSecond{"a1", "f2"};

class LayerChipBarTest : public TenderKitTest {
protected:
    LayerChipBar* bar = nullptr;
    std::vector<LayerChipEntry> entries{{"Walls", "#ff0000", 12}, {"Floors", "#0000ff", 3}, {"Roof", std::nullopt, 1}};

    void show(std::vector<TakeoffOverlayScope> scopes) {
        start(900, 200);
        bar = place(Gtk::manage(new LayerChipBar(root->ref(), entries, std::move(scopes))));
        settle();
    }
    std::shared_ptr<TakeoffOverlayVisibilityNotifier> visibility(const TakeoffOverlayScope& scope) {
        return container->read(takeoffOverlayVisibilityProvider(scope).notifier());
    }
    std::set<std::string> hidden(const TakeoffOverlayScope& scope) {
        return visibility(scope)->state().hiddenLayers.items();
    }
    void hide(const TakeoffOverlayScope& scope, std::set<std::string> layers) {
        visibility(scope)->setState(visibility(scope)->state().copyWith({.hiddenLayers = OverlayIdSet(layers)}));
        settle();
    }
    std::string tooltip(const std::string& layer) {
        auto* chip = find("layer_chip_" + layer);
        return chip ? std::string(chip->get_tooltip_text()) : "<no chip " + layer + ">";
    }
    void tapChip(const std::string& layer) {
        tap("layer_chip_" + layer);
        settle();
    }
};

constexpr const char* kShown = "Shown on drawings. Tap to hide; hold to isolate.";
constexpr const char* kPartly = "Hidden on some drawings. Tap to hide on all; hold to isolate.";
constexpr const char* kHidden = "Hidden on drawings. Tap to show; hold to isolate.";

TEST_F(LayerChipBarTest, ATapHidesAPartlyHiddenLayerEverywhereAndASecondShowsIt) {
    show({kFirst, kSecond});
    hide(kFirst, {"Walls"});
    EXPECT_EQ(bar->visibilityOf("Walls"), LayerChipVisibility::partlyHidden);
    EXPECT_EQ(toString(bar->visibilityOf("Walls")), "LayerChipVisibility.partlyHidden");
    EXPECT_EQ(tooltip("Walls"), kPartly);
    EXPECT_EQ(tooltip("Floors"), kShown);
    EXPECT_NE(find("layer_chip_eye_disabled_visible"), nullptr);

    tapChip("Walls");
    EXPECT_EQ(hidden(kFirst), std::set<std::string>{"Walls"});
    EXPECT_EQ(hidden(kSecond), std::set<std::string>{"Walls"});
    EXPECT_EQ(tooltip("Walls"), kHidden);
    EXPECT_NE(find("layer_chip_eye_visibility_off"), nullptr);

    tapChip("Walls");
    EXPECT_TRUE(hidden(kFirst).empty());
    EXPECT_TRUE(hidden(kSecond).empty());
    EXPECT_EQ(tooltip("Walls"), kShown);
}

TEST_F(LayerChipBarTest, HoldingIsolatesTheLayerAndLeavesUnlistedLayersHidden) {
    show({kFirst, kSecond});
    hide(kFirst, {"Walls", "Basement"});
    hide(kSecond, {"Walls"});
    auto* chip = find("layer_chip_Walls");
    ASSERT_NE(chip, nullptr);
    auto input = testing_support::InputDriver::of(*chip);
    const auto point = input.at(*chip);
    input.press(point);
    EXPECT_TRUE(pumpUntil([&] { return hidden(kSecond).count("Floors") > 0; })) << "a hold isolates";
    input.release(point);
    settle();
    EXPECT_EQ(hidden(kFirst), (std::set<std::string>{"Basement", "Floors", "Roof"}));
    EXPECT_EQ(hidden(kSecond), (std::set<std::string>{"Floors", "Roof"}));
    EXPECT_EQ(tooltip("Walls"), kShown) << "the release after a hold is no tap";
}

TEST_F(LayerChipBarTest, NoneThenAllRestoresTheListedLayersOnly) {
    show({kFirst, kSecond});
    hide(kFirst, {"Basement", "Roof"});
    tap("layer_chip_bar_none");
    settle();
    EXPECT_EQ(hidden(kFirst), (std::set<std::string>{"Basement", "Floors", "Roof", "Walls"}));
    EXPECT_EQ(hidden(kSecond), (std::set<std::string>{"Floors", "Roof", "Walls"}));
    EXPECT_EQ(tooltip("Floors"), kHidden);
    tap("layer_chip_bar_all");
    settle();
    EXPECT_EQ(hidden(kFirst), std::set<std::string>{"Basement"});
    EXPECT_TRUE(hidden(kSecond).empty());
    EXPECT_EQ(tooltip("Roof"), kShown);
}

TEST_F(LayerChipBarTest, ABarWithoutScopesShowsEveryChipAndChangesNothing) {
    show({});
    hide(kFirst, {"Walls"});
    for (const auto& entry : entries) {
        EXPECT_EQ(bar->visibilityOf(entry.name), LayerChipVisibility::shown);
        EXPECT_EQ(tooltip(entry.name), kShown);
    }
    tapChip("Walls");
    tap("layer_chip_bar_none");
    tap("layer_chip_bar_all");
    bar->isolate("Floors");
    settle();
    EXPECT_EQ(hidden(kFirst), std::set<std::string>{"Walls"});
    EXPECT_EQ(tooltip("Walls"), kShown);
}

TEST_F(LayerChipBarTest, ChipsReadNameAndCountBesideTheirSwatch) {
    show({kFirst});
    EXPECT_EQ(text("layer_chip_text_Walls"), "Walls 12");
    EXPECT_EQ(text("layer_chip_text_Roof"), "Roof 1");
    auto* chip = find("layer_chip_Walls");
    ASSERT_NE(chip, nullptr);
    auto* swatch = testing_support::findByType<vondi::MeasurementSwatch>(*chip);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->color(), std::optional<std::uint32_t>(0xFFFF0000u));
    auto* bare = testing_support::findByType<vondi::MeasurementSwatch>(*find("layer_chip_Roof"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->look(), vondi::MeasurementSwatch::Look::noColor);
    layout();
    EXPECT_GE(bar->get_allocated_height(), 32);
}

TEST_F(LayerChipBarTest, OnlyHiddenLayerChangesRefreshTheBar) {
    show({kFirst, kSecond});
    const int before = bar->rebuildCount();
    visibility(kFirst)->cycleLabelDetail();
    visibility(kSecond)->toggleCompared("m1");
    settle();
    EXPECT_EQ(bar->rebuildCount(), before);
    visibility(kSecond)->toggleLayer("Roof");
    settle();
    EXPECT_EQ(bar->rebuildCount(), before + 1);
    EXPECT_EQ(tooltip("Roof"), kPartly);
}

}  // namespace
}  // namespace assessment_views_testing
