// Rows and a card lit by the 3D-model highlight, in the light and the dark
// scheme side by side, for a look under Xvfb: DEMO_SHOT=path saves a PNG,
// DEMO_SECONDS (default 6) ends the run.
#include "app/models/twin_lit_style.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <string>
#include <vector>

namespace {

using vondi::BoxDecoration;
using vondi::ColorScheme;

void decorate(Gtk::Widget& widget, const BoxDecoration& decoration, const std::string& extra = "") {
    auto css = Gtk::CssProvider::create();
    css->load_from_data("* { " + vondi::boxDecorationCss(decoration) + extra + " }");
    widget.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

Gtk::Label* text(const std::string& markup, vondi::Argb colour) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_markup("<span foreground='" + vondi::cssColor(colour | 0xFF000000u) + "'>" + markup + "</span>");
    label->set_xalign(0);
    return label;
}

struct Row {
    std::string measurementId;
    std::vector<std::string> marks;
    std::string label;
    std::string quantity;
};

// One scheme's panel: measurement rows lit by the highlight and a lit line-item card.
Gtk::Widget* panel(const ColorScheme& scheme, const quillory::TwinHighlight& lit, const char* title) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_border_width(16);
    decorate(*box, BoxDecoration{.color = scheme.surface});
    box->pack_start(*text(std::string("<b>") + title + "</b>", scheme.onSurface), false, false);
    const Row rows[] = {{"m1", {"mk1"}, "Wall W1, ground floor", "12.40 m²"},
                        {"m2", {"mk7"}, "Wall W2, ground floor", "9.85 m²"},
                        {"m3", {"mk3", "mk9"}, "Wall W3, stair core", "6.10 m²"},
                        {"m4", {}, "Slab S1", "48.00 m²"}};
    for (const Row& row : rows) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        line->set_border_width(8);
        const bool isLit = lit.hasMeasurement(row.measurementId, row.marks);
        decorate(*line, isLit ? quillory::twinLitRowDecoration(scheme) : BoxDecoration{}, "padding: 6px 10px;");
        line->pack_start(*text(row.label, scheme.onSurface), true, true);
        line->pack_end(*text(row.quantity, scheme.onSurfaceVariant), false, false);
        line->set_name(isLit ? "measurement_lit_row" : "measurement_row");
        box->pack_start(*line, false, false);
    }
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    decorate(*card, quillory::twinLitCardDecoration(scheme), "padding: 12px;");
    card->pack_start(*text("<b>Plasterboard lining, 12.5 mm</b>", scheme.onSurface), false, false);
    card->pack_start(*text("28.25 m² · linked to the picked wall", scheme.onSurfaceVariant), false, false);
    box->pack_start(*card, false, false);
    return box;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.twinlitdemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();

    // The highlight as the model pane publishes it after a pick.
    engine::ProviderContainer container;
    auto notifier = container.read(quillory::twinHighlightProvider("a1").notifier());
    notifier->show("2O2Fr$t4X7Zf8NOew3FLOH", {"li1"}, {"mk3"}, {" Plasterboard "}, {"m1"});
    const quillory::TwinHighlight lit = container.read(quillory::twinHighlightProvider("a1"));

    Gtk::Window window;
    window.set_title("Quillory");
    window.set_decorated(false);
    window.move(0, 0);
    window.set_default_size(960, 420);
    auto* sides = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    sides->set_homogeneous(true);
    sides->pack_start(*panel(vondi::tonalSpotScheme(vondi::kDefaultSeedColor, false), lit, "Light"), true, true);
    sides->pack_start(*panel(vondi::tonalSpotScheme(vondi::kDefaultSeedColor, true), lit, "Dark"), true, true);
    window.add(*sides);
    window.show_all();
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    int appArgc = 1;
    (void)argc;
    return app->run(window, appArgc, argv);
}
