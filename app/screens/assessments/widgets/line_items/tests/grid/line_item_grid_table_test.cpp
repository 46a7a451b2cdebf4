// The line-item grid in a window with a toast layer, on the virtual clock,
// fed by a host that hands over rows and records every callback.

#include "app/models/twin_lit_style.h"
#include "app/screens/assessments/widgets/line_items/line_item_grid_table.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "engine/async/clock.h"
#include "engine/embedding/method_channel.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/utils/preferences.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/ui/toast_layer.h"
#include "plugins/clipboard/client/clipboard.h"
#include "plugins/clipboard/clipboard_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/widgets.h"
#include "vondi_common/theme/theme_scope.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cairo.h>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {
namespace {

using engine::ui::DataGrid;
using engine::ui::DataGridCellPosition;
using engine::ui::DataGridValue;
using engine::ui::DataGridZone;
using line_item_fixtures::item;
using testing_support::InputDriver;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::WindowPoint;

vondi::LineItemPtr priced(const std::string& id, std::optional<double> quantity, std::optional<double> unitPrice,
                          std::optional<std::string> unit = "m2") {
    auto line = item(id);
    line->name = "Item " + id;
    line->quantity = quantity;
    line->unitPrice = unitPrice;
    line->unit = unit;
    return line;
}

LineItemTableRowData rowOf(vondi::LineItemPtr line, int depth = 0) {
    LineItemTableRowData row;
    row.item = std::move(line);
    row.depth = depth;
    return row;
}

class LineItemGridTableTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    // Another program's window taking the shared display's focus would commit an open editor.
    testing_support::DisplayFocusChangesIgnored focusChanges;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toasts = nullptr;
    LineItemGridTable* table = nullptr;
    std::vector<std::string> calls;
    std::shared_ptr<vondi::Preferences> preferences = vondi::Preferences::inMemory();
    // Every onUpdate call, held until the test completes or fails it.
    struct Save {
        std::string id;
        std::map<std::string, vondi::Json> changes;
        engine::Completer<void> done;
        std::string itemName;
    };
    std::vector<Save> saves;

    // The estimate: a priced group with two dependencies and two children, then plain items.
    vondi::LineItemPtr group, dep1, dep2, child1, child2, plain, third;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Preferences::setInstance(preferences);
        container = std::make_shared<engine::ProviderContainer>();
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 500);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        window->add(*toasts);

        dep1 = priced("d1", 1, 5);
        dep2 = priced("d2", 1, 6);
        child1 = priced("c1", 2, 10);
        child2 = priced("c2", 3, 10);
        group = priced("g", 2, 10);
        group->lineItemType = "GROUP";
        group->childLineItems = {child1, child2};
        group->dependencyLineItems = {dep1, dep2};
        plain = priced("p", std::nullopt, std::nullopt);
        plain->margin = 0.2;
        plain->citations = {vondi::LineItemCitation("cit1"), vondi::LineItemCitation("cit2")};
        plain->citations[0].label = "Drawing A-101";
        plain->citations[1].fileName = "pill.pdf";
        plain->citations[1].pageNumber = 4;
        third = priced("t", 2.123456, 3);
    }
    void TearDown() override {
        if (!window) return;
        window->hide();
        window.reset();
        pumpUntilIdle();
        scope.reset();
        container->dispose();
        pumpUntilIdle();
        vondi::Preferences::setInstance(nullptr);
    }

    std::vector<LineItemTableRowData> rows() {
        std::vector<LineItemTableRowData> list;
        LineItemTableRowData g = rowOf(group);
        g.isExpanded = true;
        g.selectionTristate = true;
        g.selection = std::nullopt;
        g.onSelectionChanged = [this](std::optional<bool> value) {
            calls.push_back("select g " + std::string(!value ? "partial" : *value ? "on" : "off"));
        };
        list.push_back(g);
        LineItemTableRowData header = rowOf(group, 1);
        header.isDependencyHeader = true;
        list.push_back(header);
        for (const auto& dep : {dep1, dep2}) {
            LineItemTableRowData row = rowOf(dep, 2);
            row.isDependency = true;
            list.push_back(row);
        }
        list.push_back(rowOf(child1, 1));
        list.push_back(rowOf(child2, 1));
        list.push_back(rowOf(plain));
        list.push_back(rowOf(third));
        return list;
    }

    LineItemGridTableSettings settings(std::vector<LineItemTableRowData> list) {
        LineItemGridTableSettings s;
        s.rows = std::move(list);
        s.onActiveItemChanged = [this](const vondi::LineItemPtr& line) { calls.push_back("active " + line->id); };
        s.onToggleExpanded = [this](const std::string& id) { calls.push_back("toggle " + id); };
        s.onVisibleRowChanged = [this](int row) { calls.push_back("visible " + std::to_string(row)); };
        s.onCitationSelected = [this](const vondi::LineItemCitation& c) { calls.push_back("citation " + c.id); };
        s.onDetails = [this](const vondi::LineItemPtr& line) { calls.push_back("details " + line->id); };
        s.onUpdate = [this](vondi::LineItemPtr line, std::map<std::string, vondi::Json> changes) {
            saves.push_back({line->id, std::move(changes), {}, line->name.value_or("")});
            return saves.back().done.future();
        };
        return s;
    }

    LineItemGridTable& show(LineItemGridTableSettings s) {
        table = Gtk::manage(new LineItemGridTable(scope->ref(), std::move(s)));
        toasts->setContent(*table);
        window->show_all();
        pumpUntil([&] { return grid().body().get_allocated_height() > 100; });
        pumpUntilIdle();
        return *table;
    }
    DataGrid& grid() { return *table->grid(); }
    // Hands the table new settings and waits until the grid has them.
    void apply(LineItemGridTableSettings s) {
        const int revision = table->state().renderRevision;
        table->setSettings(std::move(s));
        ASSERT_TRUE(pumpUntil([&] { return table->state().renderRevision != revision; }));
        pumpUntilIdle();
    }
    int rowIndex(const std::string& rowId) {
        const auto& list = grid().stateManager().rows();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->id == rowId) return static_cast<int>(i);
        }
        return -1;
    }
    int column(const std::string& field) {
        const auto& columns = grid().columns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].field == field) return static_cast<int>(i);
        }
        return -1;
    }
    std::optional<DataGridZone> zone(const std::string& rowId, const std::string& field, const std::string& name) {
        for (DataGridZone& z : grid().zonesOf(rowIndex(rowId), field)) {
            if (z.name == name) return z;
        }
        return std::nullopt;
    }
    WindowPoint centre(InputDriver& input, const engine::ui::DataGridRect& rect) {
        return input.at(grid().body(), rect.x + rect.width / 2, rect.y + rect.height / 2);
    }
    WindowPoint cellPoint(InputDriver& input, const std::string& rowId, const std::string& field) {
        return centre(input, grid().cellRect(rowIndex(rowId), column(field)));
    }
    std::string toastText() {
        Gtk::Widget* text = testing_support::findByName(*window, "toast-text");
        auto* label = dynamic_cast<Gtk::Label*>(text);
        return label && label->get_mapped() ? std::string(label->get_text()) : "";
    }
    void clearToasts() {
        clock->advance(std::chrono::seconds(10));
        pumpUntilIdle();
    }
};

