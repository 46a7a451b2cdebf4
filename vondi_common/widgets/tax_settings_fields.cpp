#include "vondi_common/widgets/tax_settings_fields.h"

#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/percent.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/breakpoint_box.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

namespace vondi {

namespace {

// The filled field around a frameless entry. Colours are the stylesheet's
// named ones (surface, divider, primary), so the theme decides them.
const Glib::RefPtr<Gtk::CssProvider>& taxFieldStyle() {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        const std::string radius = std::to_string(static_cast<int>(AppShape::smBorder.topLeft));
        css->load_from_data(
            ".tax-field { background-color: @theme_base_color; border: 1px solid alpha(@borders, 0.5);"
            " border-radius: " + radius + "px; padding: 0 12px; }"
            ".tax-field.focused { border: 2px solid @theme_selected_bg_color; padding: 0 11px; }"
            ".tax-field.disabled { background-color: @insensitive_bg_color; }"
            ".tax-field entry { background: none; border: none; box-shadow: none; padding: 10px 0;"
            " min-height: 0; }"
            ".tax-field-label { font-size: 12px; font-weight: 600; }"
            ".tax-helper { font-size: smaller; opacity: 0.7; }");
        return css;
    }();
    return provider;
}

void styleTaxPart(Gtk::Widget& widget, const char* styleClass) {
    auto context = widget.get_style_context();
    context->add_provider(taxFieldStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(styleClass);
}

bool isRateChar(gunichar c) { return (c >= '0' && c <= '9') || c == '.'; }

// Typing and pasting keep only digits and ".".
void acceptOnlyRateChars(Gtk::Entry& entry) {
    entry.signal_insert_text().connect(
        [&entry](const Glib::ustring& text, int* position) {
            Glib::ustring kept;
            for (gunichar c : text) {
                if (isRateChar(c)) kept.push_back(c);
            }
            if (kept == text) return;
            g_signal_stop_emission_by_name(entry.gobj(), "insert-text");
            if (!kept.empty()) entry.insert_text(kept, static_cast<int>(kept.bytes()), *position);
        },
        false);
}

}  // namespace

std::optional<double> TaxSettingsFields::parsePercent(std::string_view text) { return vondi::parsePercent(text); }

std::optional<std::string> TaxSettingsFields::validatePercent(std::string_view text) {
    return vondi::validatePercent(text);
}

std::string TaxSettingsFields::formatPercent(std::optional<double> fraction) { return vondi::formatPercent(fraction); }

TaxSettingsFields::TaxSettingsFields(Settings settings)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), settings_(std::move(settings)) {
    set_name("tax_settings_fields");
    if (!settings_.taxName) settings_.taxName = Gtk::EntryBuffer::create();
    if (!settings_.taxRatePercent) settings_.taxRatePercent = Gtk::EntryBuffer::create();

    auto* name = Gtk::manage(new Gtk::Entry(settings_.taxName));
    if (settings_.defaultTaxName) {
        const std::string_view hint = trimWhitespace(*settings_.defaultTaxName);
        if (!hint.empty()) name->set_placeholder_text(std::string(hint));
    }
    auto* rate = Gtk::manage(new Gtk::Entry(settings_.taxRatePercent));
    const std::string rateHint = formatPercent(settings_.defaultTaxRate);
    if (!rateHint.empty()) rate->set_placeholder_text(rateHint);
    rate->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    acceptOnlyRateChars(*rate);
    for (Gtk::Entry* entry : {name, rate}) {
        entry->set_sensitive(settings_.enabled);
        entry->set_editable(settings_.enabled);
        entry->signal_changed().connect([this] {
            if (settings_.onChanged) settings_.onChanged();
        });
    }

    // Side by side 24 apart, or the rate 16 below the name.
    auto* fields = Gtk::manage(new BreakpointBox(kSideBySideWidth, 24, 16));
    fields->append(field(settings_.nameLabel, *name, "tax_name", nullptr));
    fields->append(field(settings_.rateLabel, *rate, "tax_rate", "%"));
    pack_start(*fields, false, false);
    if (settings_.helperText) {
        auto* helper = Gtk::manage(new Gtk::Label(*settings_.helperText, Gtk::ALIGN_START));
        helper->set_name("tax_helper");
        helper->set_line_wrap(true);
        helper->set_xalign(0);
        styleTaxPart(*helper, "tax-helper");
        pack_start(*helper, false, false);
    }
}

Gtk::Widget& TaxSettingsFields::field(const std::string& label, Gtk::Entry& entry, const char* name,
                                      const char* suffix) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    box->set_name(std::string(name) + "_field");
    box->set_valign(Gtk::ALIGN_START);
    auto* caption = Gtk::manage(new Gtk::Label(label, Gtk::ALIGN_START));
    styleTaxPart(*caption, "tax-field-label");
    box->pack_start(*caption, false, false);
    auto* filled = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    styleTaxPart(*filled, "tax-field");
    if (!settings_.enabled) filled->get_style_context()->add_class("disabled");
    entry.set_name(name);
    entry.set_has_frame(false);
    styleTaxPart(entry, "tax-field-entry");
    filled->pack_start(entry, true, true);
    if (suffix) {
        auto* mark = Gtk::manage(new Gtk::Label(suffix));
        applyThemeRole(GTK_WIDGET(mark->gobj()), ThemeRole::onSurfaceVariant);
        filled->pack_start(*mark, false, false);
    }
    entry.signal_focus_in_event().connect([filled](GdkEventFocus*) {
        filled->get_style_context()->add_class("focused");
        return false;
    });
    entry.signal_focus_out_event().connect([filled](GdkEventFocus*) {
        filled->get_style_context()->remove_class("focused");
        return false;
    });
    box->pack_start(*filled, false, false);
    return *box;
}

}  // namespace vondi
