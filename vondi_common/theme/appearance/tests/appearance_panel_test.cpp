/*
 * Drives the appearance settings panel in a real GTK window and checks what it shows and which
 * callbacks it makes. Tests build a preferences record, mount the panel through the fixture's
 * show(), act on widgets found by name and then compare the recorded calls. The callbacks only
 * record, so nothing is stored by itself: a test plays the host by passing the next record to
 * setPreferences. The last test mounts the theme mode selector alone, to check its layout at a
 * given width.
 */
#include "vondi_common/theme/appearance/widgets/appearance_settings_panel.h"

#include "testing/widgets.h"
#include "vondi_common/theme/appearance/tests/appearance_test_support.h"
#include "vondi_common/theme/appearance/widgets/accent_color_picker.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/appearance/widgets/custom_gradient_builder.h"
#include "vondi_common/theme/appearance/widgets/gradient_preset_grid.h"
#include "vondi_common/theme/appearance/widgets/hue_wheel_picker.h"
#include "vondi_common/theme/appearance/widgets/theme_mode_selector.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::click;
using testing_support::findByName;
using testing_support::findLabelByText;
using vondi::AppearancePanelCallbacks;
using vondi::AppearanceSettingsPanel;
using vondi::AppStyle;
using vondi::GradientConfig;
using vondi::GradientDirection;
using vondi::GradientPresets;
using vondi::ThemeMode;
using vondi::UIPreferencesBase;

// Every callback the panel made, in order.
struct Calls {
    // Theme, style and mode entries carry their value, as in "theme dark"; accent and gradient
    // entries are bare words, with the latest value kept in the fields below.
    std::vector<std::string> log;
    std::optional<GradientConfig> lastGradient;
    std::optional<std::uint32_t> lastAccent;

    // The lambdas capture this, so the object must stay in place and outlive the panel that holds
    // them.
    AppearancePanelCallbacks callbacks() {
        return {
            .onThemeModeChanged = [this](ThemeMode m) { log.push_back("theme " + std::string(vondi::themeModeName(m))); },
            .onAccentColorChanged = [this](std::uint32_t c) { log.push_back("accent"); lastAccent = c; },
            .onGradientModeChanged = [this](bool on) { log.push_back(on ? "gradient on" : "gradient off"); },
            .onGradientChanged = [this](const GradientConfig& g) { log.push_back("gradient"); lastGradient = g; },
            .onStyleChanged = [this](AppStyle s) { log.push_back("style " + std::string(vondi::appStyleName(s))); },
        };
    }
};

// The accent colour is fixed because the dialog test relies on it: it is the colour reported when
// nothing is picked, and its brightest channel, 0xF3, gives the expected grey.
UIPreferencesBase record(bool useGradient, std::optional<GradientConfig> gradient = std::nullopt) {
    UIPreferencesBase out;
    out.accentColor = 0xFF2196F3u;
    out.useGradient = useGradient;
    out.gradientConfig = std::move(gradient);
    return out;
}

// Builds opaque greys that differ by index, 0xFF101010, 0xFF202020 and so on up to 0xFF606060 for
// six, so a test can tell which colour was removed. It sets neither stops nor a preset name, so
// the result equals no named preset.
GradientConfig custom(std::size_t colorCount, GradientDirection direction = GradientDirection::horizontal) {
    GradientConfig out;
    for (std::size_t i = 0; i < colorCount; ++i) {
        out.colors.push_back(0xFF000000u | (0x101010u * static_cast<std::uint32_t>(i + 1)));
    }
    out.direction = direction;
    return out;
}

int countNamedWithPrefix(Gtk::Widget& root, const std::string& prefix) {
    int count = 0;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        // Visibility is not checked, so hidden widgets in the tree count too.
        if (widget->get_name().rfind(prefix, 0) == 0) ++count;
    }
    return count;
}