TEST_F(LineItemGridTableTest, RowsAndCellsFollowTheItems) {
    plain->storedCost = std::nullopt;
    auto& t = show(settings(rows()));
    (void)t;
    const std::vector<std::string> expected{"g", "g:dependencies", "d1", "d2", "c1", "c2", "p", "t"};
    std::vector<std::string> ids;
    for (const auto& row : grid().stateManager().rows()) ids.push_back(row->id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(grid().paintedText(rowIndex("g:dependencies"), "name"), "Dependencies (2)");
    EXPECT_EQ(grid().cellValue(rowIndex("p"), "quantity"), DataGridValue(1.0));
    EXPECT_EQ(grid().cellValue(rowIndex("p"), "unitPrice"), DataGridValue(0.0));
    EXPECT_EQ(grid().cellValue(rowIndex("p"), "cost"), DataGridValue(0.0));
    EXPECT_EQ(grid().cellValue(rowIndex("p"), "sources"), DataGridValue(2.0));
    EXPECT_EQ(grid().cellValue(rowIndex("p"), "margin"), DataGridValue(20.0));
    EXPECT_EQ(grid().cellValue(rowIndex("t"), "quantity"), DataGridValue(2.1235));
    EXPECT_EQ(grid().paintedText(rowIndex("t"), "quantity"), "2.1235");
    EXPECT_EQ(grid().paintedText(rowIndex("c1"), "cost"), "20");

    // Display margin, and numbers that are no finite value.
    struct Case {
        std::optional<double> margin;
        bool markup;
        double shown;
    } cases[] = {{0.2, false, 20}, {0.2, true, 25}, {1, true, 0}, {1.5, true, 0}, {std::nullopt, true, 0}};
    for (const Case& c : cases) EXPECT_EQ(LineItemGridTable::displayMargin(c.margin, c.markup), c.shown);
    third->quantity = std::nan("");
    third->unitPrice = INFINITY;
    // Plain text, never markup; a huge name is laid out only in part.
    child1->name = "<b>bold</b> & " + std::string(1 << 20, 'x');
    auto s = settings(rows());
    apply(std::move(s));
    pumpUntilIdle();
    EXPECT_TRUE(std::isnan(std::get<double>(grid().cellValue(rowIndex("t"), "quantity"))));
    EXPECT_EQ(grid().paintedText(rowIndex("t"), "quantity"), "NaN");
    EXPECT_EQ(grid().paintedText(rowIndex("t"), "unitPrice"), "∞");
    const std::string painted = grid().paintedText(rowIndex("c1"), "name");
    EXPECT_EQ(painted.substr(0, 13), "<b>bold</b> &");
    EXPECT_LE(painted.size(), 400u);
}

TEST_F(LineItemGridTableTest, ColumnsTitlesWidthsAndResizing) {
    show(settings(rows()));
    std::vector<std::string> titles;
    std::vector<double> widths;
    for (const auto& c : grid().columns()) {
        titles.push_back(c.title);
        widths.push_back(c.width);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Qty", "Unit", "Unit price", "Sources", "Margin %", "Cost", ""}));
    EXPECT_EQ(widths, (std::vector<double>{360, 100, 110, 125, 90, 110, 130, 110}));

    InputDriver input(*window);
    // Name's right edge dragged to x = 100 stops at its minimum, 180; Unit stops at 80.
    input.drag(input.at(grid().body(), 360, 20), input.at(grid().body(), 100, 20));
    EXPECT_EQ(grid().columns()[0].width, 180);
    const double unitEdge = grid().columnLeft(3);
    input.drag(input.at(grid().body(), unitEdge, 20), input.at(grid().body(), unitEdge - 100, 20));
    EXPECT_EQ(grid().columns()[2].width, 80);

    auto markup = settings(rows());
    markup.showMarkup = true;
    apply(std::move(markup));
    pumpUntilIdle();
    EXPECT_EQ(grid().columns()[5].title, "Markup %");
    EXPECT_EQ(grid().cellValue(rowIndex("p"), "margin"), DataGridValue(25.0));
}

TEST_F(LineItemGridTableTest, ReadOnlyCellsRefuseEveryWayIn) {
    show(settings(rows()));
    InputDriver input(*window);
    struct Case {
        const char* row;
        const char* field;
    } cases[] = {{"g:dependencies", "name"}, {"g:dependencies", "quantity"}, {"p", "sources"}, {"p", "actions"}};
    for (const Case& c : cases) {
        const WindowPoint at = cellPoint(input, c.row, c.field);
        input.click(at);
        for (unsigned key : {GDK_KEY_Return, GDK_KEY_F2, GDK_KEY_7}) {
            input.key(key);
            EXPECT_FALSE(grid().stateManager().isEditing()) << c.row << " " << c.field << " " << key;
            grid().stateManager().setCurrentCell(rowIndex(c.row), column(c.field));
        }
        input.click(at);
        input.click(at);
        EXPECT_FALSE(grid().stateManager().isEditing()) << c.row << " " << c.field << " double click";
    }

    // A read-only grid: no cell opens, and no drag handle.
    auto locked = settings(rows());
    locked.readOnly = true;
    locked.dragHandleFor = [](const LineItemTableRowData&) { return true; };
    apply(std::move(locked));
    pumpUntilIdle();
    input.click(cellPoint(input, "p", "name"));
    input.key(GDK_KEY_F2);
    EXPECT_FALSE(grid().stateManager().isEditing());
    EXPECT_FALSE(zone("p", "name", "line_item_drag_handle_p"));
}

TEST_F(LineItemGridTableTest, ValidatorsRefuseWithAToastAndKeepTheOldValue) {
    auto s = settings(rows());
    // A group with a blank unit.
    auto bare = priced("b", 1, 1, "");
    bare->lineItemType = "GROUP";
    bare->childLineItems = {priced("bc", 1, 1)};
    s.rows.push_back(rowOf(bare));
    show(std::move(s));
    InputDriver input(*window);
    struct Case {
        const char* row;
        const char* field;
        bool markup;
        const char* typed;
        std::optional<double> stored;  // none: a text field or a refusal
        const char* toast;
    } cases[] = {
        {"t", "cost", false, "abc", std::nullopt, "Enter a valid number"},
        {"t", "cost", false, "-1", std::nullopt, "Cost cannot be negative"},
        {"g", "quantity", false, "0", std::nullopt, "Quantity must be greater than 0"},
        {"g", "quantity", false, "0.00001", std::nullopt, "Quantity must be greater than 0"},  // stored, it would be 0
        {"g", "unitPrice", false, "-1", std::nullopt, "Unit price cannot be negative"},
        {"b", "quantity", false, "5", std::nullopt, "Set a unit before pricing this group"},
        {"t", "quantity", false, "-3", -3, ""},
        {"t", "unitPrice", false, "-3", -3, ""},
        {"t", "quantity", false, "1,250", 1250, ""},
        {"t", "margin", false, "1,250", std::nullopt, "Enter a valid percentage"},
        {"t", "margin", false, "-5", std::nullopt, "Enter a valid percentage"},
        {"t", "margin", false, "100", std::nullopt, "Margin must be below 100%"},
        {"t", "margin", false, "99.99999", std::nullopt, "Margin must be below 100%"},
        {"t", "margin", true, "100", 100, ""},
        // A markup whose margin would round to the whole price.
        {"t", "margin", true, "88888888888888888888", std::nullopt, "Enter a valid percentage"},
        {"t", "unit", false, "  ", std::nullopt, "Unit is required"},
    };
    bool markup = false;
    for (const Case& c : cases) {
        if (c.markup != markup) {
            markup = c.markup;
            auto next = settings(rows());
            next.showMarkup = markup;
            apply(std::move(next));
            pumpUntilIdle();
        }
        const std::string label = std::string(c.row) + " " + c.field + " '" + c.typed + "'";
        const DataGridValue before = grid().cellValue(rowIndex(c.row), c.field);
        input.click(cellPoint(input, c.row, c.field));
        input.key(GDK_KEY_F2);
        ASSERT_TRUE(grid().stateManager().isEditing()) << label;
        grid().editor().set_text("");
        input.type(c.typed);
        input.key(GDK_KEY_Return);
        EXPECT_EQ(toastText(), c.toast) << label;
        if (c.stored) EXPECT_EQ(grid().cellValue(rowIndex(c.row), c.field), DataGridValue(*c.stored)) << label;
        else EXPECT_EQ(grid().cellValue(rowIndex(c.row), c.field), before) << label;
        clearToasts();
    }
    // Accepted values are held back for saving, keyed by item and field.
    EXPECT_TRUE(table->state().heldBack("t", "quantity"));
    EXPECT_FALSE(table->state().heldBack("t", "cost"));
}

TEST_F(LineItemGridTableTest, KeyboardMovesEditsAndCopies) {
    testing_support::PluginHost host;
    host.registerPlugin("ClipboardPlugin", clipboard_plugin_register_with_registrar);
    clipboard::ClipboardPlatform::setInstance(std::make_shared<clipboard::MethodChannelClipboard>(host.messenger()));
    std::vector<LineItemTableRowData> many = rows();
    for (int i = 0; i < 40; ++i) many.push_back(rowOf(priced("x" + std::to_string(i), i, 1)));
    show(settings(std::move(many)));
    InputDriver input(*window);
    DataGrid& g = grid();
    auto& state = g.stateManager();
    const int t = rowIndex("t");

    input.click(cellPoint(input, "t", "name"));
    input.key(GDK_KEY_Return);
    EXPECT_TRUE(state.isEditing());
    g.editor().set_text("");
    input.type("Renamed");
    input.key(GDK_KEY_Return);
    EXPECT_EQ(g.cellValue(t, "name"), DataGridValue(std::string("Renamed")));
    EXPECT_EQ(state.currentCell(), (DataGridCellPosition{t + 1, 0}));
    EXPECT_FALSE(state.isEditing());

    input.key(GDK_KEY_Tab);
    EXPECT_EQ(state.currentCell(), (DataGridCellPosition{t + 1, 1}));
    input.type("7");  // a printable key on Qty opens the editor with it
    EXPECT_TRUE(state.isEditing());
    EXPECT_EQ(g.editor().get_text(), "7");
    input.key(GDK_KEY_Escape);
    EXPECT_FALSE(state.isEditing());
    EXPECT_EQ(g.cellValue(t + 1, "quantity"), DataGridValue(0.0));
    input.key(GDK_KEY_F2);
    EXPECT_TRUE(state.isEditing());
    input.key(GDK_KEY_Escape);

    const int page = static_cast<int>(std::floor(g.verticalAdjustment().get_page_size() / 44));
    input.key(GDK_KEY_Page_Down);
    EXPECT_EQ(state.currentCell(), (DataGridCellPosition{t + 1 + page, 1}));
    input.key(GDK_KEY_End);
    EXPECT_EQ(state.currentCell()->column, 7);
    input.key(GDK_KEY_Home);
    EXPECT_EQ(state.currentCell()->column, 0);

    state.setCurrentCell(rowIndex("c1"), 2);
    input.key(GDK_KEY_Down, Gdk::SHIFT_MASK);
    EXPECT_EQ(g.selection().first, (DataGridCellPosition{rowIndex("c1"), 2}));
    EXPECT_EQ(g.selection().second, (DataGridCellPosition{rowIndex("c2"), 2}));
    input.key(GDK_KEY_Left, Gdk::SHIFT_MASK);
    input.key(GDK_KEY_c, Gdk::CONTROL_MASK);
    pumpUntil([&] { return testing_support::runUntilComplete(clipboard::getText()) == "2\tm2\n3\tm2"; });
    EXPECT_EQ(testing_support::runUntilComplete(clipboard::getText()), "2\tm2\n3\tm2");
    input.key(GDK_KEY_a, Gdk::CONTROL_MASK);
    EXPECT_EQ(g.selection().first, (DataGridCellPosition{0, 0}));
    EXPECT_EQ(g.selection().second, (DataGridCellPosition{static_cast<int>(state.rows().size()) - 1, 7}));
}

TEST_F(LineItemGridTableTest, NameCellZones) {
    auto s = settings(rows());
    s.litIds = {"p"};
    s.dragHandleFor = [](const LineItemTableRowData& row) { return !row.isDependencyHeader; };
    s.rows[6].reviewAction = LineItemReviewAction{.tooltip = "Approve", .state = "pending",
                                                                 .action = [this] { calls.push_back("review p"); }};
    show(std::move(s));
    EXPECT_TRUE(zone("p", "name", "line_item_lit_bar_p"));
    EXPECT_FALSE(zone("t", "name", "line_item_lit_bar_t"));
    EXPECT_TRUE(zone("p", "name", "line_item_drag_handle_p"));
    EXPECT_TRUE(zone("p", "name", "line_item_review_p"));
    EXPECT_EQ(zone("p", "name", "line_item_review_p")->tooltip, "Approve");

    // The indent: the expand zone of a depth-0 group against a depth-1 group.
    // Drops land above, inside or below the row under the pointer.
    const double top = grid().cellRect(rowIndex("p"), 0).y;
    using engine::ui::DataGridDropPosition;
    for (auto [dy, position] : {std::pair{2.0, DataGridDropPosition::above}, std::pair{22.0, DataGridDropPosition::inside},
                                std::pair{42.0, DataGridDropPosition::below}}) {
        EXPECT_EQ(grid().dropTargetAt(top + dy), std::pair(rowIndex("p"), position)) << dy;
    }
    EXPECT_FALSE(grid().dropTargetAt(10));  // the header

    auto nested = settings(rows());
    nested.dragHandleFor = [](const LineItemTableRowData& row) { return !row.isDependencyHeader; };
    nested.rows[0].depth = 1;
    const double shallow = zone("g", "name", "line_item_expand_g")->rect.x;
    apply(std::move(nested));
    pumpUntilIdle();
    EXPECT_EQ(zone("g", "name", "line_item_expand_g")->rect.x - shallow, 18);

    EXPECT_EQ(zone("g", "name", "line_item_expand_g")->tooltip, "Collapse");
    EXPECT_FALSE(zone("t", "name", "line_item_expand_t"));  // no children, no dependencies
    EXPECT_EQ(zone("g", "name", "line_item_select_g")->accessibleLabel, "Partly selected");
    EXPECT_FALSE(zone("t", "name", "line_item_select_t"));

    InputDriver input(*window);
    input.click(centre(input, zone("g", "name", "line_item_select_g")->rect));
    input.click(centre(input, zone("g", "name", "line_item_expand_g")->rect));
    EXPECT_EQ(calls, (std::vector<std::string>{"active g", "select g off", "toggle g"}));

    auto collapsed = settings(rows());
    collapsed.rows[0].isExpanded = false;
    apply(std::move(collapsed));
    pumpUntilIdle();
    EXPECT_EQ(zone("g", "name", "line_item_expand_g")->tooltip, "Expand");
}

TEST_F(LineItemGridTableTest, QuantityBadgeShowsOnlyAnUnseenRealChange) {
    struct Case {
        std::optional<double> before, after;
        bool seen;
        const char* text;
    } cases[] = {
        {2, 3.5, false, "2 → 3.5"}, {1250, 2.123456, false, "1,250 → 2.1235"}, {2, 3.5, true, "2"},
        {2, 2, false, "2"},         {std::nullopt, 3.5, false, "2"},            {2, std::nullopt, false, "2"},
    };
    show(settings(rows()));
    for (const Case& c : cases) {
        vondi::LineItemLastChange change;
        change.before = c.before;
        change.after = c.after;
        change.seen = c.seen;
        child1->lastChange = change;
        group->lastChange = change;
        apply(settings(rows()));
        pumpUntilIdle();
        EXPECT_EQ(grid().paintedText(rowIndex("c1"), "quantity"), c.text) << c.text;
        const auto badge = zone("c1", "quantity", "line_item_changed_c1");
        EXPECT_EQ(badge.has_value(), std::string(c.text) != "2") << c.text;
        if (badge) EXPECT_EQ(badge->tooltip, "Changed since you looked");
        // A header row never shows the owner's badge.
        EXPECT_TRUE(grid().zonesOf(rowIndex("g:dependencies"), "quantity").empty());
    }
}

TEST_F(LineItemGridTableTest, SourcesMenuListsCitationsAndPicksOne) {
    show(settings(rows()));
    EXPECT_TRUE(grid().zonesOf(rowIndex("g:dependencies"), "sources").empty());
    EXPECT_TRUE(grid().zonesOf(rowIndex("t"), "sources").empty());
    const auto sources = zone("p", "sources", "line_item_sources_p");
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->tooltip, "Show citations and measurements");
    EXPECT_EQ(grid().paintedText(rowIndex("p"), "sources"), "2");

    InputDriver input(*window);
    input.click(centre(input, sources->rect));
    Gtk::Widget* menu = testing_support::findByName(grid(), "line_item_sources_p_menu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(pumpUntil([&] { return menu->get_mapped(); }));
    EXPECT_TRUE(testing_support::findLabelByText(*menu, "Drawing A-101"));
    EXPECT_TRUE(testing_support::findLabelByText(*menu, "pill.pdf p.4"));
    calls.clear();
    testing_support::tap(*testing_support::findByName(*menu, "line_item_citation_1"));
    pumpUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"citation cit2"}));
}

