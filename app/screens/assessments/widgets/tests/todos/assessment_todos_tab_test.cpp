// The to-dos tab over a loopback backend: loading and errors, stats and
// filters, groups and pages, rows, answers, decisions, showing on a sheet,
// refreshing and the settled to-dos.

#include "app/screens/assessments/widgets/assessment_todos_tab.h"
#include "app/screens/assessments/widgets/tests/todos/todo_view_fixture.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "testing/log_capture.h"
#include "vondi_common/models/assessment_measurement.h"

#include <gtkmm.h>

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

// The ids in these paths are fixed: show() opens assessment a1 by default, and the tests that
// answer a question give it the id q1. A test using other ids would need routes of its own.
constexpr const char* kTodoList = "/go-api/assessments/a1/todos";
constexpr const char* kChecks = "/go-api/assessments/a1/todos/checks/refresh";
constexpr const char* kAnswer = "/go-api/assessment/a1/clarifications/q1/answer";

// Extra entries are assigned after the defaults, so they can replace them as well as add to them.
// settled() relies on this: its status SUCCEEDED takes the place of NOT_STARTED. The name follows
// the id, so t1 reads "To-do t1".
Json todoJson(const std::string& id, const std::string& type, Json extra = Json::object()) {
    Json json = Json::object({{"id", id}, {"todoType", type}, {"status", "NOT_STARTED"}, {"name", "To-do " + id}});
    for (const auto& [key, value] : extra.items()) json[key] = value;
    return json;
}

// The user id is derived from the name, "Ann" giving "u-Ann", so two to-dos owned by the same name
// share one owner.
Json owned(const std::string& first) {
    return Json::object({{"assignedUser", Json::array({Json::object({{"id", "u-" + first}, {"firstName", first}})})}});
}

Json settled(const std::string& id, const std::string& by, const std::string& note = "") {
    Json extra = Json::object({{"status", "SUCCEEDED"}, {"resolution", "done"}, {"resolvedBy", by}});
    // Without a note the key is left out altogether, so the reply has no resolutionNote rather
    // than an empty one.
    if (!note.empty()) extra["resolutionNote"] = note;
    return todoJson(id, "task", extra);
}

// Stands in for the server's state. A test fills the fields below and calls show(); the list route
// reads them anew for each request, so changing a field and calling reload() plays a change on the
// server.
class TodosTabTest : public TodoViewTest {
protected:
    Json open = Json::array();
    // Sent when a request asks for completed to-dos; the count of these is sent with the normal
    // list replies too.
    Json done = Json::array();
    // Extra keys for the list reply, merged in last, so they can also replace the totals worked
    // out from open and done.
    Json counts = Json::object();
    // Answers one list request and is then cleared, so a retry after it gets the normal list.
    std::optional<Reply> failNext;
    std::unique_ptr<testing_support::LogCapture> logs;
    // Current replies by method and path, such as "POST /x". The handlers set up by route() look
    // here at request time.
    std::map<std::string, Reply> replies;

    void SetUp() override {
        TodoViewTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it touches the backend.
        if (IsSkipped()) return;
        logs = std::make_unique<testing_support::LogCapture>();
        backend.on("GET", kTodoList, [this](const files_testing::LoggedRequest& r) {
            // The exchange empties failNext and hands back its old value in one step, so the
            // failure cannot be served twice.
            if (failNext) return *std::exchange(failNext, std::nullopt);
            // Comparing with an optional makes a missing parameter count as not asked for, the
            // same as any value but "true".
            const bool withDone = r.queryValue("includeCompleted") == std::optional<std::string>("true");
            // A copy, because the settled to-dos are appended to it; appending to open itself
            // would make them open from then on and spoil remainingTotal.
            Json todos = open;
            if (withDone) {
                for (const Json& todo : done) todos.push_back(todo);
            }
            // Both totals are sent whether or not the settled to-dos are, which lets the tab title
            // its done section, as in "Done (3)", before it has loaded them.
            Json page = Json::object({{"todos", todos},
                                      {"hasMore", false},
                                      {"remainingTotal", static_cast<std::int64_t>(open.size())},
                                      {"completedTotal", static_cast<std::int64_t>(done.size())}});
            for (const auto& [key, value] : counts.items()) page[key] = value;
            return Reply::json(200, page);
        });
        backend.on("GET", "/go-api/assessment/:id/clarifications", Reply::json(200, Json::parse(R"({"clarifications":[]})")));
    }

