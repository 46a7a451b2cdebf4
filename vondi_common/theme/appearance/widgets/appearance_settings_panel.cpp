/*
 * Lays out the appearance settings as theme, style and colour mode sections, followed by one
 * section that depends on the colour mode: gradient controls or the accent picker. User input goes
 * out through the callbacks, and the panel keeps no record of its own. New values come back
 * through setPreferences, which updates the fixed controls and lets showColorSection either
 * refresh the last section or rebuild it.
 */
#include "vondi_common/theme/appearance/widgets/appearance_settings_panel.h"

#include "vondi_common/theme/appearance/widgets/accent_color_picker.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/appearance/widgets/custom_gradient_builder.h"
#include "vondi_common/theme/appearance/widgets/gradient_preset_grid.h"
#include "vondi_common/theme/appearance/widgets/segmented_button.h"
#include "vondi_common/theme/appearance/widgets/settings_section.h"
#include "vondi_common/theme/appearance/widgets/theme_mode_selector.h"

#include <gtkmm/label.h>

#include <utility>

namespace vondi {

namespace {

constexpr int kSectionGap = 24;

// The position of a segment is its AppStyle value, as the panel casts the index both ways.
// Reordering these without the enum would select and report the wrong style.
std::vector<SegmentedButton::Segment> styleSegments() {
    return {{"auto_awesome", "Aurora", "", "appearance_style_material"},
            {"diamond_outlined", "Crystal", "", "appearance_style_cupertino"},
            {"spa_outlined", "Velvet", "", "appearance_style_neumorphic"}};
}

// Index 0 is the single colour and 1 the gradient; the panel tests for 1 when reading and
// selecting.
std::vector<SegmentedButton::Segment> colorModeSegments() {
    return {{"color_lens", "Single Color", "", "appearance_color_mode_single"},
            {"gradient", "Gradient", "", "appearance_color_mode_gradient"}};
}

}  // namespace

AppearanceSettingsPanel::AppearanceSettingsPanel(const UIPreferencesBase& preferences,
                                                 AppearancePanelCallbacks callbacks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, kSectionGap), callbacks_(std::move(callbacks)) {
    set_name("appearance_settings_panel");
    set_halign(Gtk::ALIGN_FILL);
    set_valign(Gtk::ALIGN_START);

    themeMode_ = Gtk::manage(new ThemeModeSelector(preferences.themeMode, [this](ThemeMode mode) {
        // Callbacks are optional. Each is tested first because calling an empty std::function
        // throws.
        if (callbacks_.onThemeModeChanged) callbacks_.onThemeModeChanged(mode);
    }));
    pack_start(*Gtk::manage(new SettingsSection("Theme", *themeMode_)), false, false);

    style_ = Gtk::manage(new SegmentedButton(styleSegments(), static_cast<int>(preferences.appStyle), [this](int index) {
        if (callbacks_.onStyleChanged) callbacks_.onStyleChanged(static_cast<AppStyle>(index));
    }));
    style_->set_halign(Gtk::ALIGN_START);
    pack_start(*Gtk::manage(new SettingsSection("Style", *style_)), false, false);

    // This button sits outside the section it switches, so a callback that leads straight to
    // setPreferences can delete that section without destroying the button still handling the
    // click.
    colorMode_ = Gtk::manage(new SegmentedButton(colorModeSegments(), preferences.useGradient ? 1 : 0, [this](int index) {
        if (callbacks_.onGradientModeChanged) callbacks_.onGradientModeChanged(index == 1);
    }));
    colorMode_->set_halign(Gtk::ALIGN_START);
    pack_start(*Gtk::manage(new SettingsSection("Color Mode", *colorMode_)), false, false);

    showColorSection(preferences);
}

AppearanceSettingsPanel::~AppearanceSettingsPanel() = default;

void AppearanceSettingsPanel::setPreferences(const UIPreferencesBase& preferences) {
    themeMode_->setMode(preferences.themeMode);
    style_->select(static_cast<int>(preferences.appStyle));
    colorMode_->select(preferences.useGradient ? 1 : 0);
    showColorSection(preferences);
}

void AppearanceSettingsPanel::showColorSection(const UIPreferencesBase& preferences) {
    // A gradient without a preset name and a missing gradient both give no name here.
    const std::optional<std::string> presetName =
        preferences.gradientConfig ? preferences.gradientConfig->presetName : std::nullopt;
    // False on the first call, when no section exists yet, and whenever the mode flips. Going from
    // one gradient to another stays in this branch; going from gradient to single colour rebuilds.
    if (colorSection_ && gradientSection_ == preferences.useGradient) {
        // The same section: update it in place, so the builder keeps unapplied edits.
        if (gradientSection_) {
            presets_->setSelectedName(presetName);
            builder_->setInitialGradient(preferences.gradientConfig);
        } else {
            accent_->setColor(preferences.accentColor);
        }
        return;
    }
    // Deleting the old section also takes it out of the panel, and on the first call the pointer
    // is null, which delete accepts. The three pointers below referred to controls inside it, so
    // they are cleared before the new branch sets its own.
    delete colorSection_;
    accent_ = nullptr;
    presets_ = nullptr;
    builder_ = nullptr;
    gradientSection_ = preferences.useGradient;
    if (gradientSection_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        column->pack_start(*appearance::makeText("Preset Gradients", "bodyMedium", 600), false, false);
        presets_ = Gtk::manage(new GradientPresetGrid(presetName, [this](const GradientConfig& preset) {
            if (callbacks_.onGradientChanged) callbacks_.onGradientChanged(preset);
        }));
        presets_->set_margin_top(12);
        column->pack_start(*presets_, false, false);
        // Presets and the custom builder report through the same callback, so the receiver handles
        // both alike.
        builder_ = Gtk::manage(new CustomGradientBuilder(
            preferences.gradientConfig,
            [this](const GradientConfig& gradient) {
                if (callbacks_.onGradientChanged) callbacks_.onGradientChanged(gradient);
            },
            "Apply Custom Gradient"));
        builder_->set_margin_top(24);
        column->pack_start(*builder_, false, false);
        colorSection_ = Gtk::manage(new SettingsSection("Gradient Style", *column));
    } else {
        accent_ = Gtk::manage(new AccentColorPicker(preferences.accentColor, [this](std::uint32_t color) {
            if (callbacks_.onAccentColorChanged) callbacks_.onAccentColorChanged(color);
        }));
        colorSection_ = Gtk::manage(new SettingsSection("Accent Color", *accent_));
    }
    // Packing at the end keeps this section below the three fixed ones after each rebuild.
    pack_start(*colorSection_, false, false);
    // New widgets start hidden, and a rebuild can happen long after the panel itself was shown, so
    // the section has to be shown here.
    colorSection_->show_all();
}

}  // namespace vondi