TEST_F(LineItemGridTableTest, ActionsCellFollowsTheSaveState) {
    show(settings(rows()));
    EXPECT_TRUE(grid().zonesOf(rowIndex("g:dependencies"), "actions").empty());
    auto names = [&](const std::string& row) {
        std::vector<std::string> out;
        for (const auto& z : grid().zonesOf(rowIndex(row), "actions")) out.push_back(z.name);
        return out;
    };
    EXPECT_EQ(names("t"), (std::vector<std::string>{"line_item_actions_t"}));
    EXPECT_EQ(zone("t", "actions", "line_item_actions_t")->tooltip, "Line item actions");
    table->state().inFlightEdits["t"]["quantity"] = 3.0;
    table->state().failedEdits["p"]["unit"] = std::string("m");
    EXPECT_EQ(names("t"), (std::vector<std::string>{"line_item_actions_t", "line_item_progress_t"}));
    EXPECT_EQ(names("p"), (std::vector<std::string>{"line_item_actions_p", "line_item_retry_p"}));
    EXPECT_EQ(zone("p", "actions", "line_item_retry_p")->tooltip, "Retry update");

    // The ring ticks while painted and shown, and stops once hidden.
    grid().body().queue_draw();
    ASSERT_TRUE(pumpUntil([&] { return grid().animationTicking(); }));
    toasts->hide();
    pumpUntilIdle();
    clock->advance(std::chrono::milliseconds(50));
    EXPECT_FALSE(grid().animationTicking());

    toasts->Gtk::Widget::show();
    pumpUntilIdle();
    InputDriver input(*window);
    input.click(centre(input, zone("t", "actions", "line_item_actions_t")->rect));
    Gtk::Widget* details = testing_support::findByName(grid(), "line_item_menu_details");
    ASSERT_TRUE(details);
    ASSERT_TRUE(pumpUntil([&] { return details->get_mapped(); }));
    calls.clear();
    testing_support::tap(*details);
    pumpUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"details t"}));
}

TEST_F(LineItemGridTableTest, RowColoursComeInTheirPrecedence) {
    auto s = settings(rows());
    s.selectedIds = {"c1", "c2"};
    s.litIds = {"c2", "p", "g"};
    show(std::move(s));
    const int width = grid().body().get_allocated_width(), height = grid().body().get_allocated_height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    grid().paintTo(cr, width, height);
    cairo_surface_flush(surface);
    auto pixel = [&](const std::string& row) {
        const int y = static_cast<int>(grid().cellRect(rowIndex(row), 0).y) + 4;
        const int x = static_cast<int>(grid().columnLeft(6)) + 4;  // the Cost cell's empty left edge
        const auto* data = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(data)[x] | 0xFF000000u;
    };
    const vondi::ColorScheme& scheme = vondi::appThemeOf(grid()).colorScheme;
    EXPECT_EQ(pixel("g:dependencies"), scheme.surfaceContainerHighest);
    EXPECT_EQ(pixel("c1"), scheme.primaryContainer);
    EXPECT_EQ(pixel("c2"), scheme.primaryContainer);  // selected before lit
    EXPECT_EQ(pixel("p"), vondi::alphaBlend(twinLitTint(scheme), scheme.surface) | 0xFF000000u);
    EXPECT_EQ(pixel("t"), scheme.surface);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    // A change of the lit set repaints: the drawn colour follows.
    auto next = settings(rows());
    next.litIds = {"t"};
    apply(std::move(next));
    pumpUntilIdle();
    EXPECT_EQ(grid().config().rowColor(*grid().stateManager().rows()[rowIndex("t")], 0),
              vondi::alphaBlend(twinLitTint(scheme), scheme.surface));
}