    // A route whose reply a later call changes.
    void route(const std::string& method, const std::string& path, Reply reply) {
        const std::string key = method + " " + path;
        // Looked up before the insert, since afterwards the key is there in either case.
        const bool known = replies.count(key) > 0;
        replies.insert_or_assign(key, std::move(reply));
        if (known) return;
        // The handler holds the key and not the reply, so a later route() call for the same path
        // takes effect without a second handler.
        backend.on(method, path, [this, key](const files_testing::LoggedRequest&) { return replies.at(key); });
    }
    // For controls scrolled out of the window: a click as the button takes it.
    void activate(const std::string& name) {
        auto& button = named<Gtk::Button>(name);
        // clicked() emits the signal on an insensitive button too, so without this check a test
        // could pass by using a control the user cannot.
        if (!button.is_sensitive()) throw std::logic_error(name + " is insensitive");
        button.clicked();
        settleUi();
    }
    // The owner menu must already be open. Returning only once the entries are gone lets a caller
    // read the rows or press the menu button again straight away.
    void chooseOwnerEntry(const std::string& entry) {
        press(entry);
        ASSERT_TRUE(pumpUntil([&] { return !exists("todos_owner_entries"); }));
        settleUi();
    }
    // Moves the fixture's clock instead of waiting. Used between steps so that a toast from the
    // last step is not taken for one from the next.
    void dismissToasts() {
        clock->advance(std::chrono::seconds(6));
        settleUi();
    }
    // Matches a whole toast text among those showing, so other toasts do not disturb it. It
    // returns as soon as the text appears.
    bool toastShows(const std::string& text) {
        return pumpUntil([&] {
            const auto t = toastTexts();
            return std::find(t.begin(), t.end(), text) != t.end();
        });
    }
    bool logged(const std::string& prefix) {
        for (const std::string& line : logs->messages()) {
            // rfind from position 0 can match at the start alone, which makes this a starts-with
            // test. The error detail after the prefix is left open.
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    AssessmentTodosTab& show(AssessmentTodosTabInputs inputs = {.assessmentId = "a1", .readOnly = false}) {
        // A managed widget belongs to the container it is packed into, so the returned reference
        // is good for as long as the tab stays in content. With the default inputs no jump
        // callback is set.
        auto* tab = Gtk::manage(new AssessmentTodosTab(screenRef(), std::move(inputs)));
        content->pack_start(*tab, true, true);
        content->show_all();
        settleUi();
        return *tab;
    }
    // To be called after show() or a retry, before touching rows. A failed ASSERT in a helper ends
    // the helper and not the test, so the test's own checks still run.
    void loaded() {
        ASSERT_TRUE(pumpUntil([&] { return exists("todos_list"); }));
        // The list builds its rows once it has been laid out.
        ASSERT_TRUE(pumpUntil([&] { return exists("todos_refresh"); }));
        settleUi();
    }
    void reload() {
        // Counted first because the backend's log keeps growing through a test; only a request
        // beyond this number belongs to this reload.
        const std::size_t before = backend.requestsTo("GET", kTodoList).size();
        activate("todos_refresh");
        // This wait ends when the request has arrived, which is before its reply is drawn. The
        // settling after it lets the reply and the new rows through. It works for a failing reload
        // as well.
        ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kTodoList).size() > before; }));
        settleUi();
        settleUi();
    }
    // A tap toggles: the first opens the row and a second on the same row closes it again.
    void tapRow(const std::string& id) {
        testing_support::tap(named("todos_row_" + id));
        settleUi();
    }
    bool showsText(const std::string& text) { return testing_support::findLabelByText(*window, text) != nullptr; }
    // The rows the list shows, from the top down.
    std::vector<std::string> rowIds() {
        std::vector<std::string> out;
        // The cast gives null when there is no such list, and the result is then empty, so a
        // comparison fails with a readable message instead of a crash.
        auto* list = dynamic_cast<engine::ui::VirtualList*>(testing_support::findByName(*window, "todos_rows"));
        if (!list) return out;
        for (const auto& key : list->keys()) {
            Gtk::Widget* row = list->widgetFor(key);
            if (key.text().rfind("todo:", 0) == 0 && row && row->get_mapped()) out.push_back(key.text().substr(5));
        }
        return out;
    }
    // False as well when a parent is insensitive, so it tells whether the user could really use
    // the control.
    bool sensitive(const std::string& name) { return named(name).is_sensitive(); }
    // Stricter than exists(): a widget can stay in the tree while it is hidden, and that counts as
    // not shown.
    bool shown(const std::string& name) { return exists(name) && named(name).get_mapped(); }
    std::string toggleLabel(const std::string& name) { return named<Gtk::ToggleButton>(name).get_label(); }
};

TEST_F(TodosTabTest, FirstLoadErrorRetryAndAFailedRefreshKeepsTheList) {
    // Holding the answer keeps the tab in its loading state long enough to be looked at.
    backend.holdAnswers("GET", kTodoList);
    show();
    EXPECT_TRUE(exists("todos_loading"));
    // Holding ends before the pending request is answered, so that the retry below gets its reply
    // at once.
    backend.stopHoldingAnswers();
    backend.releasePending(Reply::json(400, Json::object({{"error", "Storage is down"}})));
    ASSERT_TRUE(pumpUntil([&] { return exists("todos_error"); }));
    EXPECT_TRUE(showsText("The to-dos could not be loaded"));
    EXPECT_TRUE(showsText("Storage is down"));

    // Set before the retry, so the row t1 can come from nothing but the new request.
    open = Json::array({todoJson("t1", "task")});
    press("todos_retry");
    loaded();
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"t1"}));

    failNext = Reply::json(400, Json::object({{"error", "again"}}));
    reload();
    ASSERT_TRUE(pumpUntil([&] { return !toastTexts().empty(); }));
    // The whole list of toasts is compared, so a second toast for the same failure would fail the
    // test.
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Could not refresh the to-dos."}));
    EXPECT_TRUE(exists("todos_list"));
    EXPECT_FALSE(exists("todos_error"));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"t1"}));
    EXPECT_TRUE(logged("Failed to refresh to-dos: ")) << logs->all();
}

