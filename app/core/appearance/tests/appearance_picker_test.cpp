// The appearance popover and the mobile dialog in a real window over an
// in-memory preferences store: what they mark, what they store, when they close.
#include "app/core/appearance/appearance_choices.h"
#include "app/core/appearance/appearance_quick_picker.h"
#include "app/core/ui_preferences_controller.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/appearance/widgets/hue_wheel_picker.h"
#include "vondi_common/theme/appearance/widgets/painted_box.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quillory::AppUIPreferences;
using testing_support::click;
using testing_support::findByName;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;
using vondi::GradientConfig;
using vondi::GradientDirection;
using vondi::GradientPresets;
using vondi::ThemeMode;

constexpr std::uint32_t kBlue = 0xFF2196F3u;

// A preferences holder whose first load never ends.
class LoadingPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<AppUIPreferences> build() override { return pending_.future(); }

private:
    engine::Completer<AppUIPreferences> pending_;
};

// The theme counterpart of LoadingPreferences: its completer is never completed, so a wait for
// this holder to finish loading can end only at a time limit.
class LoadingTheme : public quillory::ThemeController {
protected:
    engine::Future<quillory::ThemeSettings> build() override { return pending_.future(); }

private:
    engine::Completer<quillory::ThemeSettings> pending_;
};

class FailingTheme : public quillory::ThemeController {
protected:
    engine::Future<quillory::ThemeSettings> build() override {
        throw std::runtime_error("theme store unavailable");
        // Never reached, but co_return is what makes build a coroutine, so the exception goes to
        // the coroutine's promise instead of being thrown straight at the caller of build.
        co_return quillory::ThemeSettings{};
    }
};

// The other fields keep their defaults. Comparing a stored record with this one therefore also
// checks that a choice changed nothing besides the gradient.
AppUIPreferences withGradient(GradientConfig gradient) {
    AppUIPreferences record;
    record.useGradient = true;
    record.gradientConfig = std::move(gradient);
    return record;
}

// Each test runs against its own empty in-memory store. A test that needs stored values calls
// store before show, since show loads the controllers; after that it works on the window by widget
// name and reads the result back from the store.
class AppearancePicker : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test has to check for a
        // display itself.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
    }
    void TearDown() override {
        // The order follows the dependencies: the widgets use the scope's ref and the scope uses
        // the container. The pump then lets queued work finish while the preferences store still
        // exists. The null checks matter because some tests call this by hand before show has
        // built anything.
        window.reset();
        scope.reset();
        if (container) container->dispose();
        pumpUntilIdle();
        vondi::Preferences::setInstance(nullptr);
    }

    void store(const AppUIPreferences& record) {
        runUntilComplete(vondi::Preferences::instance()->setString("ui_preferences", record.toJson().dump()));
    }
    // Reads the store directly and not through the controller, so none means that nothing was ever
    // written, which differs from a record full of defaults.
    std::optional<AppUIPreferences> stored() {
        auto text = runUntilComplete(vondi::Preferences::instance()->getString("ui_preferences"));
        if (!text) return std::nullopt;
        return AppUIPreferences::fromJson(vondi::Json::parse(*text));
    }
    std::optional<std::string> storedThemeMode() {
        return runUntilComplete(vondi::Preferences::instance()->getString("themeMode"));
    }

    // A window with the picker at its top-left corner, the holders loaded
    // unless overridden.
    void show(std::vector<engine::Override> overrides = {}, bool waitForLoad = true, bool atRight = false) {
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        scope = std::make_unique<engine::ListenerScope>(*container);
        // A holder that never loads would leave these waits without an end, and one that fails has
        // no value to give, so tests with such overrides pass false.
        if (waitForLoad) {
            runUntilComplete(container->read(quillory::uiPreferencesControllerProvider.future()));
            runUntilComplete(container->read(quillory::themeControllerProvider.future()));
        }
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 760);
        // The window owns the layer once it is added, so this raw pointer is good only until the
        // window is reset.
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        bar->set_valign(Gtk::ALIGN_START);
        bar->set_halign(atRight ? Gtk::ALIGN_END : Gtk::ALIGN_START);
        bar->pack_start(*quillory::makeAppearanceQuickPicker(scope->ref()), false, false);
        layer->setContent(*bar);
        window->add(*layer);
        window->show_all();
        pumpUntilIdle();
    }

    Gtk::Widget* choices() { return findByName(*window, "appearance_choices"); }
    Gtk::Widget* open() {
        click(*window, "appearance_quick_picker");
        pumpUntilIdle();
        return choices();
    }
    void tap(const std::string& name) {
        click(*window, name);
        pumpUntilIdle();
    }
    // is_visible also looks at the parents, so a widget inside a hidden view counts as absent even
    // though it can be found by name.
    bool present(const std::string& name) {
        Gtk::Widget* widget = findByName(*window, name);
        return widget && widget->is_visible();
    }
    // An unknown name throws, so a misspelt one cannot pass as unmarked. A face without a mark
    // widget, or with a hidden one, is unmarked.
    bool marked(const std::string& name) {
        Gtk::Widget* face = findByName(*window, name);
        if (!face) throw std::logic_error("no " + name);
        Gtk::Widget* mark = findByName(*face, "appearance_mark");
        return mark && mark->get_visible();
    }
    std::vector<std::string> markedNames() {
        std::vector<std::string> names;
        for (Gtk::Widget* widget : testing_support::widgetTree(*window)) {
            const std::string name = widget->get_name();
            // rfind from position 0 is a prefix test. The trailing underscore matters: the row
            // named appearance_swatches does not match appearance_swatch_ and is passed over.
            if (name.rfind("appearance_swatch_", 0) != 0 && name.rfind("appearance_preset_", 0) != 0) continue;
            if (marked(name)) names.push_back(name);
        }
        return names;
    }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*window, name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    // The builder's colours as its chips paint them.
    std::vector<std::string> chipColors() {
        std::vector<std::string> colors;
        // Chips are numbered from 0 without gaps, so the first index that is not found ends the
        // list. The text leaves out the alpha: 0xFF667EEA reads as #667EEA.
        for (int i = 0; Gtk::Widget* chip = findByName(*window, "appearance_color_chip_" + std::to_string(i)); ++i) {
            auto* face = testing_support::findByType<vondi::PaintedBox>(*chip);
            colors.push_back(face && face->paint().color ? vondi::appearance::formatColorToHex(*face->paint().color)
                                                         : "<none>");
        }
        return colors;
    }

    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    engine::ui::OverlayLayer* layer = nullptr;
};