TEST_F(LineItemGridTableTest, FixedHeightFollowsTheRowCount) {
    EXPECT_EQ(LineItemGridTable::fixedHeightFor(2), 180);
    EXPECT_EQ(LineItemGridTable::fixedHeightFor(10), 482);
    EXPECT_EQ(LineItemGridTable::fixedHeightFor(20), 600);
    auto s = settings(rows());
    s.rows.resize(2);
    s.fixedHeight = true;
    show(std::move(s));
    EXPECT_EQ(grid().get_allocated_height(), 180);
}

TEST_F(LineItemGridTableTest, SynchronisationKeepsRowsCursorEditorAndScroll) {
    std::vector<LineItemTableRowData> many = rows();
    for (int i = 0; i < 40; ++i) many.push_back(rowOf(priced("x" + std::to_string(i), i, 1)));
    show(settings(many));
    InputDriver input(*window);
    DataGrid& g = grid();
    auto& state = g.stateManager();

    // A typed quantity is held back while the list renames the item.
    input.click(cellPoint(input, "t", "quantity"));
    input.type("9");
    input.key(GDK_KEY_Return);
    auto renamed = many;
    auto copy = std::make_shared<vondi::LineItem>(*third);
    copy->name = "New name";
    renamed[rowIndex("t")].item = copy;
    apply(settings(renamed));
    pumpUntilIdle();
    EXPECT_EQ(&grid(), &g);
    EXPECT_EQ(g.cellValue(rowIndex("t"), "name"), DataGridValue(std::string("New name")));
    EXPECT_EQ(g.cellValue(rowIndex("t"), "quantity"), DataGridValue(9.0));

    // A reorder keeps the current cell on the item, editing still on, and the scroll.
    state.jumpTo(100);
    state.setCurrentCell(rowIndex("x5"), 2);
    ASSERT_TRUE(state.startEditing());
    const double offset = state.scrollOffset();
    auto reordered = renamed;
    std::swap(reordered[0], reordered[reordered.size() - 1]);
    std::rotate(reordered.begin() + 8, reordered.begin() + 9, reordered.end());
    const std::size_t callsBefore = g.rendererCalls();
    apply(settings(reordered));
    pumpUntilIdle();
    EXPECT_EQ(state.rows()[rowIndex("x5")]->id, "x5");
    EXPECT_EQ(state.currentCell(), (DataGridCellPosition{rowIndex("x5"), 2}));
    EXPECT_EQ(rowIndex("x5"), 12);
    EXPECT_TRUE(state.isEditing());
    EXPECT_EQ(state.scrollOffset(), offset);
    // Only visible rows are painted: 48 rows, at most a window's worth of them.
    const std::size_t visibleRows = static_cast<std::size_t>(g.body().get_allocated_height() / 44) + 2;
    EXPECT_LE(g.rendererCalls() - callsBefore, visibleRows * 8 * 3);

    // Half-typed text survives a reorder as it stands: nothing is committed or refused behind the user's back.
    state.stopEditing(false);
    state.setCurrentCell(rowIndex("x5"), column("quantity"));
    ASSERT_TRUE(state.startEditing());
    g.editor().set_text("-");
    auto back = reordered;
    std::rotate(back.begin() + 8, back.end() - 1, back.end());
    apply(settings(back));
    pumpUntilIdle();
    EXPECT_EQ(rowIndex("x5"), 13);
    EXPECT_EQ(state.currentCell(), (DataGridCellPosition{13, column("quantity")}));
    EXPECT_TRUE(state.isEditing());
    EXPECT_EQ(g.editor().get_text(), "-");
    EXPECT_EQ(toastText(), "");
    EXPECT_FALSE(table->state().heldBack("x5", "quantity"));
    state.stopEditing(false);
}

TEST_F(LineItemGridTableTest, InsertedRowIsFocusedWhenItArrives) {
    show(settings(rows()));
    table->focusRowWhenPresent("new");
    pumpUntilIdle();
    EXPECT_FALSE(grid().stateManager().isEditing());
    auto later = rows();
    later.push_back(rowOf(priced("new", 1, 1)));
    apply(settings(later));
    ASSERT_TRUE(pumpUntil([&] { return grid().stateManager().isEditing(); }));
    EXPECT_EQ(grid().stateManager().currentCell(), (DataGridCellPosition{rowIndex("new"), 0}));
    EXPECT_FALSE(table->state().pendingFocusRowId);

    // A list update arriving before the focusing frame does not cancel it.
    grid().stateManager().stopEditing(false);
    grid().stateManager().setCurrentCell(0, 0);
    table->focusRowWhenPresent("new");
    auto selected = settings(later);
    selected.selectedIds = {"p"};
    table->setSettings(std::move(selected));
    ASSERT_TRUE(pumpUntil([&] { return grid().stateManager().isEditing(); }));
    EXPECT_EQ(grid().stateManager().currentCell(), (DataGridCellPosition{rowIndex("new"), 0}));
}

TEST_F(LineItemGridTableTest, ActiveItemVisibleRowAndScrollToItem) {
    std::vector<LineItemTableRowData> many = rows();
    for (int i = 0; i < 60; ++i) many.push_back(rowOf(priced("x" + std::to_string(i), i, 1)));
    show(settings(many));
    InputDriver input(*window);
    input.click(cellPoint(input, "c1", "name"));
    input.click(cellPoint(input, "c1", "unit"));  // same row: no second call
    input.click(cellPoint(input, "g:dependencies", "name"));
    input.click(cellPoint(input, "c2", "cost"));
    EXPECT_EQ(calls, (std::vector<std::string>{"active c1", "active c2"}));

    calls.clear();
    auto& state = grid().stateManager();
    table->scrollToItem("no such item");
    clock->advance(std::chrono::milliseconds(300));
    EXPECT_EQ(state.scrollOffset(), 0);
    table->scrollToItem("x10");
    clock->advance(std::chrono::milliseconds(125));
    EXPECT_GT(state.scrollOffset(), 0);
    EXPECT_LT(state.scrollOffset(), rowIndex("x10") * 44.0);
    clock->advance(std::chrono::milliseconds(130));
    EXPECT_EQ(state.scrollOffset(), rowIndex("x10") * 44.0);
    EXPECT_EQ(calls.back(), "visible " + std::to_string(rowIndex("x10")));
    table->scrollToItem("x59");
    clock->advance(std::chrono::milliseconds(300));
    EXPECT_EQ(state.scrollOffset(), state.maxScrollExtent());
    EXPECT_EQ(calls.back(), "visible " + std::to_string(static_cast<int>(std::floor(state.maxScrollExtent() / 44))));
}

TEST_F(LineItemGridTableTest, ScrollToItemBeforeLoadDoesNothing) {
    LineItemGridTable unshown(scope->ref(), settings(rows()));
    unshown.scrollToItem("t");
    clock->advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(unshown.grid()->loaded());
    EXPECT_EQ(unshown.grid()->stateManager().scrollOffset(), 0);
}

TEST_F(LineItemGridTableTest, MarkupOrReadOnlyBuildsANewGridThatLoadsAgain) {
    show(settings(rows()));
    EXPECT_EQ(table->state().loadCount, 1);
    // A typed quantity not yet saved stays on screen in the new grid.
    InputDriver input(*window);
    input.click(cellPoint(input, "t", "quantity"));
    input.type("9");
    input.key(GDK_KEY_Return);
    int loads = 1;
    for (auto change : {+[](LineItemGridTableSettings& s) { s.showMarkup = true; },
                        +[](LineItemGridTableSettings& s) { s.showMarkup = true; s.readOnly = true; }}) {
        auto s = settings(rows());
        change(s);
        apply(std::move(s));
        pumpUntilIdle();
        EXPECT_EQ(table->state().loadCount, ++loads);
        EXPECT_TRUE(grid().loaded());
        EXPECT_EQ(table->state().stateManager, &grid().stateManager());
        EXPECT_EQ(grid().cellValue(rowIndex("t"), "quantity"), DataGridValue(9.0));
        EXPECT_EQ(grid().cellValue(rowIndex("p"), "margin"), DataGridValue(25.0));
    }
}

TEST_F(LineItemGridTableTest, RepeatedRowIdsStayApart) {
    auto list = rows();
    list.push_back(rowOf(dep1, 0));  // d1 again, in its own place
    show(settings(list));
    EXPECT_EQ(grid().stateManager().rows().size(), list.size());
    EXPECT_NE(rowIndex("d1"), -1);
    EXPECT_NE(rowIndex("d1#2"), -1);

    // Not even an item whose own id looks like a repeat's takes another row's place.
    auto lookalike = priced("d1#2", 1, 1);
    list.push_back(rowOf(lookalike));
    apply(settings(list));
    const auto& shown = grid().stateManager().rows();
    ASSERT_EQ(shown.size(), list.size());
    std::set<std::string> ids;
    for (const auto& row : shown) ids.insert(row->id);
    EXPECT_EQ(ids.size(), list.size());
    EXPECT_EQ(grid().cellValue(static_cast<int>(list.size()) - 1, "name"), DataGridValue(std::string("Item d1#2")));
    EXPECT_EQ(grid().cellValue(static_cast<int>(list.size()) - 2, "name"), DataGridValue(std::string("Item d1")));
}