// The counts sent by the server differ on purpose from what the loaded rows would give, so each
// figure shows which source it came from.
TEST_F(TodosTabTest, StatsSummaryAndChipsFollowTheTypeFilterButNotTheOwner) {
    open = Json::array({todoJson("t1", "task", owned("Ann")), todoJson("t2", "task"), todoJson("t3", "task", owned("Bo")),
                        todoJson("a1", "assumption"),
                        todoJson("c1", "check", Json::object({{"status", "NEEDS_INPUT"}}))});
    done = Json::array({settled("d1", "person"), settled("d2", "person"), settled("d3", "agent")});
    // Three tasks are loaded but 9 are claimed, and one row needs input but 4 are claimed.
    // Assumptions and checks get no typeCounts, so their chips have to count the loaded rows.
    counts = Json::object({{"needsInputTotal", 4},
                           {"typeCounts", Json::object({{"task", Json::object({{"open", 9}, {"done", 2}})}})}});
    show();
    loaded();
    struct Figures {
        std::string open, needsYou, done, summary;
    };
    // Reads the labels anew on each call and returns copies, so the first result stays as a
    // snapshot to compare with later ones.
    const auto figures = [&] {
        return Figures{text("todos_stat_open"), text("todos_stat_needs_you"), text("todos_stat_done"), text("todos_summary")};
    };
    const Figures everyone = figures();
    EXPECT_EQ(everyone.open, "5");
    EXPECT_EQ(everyone.needsYou, "4");  // the server's total
    EXPECT_EQ(everyone.done, "3");
    EXPECT_EQ(everyone.summary, "5 open \u00b7 3 done");
    // From the overall total of 5 and not from the chips added up, which would be 9 + 1 + 1 = 11.
    EXPECT_EQ(toggleLabel("todos_filter_all"), "All (5)");
    EXPECT_EQ(toggleLabel("todos_filter_task"), "Tasks (9)");
    EXPECT_EQ(toggleLabel("todos_filter_assumption"), "Assumptions (1)");
    EXPECT_EQ(toggleLabel("todos_filter_check"), "Checks (1)");
    EXPECT_TRUE(named<Gtk::ToggleButton>("todos_filter_all").get_active());

    // An owner filter changes the rows only.
    press("todos_owner_menu");
    chooseOwnerEntry("todos_owner_Ann");
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"t1"}));
    EXPECT_EQ(figures().summary, everyone.summary);
    EXPECT_EQ(figures().needsYou, everyone.needsYou);
    EXPECT_EQ(toggleLabel("todos_filter_task"), "Tasks (9)");
    // The owner goes back to everyone first; with Ann still chosen the check filter would leave no
    // row, as c1 has no owner.
    press("todos_owner_menu");
    chooseOwnerEntry("todos_owner_everyone");

    // A type filter: the type's server counts, and a needs-you counted here.
    press("todos_filter_check");
    // No server counts exist for checks, so the rows decide: c1 is one open and, being
    // NEEDS_INPUT, one that needs you. The settled to-dos are all tasks, hence 0 done.
    EXPECT_EQ(text("todos_stat_open"), "1");
    EXPECT_EQ(text("todos_stat_needs_you"), "1");
    EXPECT_EQ(text("todos_stat_done"), "0");
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"c1"}));
    press("todos_filter_task");
    EXPECT_EQ(text("todos_stat_open"), "9");
    // None of the three loaded tasks is NEEDS_INPUT. The server's 4 covers all types and must not
    // show up under one of them.
    EXPECT_EQ(text("todos_stat_needs_you"), "0");
    EXPECT_EQ(text("todos_summary"), "9 open \u00b7 2 done");
    // Choosing the chosen chip again changes nothing.
    press("todos_filter_task");
    // A click on an active toggle button normally switches it off, so the chip has to put itself
    // back; otherwise no filter would look chosen.
    EXPECT_TRUE(named<Gtk::ToggleButton>("todos_filter_task").get_active());
    EXPECT_EQ(rowIds().size(), 3u);

    // Nothing open.
    open = Json::array();
    // Back to all types before the reload: counts is still merged into the reply, so under the
    // task filter the summary would go on saying 9 open.
    press("todos_filter_all");
    reload();
    EXPECT_EQ(text("todos_summary"), "Nothing open \u00b7 3 done");
}

TEST_F(TodosTabTest, OwnerMenuEntriesAndAnOwnerWhoLeft) {
    open = Json::array({todoJson("t1", "task", owned("bea")), todoJson("t2", "task", owned("Ann")), todoJson("t3", "task")});
    show();
    loaded();
    press("todos_owner_menu");
    std::vector<std::string> entries;
    for (Gtk::Widget* w : testing_support::widgetTree(named("todos_owner_entries"))) {
        if (auto* check = dynamic_cast<Gtk::CheckButton*>(w)) entries.push_back(check->get_name());
    }
    // Everyone comes first and the rest are in plain character order, where capitals precede small
    // letters: "Ann", "Unassigned", "bea". Unassigned is there because of t3.
    EXPECT_EQ(entries, (std::vector<std::string>{"todos_owner_everyone", "todos_owner_Ann", "todos_owner_Unassigned",
                                                 "todos_owner_bea"}));
    EXPECT_TRUE(named<Gtk::CheckButton>("todos_owner_everyone").get_active());
    int width = 0, height = 0;
    // Reads the minimum size the entry asks for, not the size it was given, so the result does not
    // depend on the layout.
    named("todos_owner_everyone").get_size_request(width, height);
    EXPECT_EQ(height, 48);
    chooseOwnerEntry("todos_owner_Unassigned");
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"t3"}));
    // Choosing an entry closes the menu, so it is opened again to see which entry is now marked.
    press("todos_owner_menu");
    EXPECT_TRUE(named<Gtk::CheckButton>("todos_owner_Unassigned").get_active());
    EXPECT_FALSE(named<Gtk::CheckButton>("todos_owner_everyone").get_active());
    chooseOwnerEntry("todos_owner_bea");
    // Redrawing for a new owner must not leave a second header in the tree.
    EXPECT_EQ(findAllByName(*window, "todos_refresh").size(), 1u);

    // bea's to-do went: her filter is ignored and everyone shows.
    open = Json::array({todoJson("t2", "task", owned("Ann")), todoJson("t3", "task")});
    reload();
    EXPECT_EQ(rowIds().size(), 2u);
    press("todos_owner_menu");
    EXPECT_TRUE(named<Gtk::CheckButton>("todos_owner_everyone").get_active());
    EXPECT_FALSE(named<Gtk::CheckButton>("todos_owner_Ann").get_active());
    EXPECT_FALSE(exists("todos_owner_bea"));

    // A single owner: no menu.
    open = Json::array({todoJson("t3", "task"), todoJson("t4", "check")});
    reload();
    EXPECT_FALSE(named("todos_owner_menu").get_visible());
}

