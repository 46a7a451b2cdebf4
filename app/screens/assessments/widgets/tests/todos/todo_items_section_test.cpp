// The items section over a loopback backend: paging, the heading, the error
// panel, the sheet and layer tiles of a check, and the selection.

#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "app/screens/assessments/widgets/tests/todos/todo_fixtures.h"
#include "app/screens/assessments/widgets/todo_decisions.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "app/screens/assessments/widgets/todo_sheet_actions_views.h"
#include "engine/async/clock.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/widgets/currency_scope.h"

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

constexpr const char* kItems = "/go-api/assessments/a1/todos/t1/items";

Json itemJson(const std::string& ref, const char* file, int page, const char* layer, bool decided = false) {
    Json out = Json::object({{"kind", "annotation"}, {"label", "Mark " + ref}, {"ref", ref}, {"decided", decided}});
    if (file) out["fileUid"] = file;
    if (page) out["page"] = page;
    if (layer) out["layer"] = layer;
    return out;
}

Json pageJson(Json items, int page, int total, int decided, bool hasMore) {
    return Json::object({{"items", std::move(items)}, {"page", page}, {"total", total}, {"decided", decided},
                         {"hasMore", hasMore}});
}

class TodoItemsSectionTest : public DialogTest {
protected:
    engine::ScopedVirtualClock clock;
    std::vector<Reply> pages;
    std::vector<std::pair<vondi::MeasurementRef, std::set<std::string>>> jumps;
    TodoItemsSection* section = nullptr;

    void SetUp() override {
        DialogTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", kItems, [this](const files_testing::LoggedRequest&) {
            const std::size_t n = backend.requestsTo("GET", kItems).size();
            return pages.at(std::min(n, pages.size()) - 1);
        });
        openWindow();
    }

    void open(TodoType type, bool canDecide = true) {
        TodoItemsSectionInputs inputs;
        inputs.assessmentId = "a1";
        inputs.todo = todo_fixtures::todo(type);
        inputs.canDecide = canDecide;
        inputs.onJumpToMeasurement = [this](const vondi::MeasurementRef& ref, const std::set<std::string>& ids) {
            jumps.emplace_back(ref, ids);
        };
        section = Gtk::make_managed<TodoItemsSection>(screenRef(), std::move(inputs));
        content->pack_start(*section);
        section->show();
    }

    std::string text(const std::string& name) { return named<Gtk::Label>(name).get_text(); }
    std::string findLabelIn(const std::string& name) {
        auto* widget = findByName(*window, name);
        auto* expander = widget ? findChild<Gtk::Expander>(*widget) : nullptr;
        auto* label = expander ? dynamic_cast<Gtk::Label*>(expander->get_label_widget()) : nullptr;
        if (!label && expander) label = findChild<Gtk::Label>(*expander->get_label_widget());
        return label ? std::string(label->get_text()) : std::string();
    }
    template <typename W>
    static W* findChild(Gtk::Widget& root) {
        if (auto* w = dynamic_cast<W*>(&root)) return w;
        if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
            for (Gtk::Widget* child : c->get_children()) {
                if (auto* found = findChild<W>(*child)) return found;
            }
        }
        return nullptr;
    }
    bool loaded(std::size_t n) {
        return pumpUntil([&] { return section->items().size() == n && !section->loading() && exists("todo_items_summary"); });
    }
};

TEST_F(TodoItemsSectionTest, HeadingPagingAndErrors) {
    Json first = Json::array();
    for (int i = 0; i < 20; ++i) first.push_back(itemJson("r" + std::to_string(i), "f1", 3, nullptr));
    pages = {Reply::json(200, pageJson(first, 1, 45, 3, true)), Reply::json(400, Json::object({{"error", "boom"}})),
             Reply::json(200, pageJson(Json::array({itemJson("r20", "f1", 3, nullptr)}), 2, 45, 3, false))};
    open(TodoType::check);
    ASSERT_TRUE(loaded(20));
    settleUi();
    EXPECT_EQ(text("todo_items_summary"), "Items · 20 of 45 shown · 3 decided");
    EXPECT_FALSE(exists("todo_items_error"));
    ASSERT_TRUE(exists("todo_items_more"));

    // A second request while one runs is ignored.
    section->loadNext();
    section->loadNext();
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_items_error"); }));
    EXPECT_FALSE(exists("todo_items_more"));
    EXPECT_EQ(backend.requestsTo("GET", kItems).size(), 2u);
    EXPECT_EQ(section->items().size(), 20u);

    press("todo_items_retry");
    ASSERT_TRUE(loaded(21));
    settleUi();
    const auto sent = backend.requestsTo("GET", kItems);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].rawQuery, "page=2");
    EXPECT_EQ(sent[2].rawQuery, "page=2");
    EXPECT_FALSE(exists("todo_items_error"));
    EXPECT_FALSE(exists("todo_items_more"));
}