TEST_F(LineItemGridTableTest, AccessibleTableFollowsTheCurrentCell) {
    show(settings(rows()));
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(grid().body().gobj()));
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_TABLE);
    ASSERT_TRUE(ATK_IS_TABLE(accessible));
    EXPECT_EQ(atk_table_get_n_rows(ATK_TABLE(accessible)), 8);
    EXPECT_EQ(atk_table_get_n_columns(ATK_TABLE(accessible)), 8);
    EXPECT_STREQ(atk_table_get_column_description(ATK_TABLE(accessible), 1), "Qty");
    InputDriver input(*window);
    input.click(cellPoint(input, "g", "name"));
    EXPECT_STREQ(atk_object_get_description(accessible), "Row 1 of 8, Name: Item g; Partly selected; Collapse");
    input.key(GDK_KEY_Right);
    EXPECT_STREQ(atk_object_get_description(accessible), "Row 1 of 8, Qty: 2");
}

TEST_F(LineItemGridTableTest, ACallbackThatDestroysTheGridTouchesNothingFreed) {
    auto s = settings(rows());
    s.onActiveItemChanged = [this](const vondi::LineItemPtr&) {
        calls.push_back("destroying");
        window.reset();
    };
    s.onToggleExpanded = [this](const std::string&) { window.reset(); };
    show(std::move(s));
    InputDriver input(*window);
    input.click(cellPoint(input, "t", "name"));
    pumpUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"destroying"}));
    EXPECT_FALSE(window);
}


// --- saving ---

// A change map as "field=value" pairs, in key order.
std::string mapText(const std::map<std::string, vondi::Json>& changes) {
    std::string out;
    for (const auto& [field, value] : changes) out += (out.empty() ? "" : " ") + field + "=" + value.dump();
    return out;
}

class LineItemGridSavingTest : public LineItemGridTableTest {
protected:
    // Types into a cell and leaves it with commit (Tab moves right, Return down).
    void edit(InputDriver& input, const std::string& row, const std::string& field, const std::string& text,
              unsigned commit = GDK_KEY_Tab) {
        input.click(cellPoint(input, row, field));
        input.key(GDK_KEY_F2);
        ASSERT_TRUE(grid().stateManager().isEditing()) << row << " " << field;
        grid().editor().set_text("");
        input.type(text);
        input.key(commit);
        pumpUntilIdle();
    }
    void advance(int ms) {
        clock->advance(std::chrono::milliseconds(ms));
        pumpUntilIdle();
    }
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const Save& save : saves) out.push_back(save.id + ": " + mapText(save.changes));
        return out;
    }
    using Sent = std::vector<std::string>;
};

TEST_F(LineItemGridSavingTest, EditsGoOutInOneMapPerItemAfterTheirDebounce) {
    struct Step {
        const char* row;
        const char* field;
        const char* text;
        int waitAfter;  // ms advanced after the edit
    };
    struct Case {
        const char* label;
        bool markup;
        std::vector<Step> steps;
        Sent beforeLast;        // sent 1 ms before the last wait ends
        Sent after;             // sent once it has
        unsigned finalKey = 0;  // pressed after the steps, instead of the last wait
    } cases[] = {
        {"plain: two fields within 180 ms", false,
         {{"t", "quantity", "3", 100}, {"t", "unitPrice", "4", 180}}, {}, {"t: quantity=3.0 unitPrice=4.0"}},
        {"priced group waits 2 s over its pricing cells", false,
         {{"g", "quantity", "5", 500}, {"g", "unit", "m3", 500}, {"g", "unitPrice", "7", 2000}}, {},
         {"g: quantity=5.0 unit=\"m3\" unitPrice=7.0"}},
        {"priced group sends on leaving its pricing cells", false,
         {{"g", "quantity", "5", 500}, {"g", "unit", "m3", 500}, {"g", "unitPrice", "7", 0}}, {},
         {"g: quantity=5.0 unit=\"m3\" unitPrice=7.0"}, GDK_KEY_Down},
        {"priced group's name is not pricing", false, {{"g", "name", "Walls", 180}}, {}, {"g: name=\"Walls\""}},
        {"margin mode", false, {{"t", "margin", "25", 180}}, {}, {"t: margin=0.25"}},
        {"markup mode", true, {{"t", "margin", "25", 180}}, {}, {"t: margin=0.2"}},
    };
    for (const Case& c : cases) {
        auto s = settings(rows());
        s.showMarkup = c.markup;
        show(std::move(s));
        saves.clear();
        InputDriver input(*window);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const bool last = i + 1 == c.steps.size();
            // The last pricing cell is left by Shift+Tab, onto the unit: still the group's pricing.
            const bool back = last && std::string(step.field) == "unitPrice";
            edit(input, step.row, step.field, step.text, back ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab);
            if (last && !c.finalKey) {
                advance(step.waitAfter - 1);
                EXPECT_EQ(sent(), c.beforeLast) << c.label;
                advance(1);
            } else if (step.waitAfter) {
                advance(step.waitAfter);
                EXPECT_EQ(sent(), Sent{}) << c.label << " step " << i;
            }
        }
        if (c.finalKey) {
            EXPECT_EQ(sent(), Sent{}) << c.label;
            // To the next row: the group's pricing is left, and it goes out after the frame.
            input.key(GDK_KEY_Down);
            pumpUntil([&] { return !saves.empty(); });
        }
        EXPECT_EQ(sent(), c.after) << c.label;
        for (Save& save : saves) save.done.complete();
        pumpUntilIdle();
    }
}

TEST_F(LineItemGridSavingTest, NothingIsSavedWhereEditsHaveNoWayOut) {
    auto noUpdate = settings(rows());
    noUpdate.onUpdate = nullptr;
    show(std::move(noUpdate));
    InputDriver input(*window);
    edit(input, "t", "quantity", "9");
    advance(3000);
    EXPECT_TRUE(saves.empty());
    EXPECT_FALSE(table->state().heldBack("t", "quantity"));
    // A read-only grid and a dependency header refuse the editor itself.
    auto readOnly = settings(rows());
    readOnly.readOnly = true;
    show(std::move(readOnly));
    input.click(cellPoint(input, "t", "quantity"));
    input.key(GDK_KEY_F2);
    EXPECT_FALSE(grid().stateManager().isEditing());
    advance(3000);
    EXPECT_TRUE(saves.empty());
}

TEST_F(LineItemGridSavingTest, OneSaveAtATimePerItemAndEditsMadeMeanwhileFollow) {
    show(settings(rows()));
    InputDriver input(*window);
    edit(input, "t", "quantity", "3");
    advance(180);
    ASSERT_EQ(sent(), (Sent{"t: quantity=3.0"}));
    EXPECT_TRUE(table->state().inFlightEdits.contains("t"));
    EXPECT_FALSE(zone("t", "actions", "line_item_progress_t") == std::nullopt);
    // Another item saves alongside; the same item waits for its save.
    edit(input, "p", "unit", "kg");
    edit(input, "t", "unitPrice", "8");
    advance(500);
    EXPECT_EQ(sent(), (Sent{"t: quantity=3.0", "p: unit=\"kg\""}));
    // A list update meanwhile leaves the fields in flight and pending alone.
    auto updated = rows();
    third->quantity = 77;
    third->unitPrice = 66;
    apply(settings(updated));
    EXPECT_EQ(grid().cellValue(rowIndex("t"), "quantity"), DataGridValue(3.0));
    EXPECT_EQ(grid().cellValue(rowIndex("t"), "unitPrice"), DataGridValue(8.0));
    saves[0].done.complete();
    pumpUntilIdle();
    EXPECT_EQ(sent(), (Sent{"t: quantity=3.0", "p: unit=\"kg\"", "t: unitPrice=8.0"}));
    EXPECT_EQ(grid().cellValue(rowIndex("t"), "quantity"), DataGridValue(77.0));
    for (Save& save : saves) {
        if (!save.done.isCompleted()) save.done.complete();
    }
    pumpUntilIdle();
    EXPECT_TRUE(table->state().inFlightEdits.empty());
    EXPECT_FALSE(zone("t", "actions", "line_item_progress_t"));
}

TEST_F(LineItemGridSavingTest, FailedSaveOffersRetryThatSendsTheFailedFieldsAgain) {
    show(settings(rows()));
    InputDriver input(*window);
    edit(input, "t", "quantity", "3");
    edit(input, "t", "unit", "m3");
    advance(180);
    ASSERT_EQ(sent(), (Sent{"t: quantity=3.0 unit=\"m3\""}));
    saves[0].done.completeError(std::runtime_error("offline"));
    pumpUntilIdle();
    ASSERT_TRUE(zone("t", "actions", "line_item_retry_t"));
    // The list update does not overwrite failed fields.
    apply(settings(rows()));
    EXPECT_EQ(grid().cellValue(rowIndex("t"), "quantity"), DataGridValue(3.0));

    // Retry sends the failed fields with the pending ones, the ring showing meanwhile.
    table->state().pendingEdits["t"]["name"] = std::string("Renamed");
    input.click(centre(input, zone("t", "actions", "line_item_retry_t")->rect));
    pumpUntilIdle();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(mapText(saves[1].changes), "name=\"Renamed\" quantity=3.0 unit=\"m3\"");
    EXPECT_TRUE(zone("t", "actions", "line_item_progress_t"));
    EXPECT_FALSE(zone("t", "actions", "line_item_retry_t"));
    saves[1].done.completeError(std::runtime_error("offline"));
    pumpUntilIdle();
    ASSERT_TRUE(zone("t", "actions", "line_item_retry_t"));

    // A new edit of another field sends that field alone and ends the retry.
    edit(input, "t", "unitPrice", "9");
    EXPECT_FALSE(zone("t", "actions", "line_item_retry_t"));
    advance(180);
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(mapText(saves[2].changes), "unitPrice=9.0");
    saves[2].done.complete();
    pumpUntilIdle();
}