// The font size a label is drawn at, in logical pixels: a size among its own
// attributes, else the one its style gives it.
double fontPixels(Gtk::Widget& widget) {
    const double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    // The resolution is negative when the screen has none set, hence the fallback. At 96 dpi the
    // factor is 96 / 72, so 12 points are 16 pixels.
    const double pointsToPixels = (dpi > 0 ? dpi : 96.0) / 72.0;
    if (PangoAttrList* attributes = gtk_label_get_attributes(GTK_LABEL(widget.gobj()))) {
        // A fresh iterator stands on the first range of the text, so a size that begins further on
        // is not seen.
        PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
        std::optional<double> own;
        // An absolute size is already in device units and needs only the PANGO_SCALE division; the
        // other kind is in points and is converted as well.
        if (PangoAttribute* a = pango_attr_iterator_get(it, PANGO_ATTR_ABSOLUTE_SIZE)) {
            own = static_cast<double>(reinterpret_cast<PangoAttrSize*>(a)->size) / PANGO_SCALE;
        } else if (PangoAttribute* p = pango_attr_iterator_get(it, PANGO_ATTR_SIZE)) {
            own = static_cast<double>(reinterpret_cast<PangoAttrSize*>(p)->size) / PANGO_SCALE * pointsToPixels;
        }
        // The iterator has to be freed before the early return below; the attribute list still
        // belongs to the label.
        pango_attr_iterator_destroy(it);
        if (own) return *own;
    }
    GtkStyleContext* context = gtk_widget_get_style_context(widget.gobj());
    PangoFontDescription* font = nullptr;
    // The getter hands out a copy of the font description, which is why it is freed once the size
    // has been read.
    gtk_style_context_get(context, gtk_style_context_get_state(context), GTK_STYLE_PROPERTY_FONT, &font, nullptr);
    double size = static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
    // GTK keeps CSS pixels as points at the screen's resolution.
    if (!pango_font_description_get_size_is_absolute(font)) size *= pointsToPixels;
    pango_font_description_free(font);
    return size;
}

// Holds the window and the call record for one test. Members are destroyed in reverse order, so
// the scroller and window go before calls, which the panel's callbacks point into.
class AppearancePanel : public ::testing::Test {
protected:
    // A skip raised in SetUp also keeps the test body from running, so no body touches the window
    // without a display.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    }

    Calls calls;
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;

    // Meant to be called once per test, since the window and the scroller each take a single
    // child. The panel is managed, so its container deletes it and the returned reference is good
    // only while the fixture lives.
    AppearanceSettingsPanel& show(const UIPreferencesBase& preferences) {
        auto* panel = Gtk::manage(new AppearanceSettingsPanel(preferences, calls.callbacks()));
        scroller.add(*panel);
        window.add(scroller);
        appearance_testing::showAndSettle(window, 700, 900);
        return *panel;
    }

    // Scrolls down to the gradient builder, opens it and scrolls to its end, as a user would.
    void openBuilder(vondi::CustomGradientBuilder& builder) {
        auto input = testing_support::InputDriver::of(scroller);
        input.scroll(input.at(scroller), 0, 100);
        testing_support::tap(*builder.get_label_widget());
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(builder.get_expanded());
        // Opening the expander makes the content taller, so the earlier scroll no longer reaches
        // the end.
        input.scroll(input.at(scroller), 0, 100);
    }
};

// Both records carry the same gradient, so useGradient alone decides which sections exist. The
// sections of the other mode are absent rather than hidden: their accessors return null and their
// labels cannot be found.
TEST_F(AppearancePanel, ShowsTheSectionsOfTheColourMode) {
    AppearanceSettingsPanel& panel = show(record(true, GradientPresets::sunsetGlow()));
    for (const char* text : {"Theme", "Style", "Color Mode", "Gradient Style", "Preset Gradients", "Aurora", "Crystal",
                             "Velvet", "Single Color", "Gradient", "Custom Gradient Builder"}) {
        EXPECT_TRUE(findLabelByText(panel, text)) << text;
    }
    EXPECT_FALSE(findLabelByText(panel, "Accent Color"));
    EXPECT_FALSE(panel.accentColorPicker());

    panel.setPreferences(record(false, GradientPresets::sunsetGlow()));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(findLabelByText(panel, "Accent Color"));
    EXPECT_TRUE(findLabelByText(panel, "Quick Picks"));
    EXPECT_FALSE(findLabelByText(panel, "Gradient Style"));
    EXPECT_FALSE(panel.presetGrid());
    EXPECT_FALSE(panel.gradientBuilder());
    EXPECT_FALSE(findByName(panel, "gradient_preset_Sunset Glow"));
}