TEST_F(AppearancePicker, PresetMarksItsTileAndASwatchTurnsTheGradientOff) {
    store(withGradient(GradientPresets::sunsetGlow()));
    show();
    ASSERT_TRUE(open());
    EXPECT_EQ(markedNames(), std::vector<std::string>{"appearance_preset_Sunset Glow"});

    tap("appearance_swatch_blue");
    pumpUntilIdle();
    EXPECT_FALSE(choices()) << "a swatch closes the popover";
    const auto saved = stored();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->useGradient);
    EXPECT_EQ(saved->accentColor, kBlue);
    EXPECT_EQ(saved->gradientConfig, GradientPresets::sunsetGlow()) << "the gradient stays stored";

    ASSERT_TRUE(open());
    // The stored gradient still equals Sunset Glow, but useGradient is now false, so the preset
    // tile must lose its mark to the swatch.
    EXPECT_EQ(markedNames(), std::vector<std::string>{"appearance_swatch_blue"});
}

TEST_F(AppearancePicker, PresetTileStoresItAndCloses) {
    show();
    ASSERT_TRUE(open());
    EXPECT_TRUE(markedNames().empty()) << "the default accent is not in the palette";
    ASSERT_EQ(findByName(*window, "appearance_preset_Ocean Breeze")->get_tooltip_text(), "Ocean Breeze");
    tap("appearance_preset_Ocean Breeze");
    pumpUntilIdle();
    EXPECT_FALSE(choices());
    // The whole record is compared, so the accent colour must still be the default after a preset
    // is chosen.
    EXPECT_EQ(stored(), withGradient(GradientPresets::oceanBreeze()));
}

