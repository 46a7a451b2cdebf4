#include "vondi_common/widgets/locale_settings_fields.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <map>

namespace vondi {

namespace {

constexpr int kLocaleFieldGap = 12;

std::string entryLabel(std::string_view name, std::string_view code) {
    return std::string(name) + " (" + std::string(code) + ")";
}

// Long names are cut with an ellipsis so three fields fit one row.
void ellipsize(Gtk::ComboBoxText& combo) {
    for (Gtk::CellRenderer* cell : combo.get_cells()) {
        if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
            text->property_ellipsize() = Pango::ELLIPSIZE_END;
            text->property_width_chars() = 8;
        }
    }
}

}  // namespace

const std::vector<Currency>& LocaleSettingsFields::currencies() {
    static const std::vector<Currency> list = [] {
        std::vector<Currency> out;
        std::map<std::string_view, std::size_t> positionOfCode;
        for (Currency currency : Currency::values()) {
            auto [it, added] = positionOfCode.emplace(currency.code(), out.size());
            if (added) {
                out.push_back(currency);
            } else {
                out[it->second] = currency;
            }
        }
        return out;
    }();
    return list;
}

LocaleSettingsFields::LocaleSettingsFields(Settings settings)
    : BreakpointBox(kRowWidth, kLocaleFieldGap, kLocaleFieldGap), settings_(std::move(settings)) {
    set_name("locale_settings_fields");
    country_ = Gtk::manage(new Gtk::ComboBoxText());
    for (Country country : Country::values()) country_->append(std::string(country.code()), entryLabel(country.displayName(), country.code()));
    unitSystem_ = Gtk::manage(new Gtk::ComboBoxText());
    unitSystem_->append("metric", "Metric");
    unitSystem_->append("imperial", "Imperial");
    currency_ = Gtk::manage(new Gtk::ComboBoxText());
    for (Currency currency : currencies()) {
        currency_->append(std::string(currency.code()), entryLabel(currency.displayName(), currency.code()));
    }
    append(field("Country", "public", *country_, "locale_country"));
    append(field("Unit system", "straighten", *unitSystem_, "locale_unit_system"));
    append(field("Currency", "payments", *currency_, "locale_currency"));
    setValues(settings_.country, settings_.unitSystem, settings_.currency);

    country_->signal_changed().connect([this] {
        if (quiet_ || !settings_.onCountryChanged) return;
        const int row = country_->get_active_row_number();
        if (row >= 0) settings_.onCountryChanged(Country::values()[static_cast<std::size_t>(row)]);
    });
    unitSystem_->signal_changed().connect([this] {
        if (quiet_ || !settings_.onUnitSystemChanged) return;
        const Glib::ustring id = unitSystem_->get_active_id();
        if (!id.empty()) settings_.onUnitSystemChanged(id);
    });
    currency_->signal_changed().connect([this] {
        if (quiet_ || !settings_.onCurrencyChanged) return;
        const int row = currency_->get_active_row_number();
        if (row >= 0) settings_.onCurrencyChanged(currencies()[static_cast<std::size_t>(row)]);
    });
}

Gtk::Widget& LocaleSettingsFields::field(const char* label, const char* icon, Gtk::ComboBoxText& combo,
                                         const char* name) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    box->set_name(std::string(name) + "_field");
    box->set_valign(Gtk::ALIGN_START);
    auto* caption = Gtk::manage(new Gtk::Label(label, Gtk::ALIGN_START));
    applyThemeRole(GTK_WIDGET(caption->gobj()), ThemeRole::onSurfaceVariant);
    box->pack_start(*caption, false, false);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (settings_.showIcons) {
        GtkWidget* glyph = materialIcon(icon, 20);
        applyThemeRole(glyph, ThemeRole::onSurfaceVariant);
        gtk_box_pack_start(row->gobj(), glyph, FALSE, FALSE, 0);
    }
    combo.set_name(name);
    combo.set_hexpand(true);
    combo.set_sensitive(settings_.enabled);
    ellipsize(combo);
    row->pack_start(combo, true, true);
    box->pack_start(*row, false, false);
    return *box;
}

void LocaleSettingsFields::setValues(std::optional<Country> country, const std::string& unitSystem,
                                     std::optional<Currency> currency) {
    quiet_ = true;
    if (country) {
        country_->set_active_id(std::string(country->code()));
    } else {
        country_->unset_active();
    }
    if (!unitSystem_->set_active_id(unitSystem)) unitSystem_->unset_active();
    // The one entry kept for the currency's code.
    if (currency) {
        currency_->set_active_id(std::string(currency->code()));
    } else {
        currency_->unset_active();
    }
    quiet_ = false;
}

}  // namespace vondi