TEST_F(AppearancePanel, HighlightsOnlyTheStoredPreset) {
    AppearanceSettingsPanel& panel = show(record(true, GradientPresets::fireAndIce()));
    EXPECT_EQ(panel.presetGrid()->highlightedNames(), std::vector<std::string>{"Fire & Ice"});
    // Each of the 19 presets has a tile named after it, and the badge inside shares the prefix,
    // which makes 38 matches. Badges of unselected tiles are in the tree but not visible.
    EXPECT_EQ(countNamedWithPrefix(panel, "gradient_preset_"), 19 + 19);  // tiles and their badges
    EXPECT_TRUE(findByName(*findByName(panel, "gradient_preset_Fire & Ice"), "gradient_preset_badge")->get_visible());
    EXPECT_FALSE(findByName(*findByName(panel, "gradient_preset_Peachy"), "gradient_preset_badge")->get_visible());

    // A gradient without a preset name must clear the highlight, not leave it on the previous
    // tile.
    panel.setPreferences(record(true, custom(3)));
    EXPECT_TRUE(panel.presetGrid()->highlightedNames().empty());

    click(panel, "gradient_preset_Peachy");
    EXPECT_EQ(calls.log, std::vector<std::string>{"gradient"});
    // Equality covers presetName as well, so the reported gradient must carry its name and not
    // just the right colours.
    EXPECT_EQ(calls.lastGradient, GradientPresets::peachy());
}

// A stored preset does not load into the builder, which shows its own two colours, while a stored
// custom gradient does. The test then follows that gradient from editing through apply and back in
// from the host.
TEST_F(AppearancePanel, TheBuilderStartsFromItsOwnPairWhenAPresetIsChosen) {
    AppearanceSettingsPanel& panel = show(record(true, GradientPresets::oceanBreeze()));
    vondi::CustomGradientBuilder& builder = *panel.gradientBuilder();
    openBuilder(builder);
    EXPECT_EQ(builder.colors(), (std::vector<std::uint32_t>{0xFF667EEAu, 0xFF4299E1u}));
    EXPECT_EQ(builder.direction(), GradientDirection::vertical);

    // Applied and stored, the custom gradient comes back as it was built.
    click(panel, "gradient_chip_add");
    click(panel, "gradient_direction_diagonalTRBL");
    click(panel, "custom_gradient_apply");
    ASSERT_TRUE(calls.lastGradient);
    const GradientConfig applied = *calls.lastGradient;
    // The added colour comes last, and presetName is empty because the user built this gradient.
    EXPECT_EQ(applied, (GradientConfig{{0xFF667EEAu, 0xFF4299E1u, 0xFF2196F3u}, std::nullopt,
                                       GradientDirection::diagonalTRBL, std::nullopt}));
    panel.setPreferences(record(true, applied));
    // The panel must update the builder in place; a rebuilt one would also leave the reference
    // held by this test dangling.
    EXPECT_EQ(panel.gradientBuilder(), &builder);
    EXPECT_EQ(builder.colors(), applied.colors);
    EXPECT_EQ(builder.direction(), GradientDirection::diagonalTRBL);

    // Another stored gradient replaces unapplied edits; an equal one keeps them.
    click(panel, "gradient_chip_remove_0");
    panel.setPreferences(record(true, applied));
    // Removing one of three colours leaves two. Were the equal record loaded again, the count
    // would be back at three.
    EXPECT_EQ(builder.colors().size(), 2u);
    panel.setPreferences(record(true, custom(4, GradientDirection::vertical)));
    // The direction plays no part in this comparison, so the default custom(4) supplies the
    // expected colours.
    EXPECT_EQ(builder.colors(), custom(4).colors);
    EXPECT_EQ(builder.direction(), GradientDirection::vertical);
}

// Checks both ends of the range: at six colours the add chip is gone, at two no chip can be
// removed, and at three every chip can.
TEST_F(AppearancePanel, ChipsAddAndRemoveWithinTwoToSix) {
    AppearanceSettingsPanel& panel = show(record(true, custom(6)));
    EXPECT_FALSE(findByName(panel, "gradient_chip_add"));
    EXPECT_EQ(countNamedWithPrefix(panel, "gradient_chip_remove_"), 6);
    EXPECT_TRUE(findLabelByText(panel, "Colors (6)"));

    panel.setPreferences(record(true, custom(2)));
    EXPECT_EQ(countNamedWithPrefix(panel, "gradient_chip_remove_"), 0);
    EXPECT_TRUE(findByName(panel, "gradient_chip_add"));

    panel.setPreferences(record(true, custom(3)));
    EXPECT_EQ(countNamedWithPrefix(panel, "gradient_chip_remove_"), 3);
    openBuilder(*panel.gradientBuilder());
    // Index 1 is the middle grey 0xFF202020, so 0xFF101010 and 0xFF303030 remain. That is the
    // minimum of two, and the remove buttons disappear with it.
    click(panel, "gradient_chip_remove_1");
    EXPECT_EQ(panel.gradientBuilder()->colors(), (std::vector<std::uint32_t>{0xFF101010u, 0xFF303030u}));
    EXPECT_EQ(countNamedWithPrefix(panel, "gradient_chip_remove_"), 0);
    EXPECT_TRUE(calls.log.empty());  // editing reports nothing until applied
}

