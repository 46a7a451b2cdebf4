// The assessment line-items panel over a loopback backend that serves an
// estimate, saved as PNG files:
//   assessment_line_items_panel_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// panel_cards.png: cards and group headers with the outline rail, a selected
// and a 3D-lit item, the full totals bar and, under it, the compact one;
// panel_expanded_again.png: the structure collapsed, then "expand all";
// panel_banners.png: the lining opened to its dependency banner; panel_filtered.png:
// the warnings filter on; panel_partial_selection.png: one child of a group ticked;
// panel_rail_1200.png: the window 1200 wide, the rail shown;
// panel_table.png: the same estimate in the grid.
#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/line_items/demo/line_item_demo_estimate.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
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
    auto app = Gtk::Application::create("app.quillory.linepaneldemo");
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
    container->read(quillory::selectedLineItemIdProvider("a1").notifier())->select("li-nogs");
    container->read(quillory::twinHighlightProvider("a1").notifier())
        ->set({.elementGuid = "wall-2", .lineItemIds = {"li-lining"}});

    Gtk::Window window;
    window.set_title("assessment line-items panel");
    window.set_default_size(1280, 800);
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    vondi::provideAppTheme(*layer, theme);
    layer->setContent(*page);
    window.add(*layer);

    quillory::AssessmentLineItemsPanelInputs inputs;
    inputs.assessmentId = "a1";
    inputs.items = tree.allItems;
    // The tab passes the tree's own figures.
    quillory::LineItemsGroupedData figures = tree;
    quillory::recomputeLineItemTree(figures);
    inputs.total = figures.totalCost;
    inputs.costBeforeMargin = figures.totalCostBeforeMargin;
    inputs.taxRate = 0.15;
    inputs.taxName = "GST";
    inputs.onPersistUpdate = quillory::tenderLineItemUpdate(root.ref(), "a1");
    inputs.onAddLineItem = [] {};
    inputs.onEdit = inputs.onDelete = [](const vondi::LineItemPtr&) {};
    auto* panel = Gtk::manage(new quillory::AssessmentLineItemsPanel(root.ref(), inputs));
    page->pack_start(*panel, true, true);

    // The compact form, as a narrow list's pinned header draws it.
    auto* compactRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    compactRow->set_border_width(8);
    auto* caption = Gtk::manage(new Gtk::Label("Compact totals (narrow lists):"));
    compactRow->pack_start(*caption, false, false);
    auto* compactBox = Gtk::manage(new Gtk::Box());
    compactBox->set_size_request(420, -1);
    compactRow->pack_start(*compactBox, false, false);
    page->pack_start(*compactRow, false, false);
    window.show_all();

    std::vector<std::function<void()>> steps = {
        [&] {
            quillory::LineItemTotalBarInputs compact = panel->list().totalBar()->inputs();
            compact.style = quillory::LineItemTotalBarStyle::compact;
            compact.showMarkup = true;
            auto* bar = Gtk::manage(new quillory::LineItemTotalBar(root.ref(), compact));
            compactBox->pack_start(*bar, true, true);
            bar->show_all();
        },
        [] {},
        [&] { demo::snapshot(window, out + "/panel_cards.png"); },
        // Collapsed, then every group opened: the rows the collapse let go come back.
        [&] { panel->list().toggleExpansion("g-struct"); },
        [] {},
        [&] { panel->list().expandAll(); },
        [] {},
        [&] {
            demo::snapshot(window, out + "/panel_expanded_again.png");
            panel->list().toggleExpansion("g-finish");
            panel->list().toggleExpansion("g-site");
            panel->list().toggleExpansion("g-floor");
            panel->list().toggleExpansion("li-lining");
        },
        [&] { panel->list().toggleExpansion("li-lining"); },
        [] {},
        [&] { demo::snapshot(window, out + "/panel_banners.png"); },
        [&] { panel->list().setWarningsOnly(true); },
        [] {},
        [&] {
            demo::snapshot(window, out + "/panel_filtered.png");
            panel->list().setWarningsOnly(false);
        },
        [&] { panel->list().setChecked("li-studs", quillory::LineItemSelectionState::ticked); },
        [] {},
        [&] {
            demo::snapshot(window, out + "/panel_partial_selection.png");
            panel->list().clearSelection();
        },
        [&] { window.resize(1200, 800); },
        [] {},
        [] {},
        [&] { demo::snapshot(window, out + "/panel_rail_1200.png"); },
        [&] {
            container->read(quillory::lineItemDisplayModeProvider.notifier())
                ->setState(quillory::LineItemDisplayMode::table);
        },
        [] {},
        [&] {
            demo::snapshot(window, out + "/panel_table.png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
