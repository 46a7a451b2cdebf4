// The link dialogs of a mark, saved as PNG files in OUTPUT_DIR:
//   link_dialog.png: the link dialog over a small tree with one linked chip;
//   link_dialog_query.png: the same with a query typed;
//   link_dialog_no_match.png: a query that matches nothing;
//   link_candidate_picker.png: the choice between two measurements of a mark.
//   link_dialogs_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

vondi::LineItemPtr demoItem(std::string id, std::string name, std::vector<vondi::LineItemPtr> children = {}) {
    auto made = std::make_shared<vondi::LineItem>(std::move(id));
    made->name = std::move(name);
    made->childLineItems = std::move(children);
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.linkdialogsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    Gtk::Window window;
    window.set_title("mark link dialogs");
    window.set_default_size(900, 700);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* page = Gtk::manage(new Gtk::Label("Drawing page 2 · Ground floor plan"));
    overlay->setContent(*page);
    vondi::provideAppTheme(*overlay, theme);
    window.add(*overlay);
    window.show_all();

    const auto carpet = demoItem("li-carpet", "Carpet, loop pile, 4 m roll");
    const std::vector<vondi::LineItemPtr> roots{
        demoItem("g-floor", "Floor finishes", {carpet, demoItem("li-underlay", "Underlay 10 mm"),
                                               demoItem("li-skirting", "Skirting board, MDF")}),
        demoItem("g-walls", "Walls", {demoItem("li-paint", "Paint, two coats"), demoItem("li-plaster", "Plaster skim")}),
        demoItem("li-carpet-tiles", "Carpet tiles 500 x 500"),
    };
    auto find = [&](const char* name) { return testing_support::findByName(window, name); };
    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + ".png"); };
    auto type = [&](const char* text) {
        if (auto* entry = dynamic_cast<Gtk::Entry*>(find("link_annotation_search"))) entry->set_text(text);
    };
    const std::vector<std::function<void()>> steps = {
        [&] { (void)quillory::showLinkAnnotationDialogView(*page, roots, {carpet}); },
        [&] { shot("link_dialog"); },
        [&] { type("CARPET"); },
        [&] { shot("link_dialog_query"); },
        [&] { type("Tiling "); },
        [&] { shot("link_dialog_no_match"); },
        [&] {
            engine::ui::OverlayLayer::of(*page)->closeTop();
            (void)quillory::showMeasurementCandidatePicker(
                *page, {{"m-1", "Floor area", 42.5, "m²"}, {"m-2", "Perimeter", 27, "m"}, {"m-3", "", 4, ""}}, true);
        },
        [&] { shot("link_candidate_picker"); },
        [&] { window.hide(); },
    };
    return demo::runSteps(app, window, steps, argv);
}
