// The line-item grid over a generated estimate of 10,000 rows, saved as PNG files:
//   line_item_grid_table_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// grid_top, grid_middle, grid_end, grid_editing, grid_sources_menu and
// grid_toast (a refused cost), grid_saving (the progress ring), grid_retry,
// grid_row_menu, grid_paste_refused and grid_save_failed, each with "_dark"
// in the dark look.
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/screens/assessments/widgets/line_items/demo/line_item_grid_table_sample.h"
#include "app/screens/assessments/widgets/line_items/line_item_grid_table.h"
#include "engine/state/container.h"
#include "engine/ui/toast_layer.h"
#include "plugins/clipboard/client/clipboard.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using quillory::LineItemGridTable;

namespace {
// A clipboard holding one refused block, so the demo needs no clipboard service.
class DemoClipboard : public clipboard::ClipboardPlatform {
public:
    engine::Future<void> setText(std::string) override { return engine::makeReadyFuture(); }
    engine::Future<std::optional<std::string>> getText() override {
        return engine::makeReadyFuture(std::optional<std::string>("Wall\t2\nSlab\t1\tm2\t4\t\t\t-5"));
    }
};
}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.lineitemgriddemo");
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const bool dark = demo::darkRequested();
    const std::string suffix = dark ? "_dark" : "";
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_title("line-item grid");
    window.set_default_size(1280, 720);
    engine::ui::ToastLayer toasts;
    window.add(toasts);
    vondi::provideAppTheme(toasts, theme);

    quillory::LineItemGridTableSample sample = quillory::lineItemGridTableSample(10000);
    quillory::LineItemGridTableSettings settings;
    settings.rows = std::move(sample.rows);
    settings.selectedIds = std::move(sample.selectedIds);
    settings.litIds = std::move(sample.litIds);
    settings.dragHandleFor = [](const quillory::LineItemTableRowData& row) { return !row.isDependencyHeader; };
    settings.rows[2].reviewAction = quillory::LineItemReviewAction{.tooltip = "Approve", .state = "pending"};
    // Saves wait until a step ends them.
    std::vector<engine::Completer<void>> saves;
    settings.onUpdate = [&saves](vondi::LineItemPtr, std::map<std::string, vondi::Json>) {
        saves.emplace_back();
        return saves.back().future();
    };
    settings.onInsert = [](vondi::LineItemPtr item, bool, bool) { return engine::makeReadyFuture(item); };
    settings.onEdit = settings.onDelete = settings.onMoveToParent = [](const vondi::LineItemPtr&) {};
    settings.onMove = [](const vondi::LineItemPtr&, bool) {};
    settings.onPasteRows = [](vondi::LineItemPtr, std::vector<std::map<std::string, std::string>>) {
        return engine::makeReadyFuture();
    };
    clipboard::ClipboardPlatform::setInstance(std::make_shared<DemoClipboard>());
    auto* table = Gtk::manage(new LineItemGridTable(scope.ref(), std::move(settings)));
    toasts.setContent(*table);
    window.show_all();

    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + suffix + ".png"); };
    auto rowWith = [&](const std::string& field) {
        const auto& rows = table->grid()->stateManager().rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (std::get_if<double>(&rows[i]->cell(field)) && std::get<double>(rows[i]->cell(field)) > 0 &&
                !quillory::lineItemRowDataOf(*rows[i]).isDependencyHeader)
                return static_cast<int>(i);
        }
        return 0;
    };
    std::vector<std::function<void()>> steps{
        [] {},
        [&] { shot("grid_top"); },
        [&] { table->grid()->stateManager().jumpTo(table->grid()->stateManager().maxScrollExtent() / 2); },
        [&] { shot("grid_middle"); },
        [&] { table->grid()->stateManager().jumpTo(table->grid()->stateManager().maxScrollExtent()); },
        [&] { shot("grid_end"); },
        [&] {
            auto& state = table->grid()->stateManager();
            state.jumpTo(0);
            state.setCurrentCell(3, 1);
            state.startEditing("12.5");
        },
        [&] { shot("grid_editing"); },
        [&] {
            auto& grid = *table->grid();
            grid.stateManager().stopEditing(false);
            const int row = rowWith("sources");
            for (const auto& zone : grid.zonesOf(row, "sources")) {
                testing_support::InputDriver input(window);
                input.click(input.at(grid.body(), zone.rect.x + zone.rect.width / 2, zone.rect.y + zone.rect.height / 2));
            }
        },
        [&] { shot("grid_sources_menu"); },
        [&] {
            testing_support::InputDriver input(window);
            input.key(GDK_KEY_Escape);
            auto& grid = *table->grid();
            grid.stateManager().setCurrentCell(6, 6);
            grid.stateManager().startEditing("abc");
            grid.grab_focus();
            grid.stateManager().stopEditing(true);
        },
        [&] { shot("grid_toast"); },
        [&] {
            // A save in flight on row 3.
            const std::string id = quillory::lineItemRowDataOf(*table->grid()->stateManager().rows()[3]).item->id;
            table->state().pendingEdits[id]["quantity"] = 12.5;
            engine::unawaited(table->sendItem(id));
        },
        [&] { shot("grid_saving"); },
        [&] { saves.back().completeError(std::runtime_error("offline")); },
        [&] { shot("grid_retry"); },
        [&] {
            auto& grid = *table->grid();
            const std::string id = quillory::lineItemRowDataOf(*grid.stateManager().rows()[4]).item->id;
            for (const auto& zone : grid.zonesOf(4, "actions")) {
                if (zone.name != "line_item_actions_" + id) continue;
                testing_support::InputDriver input(window);
                input.click(input.at(grid.body(), zone.rect.x + zone.rect.width / 2, zone.rect.y + zone.rect.height / 2));
            }
        },
        [&] { shot("grid_row_menu"); },
        [&] {
            testing_support::InputDriver input(window);
            input.key(GDK_KEY_Escape);
            auto& grid = *table->grid();
            grid.stateManager().setCurrentCell(static_cast<int>(grid.stateManager().rows().size()) - 1, 0);
            grid.body().grab_focus();
            input.key(GDK_KEY_v, Gdk::CONTROL_MASK);
        },
        [&] { shot("grid_paste_refused"); },
        [&] {
            toasts.dismissCurrent();
            const std::string id = quillory::lineItemRowDataOf(*table->grid()->stateManager().rows()[6]).item->id;
            table->state().pendingEdits[id]["quantity"] = 3.0;
            table->allowLeaving([] {});
        },
        [] {},
        [&] {
            if (!saves.empty() && !saves.back().isCompleted()) saves.back().completeError(std::runtime_error("offline"));
        },
        [] {},
        [&] { shot("grid_save_failed"); },
        [&] { window.hide(); },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
