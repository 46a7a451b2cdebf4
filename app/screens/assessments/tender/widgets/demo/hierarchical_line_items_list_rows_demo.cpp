// The line-item tree's rows over a loopback estimate, saved as PNG files:
//   hierarchical_line_items_list_rows_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// rows_cards.png: cards and group headers with processing statuses and ruler
// buttons; rows_review.png: review mode with its header and approval buttons;
// rows_table.png: the grid with the outline rail and a jumped-to node active;
// rows_details.png: the read-only details dialog of a tapped row.
#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/line_items/demo/line_item_demo_estimate.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/line_item_tree.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/edit_log.h"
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
    auto app = Gtk::Application::create("app.quillory.linerowsdemo");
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
    auto keepReview = container->listen(quillory::reviewModeControllerProvider("a1"), [](const auto&) {});
    const quillory::LineItemsGroupedData tree =
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()));
    const auto find = [&](const char* id) { return quillory::LineItemsComponents::findLineItemByUid(tree.allItems, id); };
    // Statuses: one item queued, one on a photo being indexed; two measured items.
    find("li-paint")->status = vondi::ProcessingStatus::queued;
    find("li-slab")->assessmentImage = std::make_shared<vondi::AssessmentImage>("img-1");
    const auto measure = [&](const char* id, const char* label, double value, const char* unit) {
        vondi::AssessmentMeasurement measurement(std::string("m-") + id, label, value, unit);
        vondi::SourceAnchor anchor;
        anchor.id = std::string("a-") + id;
        anchor.pageId = std::string("p1");
        measurement.sourceAnchors = {anchor};
        find(id)->measurements.push_back(measurement);
    };
    measure("li-studs", "Plan A wall run", 120, "m");
    measure("li-lining", "Plan A lining", 86, "m2");
    measure("li-lining", "Plan B lining", 12.5, "");
    find("li-studs")->approvedBy = {std::make_shared<vondi::EditLog>()};

    Gtk::Window window;
    window.set_title("line-item tree rows");
    window.set_default_size(1280, 800);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*layer);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);

    quillory::HierarchicalLineItemsListInputs inputs;
    inputs.assessmentId = "a1";
    inputs.items = tree.allItems;
    inputs.tableMode = false;
    inputs.onUpdate = quillory::tenderLineItemUpdate(root.ref(), "a1");
    inputs.processingStatuses = {{"img-1", vondi::ProcessingStatus::indexing}};
    inputs.onJumpToMeasurement = [](const vondi::MeasurementRef&, const std::set<std::string>&) {};
    auto* list = Gtk::manage(new quillory::HierarchicalLineItemsList(root.ref(), inputs));
    layer->setContent(*list);
    window.show_all();
    const auto review = [&] { container->read(quillory::reviewModeControllerProvider("a1").notifier())->toggle(); };

    std::vector<std::function<void()>> steps = {
        [&] { list->expandAll(); },
        [] {},
        [&] { demo::snapshot(window, out + "/rows_cards.png"); },
        [&] { review(); },
        [&] { list->expandAll(); },
        [] {},
        [&] { demo::snapshot(window, out + "/rows_review.png"); },
        [&] {
            review();
            auto table = inputs;
            table.tableMode = true;
            list->setInputs(std::move(table));
        },
        [&] { list->jumpToOutlineNode("g-floor"); },
        [] {},
        [] {},
        [&] { demo::snapshot(window, out + "/rows_table.png"); },
        [&] { list->setInputs(inputs); },
        [&] { list->expandAll(); },
        [&] {
            if (auto* body = testing_support::findByName(window, "line_item_card_li-paint_tap")) testing_support::tap(*body);
        },
        [] {},
        [&] { demo::snapshot(window, out + "/rows_details.png"); },
        [&] {
            layer->closeTop();
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