// An owner switch hands the rows that left to the to-dos that came in: each must
// show and act on its new to-do only.
TEST_F(TodosTabTest, RowsHandedToOtherToDosShowAndActOnThem) {
    Json question = Json::object({{"id", "q1"}, {"messageType", "AGENT_QUESTION"}, {"audience", "human"}, {"content", "?"}});
    Json b1 = todoJson("b1", "task", owned("Bob"));
    b1["priority"] = "low";
    b1["annotationCount"] = 2;
    Json b2 = todoJson("b2", "task", owned("Bob"));
    b2["messages"] = Json::array({question});
    Json a1 = todoJson("a1", "task", owned("Ann"));
    a1["priority"] = "blocker";
    a1["messages"] = Json::array({question});
    Json a2 = todoJson("a2", "task", owned("Ann"));
    a2["annotationCount"] = 1;
    // Each owner has one to-do with a question and one with marks, but in different places and
    // with different priorities. Anything left over from the former to-do therefore shows.
    open = Json::array({a1, a2, b1, b2});
    // The other three to-dos get no resolve route, since only b1 is decided here.
    backend.on("POST", "/go-api/assessments/a1/todos/b1/resolve", Reply::json(200, Json::object()));
    show();
    loaded();
    press("todos_owner_menu");
    chooseOwnerEntry("todos_owner_Ann");
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"a1", "a2"}));
    // The mark sits on the widget and not on the to-do, so finding it later under another to-do's
    // name proves that the row was handed over and not built new.
    testing_support::markWidget(named("todos_row_box_a1"), "handed");
    testing_support::markWidget(named("todos_row_box_a2"), "handed");
    press("todos_owner_menu");
    chooseOwnerEntry("todos_owner_Bob");
    // b2 needs an answer: it leads. Both take over rows Ann's to-dos had.
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"b2", "b1"}));
    EXPECT_TRUE(testing_support::hasMark(named("todos_row_box_b2"), "handed"));
    EXPECT_TRUE(testing_support::hasMark(named("todos_row_box_b1"), "handed"));
    // Widget names carry the to-do's id, so an old name still in the tree would mean a part of the
    // row that was not moved to the new to-do.
    for (const char* gone : {"todos_row_a1", "todos_title_a1", "todos_scope_a2", "todos_needs_answer_a1",
                             "todos_assignee_a1", "todos_a1_done", "todos_type_a1", "todos_priority_a1"}) {
        EXPECT_FALSE(exists(gone)) << gone;
    }
    EXPECT_EQ(text("todos_title_b2"), "To-do b2");
    EXPECT_EQ(text("todos_title_b1"), "To-do b1");
    // b2 has a question but no marks, and b1 has marks but no question, so each part must both
    // appear on one row and be absent from the other.
    EXPECT_FALSE(exists("todos_scope_b2"));
    EXPECT_EQ(text("todos_scope_b1"), "2 marks");
    EXPECT_TRUE(exists("todos_needs_answer_b2"));
    EXPECT_FALSE(exists("todos_needs_answer_b1"));
    EXPECT_EQ(named("todos_assignee_b1").get_tooltip_text(), "Bob");
    EXPECT_EQ(named("todos_priority_b1").get_tooltip_text(), "Low priority");
    EXPECT_TRUE(exists("todos_b1_done"));
    EXPECT_TRUE(exists("todos_type_b2"));

    tapRow("b1");
    EXPECT_TRUE(exists("todos_b1_decisions"));
    tapRow("b1");
    // b1 now stands second, where a2 stood. A button that kept its old click handler would post
    // for a2, which the last check rules out.
    press("todos_b1_done");
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("POST", "/go-api/assessments/a1/todos/b1/resolve").size() == 1; }));
    settleUi();
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessments/a1/todos/a2/resolve").empty());
}

TEST_F(TodosTabTest, GroupsOpenUpToTenAndPageByTwenty) {
    // Ten is the largest group that starts open, so the 10 assumptions show their rows while the
    // 11 checks and 45 tasks start closed.
    for (int i = 0; i < 10; ++i) open.push_back(todoJson("a" + std::to_string(i), "assumption"));
    for (int i = 0; i < 11; ++i) open.push_back(todoJson("c" + std::to_string(i), "check"));
    for (int i = 0; i < 45; ++i) {
        // The seconds run from 59 for t0 down to 15 for t44, so newest first means t0, t1, t2 and
        // so on, and the seconds keep two digits throughout.
        open.push_back(todoJson("t" + std::to_string(i), "task",
                                Json::object({{"updatedAt", "2024-01-01T00:00:" + std::to_string(59 - i) + "Z"}})));
    }
    show();
    loaded();
    EXPECT_TRUE(exists("todos_row_a0"));
    EXPECT_FALSE(exists("todos_row_c0"));
    EXPECT_FALSE(exists("todos_row_t0"));
    EXPECT_FALSE(shown("todos_previous_assumption"));  // ten fit one page
    testing_support::findByType<Gtk::Expander>(named("todos_group_task"))->set_expanded(true);
    settleUi();
    EXPECT_EQ(text("todos_previous_task_range"), "1\u201320 of 45");
    EXPECT_FALSE(sensitive("todos_previous_task"));
    EXPECT_TRUE(exists("todos_row_t0"));
    EXPECT_FALSE(exists("todos_row_t20"));
    // The pager stands below twenty rows and may be scrolled out of the window, hence activate()
    // and not press().
    activate("todos_next_task");
    EXPECT_EQ(text("todos_previous_task_range"), "21\u201340 of 45");
    EXPECT_TRUE(exists("todos_row_t20"));
    EXPECT_FALSE(exists("todos_row_t0"));
    activate("todos_next_task");
    // 45 rows make pages of 20, 20 and 5, so the third is the last and next is switched off.
    EXPECT_EQ(text("todos_previous_task_range"), "41\u201345 of 45");
    EXPECT_FALSE(sensitive("todos_next_task"));
    EXPECT_TRUE(sensitive("todos_previous_task"));

    // Fewer after a reload: the page beyond the end is drawn as the last.
    Json fewer = Json::array();
    // The first 21 entries are the 10 assumptions and 11 checks, so this takes t0 to t24. A new
    // array is filled because open is still being read.
    for (int i = 0; i < 25; ++i) fewer.push_back(open[21 + i]);
    open = fewer;
    reload();
    // Page three was showing, but 25 tasks fill two pages, so the range is that of page two: 21 to
    // 25.
    EXPECT_EQ(text("todos_previous_task_range"), "21\u201325 of 25");
    EXPECT_FALSE(shown("todos_group_assumption"));
}

