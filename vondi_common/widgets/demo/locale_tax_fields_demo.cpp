// The locale fields and the tax fields in a wide and a narrow column, as the
// profile and company settings show them.
#include "demo_support.h"
#include "vondi_common/widgets/locale_settings_fields.h"
#include "vondi_common/widgets/tax_settings_fields.h"

#include <gtkmm.h>

// Shows the same settings fields side by side at two widths, so that their layouts can be
// compared. The section lambda builds one column from scratch: locale fields, filled-in tax fields
// and a disabled tax block. As each call creates its own entry buffers, typing in one column
// leaves the other unchanged.
int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.localetaxdemo");
    Gtk::Window window;
    window.set_title("locale and tax fields");
    window.set_default_size(1200, 560);
    demo::applyBrightness();

    Gtk::Box columns(Gtk::ORIENTATION_HORIZONTAL, 32);
    columns.set_border_width(24);
    const auto section = [](int width, const char* label) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 20));
        // This is a minimum width; -1 leaves the height to the content. The columns fill the
        // window exactly: 740 + 32 spacing + 380 + 2 x 24 border = 1200.
        box->set_size_request(width, -1);
        box->pack_start(*Gtk::manage(new Gtk::Label(label, Gtk::ALIGN_START)), false, false);
        auto* locale = Gtk::manage(new vondi::LocaleSettingsFields(
            {.country = vondi::Country::nz, .unitSystem = "metric", .currency = vondi::Currency::nzd}));
        box->pack_start(*locale, false, false);
        // The buffer holds the rate as percent text, while defaultTaxRate is a fraction: "15" here
        // matches 0.15 below.
        auto rate = Gtk::EntryBuffer::create("15");
        auto* tax = Gtk::manage(new vondi::TaxSettingsFields(
            {.taxName = Gtk::EntryBuffer::create("GST"),
             .taxRatePercent = rate,
             .defaultTaxName = "GST",
             .defaultTaxRate = 0.15,
             .helperText = "Applied to new quotes and invoices."}));
        box->pack_start(*tax, false, false);
        auto* disabled = Gtk::manage(
            new vondi::TaxSettingsFields({.enabled = false, .defaultTaxName = "VAT", .defaultTaxRate = 0.2}));
        box->pack_start(*disabled, false, false);
        return box;
    };
    columns.pack_start(*section(740, "720 and wider"), false, false);
    columns.pack_start(*section(380, "narrow"), false, false);
    window.add(columns);
    window.show_all();
    auto quit = demo::quitLater(window);
    demo::saveShotLater(window);
    return app->run(window, argc, argv);
}
