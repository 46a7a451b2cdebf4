// The generic grid: number texts, and a plain two-column grid driven with
// real key and pointer events.

#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/ui/data_grid/data_grid.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine::ui {
namespace {

using testing_support::InputDriver;
using testing_support::WindowPoint;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

TEST(DataGridNumbers, PatternsRoundGroupAndTrim) {
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"#,##0.####", 2.123456, "2.1235"}, {"#,##0.####", 1250, "1,250"}, {"#,##0.####", -1234567.5, "-1,234,567.5"},
        {"#,##0.####", 0.00001, "0"},        {"#,##0.####", -0.00001, "0"}, {"#,##0", 12.5, "13"},
        {"0.00", 3, "3.00"},                 {"#,##0.####", std::nan(""), "NaN"},
        {"#,##0.####", std::numeric_limits<double>::infinity(), "∞"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDataGridNumber(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    EXPECT_EQ(roundDataGridNumber(2.123456, 4), 2.1235);
    EXPECT_TRUE(std::isinf(roundDataGridNumber(std::numeric_limits<double>::infinity(), 4)));
    EXPECT_EQ(dataGridValueText(DataGridValue(5.0)), "5");
    EXPECT_EQ(dataGridValueText(DataGridValue(2.1235)), "2.1235");
    EXPECT_EQ(parseDataGridNumber(" -3.5 "), -3.5);
    for (const char* bad : {"", "abc", "1,250", "inf", "nan", "0x10", "1 2"}) EXPECT_FALSE(parseDataGridNumber(bad)) << bad;
}

class DataGridTest : public ::testing::Test {
protected:
    ScopedVirtualClock clock;
    // Another program's window taking the shared display's focus would commit an open editor.
    testing_support::DisplayFocusChangesIgnored focusChanges;
    std::shared_ptr<ProviderContainer> container;
    std::unique_ptr<ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    DataGrid* grid = nullptr;
    std::vector<std::string> events;
    std::string copied;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        container = std::make_shared<ProviderContainer>();
        scope = std::make_unique<ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(500, 300);
        DataGridConfig config;
        config.name = "plain_grid";
        config.columns = {{.title = "Name", .field = "name", .width = 200, .minWidth = 120},
                          {.title = "Qty", .field = "qty", .kind = DataGridColumnKind::number, .pattern = "#,##0.##",
                           .width = 100,
                           .validator = [](const DataGridRow&, const DataGridValue& value) -> std::optional<std::string> {
                               if (std::get<std::string>(value) == "13") return "unlucky";
                               return std::nullopt;
                           }},
                          {.title = "Fixed", .field = "fixed", .width = 100, .readOnly = true}};
        config.copyText = [this](std::string text) { copied = std::move(text); };
        config.onCellChanged = [this](const DataGridCellChange& change) {
            events.push_back("changed " + change.row->id + " " + change.field + " " + dataGridValueText(change.newValue));
        };
        config.onValidationFailed = [this](const DataGridRow& row, const std::string& field, const std::string& message) {
            events.push_back("refused " + row.id + " " + field + " " + message);
        };
        std::vector<DataGridRowPtr> rows;
        for (int i = 0; i < 20; ++i) {
            auto row = std::make_shared<DataGridRow>();
            row->id = "r" + std::to_string(i);
            row->cells = {{"name", std::string("n") + std::to_string(i)}, {"qty", double(i)}, {"fixed", std::string("f")}};
            rows.push_back(row);
        }
        grid = Gtk::manage(new DataGrid(scope->ref(), std::move(config), std::move(rows)));
        window->add(*grid);
        window->show_all();
        pumpUntil([&] { return grid->body().get_allocated_height() > 100; });
        pumpUntilIdle();
    }
    void TearDown() override {
        if (!window) return;
        window->hide();
        window.reset();
        pumpUntilIdle();
        scope.reset();
        container->dispose();
        pumpUntilIdle();
    }
    WindowPoint cellPoint(InputDriver& input, int row, int column) {
        const DataGridRect rect = grid->cellRect(row, column);
        return input.at(grid->body(), rect.x + rect.width / 2, rect.y + rect.height / 2);
    }
};

TEST_F(DataGridTest, EditsCommitMoveAndRefuseThroughKeys) {
    InputDriver input(*window);
    input.click(cellPoint(input, 1, 1));
    EXPECT_EQ(grid->stateManager().currentCell(), (DataGridCellPosition{1, 1}));
    input.type("12.345");  // a printable key opens the editor with it
    EXPECT_TRUE(grid->stateManager().isEditing());
    input.key(GDK_KEY_Return);
    EXPECT_FALSE(grid->stateManager().isEditing());
    EXPECT_EQ(grid->cellValue(1, "qty"), DataGridValue(12.35));  // the pattern's two decimals
    EXPECT_EQ(grid->stateManager().currentCell(), (DataGridCellPosition{2, 1}));
    input.type("13");
    input.key(GDK_KEY_Tab);
    EXPECT_EQ(grid->cellValue(2, "qty"), DataGridValue(2.0));
    input.key(GDK_KEY_F2);  // read-only column: no editor
    EXPECT_FALSE(grid->stateManager().isEditing());
    input.key(GDK_KEY_Home);
    input.key(GDK_KEY_Return);
    input.type("renamed");
    input.key(GDK_KEY_Escape);
    EXPECT_EQ(grid->cellValue(2, "name"), DataGridValue(std::string("n2")));
    EXPECT_EQ(events, (std::vector<std::string>{"changed r1 qty 12.35", "refused r2 qty unlucky"}));
}

TEST_F(DataGridTest, SelectionCopyPasteAndResize) {
    InputDriver input(*window);
    input.click(cellPoint(input, 0, 0));
    input.key(GDK_KEY_Down, Gdk::SHIFT_MASK);
    input.key(GDK_KEY_Right, Gdk::SHIFT_MASK);
    input.key(GDK_KEY_c, Gdk::CONTROL_MASK);
    EXPECT_EQ(copied, "n0\t0\nn1\t1");
    input.key(GDK_KEY_a, Gdk::CONTROL_MASK);
    EXPECT_EQ(grid->selection().second, (DataGridCellPosition{19, 2}));

    grid->stateManager().setCurrentCell(18, 0);
    grid->stateManager().pasteBlock({{"x", "7", "ignored"}, {"y", "abc"}, {"beyond the last row"}});
    EXPECT_EQ(grid->cellValue(18, "name"), DataGridValue(std::string("x")));
    EXPECT_EQ(grid->cellValue(18, "qty"), DataGridValue(7.0));
    EXPECT_EQ(grid->cellValue(18, "fixed"), DataGridValue(std::string("f")));
    EXPECT_EQ(grid->cellValue(19, "qty"), DataGridValue(19.0));  // unreadable: kept

    const double edge = grid->columnLeft(1);
    input.drag(input.at(grid->body(), edge, 20), input.at(grid->body(), 10, 20));
    EXPECT_EQ(grid->columns()[0].width, 120);
    grid->stateManager().resizeColumn(1, -500);
    EXPECT_EQ(grid->columns()[1].width, 80);
}

TEST_F(DataGridTest, ScrollAnimatesOnTheClockAndPaintsOnlyVisibleRows) {
    DataGridStateManager& state = grid->stateManager();
    std::vector<double> offsets;
    auto listening = state.addScrollListener([&](double offset) { offsets.push_back(offset); });
    state.animateTo(10000, std::chrono::milliseconds(250));
    clock->advance(std::chrono::milliseconds(100));
    EXPECT_GT(state.scrollOffset(), 0);
    EXPECT_LT(state.scrollOffset(), state.maxScrollExtent());
    clock->advance(std::chrono::milliseconds(200));
    EXPECT_EQ(state.scrollOffset(), state.maxScrollExtent());
    EXPECT_GT(offsets.size(), 2u);

    // The wheel scrolls too, and stops the animation's hold on the offset.
    InputDriver input(*window);
    input.scroll(input.at(grid->body(), 100, 100), 0, -1);
    EXPECT_LT(state.scrollOffset(), state.maxScrollExtent());

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 500, 42 + 44 * 3);
    cairo_t* cr = cairo_create(surface);
    const std::size_t before = grid->rendererCalls();
    grid->paintTo(cr, 500, 42 + 44 * 3);
    // Three columns of at most four partly visible rows.
    EXPECT_LE(grid->rendererCalls() - before, 12u);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace engine::ui