TEST_F(TodosTabTest, EmptyMessages) {
    // Both are tasks, so the other two filters come up empty, and two different owners are needed
    // for the owner menu to be offered.
    open = Json::array({todoJson("t1", "task", owned("Bo")), todoJson("t2", "task")});
    show();
    loaded();
    struct Case {
        std::string chip;
        std::optional<std::string> owner;
        std::string title, detail;
    };
    const Case cases[] = {
        {"todos_filter_check", std::nullopt, "No open checks", "Nothing in this take-off is in doubt."},
        {"todos_filter_assumption", std::nullopt, "No open assumptions", "Nothing is waiting on a person."},
        {"todos_filter_assumption", "Bo", "No open assumptions for Bo", "Nothing is waiting on a person."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts by undoing the chip and the owner of the one before, because both
        // choices outlast it.
        press("todos_filter_all");
        press("todos_owner_menu");
        chooseOwnerEntry(c.owner ? "todos_owner_" + *c.owner : "todos_owner_everyone");
        press(c.chip);
        EXPECT_TRUE(exists("todos_empty"));
        EXPECT_TRUE(showsText(c.title));
        EXPECT_TRUE(showsText(c.detail));
    }
    open = Json::array();
    press("todos_filter_all");
    reload();
    EXPECT_TRUE(showsText("No open to-dos"));
    EXPECT_TRUE(showsText("Nothing is waiting on a person."));
}

TEST_F(TodosTabTest, RowsExpandOneAtATimeAndAReloadRebuildsOnlyWhatChanged) {
    // The tags in the question and the details must be shown as typed. A label that read them as
    // markup would lose them.
    Json question = Json::object({{"id", "q1"}, {"messageType", "AGENT_QUESTION"}, {"audience", "human"},
                                  {"content", "Is the ceiling <b>plaster</b>?"}, {"options", Json::array({"Yes", "No"})}});
    Json first = todoJson("t1", "task", owned("Ann"));
    first["details"] = "Measure <i>it</i>";
    first["messages"] = Json::array({question});
    first["annotationCount"] = 2;
    first["priority"] = "high";
    Json untitled = todoJson("t2", "task");
    // The key is removed, not emptied, to try a to-do that comes without any name.
    untitled.erase("name");
    open = Json::array({first, untitled});
    show();
    loaded();
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(text("todos_title_t1"), "To-do t1");
    EXPECT_EQ(text("todos_title_t2"), "Untitled to-do");
    EXPECT_EQ(text("todos_scope_t1"), "2 marks");
    EXPECT_FALSE(exists("todos_scope_t2"));
    EXPECT_TRUE(exists("todos_needs_answer_t1"));
    EXPECT_FALSE(exists("todos_needs_answer_t2"));
    EXPECT_TRUE(exists("todos_assignee_t1"));
    EXPECT_FALSE(exists("todos_assignee_t2"));
    // Wide: icon buttons in the row.
    EXPECT_TRUE(exists("todos_t2_done"));
    EXPECT_FALSE(exists("todos_t2_menu"));

    tapRow("t1");
    EXPECT_EQ(text("todos_details_t1"), "Measure <i>it</i>");
    EXPECT_EQ(text("todos_question_t1"), "Is the ceiling <b>plaster</b>?");
    EXPECT_TRUE(exists("todo_answer_q1"));
    // Review needs something to look at: t1 has two marks, while t2 has neither marks nor sheets
    // and gets no such button.
    EXPECT_TRUE(exists("todos_review_t1"));
    EXPECT_FALSE(exists("todos_show_t1"));  // no jump given
    EXPECT_TRUE(exists("todos_priority_t1"));
    EXPECT_TRUE(exists("todos_owner_pill_t1"));
    // Opening t2 has to close t1 by itself, since t1 is not tapped again.
    tapRow("t2");
    EXPECT_FALSE(exists("todos_details_t1"));
    EXPECT_FALSE(exists("todos_review_t2"));  // no scope line
    EXPECT_TRUE(exists("todos_t2_decisions"));
    tapRow("t2");
    EXPECT_FALSE(exists("todos_t2_decisions"));

    // A reload where only t2 changed keeps t1's row.
    testing_support::markWidget(named("todos_row_box_t1"), "kept");
    testing_support::markWidget(named("todos_row_box_t2"), "kept");
    open[1]["name"] = "Named now";
    reload();
    EXPECT_TRUE(testing_support::hasMark(named("todos_row_box_t1"), "kept"));
    EXPECT_FALSE(testing_support::hasMark(named("todos_row_box_t2"), "kept"));
    EXPECT_EQ(text("todos_title_t2"), "Named now");
}

TEST_F(TodosTabTest, NarrowRowsOfferAMenu) {
    // Made narrow before the tab is built, so the rows are laid out at this width from the start.
    window->resize(500, 900);
    open = Json::array({todoJson("t1", "task")});
    show();
    loaded();
    // The new window size arrives by way of the event loop, so the narrow layout is waited for.
    ASSERT_TRUE(pumpUntil([&] { return exists("todos_t1_menu"); }));
    EXPECT_FALSE(exists("todos_t1_done"));
    tapRow("t1");
    // An opened row has room for the decisions below its title, so the buttons take the place of
    // the menu.
    EXPECT_TRUE(exists("todos_t1_done"));
    EXPECT_FALSE(exists("todos_t1_menu"));
}

TEST_F(TodosTabTest, AnsweringOneAtATime) {
    Json question = Json::object({{"id", "q1"}, {"messageType", "AGENT_QUESTION"}, {"audience", "human"},
                                  {"content", "Plaster?"}, {"options", Json::array({"Yes", "No"})}});
    open = Json::array({todoJson("t1", "task", Json::object({{"messages", Json::array({question})}})),
                        todoJson("t2", "task")});
    route("POST", kAnswer,
          Reply::json(200, Json::object({{"clarification", Json::object({{"id", "q1"},
                                                                         {"kind", "question"},
                                                                         {"status", "ANSWERED"},
                                                                         {"title", "Plaster?"},
                                                                         {"createdAt", "2024-01-01T00:00:00Z"},
                                                                         {"updatedAt", "2024-01-01T00:00:00Z"}})}})));
    show();
    loaded();
    tapRow("t1");

    // Keeps the answer under way, so the locked state can be seen before the reply ends it.
    backend.holdAnswers("POST", kAnswer);
    press("clarification_option_0");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    settleUi();
    // While it is sent: no decision anywhere, and the answer control takes nothing.
    EXPECT_FALSE(sensitive("todo_answer_q1"));
    // t2 has no question of its own; it is locked because one change at a time holds for the whole
    // list.
    EXPECT_FALSE(sensitive("todos_t2_done"));
    // Option 0 is the first entry of the question's options, and its text is sent, not its index.
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", kAnswer)[0].body)["answer"], "Yes");
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    ASSERT_TRUE(toastShows("Answer recorded.")) << logs->all();
    settleUi();
    EXPECT_TRUE(sensitive("todos_t2_done"));
    // Clears "Answer recorded." before the failing answer, so the two outcomes are kept apart.
    dismissToasts();

    // The path is already known to route(), so this just swaps the reply for the next answer.
    route("POST", kAnswer, Reply::json(400, Json::object({{"error", "nope"}})));
    // The list still holds q1 as an open question, so its options come back. They have to be
    // usable again before the second press.
    ASSERT_TRUE(pumpUntil([&] { return exists("clarification_option_1") && sensitive("clarification_option_1"); }));
    press("clarification_option_1");
    ASSERT_TRUE(toastShows("Could not record the answer."));
    EXPECT_TRUE(logged("Failed to answer assessment todo question: ")) << logs->all();
    settleUi();
    // A failed answer must release the lock as a successful one does, or the list would stay
    // frozen.
    EXPECT_TRUE(sensitive("todos_t2_done"));
}

TEST_F(TodosTabTest, ARefusedDecisionMakesTheListReadOnly) {
    Json question = Json::object({{"id", "q1"}, {"messageType", "AGENT_QUESTION"}, {"audience", "human"}, {"content", "?"}});
    open = Json::array({todoJson("t1", "task", Json::object({{"messages", Json::array({question})}})),
                        todoJson("t2", "task")});
    // The 403 is what counts here: it says the user has no right to decide, where other tests use
    // 400 for a plain failure.
    backend.on("POST", "/go-api/assessments/a1/todos/t2/resolve", Reply::json(403, Json::object({{"error", "no"}})));
    show();
    loaded();
    tapRow("t1");
    // Checked beforehand, so that their later change can be put down to the refusal.
    EXPECT_TRUE(exists("todo_answer_q1"));
    EXPECT_FALSE(exists("todos_read_only"));
    press("todos_t2_done");
    ASSERT_TRUE(pumpUntil([&] { return exists("todos_read_only"); }));
    settleUi();
    EXPECT_TRUE(showsText("You can read these to-dos but not decide them. Ask a member who manages this assessment."));
    EXPECT_FALSE(exists("todo_answer_q1"));
    // The server refused t2 alone, yet t1 is locked as well, because the right to decide belongs
    // to the assessment and not to one to-do.
    for (const char* control : {"todos_t2_done", "todos_t2_start", "todos_t1_done", "todos_t1_start"}) {
        EXPECT_FALSE(sensitive(control)) << control;
    }
    // The refused decision is sent once and not tried again.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/todos/t2/resolve").size(), 1u);
}

TEST_F(TodosTabTest, ReadOnlyFromTheStartStillReviewsItems) {
    Json question = Json::object({{"id", "q1"}, {"messageType", "AGENT_QUESTION"}, {"audience", "human"}, {"content", "?"}});
    // The sheet count gives the to-do something to review; without it there would be no review
    // button to press.
    open = Json::array({todoJson("t1", "check", Json::object({{"messages", Json::array({question})}, {"sheetCount", 1}}))});
    backend.on("GET", "/go-api/assessments/a1/todos/t1/items",
               Reply::json(200, Json::object({{"items", Json::array()}, {"hasMore", false}})));
    show({.assessmentId = "a1", .readOnly = true});
    loaded();
    EXPECT_TRUE(exists("todos_read_only"));
    EXPECT_FALSE(sensitive("todos_t1_dismiss"));
    tapRow("t1");
    EXPECT_FALSE(exists("todo_answer_q1"));
    press("todos_review_t1");
    // The dialog has to be told of the read-only state, or the user could decide there what the
    // list does not allow.
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog_read_only"); }));
}

TEST_F(TodosTabTest, ShowOnSheetCyclesTheDrawableItems) {
    open = Json::array({todoJson("t1", "check", Json::object({{"annotationCount", 3}}))});
    const std::string items = "/go-api/assessments/a1/todos/t1/items";
    // Three items, of which the middle one names no file or page. It has to be skipped and must
    // not use up a press.
    Json page = Json::object({{"items", Json::array({Json::object({{"kind", "annotation"}, {"label", "one"}, {"ref", "r1"},
                                                                   {"fileUid", "fA"}, {"page", 1}}),
                                                     Json::object({{"kind", "finding"}, {"label", "none"}}),
                                                     Json::object({{"kind", "annotation"}, {"label", "two"}, {"ref", "r2"},
                                                                   {"fileUid", "fB"}, {"page", 2}})})},
                              {"hasMore", false}});
    route("GET", items, Reply::json(200, page));
    std::vector<std::string> jumps;
    show({.assessmentId = "a1",
          .readOnly = false,
          .onJumpToMeasurement = [&](const vondi::MeasurementRef& ref, const std::set<std::string>&) {
              jumps.push_back(ref.fileId.value_or(""));
          }});
    loaded();
    tapRow("t1");
    for (int i = 0; i < 3; ++i) {
        press("todos_show_t1");
        // Each press is followed to its jump before the next, as the items are fetched and a
        // second press could come too early.
        ASSERT_TRUE(pumpUntil([&] { return jumps.size() == static_cast<std::size_t>(i + 1); }));
    }
    // Two items can be drawn, so the third press wraps round to the first.
    EXPECT_EQ(jumps, (std::vector<std::string>{"fA", "fB", "fA"}));
    for (const auto& request : backend.requestsTo("GET", items)) EXPECT_EQ(request.rawQuery, "page=1");

    // The next press must see this new reply, so it relies on the items being read again and not
    // kept. The finding has no drawing, and hasMore is missing too.
    route("GET", items, Reply::json(200, Json::object({{"items", Json::array({Json::object({{"kind", "finding"}})})}})));
    press("todos_show_t1");
    ASSERT_TRUE(toastShows("This to-do names no drawing to show."));
    dismissToasts();

    route("GET", items, Reply::json(400, Json::object({{"error", "down"}})));
    press("todos_show_t1");
    ASSERT_TRUE(toastShows("Could not read the to-do items."));
    EXPECT_TRUE(logged("Failed to show to-do on sheet: ")) << logs->all();
    // Still the three from before: neither the empty result nor the failure caused a jump.
    EXPECT_EQ(jumps.size(), 3u);
}

TEST_F(TodosTabTest, RefreshRerunsChecksOnlyWithTheCheckFilterAndRights) {
    open = Json::array({todoJson("c1", "check")});
    route("POST", kChecks, Reply::json(200, Json::object()));
    struct Case {
        bool readOnly;
        const char* chip;
        std::size_t checks;
    };
    // Checks are rerun when the check filter is on and the user may write. The second case takes
    // away the filter and the third the right, so each condition is tested alone.
    const Case cases[] = {{false, "todos_filter_check", 1}, {false, "todos_filter_all", 0}, {true, "todos_filter_check", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        // get_children() returns its own vector, so deleting the widgets while going through it is
        // fine. The old tab has to go because the new one uses the same widget names.
        for (Gtk::Widget* child : content->get_children()) delete child;
        // Drops the list loaded for the previous tab, so each case starts from a load of its own.
        screenRef().invalidate(assessmentTodosProvider("a1"));
        const std::size_t posts = backend.requestsTo("POST", kChecks).size();
        show({.assessmentId = "a1", .readOnly = c.readOnly});
        loaded();
        press(c.chip);
        // Taken after the chip is pressed, so the wait below counts only what the refresh button
        // sends.
        const std::size_t reads = backend.requestsTo("GET", kTodoList).size();
        press("todos_refresh");
        ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kTodoList).size() == reads + 1; }));
        // The backend's log runs on from case to case, hence the comparison with the number from
        // before.
        EXPECT_EQ(backend.requestsTo("POST", kChecks).size(), posts + c.checks);
        if (c.checks) {
            // The checks ran before the reload.
            const auto& all = backend.requests();
            std::size_t post = 0, get = 0;
            // Later hits overwrite earlier ones, which leaves the last POST and the last GET:
            // those of this refresh and not of the first load.
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (all[i].path == kChecks) post = i;
                if (all[i].path == kTodoList) get = i;
            }
            EXPECT_LT(post, get);
        }
    }
    route("POST", kChecks, Reply::json(400, Json::object({{"error", "no"}})));
    press("todos_filter_check");
    for (Gtk::Widget* child : content->get_children()) delete child;
    // A writable tab again, since the last case was read-only and would never send the failing
    // checks.
    show();
    loaded();
    press("todos_filter_check");
    press("todos_refresh");
    ASSERT_TRUE(toastShows("Could not refresh the to-dos."));
}