TEST_F(TodoItemsSectionTest, CheckGroupsBySheetAndLayerAndSelectsUndecided) {
    pages = {Reply::json(200, pageJson(Json::array({itemJson("a", "f1", 3, "Walls"), itemJson("b", "f1", 3, nullptr),
                                                    itemJson("c", "f1", 3, "Walls", true), itemJson("d", "f2", 3, "Walls"),
                                                    itemJson("e", nullptr, 0, nullptr)}),
                                       1, 5, 1, false))};
    open(TodoType::check);
    ASSERT_TRUE(loaded(5));
    settleUi();
    EXPECT_EQ(findLabelIn("todo_items_sheet_f1#3"), "Sheet p3 (3) · 1 decided");
    EXPECT_EQ(findLabelIn("todo_items_sheet_f2#3"), "Sheet p3 (1)");
    EXPECT_EQ(findLabelIn("todo_items_sheet_#0"), "No sheet (1)");
    EXPECT_EQ(findLabelIn("todo_items_layer_f1#3~Walls"), "Walls (2) · 1 decided");
    EXPECT_EQ(findLabelIn("todo_items_layer_f1#3~"), "No layer (1)");
    EXPECT_FALSE(exists("todo_items_layer_f2#3~Walls"));

    auto& sheetBox = named<Gtk::CheckButton>("todo_items_select_sheet_f1#3");
    EXPECT_EQ(sheetBox.get_label(), "Select all 2 undecided");
    EXPECT_FALSE(named<Gtk::CheckButton>("todo_item_select_c").get_sensitive());
    EXPECT_FALSE(exists("todo_items_selection"));
    sheetBox.set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_items_selection"); }));
    EXPECT_EQ(section->selection(), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(named<Gtk::CheckButton>("todo_items_select_sheet_f1#3").get_active());
    EXPECT_TRUE(named<Gtk::CheckButton>("todo_items_select_layer_f1#3~Walls").get_active());

    named<Gtk::CheckButton>("todo_item_select_d").set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return section->selection().size() == 3; }));
    named<Gtk::CheckButton>("todo_items_select_sheet_f1#3").set_active(false);
    ASSERT_TRUE(pumpUntil([&] { return section->selection().size() == 1; }));
    EXPECT_EQ(section->selection(), (std::set<std::string>{"d"}));

    settleUi();
    press("todo_items_clear");
    ASSERT_TRUE(pumpUntil([&] { return !exists("todo_items_selection"); }));
    EXPECT_TRUE(section->selection().empty());
}

TEST_F(TodoItemsSectionTest, TaskGroupsByKindWithoutCheckBoxesAndBigGroupsStartClosed) {
    Json items = Json::array();
    for (int i = 0; i < 11; ++i) items.push_back(itemJson("m" + std::to_string(i), "f1", 2, nullptr));
    for (int i = 0; i < 2; ++i) {
        Json finding = Json::object({{"kind", "finding"}, {"label", "Finding"}, {"id", "x" + std::to_string(i)}});
        items.push_back(finding);
    }
    pages = {Reply::json(200, pageJson(items, 1, 13, 0, false))};
    open(TodoType::task);
    ASSERT_TRUE(loaded(13));
    settleUi();
    EXPECT_EQ(findLabelIn("todo_items_group_annotation"), "Marks (11)");
    EXPECT_EQ(findLabelIn("todo_items_group_finding"), "Findings (2)");
    EXPECT_FALSE(named<TodoGroupTile>("todo_items_group_annotation").expanded());
    EXPECT_TRUE(named<TodoGroupTile>("todo_items_group_finding").expanded());
    EXPECT_FALSE(exists("todo_item_select_x0"));
    EXPECT_EQ(text("todo_items_summary"), "Items · 13 of 13 shown");
}

