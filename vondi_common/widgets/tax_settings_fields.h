#pragma once

// Tax name and tax rate (percent) as two labelled fields, side by side from
// 520 pixels of width, stacked below that. The host owns the two buffers.

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Entry;
class EntryBuffer;
}  // namespace Gtk

namespace vondi {

class TaxSettingsFields : public Gtk::Box {
public:
    struct Settings {
        Glib::RefPtr<Gtk::EntryBuffer> taxName{};
        Glib::RefPtr<Gtk::EntryBuffer> taxRatePercent{};
        bool enabled = true;
        std::string nameLabel = "Tax Name";
        std::string rateLabel = "Tax Rate (%)";
        std::optional<std::string> defaultTaxName{};
        std::optional<double> defaultTaxRate{};  // a fraction, 0.15 for 15 %
        std::optional<std::string> helperText{};
        std::function<void()> onChanged{};
    };

    explicit TaxSettingsFields(Settings settings);

    static std::optional<double> parsePercent(std::string_view text);
    static std::optional<std::string> validatePercent(std::string_view text);
    static std::string formatPercent(std::optional<double> fraction);

    static constexpr int kSideBySideWidth = 520;

private:
    Gtk::Widget& field(const std::string& label, Gtk::Entry& entry, const char* name, const char* suffix);

    Settings settings_;
};

}  // namespace vondi