TEST_F(AppearancePicker, CustomizeStartsFromACustomGradientOnly) {
    struct Case {
        const char* what;
        std::optional<GradientConfig> gradient;
        std::vector<std::string> colors;
        GradientDirection direction;
    };
    const GradientConfig custom{{0xFF112233u, 0xFF445566u, 0xFF778899u}, std::nullopt,
                                GradientDirection::diagonalTRBL, std::nullopt};
    // The two cases expecting the pair despite a stored gradient differ in reason: a preset is not
    // custom, and a single colour is below the builder's minimum of 2. Both also fall back to the
    // vertical direction, so the stored horizontal one must not show.
    const Case cases[] = {
        {"no gradient", std::nullopt, {"#667EEA", "#4299E1"}, GradientDirection::vertical},
        {"a preset", GradientPresets::vibrantMesh(), {"#667EEA", "#4299E1"}, GradientDirection::vertical},
        {"a custom gradient", custom, {"#112233", "#445566", "#778899"}, GradientDirection::diagonalTRBL},
        // The builder holds 2 to 6 colours: an unusable stored one starts from the pair.
        {"a one-colour custom gradient",
         GradientConfig{{0xFF112233u}, std::nullopt, GradientDirection::horizontal, std::nullopt},
         {"#667EEA", "#4299E1"},
         GradientDirection::vertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets by hand so that each case gets an empty store and a new window. In the first
        // round this undoes the SetUp that the framework has already run.
        TearDown();
        SetUp();
        if (c.gradient) store(withGradient(*c.gradient));
        show();
        ASSERT_TRUE(open());
        tap("appearance_customize");
        EXPECT_TRUE(present("appearance_gradient_builder"));
        EXPECT_FALSE(present("appearance_main_view"));
        EXPECT_EQ(chipColors(), c.colors);
        EXPECT_EQ(text("appearance_builder_count"), "Colors (" + std::to_string(c.colors.size()) + ")");
        // Covers just the directions that the cases expect; anything other than vertical and
        // diagonalTRBL looks up the horizontal button, so a case with a further direction needs
        // its own branch.
        auto* direction = dynamic_cast<Gtk::ToggleButton*>(
            findByName(*window, std::string("appearance_direction_") +
                                    (c.direction == GradientDirection::vertical       ? "vertical"
                                     : c.direction == GradientDirection::diagonalTRBL ? "diagonalTRBL"
                                                                                      : "horizontal")));
        ASSERT_TRUE(direction);
        EXPECT_TRUE(direction->get_active());
    }
}

TEST_F(AppearancePicker, BuilderKeepsTwoToSixColours) {
    show();
    ASSERT_TRUE(open());
    tap("appearance_customize");
    EXPECT_FALSE(findByName(*window, "appearance_color_remove_0")) << "no remove badge at 2";
    // The builder starts with 2 colours, so four additions reach the limit of 6.
    for (int i = 0; i < 4; ++i) tap("appearance_color_add");
    EXPECT_EQ(chipColors().size(), 6u);
    EXPECT_EQ(chipColors().back(), "#2196F3");
    EXPECT_FALSE(findByName(*window, "appearance_color_add")) << "no add button at 6";
    EXPECT_TRUE(findByName(*window, "appearance_color_remove_5"));

    tap("appearance_color_remove_0");
    // Removing index 0 drops #667EEA; the second starting colour moves to the front, followed by
    // the four added ones, 5 in all.
    EXPECT_EQ(chipColors(), (std::vector<std::string>{"#4299E1", "#2196F3", "#2196F3", "#2196F3", "#2196F3"}));
    EXPECT_TRUE(findByName(*window, "appearance_color_add"));
    EXPECT_EQ(text("appearance_builder_count"), "Colors (5)");

    // Back drops the working colours: the builder starts afresh.
    tap("appearance_builder_back");
    EXPECT_TRUE(present("appearance_main_view"));
    EXPECT_FALSE(present("appearance_gradient_builder"));
    tap("appearance_customize");
    EXPECT_EQ(chipColors(), (std::vector<std::string>{"#667EEA", "#4299E1"}));
}

TEST_F(AppearancePicker, ChooseColorCancelKeepsTheChipAndSelectReplacesIt) {
    show();
    ASSERT_TRUE(open());
    tap("appearance_customize");
    // A failed ASSERT in here leaves only the lambda and not the test, and it needs the lambda to
    // return void.
    auto pickSomething = [&] {
        auto* picker = dynamic_cast<vondi::HueWheelPicker*>(findByName(*window, "choose_color_picker"));
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->pickerWidth(), 280);
        EXPECT_EQ(picker->areaHeight(), 224);
        EXPECT_EQ(picker->color(), 0xFF4299E1u) << "starts at the chip's colour";
        // The wheel's centre: no saturation, at the chip's brightness.
        picker->pickAt(picker->pickerWidth() / 2.0, picker->areaHeight() / 2.0);
    };

    tap("appearance_color_chip_1");
    ASSERT_TRUE(present("choose_color_dialog"));
    EXPECT_EQ(text("choose_color_title"), "Choose Color");
    pickSomething();
    tap("choose_color_cancel");
    EXPECT_FALSE(present("choose_color_dialog"));
    EXPECT_EQ(chipColors(), (std::vector<std::string>{"#667EEA", "#4299E1"}));
    // Changing colours in the builder is not saved by itself; the store stays empty until the
    // gradient is applied.
    EXPECT_FALSE(stored()) << "nothing stored";

    tap("appearance_color_chip_1");
    pickSomething();
    tap("choose_color_select");
    EXPECT_FALSE(present("choose_color_dialog"));
    // The chip was #4299E1, whose brightest channel is E1. With no saturation at the same
    // brightness all three channels become E1, hence #E1E1E1.
    EXPECT_EQ(chipColors(), (std::vector<std::string>{"#667EEA", "#E1E1E1"}));
    EXPECT_TRUE(present("appearance_gradient_builder")) << "the builder stays open";
}