TEST_F(TodoItemsSectionTest, ShowOnSheetHighlightsMarks) {
    Json withMarks = itemJson("a", "f1", 3, nullptr);
    withMarks["markIds"] = Json::array({"m1", "m2"});
    Json own = Json::object({{"kind", "annotation"}, {"label", "Own"}, {"id", "ann9"}, {"fileUid", "f1"}, {"page", 4}});
    pages = {Reply::json(200, pageJson(Json::array({withMarks, own}), 1, 2, 0, false))};
    open(TodoType::assumption);
    ASSERT_TRUE(loaded(2));
    settleUi();
    press("todo_item_show_a");
    press("todo_item_show_ann9");
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_EQ(jumps[0].first.annotationId, "m1");
    EXPECT_EQ(jumps[0].second, (std::set<std::string>{"m1", "m2"}));
    EXPECT_EQ(jumps[1].first.annotationId, "ann9");
    EXPECT_EQ(jumps[1].first.pageNumber, 4);
    EXPECT_EQ(jumps[1].second, (std::set<std::string>{"ann9"}));
}

TEST_F(TodoItemsSectionTest, DecidingTheSelectionSendsItsRefsInLoadOrder) {
    backend.on("GET", "/go-api/assessments/:id/todos",
               Reply::json(200, Json::object({{"todos", Json::array()}, {"hasMore", false}})));
    backend.on("GET", "/go-api/assessment/:id/clarifications", Reply::json(200, Json::parse(R"({"clarifications":[]})")));
    backend.on("POST", "/go-api/assessments/a1/todos/t1/resolve",
               Reply::json(200, Json::object({{"id", "t1"}, {"todoType", "check"}, {"status", "IN_PROGRESS"}})));
    Json noRef = Json::object({{"kind", "finding"}, {"label", "Loose"}, {"id", "loose"}, {"fileUid", "f1"}, {"page", 3}});
    pages = {Reply::json(200, pageJson(Json::array({itemJson("z", "f1", 3, nullptr), noRef, itemJson("a", "f1", 3, nullptr)}),
                                       1, 3, 0, false))};
    open(TodoType::check);
    ASSERT_TRUE(loaded(3));
    settleUi();

    // Only an item without a ref: Dismiss sends nothing and asks nothing.
    named<Gtk::CheckButton>("todo_item_select_loose").set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_items_dismiss"); }));
    settleUi();
    press("todo_items_dismiss");
    settleUi();
    EXPECT_FALSE(exists("todo_note_dialog"));
    EXPECT_FALSE(section->deciding());

    named<Gtk::CheckButton>("todo_items_select_sheet_f1#3").set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return section->selection().size() == 3; }));
    settleUi();
    press("todo_items_dismiss");
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_note_field"); }));
    EXPECT_TRUE(section->deciding());
    EXPECT_NE(testing_support::findLabelByText(*findByName(*window, "todo_note_dialog"), "2 selected items"), nullptr);
    section->decideSelected(TodoDecision::accept);  // ignored while one runs
    named<Gtk::TextView>("todo_note_field").get_buffer()->set_text("not real");
    press("todo_note_confirm");
    ASSERT_TRUE(pumpUntil([&] { return !section->deciding(); }));
    const auto sent = backend.requestsTo("POST", "/go-api/assessments/a1/todos/t1/resolve");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body["coveredRefs"], Json::array({"z", "a"}));
    EXPECT_EQ(section->selection().size(), 3u);
}

TEST_F(TodoItemsSectionTest, FiguresUseTheCurrencyAroundAndASettledTodoDropsTheSelection) {
    vondi::CurrencyScope::provide(*content, {std::string("NZD"), "NZ$"});
    Json priced = itemJson("a", "f1", 3, nullptr);
    priced["value"] = 1234.5;
    priced["unit"] = "m2";
    priced["cost"] = 980.4;
    pages = {Reply::json(200, pageJson(Json::array({priced, itemJson("b", "f1", 3, nullptr)}), 1, 2, 0, false))};
    open(TodoType::check);
    ASSERT_TRUE(loaded(2));
    settleUi();
    EXPECT_EQ(text("todo_item_figure_a"), "1,234.5 m2 · NZ$980");

    named<Gtk::CheckButton>("todo_item_select_a").set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_items_selection"); }));
    // The dialog passes the to-do on once a decision settled it under the same key.
    AssessmentTodo settled = todo_fixtures::todo(TodoType::check);
    settled.resolution = TodoResolution::accepted;
    section->update(settled, true);
    ASSERT_TRUE(pumpUntil([&] { return !exists("todo_items_selection"); }));
    EXPECT_FALSE(exists("todo_item_select_a"));
    EXPECT_FALSE(exists("todo_items_select_sheet_f1#3"));
    EXPECT_TRUE(exists("todo_item_label_b"));
}