TEST_F(AppearancePanel, CancelInEitherDialogCallsNothing) {
    AppearanceSettingsPanel& panel = show(record(false));
    vondi::AccentColorPicker& picker = *panel.accentColorPicker();
    click(panel, "accent_change_color");
    ASSERT_TRUE(picker.dialog());
    // Changes the pending colour first, so that cancelling has something to discard.
    picker.dialog()->picker().pickAt(vondi::HueWheelPicker::kWidth / 2.0, vondi::HueWheelPicker::kAreaHeight / 2.0);
    click(*picker.dialog(), "color_dialog_cancel");
    // The picker still returns its dialog after cancel; it is hidden, not gone.
    EXPECT_FALSE(picker.dialog()->get_visible());
    EXPECT_TRUE(calls.log.empty());

    // Apply with nothing picked reports the starting colour.
    click(panel, "accent_change_color");
    click(*picker.dialog(), "color_dialog_confirm");
    EXPECT_EQ(calls.lastAccent, 0xFF2196F3u);
    // A pick at the wheel's centre takes out the hue and keeps the brightness (0xF3 of 0xFF2196F3).
    click(panel, "accent_change_color");
    picker.dialog()->picker().pickAt(vondi::HueWheelPicker::kWidth / 2.0, vondi::HueWheelPicker::kAreaHeight / 2.0);
    click(*picker.dialog(), "color_dialog_confirm");
    EXPECT_EQ(calls.lastAccent, 0xFFF3F3F3u);
    // Drops the two accent reports, so the empty log at the end speaks for the gradient builder
    // alone.
    calls.log.clear();

    panel.setPreferences(record(true, custom(2)));
    vondi::CustomGradientBuilder& builder = *panel.gradientBuilder();
    openBuilder(builder);
    click(panel, "gradient_chip_1");
    ASSERT_TRUE(builder.dialog());
    // Chip 1 is the second grey of custom(2), and the dialog must open on that chip's colour.
    EXPECT_EQ(builder.dialog()->pendingColor(), 0xFF202020u);
    // The left end of the brightness track is black.
    builder.dialog()->picker().pickAt(0, vondi::HueWheelPicker::kAreaHeight + 20);
    click(*builder.dialog(), "color_dialog_cancel");
    EXPECT_EQ(builder.colors(), custom(2).colors);
    click(panel, "gradient_chip_1");
    builder.dialog()->picker().pickAt(0, vondi::HueWheelPicker::kAreaHeight + 20);
    click(*builder.dialog(), "color_dialog_confirm");
    // Confirming replaces only the chip that was opened; the first colour stays as it was.
    EXPECT_EQ(builder.colors(), (std::vector<std::uint32_t>{0xFF101010u, 0xFF000000u}));
    // Even a confirmed colour is just an edit inside the builder, which reports nothing until the
    // gradient is applied.
    EXPECT_TRUE(calls.log.empty());
}

TEST_F(AppearancePanel, AccentPickerShowsHexAndTheCurrentQuickPick) {
    // The text leaves out alpha and pads each channel to two digits, so 0x00010203 becomes #010203
    // and not #10203.
    EXPECT_EQ(vondi::appearance::formatColorToHex(0xFF39BF97u), "#39BF97");
    EXPECT_EQ(vondi::appearance::formatColorToHex(0xFF0F9B0Fu), "#0F9B0F");
    EXPECT_EQ(vondi::appearance::formatColorToHex(0x00010203u), "#010203");

    UIPreferencesBase preferences = record(false);
    preferences.accentColor = 0xFF39BF97u;
    AppearanceSettingsPanel& panel = show(preferences);
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(panel, "accent_hex_text"))->get_text(), "#39BF97");

    preferences.accentColor = 0xFFFF9800u;
    // The hex text must follow a new record in a panel that is already showing.
    panel.setPreferences(preferences);
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(panel, "accent_hex_text"))->get_text(), "#FF9800");
    EXPECT_EQ(findByName(panel, "accent_quick_orange")->get_tooltip_text(), "Orange");
    click(panel, "accent_quick_indigo");
    // A quick pick reports at once, without a dialog to confirm.
    EXPECT_EQ(calls.lastAccent, 0xFF3F51B5u);
}