TEST_F(AppearancePicker, ApplyStoresAnUnnamedGradientThatMarksNoTile) {
    store(withGradient(GradientPresets::sunsetGlow()));
    show();
    ASSERT_TRUE(open());
    tap("appearance_customize");
    tap("appearance_color_add");
    tap("appearance_direction_horizontal");
    tap("appearance_apply_gradient");
    pumpUntilIdle();
    EXPECT_FALSE(choices());
    // The stored gradient was a preset, so the builder began with its own pair and not with the
    // Sunset Glow colours; the add button then appended blue as the third.
    const GradientConfig applied{{0xFF667EEAu, 0xFF4299E1u, kBlue}, std::nullopt, GradientDirection::horizontal,
                                 std::nullopt};
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->gradientConfig, applied);
    EXPECT_TRUE(stored()->useGradient);

    ASSERT_TRUE(open());
    // No swatch is marked because the gradient is in use, and no tile because the gradient equals
    // none of the presets.
    EXPECT_TRUE(markedNames().empty());
    tap("appearance_customize");
    // The applied gradient now counts as custom, so this time the builder starts from its three
    // colours.
    EXPECT_EQ(chipColors(), (std::vector<std::string>{"#667EEA", "#4299E1", "#2196F3"}));
}

// The app bar's button sits at the top right: the popover hangs from its
// right edge, and the wider builder grows to the left, not off the window.
TEST_F(AppearancePicker, PopoverKeepsItsRightEdgeOnTheButtonAsTheBuilderWidens) {
    show({}, true, true);
    ASSERT_TRUE(open());
    Gtk::Widget* button = findByName(*window, "appearance_quick_picker");
    Gtk::Widget* card = findByName(*window, "appearance_popover");
    ASSERT_TRUE(card);
    // The button and the card sit in different parents, so both are translated into the layer's
    // coordinates before they are compared.
    auto rightEdge = [&](Gtk::Widget& widget) {
        int x = 0;
        int y = 0;
        widget.translate_coordinates(*layer, 0, 0, x, y);
        return x + widget.get_allocated_width();
    };
    auto topEdge = [&](Gtk::Widget& widget) {
        int x = 0;
        int y = 0;
        widget.translate_coordinates(*layer, 0, 0, x, y);
        return y;
    };
    // GTK reports a width of 1 for a widget that has not been allocated yet, so a greater value
    // shows that the card has been laid out.
    testing_support::pumpUntil([&] { return card->get_allocated_width() > 1; });
    const int mainWidth = card->get_allocated_width();
    EXPECT_EQ(mainWidth, 320) << "the card, shadow margin aside";
    // These two checks hold because the popover's frame has a margin only on the left (14) and at
    // the bottom (16); a top or right margin would move the card away from the button.
    EXPECT_EQ(rightEdge(*card), rightEdge(*button));
    EXPECT_EQ(topEdge(*card), topEdge(*button) + button->get_allocated_height());

    tap("appearance_customize");
    // The builder's width arrives with a later layout pass, so the old width has to be waited out
    // first.
    testing_support::pumpUntil([&] { return card->get_allocated_width() != mainWidth; });
    EXPECT_EQ(card->get_allocated_width() - mainWidth, 40) << "320 wide, then 360";
    EXPECT_EQ(rightEdge(*card), rightEdge(*button));
}