TEST_F(TodoItemsSectionTest, FixReadsTheMarkAndSaysWhyItCannotOpen) {
    constexpr const char* kSchedule = "/go-api/assessments/a1/files/f1/takeoff";
    Json fixable = Json::object({{"kind", "finding"}, {"label", "Too thin"}, {"id", "build_up_thickness~w1"},
                                 {"ref", "w1"}, {"fileUid", "f1"}, {"page", 2}, {"markIds", Json::array({"m1"})}});
    pages = {Reply::json(200, pageJson(Json::array({fixable}), 1, 1, 0, false))};
    auto schedule = [](Json marks) {
        return Reply::json(200, Json::object({{"layers", Json::array({Json::object({{"name", "Walls"},
                                                                                     {"marks", std::move(marks)}})})},
                                              {"pages", Json::array({2})}, {"marks", 1}}));
    };
    const Json bare = Json::object({{"id", "m1"}, {"page", 2}, {"name", "Mark m1"}});
    struct Case {
        const char* name;
        Reply reply;
        std::string toast;  // a prefix of the toast's text
    };
    const Case cases[] = {
        {"read fails", Reply::json(400, Json::object({{"error", "down"}})), "Could not read the mark: "},
        {"no such mark", schedule(Json::array()), "This mark has no component to set."},
        {"no component", schedule(Json::array({bare})), "This mark has no component to set."},
    };
    open(TodoType::check);
    ASSERT_TRUE(loaded(1));
    settleUi();
    const Reply* current = nullptr;
    backend.on("GET", kSchedule, [&](const files_testing::LoggedRequest&) { return *current; });
    std::size_t reads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c.reply;
        jumps.clear();
        press("todo_item_fix_w1");
        auto toastShown = [&] {
            for (const std::string& text : toastTexts()) {
                if (text.starts_with(c.toast)) return true;
            }
            return false;
        };
        ASSERT_TRUE(pumpUntil(toastShown));
        EXPECT_EQ(backend.requestsTo("GET", kSchedule).size(), ++reads);
        EXPECT_EQ(backend.requestsTo("GET", kSchedule).back().rawQuery, "page=2");
        // The sheet is shown first, with the mark highlighted.
        ASSERT_EQ(jumps.size(), 1u);
        EXPECT_EQ(jumps[0].second, (std::set<std::string>{"m1"}));
        EXPECT_FALSE(exists("component_properties_card"));
        clock->advance(std::chrono::seconds(10));
        settleUi();
    }

    // A mark with a component: the editor opens for that one mark.
    backend.on("GET", "/go-api/assessments/a1/twin/manifest", Reply::json(404, Json::object()));
    Json walled = bare;
    walled["component"] = Json::object({{"kind", "wall"}});
    const Reply withComponent = schedule(Json::array({walled}));
    current = &withComponent;
    press("todo_item_fix_w1");
    ASSERT_TRUE(pumpUntil([&] { return exists("component_properties_card"); }));
    EXPECT_EQ(backend.requestsTo("GET", kSchedule).size(), reads + 1);

    // Without the right to decide the button stays but is off.
    section->update(todo_fixtures::todo(TodoType::check), false);
    ASSERT_TRUE(pumpUntil([&] { return !named<Gtk::Button>("todo_item_fix_w1").get_sensitive(); }));
}

TEST_F(TodoItemsSectionTest, AnOpenedLayerTileStaysOpenWhenItsItemIsTicked) {
    Json items = Json::array({itemJson("w0", "f1", 3, "Walls"), itemJson("n0", "f1", 3, "Roof")});
    for (int i = 1; i < 11; ++i) items.push_back(itemJson("w" + std::to_string(i), "f1", 3, "Walls"));
    pages = {Reply::json(200, pageJson(items, 1, 12, 0, false))};
    open(TodoType::check);
    ASSERT_TRUE(loaded(12));
    settleUi();
    // The sheet holds 12 items: open it, then the 11-item layer inside.
    named<TodoGroupTile>("todo_items_sheet_f1#3").setExpanded(true);
    settleUi();
    ASSERT_FALSE(named<TodoGroupTile>("todo_items_layer_f1#3~Walls").expanded());
    named<TodoGroupTile>("todo_items_layer_f1#3~Walls").setExpanded(true);
    settleUi();
    named<Gtk::CheckButton>("todo_item_select_w3").set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_items_selection"); }));
    settleUi();
    EXPECT_TRUE(named<TodoGroupTile>("todo_items_sheet_f1#3").expanded());
    EXPECT_TRUE(named<TodoGroupTile>("todo_items_layer_f1#3~Walls").expanded());
    EXPECT_TRUE(named<TodoGroupTile>("todo_items_layer_f1#3~Roof").expanded());
}

}  // namespace
}  // namespace quillory::dialog_testing