TEST_F(AppearancePanel, SegmentsAndTilesReportTheirValues) {
    AppearanceSettingsPanel& panel = show(record(false));
    click(panel, "appearance_style_material");
    click(panel, "appearance_style_material");  // already selected: no second report
    click(panel, "appearance_color_mode_gradient");
    // Activating one radio button also toggles the one that was active. The log below allows a
    // single entry, so only the newly chosen mode may be reported.
    static_cast<Gtk::RadioButton*>(findByName(panel, "theme_mode_dark"))->set_active(true);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"style material", "gradient on", "theme dark"}));

    // The host's new record updates the selection without reporting it back.
    UIPreferencesBase next = record(true);
    next.appStyle = AppStyle::neumorphic;
    next.themeMode = ThemeMode::light;
    // The record differs from the style and theme just clicked, so these buttons really change
    // state. GTK emits toggled for changes made by code too; reporting those would send the host's
    // own update back to it.
    panel.setPreferences(next);
    EXPECT_EQ(calls.log.size(), 3u);
    EXPECT_TRUE(static_cast<Gtk::RadioButton*>(findByName(panel, "theme_mode_light"))->get_active());
    EXPECT_TRUE(static_cast<Gtk::ToggleButton*>(findByName(panel, "appearance_style_neumorphic"))->get_active());
    EXPECT_FALSE(static_cast<Gtk::ToggleButton*>(findByName(panel, "appearance_style_material"))->get_active());
}

// Compares the drawn size of labels with the theme's text roles after scaling. The theme is
// applied before the panel is built, and the last checks cover labels that appear only after a
// switch of colour mode.
TEST_F(AppearancePanel, TextsTakeTheThemesRolesAndFontSizeFactor) {
    // A sheet scoped to this window, so the other tests keep the default look.
    vondi::applyScopedAppTheme(window,
                               vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, AppStyle::cupertino, 1.25),
                               "appearance-panel-test-theme");
    AppearanceSettingsPanel& panel = show(record(true, GradientPresets::sunsetGlow()));
    struct Case {
        const char* text;
        double pixels;
    };
    // titleMedium 16, bodyMedium 14, bodySmall and labelMedium 12, times 1.25.
    for (const Case& c : {Case{"Theme", 20}, Case{"Preset Gradients", 17.5}, Case{"Preview", 17.5},
                          Case{"2-6 colors", 15}, Case{"Aurora", 15}}) {
        Gtk::Label* label = findLabelByText(panel, c.text);
        ASSERT_TRUE(label) << c.text;
        // Exact comparison works because these sizes are whole Pango units: 17.5 pixels are 17920
        // units, or 13440 when kept as points at 96 dpi.
        EXPECT_DOUBLE_EQ(fontPixels(*label), c.pixels) << c.text;
    }
    panel.setPreferences(record(false));
    EXPECT_DOUBLE_EQ(fontPixels(*findLabelByText(panel, "Current Color")), 17.5);
    EXPECT_DOUBLE_EQ(fontPixels(*findByName(panel, "accent_hex_text")), 15);
}

TEST_F(AppearancePanel, ThemeTilesStandInARowFrom600) {
    // The selector stands alone with no callback, so its width is the full width of the window.
    vondi::ThemeModeSelector selector(ThemeMode::system, nullptr);
    window.add(selector);
    appearance_testing::showAndSettle(window, 600, 200);
    Gtk::Widget& light = *findByName(selector, "theme_mode_light");
    Gtk::Widget& system = *findByName(selector, "theme_mode_system");
    EXPECT_EQ(selector.get_orientation(), Gtk::ORIENTATION_HORIZONTAL);
    EXPECT_EQ(light.get_allocation().get_y(), system.get_allocation().get_y());
    // Three equal tiles share 600 pixels, 200 each, with one pixel left for rounding.
    EXPECT_NEAR(light.get_allocated_width(), 200, 1);

    // One pixel below the limit must already stack the tiles.
    window.resize(599, 200);
    // Resizing takes effect through the main loop, so the test waits until both tiles share a left
    // edge, which they do only when stacked. If that never happens, the checks below fail.
    testing_support::pumpUntil([&] { return light.get_allocation().get_x() == system.get_allocation().get_x(); });
    EXPECT_EQ(selector.get_orientation(), Gtk::ORIENTATION_VERTICAL);
    EXPECT_LT(light.get_allocation().get_y(), system.get_allocation().get_y());
}

}  // namespace
