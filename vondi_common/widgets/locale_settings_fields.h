#pragma once

// Country, unit system and currency as three drop-downs that the profile,
// company settings, assessment creation and project settings share. One row
// from 720 pixels of width, a column below that.

#include "vondi_common/utils/countries.h"
#include "vondi_common/widgets/breakpoint_box.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ComboBoxText;
}

namespace vondi {

class LocaleSettingsFields : public BreakpointBox {
public:
    struct Settings {
        std::optional<Country> country{};
        std::string unitSystem = "metric";  // "metric" or "imperial"
        std::optional<Currency> currency{};
        std::function<void(Country)> onCountryChanged{};
        std::function<void(const std::string&)> onUnitSystemChanged{};
        std::function<void(Currency)> onCurrencyChanged{};
        bool enabled = true;
        bool showIcons = true;
    };

    explicit LocaleSettingsFields(Settings settings);

    // Each currency code once, in the order codes first appear; a later
    // currency with the same code stands in the earlier one's place.
    static const std::vector<Currency>& currencies();

    // Shows other values without calling the callbacks.
    void setValues(std::optional<Country> country, const std::string& unitSystem, std::optional<Currency> currency);

    static constexpr int kRowWidth = 720;

private:
    Gtk::Widget& field(const char* label, const char* icon, Gtk::ComboBoxText& combo, const char* name);

    Settings settings_;
    Gtk::ComboBoxText* country_ = nullptr;
    Gtk::ComboBoxText* unitSystem_ = nullptr;
    Gtk::ComboBoxText* currency_ = nullptr;
    bool quiet_ = false;  // set while values are shown from outside
};

}  // namespace vondi