TEST_F(LineItemGridSavingTest, RowThatLeftIsSavedWithItsNewestItemButADeletedOneIsNot) {
    show(settings(rows()));
    InputDriver input(*window);
    edit(input, "c1", "name", "Renamed child");
    // The group collapses before the debounce: the child's row goes.
    auto collapsed = rows();
    collapsed.erase(collapsed.begin() + 1, collapsed.begin() + 6);
    auto newer = std::make_shared<vondi::LineItem>(*child1);
    newer->name = "Newest object";
    group->childLineItems = {newer, child2};
    auto s = settings(rows());
    s.rows[4].item = newer;  // handed over once more before it leaves
    apply(std::move(s));
    apply(settings(collapsed));
    ASSERT_EQ(rowIndex("c1"), -1);
    advance(180);
    ASSERT_EQ(sent(), (Sent{"c1: name=\"Renamed child\""}));
    EXPECT_EQ(saves[0].itemName, "Newest object");
    saves[0].done.complete();
    pumpUntilIdle();
}

TEST_F(LineItemGridSavingTest, PendingEditIsSentAfterTheGridIsGoneAndItsEndTouchesNothing) {
    show(settings(rows()));
    InputDriver input(*window);
    edit(input, "t", "quantity", "3");
    edit(input, "p", "quantity", "4");
    toasts->setContent(*Gtk::manage(new Gtk::Label("elsewhere")));
    table = nullptr;
    pumpUntilIdle();
    ASSERT_EQ(saves.size(), 2u);
    saves[0].done.complete();
    saves[1].done.completeError(std::runtime_error("offline"));
    pumpUntilIdle();
    advance(3000);
    EXPECT_EQ(saves.size(), 2u);
}

TEST_F(LineItemGridSavingTest, EditMadeDuringASaveIsSentWhenTheGridGoesBeforeThatSaveEnds) {
    show(settings(rows()));
    InputDriver input(*window);
    edit(input, "t", "quantity", "3");
    advance(180);
    ASSERT_EQ(saves.size(), 1u);
    edit(input, "t", "unitPrice", "8");
    toasts->setContent(*Gtk::manage(new Gtk::Label("elsewhere")));
    table = nullptr;
    pumpUntilIdle();
    EXPECT_EQ(saves.size(), 1u);
    saves[0].done.complete();
    pumpUntilIdle();
    ASSERT_EQ(sent(), (Sent{"t: quantity=3.0", "t: unitPrice=8.0"}));
    saves[1].done.completeError(std::runtime_error("offline"));
    pumpUntilIdle();
    advance(3000);
    EXPECT_EQ(saves.size(), 2u);
}

TEST_F(LineItemGridSavingTest, ClosingTheWindowSavesFirstAndStaysOpenWhenTheSaveFails) {
    show(settings(rows()));
    InputDriver input(*window);
    edit(input, "t", "quantity", "3");
    window->close();
    ASSERT_TRUE(pumpUntil([&] { return !saves.empty(); }));
    EXPECT_TRUE(window->get_visible());
    ASSERT_EQ(sent(), (Sent{"t: quantity=3.0"}));
    // A second close while the run goes on does nothing more.
    window->close();
    pumpUntilIdle();
    EXPECT_EQ(saves.size(), 1u);
    saves[0].done.completeError(std::runtime_error("offline"));
    pumpUntilIdle();
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(toastText(), "Save failed. Retry the line item update.");
    clearToasts();

    // Closing again does not resend the failed values: the toast again.
    window->close();
    ASSERT_TRUE(pumpUntil([&] { return toastText() == "Save failed. Retry the line item update."; }));
    EXPECT_EQ(saves.size(), 1u);
    clearToasts();
    // Retried and saved: the next close goes through.
    input.click(centre(input, zone("t", "actions", "line_item_retry_t")->rect));
    ASSERT_TRUE(pumpUntil([&] { return saves.size() == 2; }));
    saves[1].done.complete();
    pumpUntilIdle();
    window->close();
    ASSERT_TRUE(pumpUntil([&] { return !window->get_visible(); }));
}

TEST_F(LineItemGridSavingTest, ClosingWithNothingToSaveOrNoWayToSaveClosesAtOnce) {
    for (int variant = 0; variant < 3; ++variant) {
        auto s = settings(rows());
        if (variant == 1) s.readOnly = true;
        if (variant == 2) s.onUpdate = nullptr;
        show(std::move(s));
        if (variant == 2) table->state().pendingEdits["t"]["quantity"] = 3.0;
        window->close();
        pumpUntilIdle();
        EXPECT_FALSE(window->get_visible()) << variant;
        window->show_all();
        pumpUntilIdle();
    }
}


TEST_F(LineItemGridSavingTest, BackSavesFirstThenTheRouteClosesAndAFailureKeepsIt) {
    struct Case {
        const char* label;
        bool readOnly, withUpdate, fail;
        bool closesAtOnce;
    } cases[] = {
        {"saved", false, true, false, false},
        {"save fails", false, true, true, false},
        {"read-only", true, true, false, true},
        {"no onUpdate", false, false, false, true},
    };
    for (const Case& c : cases) {
        saves.clear();
        auto router = std::make_shared<engine::Router>(engine::RouterConfig{
            .routes = {engine::Route{.path = "/",
                                     .builder = [](const engine::PageContext&) -> Gtk::Widget* {
                                         return Gtk::manage(new Gtk::Label("list"));
                                     }},
                       engine::Route{.path = "/grid", .builder = [&](const engine::PageContext& context) -> Gtk::Widget* {
                                         auto s = settings(rows());
                                         s.readOnly = c.readOnly;
                                         if (!c.withUpdate) s.onUpdate = nullptr;
                                         table = Gtk::manage(new LineItemGridTable(context.ref, std::move(s)));
                                         return table;
                                     }}}});
        toasts->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->show_all();
        engine::unawaited(router->push("/grid"));
        ASSERT_TRUE(pumpUntil([&] { return table && table->get_mapped(); })) << c.label;
        pumpUntilIdle();
        table->state().pendingEdits["t"]["quantity"] = 3.0;
        const bool popped = router->pop();
        pumpUntilIdle();
        if (c.closesAtOnce) {
            EXPECT_TRUE(popped) << c.label;
            EXPECT_EQ(router->location(), "/") << c.label;
            continue;
        }
        EXPECT_FALSE(popped) << c.label;
        ASSERT_TRUE(pumpUntil([&] { return !saves.empty(); })) << c.label;
        // A second back while the run goes on does nothing.
        EXPECT_FALSE(router->pop()) << c.label;
        pumpUntilIdle();
        ASSERT_EQ(sent(), (Sent{"t: quantity=3.0"})) << c.label;
        if (c.fail) saves[0].done.completeError(std::runtime_error("offline"));
        else saves[0].done.complete();
        if (c.fail) {
            ASSERT_TRUE(pumpUntil([&] { return toastText() == "Save failed. Retry the line item update."; }));
            EXPECT_EQ(router->location(), "/grid") << c.label;
            clearToasts();
        } else {
            EXPECT_TRUE(pumpUntil([&] { return router->location() == "/"; })) << c.label;
        }
        table = nullptr;
        toasts->setContent(*Gtk::manage(new Gtk::Label("none")));
        pumpUntilIdle();
    }
}



TEST_F(LineItemGridSavingTest, HiddenGridSavesAndLetsTheWindowClose) {
    // The grid's page with another page in front of it.
    auto* stack = Gtk::manage(new Gtk::Stack());
    table = Gtk::manage(new LineItemGridTable(scope->ref(), settings(rows())));
    auto* front = Gtk::manage(new Gtk::Label("front"));
    stack->add(*table, "grid");
    stack->add(*front, "front");
    toasts->setContent(*stack);
    window->show_all();
    ASSERT_TRUE(pumpUntil([&] { return table->get_mapped(); }));
    table->state().pendingEdits["t"]["quantity"] = 3.0;
    stack->set_visible_child(*front);
    pumpUntilIdle();
    ASSERT_FALSE(table->get_mapped());
    window->close();
    ASSERT_TRUE(pumpUntil([&] { return !saves.empty(); }));
    EXPECT_TRUE(window->get_visible());
    saves[0].done.complete();
    EXPECT_TRUE(pumpUntil([&] { return !window->get_visible(); }));
}

// --- row menu, keys and paste ---