TEST_F(TodosTabTest, TheDoneSectionLoadsOnceWhenAsked) {
    open = Json::array({todoJson("t1", "task")});
    done = Json::array({settled("d1", "person", "Slate confirmed"), settled("d2", "agent"), settled("d3", "agent")});
    show();
    loaded();
    ASSERT_TRUE(exists("todos_done"));
    EXPECT_EQ(text("todos_done_title"), "Done (3)");
    const auto withDone = [&] {
        std::size_t n = 0;
        // The comparison adds 0 or 1, so this counts the list requests that asked for settled
        // to-dos.
        for (const auto& r : backend.requestsTo("GET", kTodoList)) n += r.queryValue("includeCompleted") == std::optional<std::string>("true");
        return n;
    };
    // The title already says 3, taken from the total in the normal reply, so nothing settled has
    // been fetched yet.
    EXPECT_EQ(withDone(), 0u);

    // A failure first; collapsing and expanding tries again.
    failNext = Reply::json(400, Json::object({{"error", "down"}}));
    named<Gtk::Expander>("todos_done").set_expanded(true);
    ASSERT_TRUE(toastShows("Could not load the finished to-dos."));
    // After the failure the placeholder stays, as there are still no to-dos to put in its place.
    EXPECT_TRUE(exists("todos_done_loading"));
    named<Gtk::Expander>("todos_done").set_expanded(false);
    backend.holdAnswers("GET", kTodoList);
    named<Gtk::Expander>("todos_done").set_expanded(true);
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(exists("todos_done_loading"));
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    ASSERT_TRUE(pumpUntil([&] { return exists("todos_done_d1"); }));
    settleUi();
    EXPECT_FALSE(exists("todos_done_loading"));
    // The failed request and the one that worked. Any more would mean a repeated load.
    EXPECT_EQ(withDone(), 2u);
    EXPECT_EQ(text("todos_done_summary_d1").find('\n') != std::string::npos, true);
    // The note is whatever follows the first line break of the summary, so the wording of the
    // first line is left open.
    EXPECT_EQ(text("todos_done_summary_d1").substr(text("todos_done_summary_d1").find('\n') + 1), "Slate confirmed");
    // d2 and d3 were settled by the agent and are grouped apart from d1, which a person settled.
    // The inner section starts closed, so d2 is not built until it is opened.
    EXPECT_EQ(text("todos_decided_by_agent_title"), "Decided by agent (2)");
    EXPECT_EQ(text("todos_decided_by_agent_subtitle"), "Settled without asking anyone.");
    EXPECT_FALSE(exists("todos_done_d2"));
    named<Gtk::Expander>("todos_decided_by_agent").set_expanded(true);
    settleUi();
    EXPECT_TRUE(exists("todos_done_d2"));

    named<Gtk::Expander>("todos_done").set_expanded(false);
    named<Gtk::Expander>("todos_done").set_expanded(true);
    settleUi();
    // Still 2: once loaded, the settled to-dos are kept, and opening the section again sends
    // nothing.
    EXPECT_EQ(withDone(), 2u);
    EXPECT_TRUE(exists("todos_done_d2"));  // the nested tile stays open

    backend.on("GET", "/go-api/assessments/a1/todos/d1", Reply::json(200, settled("d1", "person")));
    activate("todos_done_d1");
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog"); }));
}

