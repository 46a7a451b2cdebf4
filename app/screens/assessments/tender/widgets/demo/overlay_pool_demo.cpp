// The layer chip bar with a part-hidden layer above the overlay pool panel
// holding three staged changes, one of them edited, saved as PNG files:
//   overlay_pool.png          the bar and the panel
//   overlay_pool_items.png    the line-item dialog of the line-items change
//   overlay_pool_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/tender/widgets/layer_chip_bar.h"
#include "app/screens/assessments/tender/widgets/overlay_pool_panel.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8) { set_name("demo-screen"); }
};

Json proposal(const std::string& id, const std::string& field, const std::string& proposed, const std::string& before,
              Json extra) {
    Json out{{"id", id},       {"subjectType", "OVERLAY"},  {"subjectUid", "mark-" + id}, {"field", field},
             {"state", "PROPOSED"}, {"proposedValue", proposed}, {"beforeValue", before}};
    for (const auto& [key, value] : extra.items()) out[key] = value;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.overlaypooldemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(
        std::nullopt, demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/pm/projects/a1/proposals",
               Reply::json(200, Json::array({
                                    proposal("p1", "label", "\"North wall W2\"", "\"Wall W2\"",
                                             {{"reasoning", "The schedule names this wall North wall W2."},
                                              {"sources", Json::array({Json{{"documentType", "PDF_PAGE"}, {"documentUid", "d1"}, {"locator", "A-101, page 2"}}})}}),
                                    proposal("p2", "lineItems", "[\"li1\",\"li2\"]", "[\"li1\"]",
                                             {{"reasoning", "Mortar is measured from the same wall."},
                                              {"directLineItemIds", Json::array({"li1", "li2"})}}),
                                    proposal("p3", "quantity", "14.5", "12",
                                             {{"unit", "m2"}, {"reasoning", "Re-measured from the revised drawing."},
                                              {"indirectLineItemIds", Json::array({"li2"})}}),
                                })));
    backend.on("GET", "/go-api/assessments/a1/line-items-tree",
               Reply::json(200, Json::object({{"allItems", Json::array({Json{{"id", "li1"}, {"name", "Brickwork"},
                                                                             {"childLineItems", Json::array({Json{{"id", "li2"}, {"name", "Mortar"}}})}},
                                                                        Json{{"id", "li3"}, {"name", "Plaster"}}})}})));
    testing_support::DemoSession session(backend);
    const TakeoffOverlayScope first{"a1", "f1"};
    const TakeoffOverlayScope second{"a1", "f2"};
    {
        auto notifier = session.container().read(takeoffOverlayVisibilityProvider(first).notifier());
        notifier->setState(notifier->state().copyWith({.hiddenLayers = OverlayIdSet({"Floors"})}));
    }

    Gtk::Window window;
    window.set_title("overlay pool panel and layer chips");
    window.set_default_size(760, 720);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    auto* page = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 8));
    page->setLook({.fill = theme.colorScheme.surface});
    page->set_border_width(12);
    page->pack_start(*Gtk::manage(new LayerChipBar(screen->scopes().ref(),
                                                   {{"Walls", "#d32f2f", 12}, {"Floors", "#1976d2", 4}, {"Roof", "#388e3c", 2},
                                                    {"Unlayered", std::nullopt, 3}},
                                                   {first, second})),
                     false, false);
    page->pack_start(*Gtk::manage(new OverlayPoolPanel(screen->scopes().ref(), "a1", [](const PooledOverlayChange&) {})),
                     true, true);
    screen->pack_start(*page, true, true);
    window.add(*toasts);
    window.show_all();

    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] { testing_support::click(window, "overlay_pool_edit_p3"); },
        [&] {
            if (auto* field = dynamic_cast<Gtk::Entry*>(testing_support::findByName(window, "overlay_pool_name_field")))
                field->set_text("15.2");
            testing_support::click(window, "overlay_pool_name_keep");
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/overlay_pool.png"); },
        [&] { testing_support::click(window, "overlay_pool_edit_p2"); },
        [&] {},
        [&] {
            demo::snapshot(window, out + "/overlay_pool_items.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