// The clipboard as the test sets it: a text, none, or a platform error.
class FakeClipboard : public clipboard::ClipboardPlatform {
public:
    std::optional<std::string> text;
    bool fails = false;
    engine::Future<void> setText(std::string given) override {
        text = std::move(given);
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> getText() override {
        if (fails)
            return engine::makeErrorFuture<std::optional<std::string>>(
                engine::PlatformException("unavailable", std::nullopt, {}));
        return engine::makeReadyFuture(text);
    }
};

class LineItemGridActionsTest : public LineItemGridSavingTest {
protected:
    struct Insert {
        std::string id;
        bool below, child;
        engine::Completer<vondi::LineItemPtr> done;
    };
    std::vector<Insert> inserts;
    struct Pasted {
        std::string anchor;
        std::vector<std::map<std::string, std::string>> rows;
        engine::Completer<void> done;
    };
    std::vector<Pasted> pasted;
    std::shared_ptr<FakeClipboard> clip = std::make_shared<FakeClipboard>();

    void SetUp() override {
        LineItemGridSavingTest::SetUp();
        if (IsSkipped()) return;
        clipboard::ClipboardPlatform::setInstance(clip);
    }
    LineItemGridTableSettings full() {
        auto s = settings(rows());
        s.onInsert = [this](vondi::LineItemPtr line, bool below, bool child) {
            inserts.push_back({line->id, below, child, {}});
            return inserts.back().done.future();
        };
        s.onDelete = [this](const vondi::LineItemPtr& line) { calls.push_back("delete " + line->id); };
        s.onEdit = [this](const vondi::LineItemPtr& line) { calls.push_back("edit " + line->id); };
        s.onMove = [this](const vondi::LineItemPtr& line, bool down) {
            calls.push_back("move " + line->id + (down ? " down" : " up"));
        };
        s.onMoveToParent = [this](const vondi::LineItemPtr& line) { calls.push_back("parent " + line->id); };
        s.onPasteRows = [this](vondi::LineItemPtr anchor, std::vector<std::map<std::string, std::string>> list) {
            pasted.push_back({anchor->id, std::move(list), {}});
            return pasted.back().done.future();
        };
        return s;
    }
    std::vector<std::string> menuNames(const std::string& row) {
        std::vector<std::string> names;
        const auto actions = zone(row, "actions", "line_item_actions_" + row);
        for (const auto& entry : actions->menu) names.push_back(entry.name);
        return names;
    }
};

TEST_F(LineItemGridActionsTest, RowMenuOffersWhatTheCallbacksAllowInOrder) {
    using Names = std::vector<std::string>;
    const Names all = {"line_item_menu_details", "line_item_menu_edit",      "line_item_menu_above",
                       "line_item_menu_below",   "line_item_menu_child",     "line_item_menu_move_up",
                       "line_item_menu_move_down", "line_item_menu_move_parent", "line_item_menu_delete"};
    struct Case {
        const char* label;
        bool readOnly;
        bool strip;  // no callbacks beyond onDetails
        Names names;
    } cases[] = {
        {"all", false, false, all},
        {"read-only", true, false, {"line_item_menu_details", "line_item_menu_edit"}},
        {"details only", false, true, {"line_item_menu_details"}},
    };
    for (const Case& c : cases) {
        auto s = c.strip ? settings(rows()) : full();
        s.readOnly = c.readOnly;
        show(std::move(s));
        EXPECT_EQ(menuNames("t"), c.names) << c.label;
    }
    show(full());
    // Each entry reaches its callback with its arguments.
    const std::vector<std::string> expected = {"details t", "edit t",    "", "", "",
                                               "move t up", "move t down", "parent t", "delete t"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        calls.clear();
        const auto actions = zone("t", "actions", "line_item_actions_t");
        for (const auto& entry : actions->menu) {
            if (entry.name == all[i]) entry.action();
        }
        pumpUntilIdle();
        if (!expected[i].empty()) EXPECT_EQ(calls, (std::vector<std::string>{expected[i]})) << all[i];
    }
    ASSERT_EQ(inserts.size(), 3u);
    EXPECT_EQ((std::vector<bool>{inserts[0].below, inserts[0].child, inserts[1].below, inserts[1].child,
                                 inserts[2].below, inserts[2].child}),
              (std::vector<bool>{false, false, true, false, true, true}));
    for (Insert& insert : inserts) insert.done.complete(nullptr);
    pumpUntilIdle();
    // The menu itself, opened and chosen by pointer.
    InputDriver input(*window);
    input.click(centre(input, zone("t", "actions", "line_item_actions_t")->rect));
    Gtk::Widget* move = testing_support::findByName(grid(), "line_item_menu_move_down");
    ASSERT_TRUE(move);
    ASSERT_TRUE(pumpUntil([&] { return move->get_mapped(); }));
    calls.clear();
    testing_support::tap(*move);
    pumpUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"move t down"}));
}

