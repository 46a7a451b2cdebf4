#pragma once

// The shared editor of the appearance record: theme mode, style, colour mode
// and either the gradient presets with the builder or the accent colour. It
// stores nothing; every change goes to the host through a callback.

#include "vondi_common/theme/appearance/gradient_config.h"
#include "vondi_common/theme/appearance/ui_preferences.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace vondi {

class AccentColorPicker;
class CustomGradientBuilder;
class GradientPresetGrid;
class SegmentedButton;
class ThemeModeSelector;

struct AppearancePanelCallbacks {
    std::function<void(ThemeMode)> onThemeModeChanged;
    std::function<void(std::uint32_t)> onAccentColorChanged;
    std::function<void(bool)> onGradientModeChanged;
    std::function<void(const GradientConfig&)> onGradientChanged;
    std::function<void(AppStyle)> onStyleChanged;
};

class AppearanceSettingsPanel : public Gtk::Box {
public:
    AppearanceSettingsPanel(const UIPreferencesBase& preferences, AppearancePanelCallbacks callbacks);
    ~AppearanceSettingsPanel() override;

    // Shows another record (the host's state after a change).
    void setPreferences(const UIPreferencesBase& preferences);

    // The views inside, or null when the record does not show them (tests).
    ThemeModeSelector* themeModeSelector() { return themeMode_; }
    AccentColorPicker* accentColorPicker() { return accent_; }
    GradientPresetGrid* presetGrid() { return presets_; }
    CustomGradientBuilder* gradientBuilder() { return builder_; }

private:
    void showColorSection(const UIPreferencesBase& preferences);

    AppearancePanelCallbacks callbacks_;
    ThemeModeSelector* themeMode_ = nullptr;
    SegmentedButton* style_ = nullptr;
    SegmentedButton* colorMode_ = nullptr;
    Gtk::Widget* colorSection_ = nullptr;
    bool gradientSection_ = false;
    AccentColorPicker* accent_ = nullptr;
    GradientPresetGrid* presets_ = nullptr;
    CustomGradientBuilder* builder_ = nullptr;
};

}  // namespace vondi