TEST_F(AppearancePicker, ThemeChipWritesBothHoldersAndStaysOpen) {
    show();
    ASSERT_TRUE(open());
    auto* system = dynamic_cast<Gtk::ToggleButton*>(findByName(*window, "appearance_theme_system"));
    auto* dark = dynamic_cast<Gtk::ToggleButton*>(findByName(*window, "appearance_theme_dark"));
    ASSERT_TRUE(system && dark);
    EXPECT_TRUE(system->get_active());
    EXPECT_FALSE(dark->get_active());

    // The selected chip counts as a choice too, and stays selected.
    tap("appearance_theme_system");
    // The write may still be under way after the click, so the key is waited for before it is
    // read.
    testing_support::pumpUntil([&] { return storedThemeMode().has_value(); });
    EXPECT_EQ(storedThemeMode(), "system");
    EXPECT_TRUE(system->get_active());

    tap("appearance_theme_dark");
    testing_support::pumpUntil([&] { return storedThemeMode().has_value() && stored().has_value(); });
    EXPECT_EQ(storedThemeMode(), "dark");
    // The mode is kept twice, under the themeMode key and in the interface preferences record, and
    // one tap has to update both.
    EXPECT_EQ(stored()->themeMode, ThemeMode::dark);
    EXPECT_TRUE(choices()) << "the popover stays open";
    EXPECT_TRUE(dark->get_active());
    EXPECT_FALSE(system->get_active());
}

TEST_F(AppearancePicker, SwatchBeforePreferencesLoadSavesNothingAndCloses) {
    show({quillory::uiPreferencesControllerProvider.overrideWith(
             [] { return std::make_shared<LoadingPreferences>(); })},
         false);
    ASSERT_TRUE(open());
    EXPECT_TRUE(markedNames().empty()) << "the default record's accent matches no swatch";
    tap("appearance_swatch_teal");
    pumpUntilIdle();
    EXPECT_FALSE(choices());
    // A choice made during loading is dropped, so a record built on defaults never reaches the
    // store.
    EXPECT_FALSE(stored());
}

TEST_F(AppearancePicker, ThemeRowOnlyOnceTheThemeSettingsAreLoaded) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<quillory::ThemeController>()> holder;
        bool row;
    };
    const Case cases[] = {
        {"loaded", [] { return std::make_shared<quillory::ThemeController>(); }, true},
        {"loading", [] { return std::make_shared<LoadingTheme>(); }, false},
        {"failed", [] { return std::make_shared<FailingTheme>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Passing false skips both waits, as the theme holder may never load or may fail; the
        // preferences, which do load here, are then awaited on their own.
        show({quillory::themeControllerProvider.overrideWith(c.holder)}, false);
        runUntilComplete(container->read(quillory::uiPreferencesControllerProvider.future()));
        // The loaded and failed holders settle and end this early. The loading one never does, so
        // it uses up the 200 ms and the test goes on with the holder still pending.
        testing_support::pumpUntil([&] { return !container->read(quillory::themeControllerProvider).isLoading(); },
                                   std::chrono::milliseconds(200));
        ASSERT_TRUE(open());
        EXPECT_EQ(present("appearance_theme_row"), c.row);
        // The swatches do not depend on the theme settings, so they must be there in all three
        // cases.
        EXPECT_TRUE(present("appearance_swatches"));
    }
}

TEST_F(AppearancePicker, MobileDialogOutlivesItsOpenerAndClosesOnAChoice) {
    show();
    auto* opener = Gtk::manage(new Gtk::Label("Appearance"));
    auto* bar = dynamic_cast<Gtk::Box*>(layer->get_child());
    bar->pack_start(*opener, false, false);
    // show_all ran on the window before this label was added, so it has to be shown separately.
    opener->show();
    quillory::showMobileAppearanceDialog(scope->ref(), *opener);
    // The drawer that opened it goes away first.
    bar->remove(*opener);
    pumpUntilIdle();
    ASSERT_TRUE(present("mobile_appearance_dialog"));
    EXPECT_TRUE(present("appearance_theme_row"));

    tap("appearance_preset_Peachy");
    pumpUntilIdle();
    EXPECT_FALSE(present("mobile_appearance_dialog"));
    EXPECT_EQ(stored(), withGradient(GradientPresets::peachy()));
}

}  // namespace
