// The material list over the seeded damage assessment, saved as PNG files
// (with DEMO_DARK=1 in the dark theme, names ending "_dark"):
//   materials.png  the flat sections, the first group open and lit from the 3D model
//   merchant.png   the merchant cards, one open with a usage ticked
//   category.png   the family cards with the Roofing share selected
//   material_list_demo OUTPUT_DIR
#include "app/screens/assessments/tender/widgets/material_list_tab.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/virtual_list.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/fake_estate.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) { set_name("demo-screen"); }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const std::string suffix = demo::darkRequested() ? "_dark" : "";
    auto app = Gtk::Application::create("app.quillory.materiallistdemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(
        std::nullopt, demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light,
        vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    auto estate = std::make_shared<const testing_support::FakeEstate>(testing_support::FakeEstate::seeded());
    testing_support::serveEstate(estate, backend, nullptr);
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("material list");
    window.set_default_size(1180, 900);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);
    auto* tab = Gtk::manage(new quillory::MaterialListTab(screen->scopes().ref(), {.assessmentId = "asm-damage"}));
    screen->pack_start(*tab, true, true);
    window.show_all();

    auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    auto tap = [&](const std::string& name) {
        if (auto* widget = find(name)) testing_support::tap(*widget);
    };
    auto toggle = [&](const std::string& name) {
        if (auto* button = dynamic_cast<Gtk::ToggleButton*>(find(name))) button->set_active(!button->get_active());
    };
    auto shot = [&](const std::string& name) {
        demo::hideTooltips();
        demo::snapshot(window, out + "/" + name + suffix + ".png");
    };
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] {
            session.container()
                .read(quillory::twinHighlightProvider("asm-damage").notifier())
                ->show("el-roof", {"li-dm-tiles"}, {}, {"Concrete roof tile"}, {});
        },
        [&] { tap("material_group_toggle_mat-tile"); },
        [&] {},
        [&] { shot("materials"); },
        [&] { toggle("material_view_merchant"); },
        [&] { tap("material_merchant_toggle_roofline"); },
        [&] {
            if (auto* expander = dynamic_cast<Gtk::Expander*>(find("material_merchant_product_roofline_mat-tile")))
                expander->set_expanded(true);
        },
        [&] { toggle("material_merchant_select_li-dm-tiles"); },
        [&] {},
        [&] { shot("merchant"); },
        [&] { toggle("material_view_category"); },
        [&] { tap("material_legend_roofing"); },
        [&] {},
        [&] { shot("category"); },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
