// The line-item tree's drags and bulk actions over a loopback estimate,
// saved as PNG files:
//   hierarchical_line_items_list_drag_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// drag_line.png, drag_badge.png, drag_refused.png: a row dragged over the top
// band of another row, over its middle, and over a row of its own group;
// bulk_menu.png: the bulk bar with its menu open; move_dialog.png and
// delete_confirm.png: the two dialogs of the bulk actions.
#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/line_items/demo/line_item_demo_estimate.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_bulk.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_drag.h"
#include "testing/widgets.h"
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/line_item_tree.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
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

using testing_support::Reply;
using vondi::Json;

using line_item_demo::estimate;
using line_item_demo::LoadedPreferences;

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.linedragdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    auto container = line_item_demo::demoContainer(backend);
    engine::ListenerScope root(*container);
    auto keepTree = container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {});
    const quillory::LineItemsGroupedData tree =
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()));

    Gtk::Window window;
    window.set_title("line-item tree drags");
    window.set_default_size(1280, 800);
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    vondi::provideAppTheme(*layer, theme);
    window.add(*layer);

    quillory::HierarchicalLineItemsListInputs inputs;
    inputs.assessmentId = "a1";
    inputs.items = tree.allItems;
    inputs.tableMode = false;
    inputs.onUpdate = quillory::tenderLineItemUpdate(root.ref(), "a1");
    inputs.onItemsDeleted = [] {};
    auto* list = Gtk::manage(new quillory::HierarchicalLineItemsList(root.ref(), inputs));
    layer->setContent(*list);
    window.show_all();

    const auto row = [&](const std::string& id) {
        return quillory::_lineItemDropRowOf(*testing_support::findByName(window, "line_item_drop_target_" + id));
    };
    std::unique_ptr<testing_support::InputDriver> input;
    testing_support::WindowPoint start;
    const auto dragFrom = [&](const std::string& id) {
        if (!input) input = std::make_unique<testing_support::InputDriver>(window);
        const auto handle = row(id)->handlePlace();
        start = input->at(row(id)->widget(), handle.get_x() + handle.get_width() / 2.0,
                          handle.get_y() + handle.get_height() / 2.0);
        input->press(start);
        input->move({start.x + 6, start.y + 6});
    };
    const auto over = [&](const std::string& id, double fraction) {
        auto* target = row(id);
        input->move(input->at(target->widget(), 200, target->widget().get_allocated_height() * fraction));
    };
    std::vector<std::function<void()>> steps = {
        [&] { list->expandAll(); },
        [] {},
        [&] {
            list->setChecked("li-nogs", quillory::LineItemSelectionState::ticked);
            list->setChecked("li-slab", quillory::LineItemSelectionState::ticked);
            dragFrom("li-nogs");
            over("li-carpenter", 0.05);
        },
        [&] { demo::snapshot(window, out + "/drag_line.png"); },
        [&] { over("li-lining", 0.5); },
        [&] { demo::snapshot(window, out + "/drag_badge.png"); },
        [&] { over("li-slab", 0.5); },
        [&] { demo::snapshot(window, out + "/drag_refused.png"); },
        [&] {
            list->dragSession()->cancel();
            input->release(start);
            list->clearSelection();
            list->setChecked("g-frame", quillory::LineItemSelectionState::ticked);
        },
        [&] { list->bulkBar()->actions()->clicked(); },
        // The menu is a popover window of its own: the screen's pixels.
        [&] {
            auto screen = Gdk::Screen::get_default()->get_root_window();
            Gdk::Pixbuf::create(screen, 0, 0, screen->get_width(), screen->get_height())->save(out + "/bulk_menu.png", "png");
        },
        [&] {
            list->bulkBar()->menu()->popdown();
            engine::unawaited(list->handleMoveSelectedToParent());
        },
        [&] { demo::snapshot(window, out + "/move_dialog.png"); },
        [&] {
            layer->closeTop();
            engine::unawaited(list->handleDeleteSelected());
        },
        [&] { demo::snapshot(window, out + "/delete_confirm.png"); },
        [&] {
            layer->closeTop();
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