TEST_F(TodosTabTest, SettledToDosPageByTwenty) {
    open = Json::array({todoJson("t1", "task")});
    // 23 settled by people make one full page of 20 and a second with d20, d21 and d22.
    for (int i = 0; i < 23; ++i) done.push_back(settled("d" + std::to_string(i), "person"));
    show();
    loaded();
    named<Gtk::Expander>("todos_done").set_expanded(true);
    ASSERT_TRUE(pumpUntil([&] { return exists("todos_done_d0"); }));
    settleUi();
    EXPECT_EQ(text("todos_done_previous_people_range"), "1\u201320 of 23");
    EXPECT_FALSE(sensitive("todos_done_previous_people"));
    EXPECT_EQ(named("todos_done_previous_people").get_tooltip_text(), "Previous settled to-dos");
    activate("todos_done_next_people");
    EXPECT_EQ(text("todos_done_previous_people_range"), "21\u201323 of 23");
    EXPECT_FALSE(sensitive("todos_done_next_people"));
    EXPECT_TRUE(exists("todos_done_d22"));
    EXPECT_FALSE(exists("todos_done_d0"));
    // Nothing here was settled by the agent, so that section is left out instead of being shown
    // empty.
    EXPECT_FALSE(exists("todos_decided_by_agent"));
}

}  // namespace
}  // namespace quillory::dialog_testing