TEST_F(LineItemGridActionsTest, InsertFocusesTheNewRowOrSaysWhyItFailed) {
    show(full());
    InputDriver input(*window);
    input.click(cellPoint(input, "t", "quantity"));
    input.key(GDK_KEY_plus, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_TRUE(inserts[0].below);
    EXPECT_FALSE(inserts[0].child);
    inserts[0].done.complete(priced("n1", 1, 1));
    pumpUntilIdle();
    EXPECT_FALSE(grid().stateManager().isEditing());
    // The new row arrives one synchronisation later.
    auto withNew = full();
    withNew.rows.push_back(rowOf(priced("n1", 1, 1)));
    apply(std::move(withNew));
    ASSERT_TRUE(pumpUntil([&] { return grid().stateManager().isEditing(); }));
    EXPECT_EQ(grid().stateManager().currentCell(), (DataGridCellPosition{rowIndex("n1"), 0}));
    grid().stateManager().stopEditing(false);

    input.click(cellPoint(input, "t", "quantity"));
    input.key(GDK_KEY_equal, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
    ASSERT_EQ(inserts.size(), 2u);
    inserts[1].done.completeError(vondi::ApiError("Parent is locked"));
    pumpUntilIdle();
    EXPECT_EQ(toastText(), "Failed to insert line item: Parent is locked");
    clearToasts();

    // Gone before the reply: nothing.
    input.key(GDK_KEY_plus, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
    ASSERT_EQ(inserts.size(), 3u);
    toasts->setContent(*Gtk::manage(new Gtk::Label("elsewhere")));
    table = nullptr;
    pumpUntilIdle();
    inserts[2].done.completeError(std::runtime_error("late"));
    pumpUntilIdle();
    EXPECT_EQ(toastText(), "");
}

TEST_F(LineItemGridActionsTest, InsertAndDeleteKeysActOnlyWhereAllowedAndRepeat) {
    struct Case {
        const char* label;
        const char* row;
        bool readOnly, withCallbacks;
        std::size_t inserts;
        std::vector<std::string> calls;
    } cases[] = {
        {"item, held keys repeat", "t", false, true, 2, {"delete t", "delete t"}},
        {"dependency header", "g:dependencies", false, true, 0, {}},
        {"read-only", "t", true, true, 0, {}},
        {"no callbacks", "t", false, false, 0, {}},
    };
    for (const Case& c : cases) {
        auto s = c.withCallbacks ? full() : settings(rows());
        s.readOnly = c.readOnly;
        show(std::move(s));
        inserts.clear();
        calls.clear();
        InputDriver input(*window);
        input.click(cellPoint(input, c.row, "quantity"));
        pumpUntilIdle();
        calls.clear();
        // GTK repeats a held key as further presses without a release.
        input.keyPress(GDK_KEY_plus, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
        input.keyPress(GDK_KEY_plus, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
        input.keyRelease(GDK_KEY_plus, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
        input.keyPress(GDK_KEY_minus, Gdk::CONTROL_MASK);
        input.keyPress(GDK_KEY_minus, Gdk::CONTROL_MASK);
        input.keyRelease(GDK_KEY_minus, Gdk::CONTROL_MASK);
        input.releaseKeys();
        pumpUntilIdle();
        EXPECT_EQ(inserts.size(), c.inserts) << c.label;
        EXPECT_EQ(calls, c.calls) << c.label;
        for (Insert& insert : inserts) insert.done.complete(nullptr);
        pumpUntilIdle();
    }
    // Other keys keep their meaning.
    show(full());
    InputDriver input(*window);
    input.click(cellPoint(input, "p", "quantity"));
    input.key(GDK_KEY_Down);
    EXPECT_EQ(grid().stateManager().currentCell(), (DataGridCellPosition{rowIndex("t"), column("quantity")}));
    input.key(GDK_KEY_Tab);
    EXPECT_EQ(grid().stateManager().currentCell(), (DataGridCellPosition{rowIndex("t"), column("unit")}));
}

TEST_F(LineItemGridActionsTest, DeletedItemGivesUpItsPendingEdit) {
    show(full());
    InputDriver input(*window);
    edit(input, "t", "quantity", "9", GDK_KEY_ISO_Left_Tab);
    input.key(GDK_KEY_minus, Gdk::CONTROL_MASK);
    pumpUntilIdle();
    EXPECT_EQ(calls.back(), "delete t");
    // The list drops the row.
    auto s = full();
    s.rows.pop_back();
    apply(std::move(s));
    advance(3000);
    EXPECT_TRUE(saves.empty());

    // Deleted while its save is in flight: that save's failure leaves nothing to retry.
    edit(input, "p", "quantity", "4", GDK_KEY_ISO_Left_Tab);
    advance(180);
    ASSERT_EQ(sent(), (Sent{"p: quantity=4.0"}));
    input.key(GDK_KEY_minus, Gdk::CONTROL_MASK);
    pumpUntilIdle();
    EXPECT_EQ(calls.back(), "delete p");
    s = full();
    s.rows.erase(s.rows.end() - 2, s.rows.end());
    apply(std::move(s));
    saves[0].done.completeError(std::runtime_error("not found"));
    pumpUntilIdle();
    EXPECT_TRUE(table->state().failedEdits.empty());
    window->close();
    EXPECT_TRUE(pumpUntil([&] { return !window->get_visible(); }));
}

TEST_F(LineItemGridActionsTest, PasteFillsRowsDownwardsAndTheRestBecomeNewItems) {
    using Maps = std::vector<std::map<std::string, std::string>>;
    struct Case {
        const char* label;
        const char* field;  // the current cell, on row "t"
        const char* text;
        bool markup = false;
        Maps newRows = {};
        std::string tEdits = "";  // t's pending edits afterwards
        std::string toast = "";
        bool noPasteRows = false;
        bool pasteFails = false;
    } cases[] = {
        {"three lines", "name", "A\t2\nB\t3\tm\nC", false, {{{"name", "B"}, {"quantity", "3"}, {"unit", "m"}}, {{"name", "C"}}},
         "name=\"A\" quantity=2.0"},
        {"a bad new row changes nothing", "name", "A\nB\t1\tm\t4\t\t\t-5", false, {}, "",
         "Paste failed: Negative cost: -5"},
        {"trailing break", "name", "X\nY\n", false, {{{"name", "Y"}}}, "name=\"X\""},
        {"tabs skipped, spaces a default item", "name", "X\n\t\t\n   \n", false, {{}}, "name=\"X\""},
        {"thousands", "quantity", "5\n1,250", false, {{{"quantity", "1250"}}}, "quantity=5.0"},
        {"margin out of range", "margin", "10\n150", false, {}, "", "Paste failed: Invalid margin: 150"},
        {"markup", "margin", "10\n25", true, {{{"margin", "0.2"}}}, "margin=0.09090909090909091"},
        {"markup rounding to a whole margin", "margin", "10\n88888888888888888888", true, {}, "",
         "Paste failed: Invalid margin: 88888888888888888888"},
        {"not a number", "unitPrice", "1\nabc", false, {}, "", "Paste failed: Invalid unitPrice value: abc"},
        {"CRLF", "name", "A\r\nB\r\n", false, {{{"name", "B"}}}, "name=\"A\""},
        {"beyond the last column", "cost", "1\n2\t3\t4", false, {{{"cost", "2"}}}, "cost=1.0"},
        {"sources skipped", "unitPrice", "1\n2\t9\t30", false, {{{"margin", "0.3"}, {"unitPrice", "2"}}},
         "unitPrice=1.0"},
        {"no row creation", "name", "A\nB", false, {}, "", "Paste failed: Row creation is unavailable here", true},
        {"creation fails", "name", "A\nB", false, {{{"name", "B"}}}, "name=\"A\"", "Paste failed: Anchor is gone",
         false, true},
    };
    for (const Case& c : cases) {
        auto s = full();
        s.showMarkup = c.markup;
        if (c.noPasteRows) s.onPasteRows = nullptr;
        show(std::move(s));
        pasted.clear();
        clip->text = c.text;
        InputDriver input(*window);
        input.click(cellPoint(input, "t", c.field));
        input.key(GDK_KEY_v, Gdk::CONTROL_MASK);
        pumpUntilIdle();
        if (c.newRows.empty()) {
            EXPECT_TRUE(pasted.empty()) << c.label;
        } else {
            ASSERT_EQ(pasted.size(), 1u) << c.label;
            EXPECT_EQ(pasted[0].anchor, "t") << c.label;
            EXPECT_EQ(pasted[0].rows, c.newRows) << c.label;
            if (c.pasteFails) pasted[0].done.completeError(vondi::ApiError("Anchor is gone"));
            else pasted[0].done.complete();
            pumpUntilIdle();
        }
        const auto edits = table->state().pendingEdits.find("t");
        std::map<std::string, vondi::Json> json;
        if (edits != table->state().pendingEdits.end()) {
            for (const auto& [field, value] : edits->second) {
                if (const double* number = std::get_if<double>(&value)) json[field] = vondi::Json(*number);
                else json[field] = vondi::Json(std::get<std::string>(value));
            }
        }
        EXPECT_EQ(mapText(json), c.tEdits) << c.label;
        EXPECT_EQ(toastText(), c.toast) << c.label;
        clearToasts();
    }
}

TEST_F(LineItemGridActionsTest, PasteDoesNothingWithoutTextCellOrWayToWrite) {
    struct Case {
        const char* label;
        std::optional<std::string> text;
        bool fails, readOnly, noCell, meta;
    } cases[] = {
        {"empty clipboard", "", false, false, false, false},
        {"no text", std::nullopt, false, false, false, false},
        {"clipboard error", "A\nB", true, false, false, false},
        {"read-only", "A\nB", false, true, false, false},
        {"no current cell", "A\nB", false, false, true, false},
    };
    for (const Case& c : cases) {
        auto s = full();
        s.readOnly = c.readOnly;
        show(std::move(s));
        pasted.clear();
        clip->text = c.text;
        clip->fails = c.fails;
        InputDriver input(*window);
        if (!c.noCell) input.click(cellPoint(input, "t", "name"));
        else grid().body().grab_focus();
        input.key(GDK_KEY_v, Gdk::CONTROL_MASK);
        pumpUntilIdle();
        EXPECT_TRUE(pasted.empty()) << c.label;
        EXPECT_FALSE(table->state().pendingEdits.contains("t")) << c.label;
        EXPECT_EQ(toastText(), "") << c.label;
    }
    clip->fails = false;
    // Cmd+V (Super) pastes as Ctrl+V does, and a block into existing rows shows the first refusal alone.
    show(full());
    clip->text = "-1\n-2";
    InputDriver input(*window);
    input.click(cellPoint(input, "p", "cost"));
    input.key(GDK_KEY_v, Gdk::SUPER_MASK);
    pumpUntilIdle();
    EXPECT_EQ(toastText(), "Cost cannot be negative");
    EXPECT_EQ(testing_support::findAllByName(*window, "toast-text").size(), 1u);
}


// --- column widths ---

TEST_F(LineItemGridTableTest, RememberedWidthsApplyWhenSaneAndOtherwiseDefaultsQuietly) {
    struct Case {
        const char* label;
        std::string stored;
        double name, unit;
    } cases[] = {
        {"below the minimum ignored, a sane one applied", R"({"name":50,"unit":240})", 360, 240},
        {"several applied together", R"({"name":400,"unit":240})", 400, 240},
        {"bad JSON", "{\"name\":", 360, 110},
        {"a list", "[400,240]", 360, 110},
        {"a text value", R"({"name":"wide","unit":240})", 360, 110},
        {"above the maximum", R"({"name":5000,"unit":240})", 360, 240},
    };
    for (const Case& c : cases) {
        testing_support::runUntilComplete(preferences->setString(LineItemGridTable::kColumnWidthsKey, c.stored));
        show(settings(rows()));
        pumpUntilIdle();
        EXPECT_EQ(grid().columns()[column("name")].width, c.name) << c.label;
        EXPECT_EQ(grid().columns()[column("unit")].width, c.unit) << c.label;
        EXPECT_EQ(toastText(), "") << c.label;
        // Applying them leaves the stored widths as they were.
        clock->advance(std::chrono::seconds(1));
        pumpUntilIdle();
        const auto stored = testing_support::runUntilComplete(preferences->getString(LineItemGridTable::kColumnWidthsKey));
        if (c.unit == 240 && stored) EXPECT_EQ(vondi::Json::parse(*stored)["unit"].get<double>(), 240) << c.label;
    }
}

TEST_F(LineItemGridTableTest, ResizingWritesAllWidthsOnce300msAfterTheLastChange) {
    show(settings(rows()));
    clock->advance(std::chrono::seconds(1));
    pumpUntilIdle();
    testing_support::runUntilComplete(preferences->remove(LineItemGridTable::kColumnWidthsKey));
    auto stored = [&] {
        return testing_support::runUntilComplete(preferences->getString(LineItemGridTable::kColumnWidthsKey));
    };
    grid().stateManager().resizeColumn(column("name"), 20);
    clock->advance(std::chrono::milliseconds(200));
    pumpUntilIdle();
    grid().stateManager().resizeColumn(column("name"), 20);
    clock->advance(std::chrono::milliseconds(299));
    pumpUntilIdle();
    EXPECT_FALSE(stored());
    clock->advance(std::chrono::milliseconds(1));
    pumpUntilIdle();
    ASSERT_TRUE(stored());
    const vondi::Json widths = vondi::Json::parse(*stored());
    EXPECT_EQ(widths.size(), 8u);
    EXPECT_EQ(widths["name"].get<double>(), 400);
    EXPECT_EQ(widths["cost"].get<double>(), 130);

    // The new grid of a markup switch keeps them.
    auto markup = settings(rows());
    markup.showMarkup = true;
    apply(std::move(markup));
    EXPECT_EQ(grid().columns()[column("name")].width, 400);
}

}  // namespace
}  // namespace quillory