namespace quillory::dialog_testing {
namespace {

TEST_F(TodosTabTest, AGroupOpenedByHandStaysOpenAcrossTypeFilters) {
    // Twelve is above the ten up to which a group starts open, so the task group begins closed and
    // an open one can be due to the user alone.
    for (int i = 0; i < 12; ++i) open.push_back(todoJson("t" + std::to_string(i), "task"));
    open.push_back(todoJson("a0", "assumption"));
    show();
    loaded();
    EXPECT_FALSE(exists("todos_row_t0"));
    testing_support::findByType<Gtk::Expander>(named("todos_group_task"))->set_expanded(true);
    settleUi();
    EXPECT_TRUE(exists("todos_row_t0"));
    press("todos_filter_assumption");
    // Tested with shown() because the row may stay in the tree while the filter hides it.
    EXPECT_FALSE(shown("todos_row_t0"));
    press("todos_filter_all");
    // Nobody opened the group again, so the choice made by hand must have been remembered while
    // the group was filtered out.
    EXPECT_TRUE(shown("todos_row_t0"));
    EXPECT_TRUE(shown("todos_row_a0"));
}

}  // namespace
}  // namespace quillory::dialog_testing

namespace quillory::dialog_testing {
namespace {

TEST_F(TodosTabTest, TheDoneTitleLineOpensTheSection) {
    open = Json::array({todoJson("t1", "task")});
    done = Json::array({settled("d1", "person")});
    show();
    loaded();
    // The tap lands on the title text and not on the expander's arrow, so the whole line has to
    // act as the handle.
    testing_support::tap(named("todos_done_title"));
    settleUi();
    EXPECT_TRUE(named<Gtk::Expander>("todos_done").get_expanded());
}

}  // namespace
}  // namespace quillory::dialog_testing
