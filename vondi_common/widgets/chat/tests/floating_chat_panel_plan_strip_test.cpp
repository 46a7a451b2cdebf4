// The plan and task strip: task classes and their order without a display,
// then the strip in the panel against the fake agent service.

#include "engine/ui/virtual_list.h"
#include "testing/widgets.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/widgets/chat/floating_chat_panel_plan_strip.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm/expander.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::labelTextOf;
using testing_support::AgentFault;
using testing_support::AgentRoute;
using testing_support::findByName;

// An empty name is replaced by "Task " plus the id, so a test that needs a blank name has to set
// it afterwards. The id is moved into t.id first, which is why the name is built from t.id and not
// from the parameter.
GoAgentBoardTask task(std::string id, std::string status, std::string runState = {},
                      std::optional<std::int64_t> order = std::nullopt, std::string name = {}) {
    GoAgentBoardTask t;
    t.id = std::move(id);
    t.name = name.empty() ? "Task " + t.id : std::move(name);
    t.status = std::move(status);
    t.runState = std::move(runState);
    t.orderKey = order;
    return t;
}

// Each row pairs a raw status and run state with the classes expected of it. The first row has
// spaces and lower case in the status and must still come out as queued, just as "IN_PROGRESS"
// with that run state would.
TEST(BoardTaskClassesTest, StatusesAreTrimmedAndUpperCasedBeforeTheyCount) {
    struct Case {
        const char* status;
        const char* runState;
        // The rows fill these flags by position, so a new flag in the middle shifts the meaning of
        // the existing rows.
        bool completed, unsuccessful, queued, stalled, inProgress;
    };
    // The run state splits one status three ways: IN_PROGRESS is queued with "queued", stalled
    // with "stalled" and in progress with an empty run state. BACKLOG and an unknown status have
    // no flag set, yet they still count as not ended.
    const Case cases[] = {
        {"  in_progress ", "queued", false, false, true, false, false},
        {"IN_PROGRESS", "stalled", false, false, false, true, false},
        {"IN_PROGRESS", "", false, false, false, false, true},
        {"ARCHIVED", "", false, true, false, false, false},
        {"SUCCEEDED", "", true, false, false, false, false},
        {"completed", "", true, false, false, false, false},
        {"TODAY_ACTIVE", "", false, false, false, false, true},
        {"UNDER_REVIEW", "", false, false, false, false, true},
        {"BACKLOG", "", false, false, false, false, false},
        {"SOMETHING_NEW", "", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const GoAgentBoardTask t = task("t", c.status, c.runState);
        EXPECT_EQ(t.isCompleted(), c.completed);
        EXPECT_EQ(t.isUnsuccessful(), c.unsuccessful);
        // Terminal is derived from the two end classes instead of having its own column. ARCHIVED,
        // for example, is unsuccessful, so isTerminal() must be true and isNonTerminal() false.
        EXPECT_EQ(t.isTerminal(), c.completed || c.unsuccessful);
        EXPECT_EQ(t.isNonTerminal(), !(c.completed || c.unsuccessful));
        EXPECT_EQ(t.isQueued(), c.queued);
        EXPECT_EQ(t.isStalled(), c.stalled);
        EXPECT_EQ(t.isInProgress(), c.inProgress);
    }
}

TEST(BoardTaskClassesTest, OrderKeysFirstThenTheServersOrderAndTheRowText) {
    // The keys are a=2, c=1 and e=1, while b and d have none. Sorting gives c and e first, in
    // input order because their keys tie, then a, then the two without a key in the order they
    // came in.
    const std::vector<GoAgentBoardTask> tasks = {task("a", "BACKLOG", "", 2), task("b", "BACKLOG"),
                                                 task("c", "BACKLOG", "", 1), task("d", "BACKLOG"),
                                                 task("e", "BACKLOG", "", 1)};
    std::vector<std::string> ids;
    for (const auto& t : sortedBoardTasks(tasks)) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "e", "a", "b", "d"}));
    EXPECT_EQ(tasks[0].id, "a");  // the input stays as it was

    GoAgentBoardTask blank = task("t-9", "BACKLOG");
    // The name is set here because task() would turn an empty one into "Task t-9". Two spaces must
    // count as no name, and with an empty description as well the row falls back to the id.
    blank.name = "  ";
    blank.description = "";
    EXPECT_EQ(boardTaskRowText(blank), "t-9");
    blank.description = "Check the skirting";
    EXPECT_EQ(boardTaskRowText(blank), "Check the skirting");
}

// Builds a task as the service sends it. Optional fields are left out when not given, not sent as
// null or empty, so the default call also covers the missing-field case.
Json taskJson(const std::string& id, const std::string& status, std::optional<int> order = std::nullopt,
              const std::string& runState = {}, const std::string& teammate = {}) {
    Json t = Json::object({{"id", id}, {"name", "Task " + id}, {"status", status}});
    if (order) t["orderKey"] = *order;
    // On the wire the run state is an object with a "state" member, while the model's task holds
    // it as a plain string.
    if (!runState.empty()) t["runState"] = Json::object({{"state", runState}});
    if (!teammate.empty()) t["assignedAgentSessionTeammateId"] = teammate;
    return t;
}

class PlanStripTest : public ChatPanelTest {
protected:
    // Null until open() has run; the key change test reads its current arguments through it.
    FloatingChatPanel* panel = nullptr;
    std::string sessionId;

    // The reply is set before the panel is added, so the panel's first fetch already finds these
    // tasks. A failed ASSERT in here leaves this helper only, and the calling test goes on.
    void open(Json tasks = Json::array()) {
        agent.setReply("GET", "/tasks", Json::object({{"tasks", std::move(tasks)}}));
        panel = addPanel({.sessionKey = "s1", .embedded = true});
        // Waiting for the connection alone is not enough: the id is dereferenced right after, so
        // it must have a value too.
        ASSERT_TRUE(waitFor([&] {
            return session("s1").isConnected && container->read(goAgentSessionIdProvider("s1")).has_value();
        }));
        sessionId = *container->read(goAgentSessionIdProvider("s1"));
        frames();
    }
    // The reply is swapped before the provider is invalidated; the other way round, the new fetch
    // could still be answered with the old tasks. The result of the wait is not checked, so a
    // timeout shows up in the caller's next expectation.
    void setTasks(Json tasks) {
        agent.setReply("GET", "/tasks", Json::object({{"tasks", std::move(tasks)}}));
        container->invalidate(goAgentBoardTasksProvider("s1"));
        frames();
        waitFor([&] { return !container->read(goAgentBoardTasksProvider("s1")).isLoading(); });
        frames();
    }
    // Goes straight to the session's controller, so plans and servers can change without a message
    // from the service.
    void change(GoAgentSessionStateChanges changes) {
        controller("s1")->copyState(changes);
        frames();
    }
    // The shown widget of that name, else the first.
    Gtk::Widget* maybe(const std::string& name) {
        // A name can belong to more than one widget: chat_plan_strip_title, for instance, is read
        // in both the collapsed and the expanded form. Taking the mapped one makes the checks
        // follow the form on screen.
        for (Gtk::Widget* w : testing_support::findAllByName(*window, name)) {
            if (w->get_mapped()) return w;
        }
        // This may return an unmapped widget or null, so a caller that dereferences the result
        // must know that the widget exists.
        return findByName(*window, name);
    }
    // Both conditions are needed. A widget can be marked visible along with all its parents and
    // still be unmapped, as the page of a Gtk::Stack that is not on top is.
    bool shown(const std::string& name) {
        Gtk::Widget* w = maybe(name);
        return w && w->is_visible() && w->get_mapped();
    }
    std::string text(const std::string& name) {
        Gtk::Widget* w = maybe(name);
        return w && w->get_mapped() ? labelTextOf(*w) : std::string("<none>");
    }
    ChatPlanTaskStrip& strip() { return dynamic_cast<ChatPlanTaskStrip&>(find("chat_plan_strip")); }
    // Needs the collapsed form on screen, since that is what it taps; collapse() likewise needs
    // the expanded form's header.
    void expand() {
        testing_support::tap(find("chat_plan_strip_collapsed"));
        frames();
    }
    void collapse() {
        testing_support::tap(find("chat_plan_strip_header"));
        frames();
    }
    Gtk::Expander& group(const char* name) { return dynamic_cast<Gtk::Expander&>(find(name)); }
    // Flips whatever state the group is in, so a second call closes it again. The wait for the
    // rows matters because rowTexts() gives a row's key in place of its label while the row has no
    // widget.
    void toggle(const char* name) {
        group(name).set_expanded(!group(name).get_expanded());
        frames();
        // A loaded machine can build the group's rows a few frames later.
        testing_support::pumpUntil([&] { return rowsBuilt(); }, std::chrono::seconds(10));
    }
    // Compares the list's keys with the widgets it has for them. An empty list counts as built,
    // and one missing row is enough to make it false.
    bool rowsBuilt() {
        auto* list = testing_support::findByType<engine::ui::VirtualList>(find("chat_task_list"));
        for (const auto& key : list->keys()) {
            if (!list->widgetFor(key)) return false;
        }
        return true;
    }
    // Reads the state that assistive technology sees, which can differ from the expander's own
    // property. The state set comes with a reference of its own, so the flag is copied out before
    // the set is released; the accessible object is borrowed and must not be released.
    bool accessibleExpanded(const char* name) {
        AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(group(name).gobj()));
        AtkStateSet* states = atk_object_ref_state_set(a);
        const bool expanded = atk_state_set_contains_state(states, ATK_STATE_EXPANDED);
        g_object_unref(states);
        return expanded;
    }
    // Returns the rows in list order, group headers included. A row without a widget adds its
    // key's text, so the size is right even when not every row is built.
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        auto* list = testing_support::findByType<engine::ui::VirtualList>(find("chat_task_list"));
        for (const auto& key : list->keys()) {
            Gtk::Widget* w = list->widgetFor(key);
            out.push_back(w ? labelTextOf(*w) : key.text());
        }
        return out;
    }
};

// Runs all combinations through one panel, so state carries over from case to case and each pass
// has to set plan, servers and tasks anew.
TEST_F(PlanStripTest, CollapsedAndExpandedFormsByPlanTasksAndServers) {
    GoAgentPlanSummary unnamed;
    GoAgentPlanSummary unnamedWithMarkdown;
    unnamedWithMarkdown.markdown = "# Steps";
    GoAgentPlanSummary named;
    named.name = "Dry out";
    named.status = "active";
    auto mcp = [](std::vector<std::pair<std::string, std::string>> servers) {
        std::vector<GoAgentMcpServer> out;
        // Every server gets the same count of 3 and no error text, because this test depends on
        // the status alone.
        for (auto& [id, status] : servers) out.push_back({id, status, 3, std::nullopt});
        return makeSharedList(std::move(out));
    };
    Json sevenThreeDone = Json::array();
    // Tasks 1 to 3 are SUCCEEDED and 4 to 7 BACKLOG, which gives the counter "3/7".
    for (int i = 1; i <= 7; ++i) sevenThreeDone.push_back(taskJson("t" + std::to_string(i), i <= 3 ? "SUCCEEDED" : "BACKLOG", i));
    struct Case {
        const char* name;
        std::optional<GoAgentPlanSummary> plan;
        Json tasks;
        SharedList<GoAgentMcpServer> servers;
        bool present;
        const char* collapsedTitle;
        const char* counter;
        const char* mcpCounter;
        const char* expandedTitle;
        bool link;
        const char* chip;
    };
    // A plan without a name is titled "To-dos" while collapsed, and only its markdown turns the
    // expanded title into "Plan" with a link. Servers alone are enough to show the strip, but
    // their counter appears only while one is not ready: "ready" plus "connecting" gives "MCP
    // 1/2", two ready ones give none.
    const Case cases[] = {
        {"nothing", std::nullopt, Json::array(), mcp({}), false, "", "", "", "", false, ""},
        {"unnamed plan", unnamed, Json::array(), mcp({}), true, "To-dos", "<none>", "<none>", "To-dos", false, "<none>"},
        {"unnamed plan with markdown", unnamedWithMarkdown, Json::array(), mcp({}), true, "To-dos", "<none>", "<none>",
         "Plan", true, "<none>"},
        {"named plan", named, Json::array(), mcp({}), true, "Plan: Dry out", "<none>", "<none>", "Dry out", false,
         "active"},
        {"3 of 7", std::nullopt, sevenThreeDone, mcp({}), true, "To-dos", "3/7", "<none>", "To-dos", false, "<none>"},
        {"two servers ready", std::nullopt, Json::array(), mcp({{"a", "ready"}, {"b", "ready"}}), true, "To-dos",
         "<none>", "<none>", "To-dos", false, "<none>"},
        {"one connecting", std::nullopt, Json::array(), mcp({{"a", "ready"}, {"b", "connecting"}}), true, "To-dos",
         "<none>", "MCP 1/2", "To-dos", false, "<none>"},
    };
    open();
    EXPECT_FALSE(shown("chat_plan_strip_band"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoAgentSessionStateChanges changes{.mcpServers = c.servers};
        // A case without a plan must clear the previous one explicitly: "named plan" is followed
        // by "3 of 7", which would otherwise run with the name still set.
        if (c.plan) changes.plan = c.plan;
        else changes.clearPlan = true;
        change(changes);
        setTasks(c.tasks);
        if (!c.present) {
            EXPECT_FALSE(shown("chat_plan_strip_band"));
            // The strip widget stays in the panel when it has nothing to show. GTK allocates at
            // least one pixel, so 1 and not 0 is the bound for taking no room.
            EXPECT_LE(find("chat_plan_strip").get_allocated_height(), 1);
            continue;
        }
        ASSERT_TRUE(shown("chat_plan_strip_collapsed"));
        EXPECT_EQ(text("chat_plan_strip_title"), c.collapsedTitle);
        EXPECT_EQ(text("chat_plan_strip_counter"), c.counter);
        EXPECT_EQ(text("chat_plan_strip_mcp_counter"), c.mcpCounter);
        expand();
        ASSERT_TRUE(shown("chat_plan_strip_expanded"));
        EXPECT_FALSE(shown("chat_plan_strip_collapsed"));
        EXPECT_EQ(text("chat_plan_strip_title"), c.expandedTitle);
        EXPECT_EQ(shown("chat_plan_strip_plan_link"), c.link);
        EXPECT_EQ(text("chat_plan_strip_status_chip"), c.chip);
        // The next pass starts by asserting the collapsed form, so each pass has to leave the
        // strip that way.
        collapse();
    }
}

TEST_F(PlanStripTest, FailureRetryAndLoading) {
    open();
    // A failed fetch: the error mark collapsed, the retry expanded, which fetches again.
    agent.addFault({.route = AgentRoute::other, .status = 400, .body = "refused"});
    // Invalidates directly instead of through setTasks(), which would put a new reply in place and
    // wait for the load to end.
    container->invalidate(goAgentBoardTasksProvider("s1"));
    const bool errorShown = waitFor([&] { return shown("chat_plan_strip_error"); });
    ASSERT_TRUE(errorShown);
    EXPECT_EQ(text("chat_plan_strip_title"), "To-dos");
    expand();
    EXPECT_EQ(labelTextOf(*maybe("chat_plan_strip_retry")), "Retry loading tasks");
    EXPECT_FALSE(shown("chat_task_list"));
    // The good reply is in place before the retry is pressed, so once the held request is let go
    // it brings one task.
    agent.setReply("GET", "/tasks", Json::object({{"tasks", Json::array({taskJson("t1", "BACKLOG")})}}));
    // Counted before the retry, so that the check further down proves exactly one new fetch, with
    // none caused by collapsing.
    const std::size_t fetches = agent.requestsFor(sessionId, "/tasks").size();
    // Loading: the spinner, no counter and no groups.
    agent.addFault({.route = AgentRoute::other, .kind = AgentFault::Kind::hold});
    testing_support::click(dynamic_cast<Gtk::Button&>(*maybe("chat_plan_strip_retry")));
    ASSERT_TRUE(waitFor([&] { return shown("chat_plan_strip_loading"); }));
    EXPECT_FALSE(shown("chat_plan_strip_retry"));
    EXPECT_FALSE(shown("chat_task_list"));
    // The collapsed form has to show the loading state as well, with neither the old error mark
    // nor a counter beside it.
    collapse();
    EXPECT_TRUE(shown("chat_plan_strip_loading"));
    EXPECT_EQ(text("chat_plan_strip_counter"), "<none>");
    EXPECT_FALSE(shown("chat_plan_strip_error"));
    // The reply holds a single BACKLOG task, so the counter goes from absent to "0/1".
    agent.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return text("chat_plan_strip_counter") == "0/1"; }));
    EXPECT_EQ(agent.requestsFor(sessionId, "/tasks").size(), fetches + 1);
    EXPECT_FALSE(shown("chat_plan_strip_loading"));
    expand();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Task t1"}));
}

TEST_F(PlanStripTest, CurrentTaskGroupsAndTheirFlags) {
    // Four tasks are completed (a, e, f, g), one is unsuccessful (c) and two have not ended (b,
    // d). The order keys follow the letters, so the order within a group can be read off the ids.
    Json tasks = Json::array({taskJson("a", "SUCCEEDED", 1), taskJson("b", "  in_progress ", 2, "queued"),
                              taskJson("c", "ARCHIVED", 3), taskJson("d", "BACKLOG", 4, "", "mate"),
                              taskJson("e", "COMPLETED", 5), taskJson("f", "SUCCEEDED", 6),
                              taskJson("g", "SUCCEEDED", 7)});
    open(tasks);
    // The current task: the first that has not ended, even queued.
    EXPECT_EQ(text("chat_plan_strip_current_text"), "Task b");
    // An unsuccessful task counts in the total but not as done: 4 completed out of 7.
    EXPECT_EQ(text("chat_plan_strip_counter"), "4/7");
    expand();
    // Tasks that have not ended are plain rows at the top, and each end class is a closed group
    // whose header carries its count. An assigned teammate is added to the row text after an "@".
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Task b", "Task d @mate", "Completed (4)", "Unsuccessful (1)"}));
    EXPECT_FALSE(accessibleExpanded("chat_task_status_group_completed"));
    EXPECT_GE(find("chat_task_status_group_completed").get_allocated_height(), 48);
    toggle("chat_task_status_group_unsuccessful");
    EXPECT_EQ(rowTexts().back(), "Task c");
    EXPECT_TRUE(find("chat_task_row_c").get_mapped());
    EXPECT_TRUE(accessibleExpanded("chat_task_status_group_unsuccessful"));
    toggle("chat_task_status_group_completed");
    // Two open tasks, the completed header with its 4 rows and the unsuccessful header with its 1
    // row make 9.
    EXPECT_EQ(rowTexts().size(), 9u);

    // A task change redraws its row only; the others keep their widgets, and the flags stay.
    Gtk::Widget* other = maybe("chat_task_row_d");
    ASSERT_NE(other, nullptr);
    // Only the status of b changes; its run state remains "queued". The ended status must win, so
    // b moves into the completed group.
    tasks[1]["status"] = "SUCCEEDED";
    setTasks(tasks);
    // Compares widget addresses: equal text would not show whether the row of d had been rebuilt.
    EXPECT_EQ(maybe("chat_task_row_d"), other);
    // Task b lands between a and e because its order key is 2. The total remains 9 rows, as b has
    // only moved from the top into an open group.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Task d @mate", "Completed (5)", "Task a", "Task b", "Task e",
                                                   "Task f", "Task g", "Unsuccessful (1)", "Task c"}));
    EXPECT_EQ(text("chat_plan_strip_counter"), "5/7");
    // Collapsing keeps the flags too.
    collapse();
    // With b ended, d is the first task that has not, so it becomes the current one.
    EXPECT_EQ(text("chat_plan_strip_current_text"), "Task d");
    expand();
    EXPECT_EQ(rowTexts().size(), 9u);

    // All done: 5/5, no current task, only the closed completed group.
    Json done = Json::array();
    for (const char* id : {"a", "b", "c", "d", "e"}) done.push_back(taskJson(id, "SUCCEEDED"));
    // The group was open until now. Closing it first leaves just the header once the five finished
    // tasks arrive, and the unsuccessful group disappears because it has no task left.
    toggle("chat_task_status_group_completed");
    setTasks(done);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Completed (5)"}));
    collapse();
    EXPECT_EQ(text("chat_plan_strip_counter"), "5/5");
    EXPECT_FALSE(shown("chat_plan_strip_current"));
}

// Which groups are open belongs to the session, while the expansion of the strip belongs to the
// panel. Only the first is reset when the panel is given another key.
TEST_F(PlanStripTest, AKeyChangeClosesTheGroupsAndKeepsTheExpansion) {
    Json tasks = Json::array({taskJson("a", "SUCCEEDED"), taskJson("b", "FAILED")});
    open(tasks);
    expand();
    toggle("chat_task_status_group_completed");
    toggle("chat_task_status_group_unsuccessful");
    // Both tasks have ended, so there are just two headers and one row under each.
    EXPECT_EQ(rowTexts().size(), 4u);
    // Works on a copy of the current arguments, so everything apart from the key and its adapter
    // stays the same and cannot be the cause of a reset.
    FloatingChatPanelArgs args = panel->args();
    args.sessionKey = "s2";
    args.adapter = std::make_shared<chat_panel_testing::TestAdapter>("s2");
    panel->setArgs(args);
    ASSERT_TRUE(waitFor([&] { return session("s2").isConnected; }));
    frames();
    // The form is checked first because rowTexts() needs the task list to exist. The service still
    // answers with the same two tasks, so a count of 2 means both groups are closed.
    ASSERT_TRUE(waitFor([&] { return shown("chat_plan_strip_expanded") && rowTexts().size() == 2; }));
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Completed (1)", "Unsuccessful (1)"}));
}

TEST_F(PlanStripTest, ServerRows) {
    open();
    // The four MCP servers cover the row's variants: a count, an error text, an empty error text
    // and neither of them.
    change({.mcpServers = makeSharedList<GoAgentMcpServer>({{"a", "ready", 4, std::nullopt},
                                                            {"f", "failed", 0, std::string("timed out")},
                                                            {"g", "failed", 0, std::string("")},
                                                            {"c", "connecting", 0, std::nullopt}}),
            .lspServers = makeSharedList<GoAgentLspServer>({{"b", "ready"}, {"i", "installing"}})});
    expand();
    struct Case {
        const char* row;
        const char* text;
    };
    // An empty error must add nothing after the id, so g reads "MCP: g". A ready language server
    // shows the word "ready", while one that is installing shows its id and leaves the rest to the
    // mark checked below.
    const Case cases[] = {{"chat_mcp_row_a", "MCP: a 4"},  {"chat_mcp_row_f", "MCP: f timed out"},
                          {"chat_mcp_row_g", "MCP: g"},    {"chat_mcp_row_c", "MCP: c"},
                          {"chat_lsp_row_b", "LSP: b ready"}, {"chat_lsp_row_i", "LSP: i"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(text(c.row), c.text);
    }
    // The search starts at the row and not at the window, since several rows can carry a mark of
    // the same name.
    EXPECT_NE(findByName(find("chat_mcp_row_f"), "chat_server_failed"), nullptr);
    EXPECT_NE(findByName(find("chat_mcp_row_c"), "chat_server_pending"), nullptr);
    EXPECT_NE(findByName(find("chat_lsp_row_i"), "chat_server_pending"), nullptr);
}

TEST_F(PlanStripTest, ThePlanLinkOpensTheDialogAndTheStripStaysOpen) {
    open();
    // The second pass has a plan without a name, for which the dialog title falls back to "Plan".
    // The two passes also close the dialog in different ways.
    for (const char* name : {"Dry out", ""}) {
        SCOPED_TRACE(name);
        GoAgentPlanSummary plan;
        plan.name = name;
        plan.markdown = "1. Open the windows\n2. Run the dryer";
        change({.plan = plan});
        // On the second pass the strip is still open from the first, and expand() would find no
        // collapsed form to tap.
        if (!shown("chat_plan_strip_expanded")) expand();
        testing_support::click(dynamic_cast<Gtk::Button&>(find("chat_plan_strip_plan_link")));
        ASSERT_TRUE(waitFor([&] { return shown("chat_plan_dialog_card"); }));
        EXPECT_EQ(text("chat_plan_dialog_title"), *name ? name : "Plan");
        EXPECT_NE(text("chat_plan_dialog_body").find("Run the dryer"), std::string::npos);
        // The card may take 85 % of the window, or 560 pixels if that is more. A window 1000 wide
        // allows 850; one 600 wide gives 510, so the bound is 560.
        EXPECT_LE(find("chat_plan_dialog_card").get_allocated_width(),
                  std::max(560, static_cast<int>(window->get_allocated_width() * 0.85)));
        EXPECT_TRUE(shown("chat_plan_strip_expanded"));
        if (*name) {
            testing_support::click(dynamic_cast<Gtk::Button&>(find("chat_plan_dialog_close")));
        } else {
            // A tap beside the card closes it too.
            testing_support::InputDriver(*window).click({5, 5});
        }
        ASSERT_TRUE(waitFor([&] { return !shown("chat_plan_dialog_card"); }));
        // Closing must not reach through to the strip: neither the button nor the tap beside the
        // card may collapse it.
        EXPECT_TRUE(shown("chat_plan_strip_expanded"));
    }
}

// Guards the cost of long lists: 300 tasks must neither make the list taller than 180 pixels nor
// get a widget each. Fewer than 40 built rows shows that those outside the visible part are left
// for later.
TEST_F(PlanStripTest, AScreenfulOfTasksBuildsItsRowsAsTheyScrollIn) {
    Json tasks = Json::array();
    for (int i = 0; i < 300; ++i) tasks.push_back(taskJson("t" + std::to_string(i), "BACKLOG", i));
    open(tasks);
    expand();
    EXPECT_LE(find("chat_task_list").get_allocated_height(), 180);
    EXPECT_LT(strip().builtTaskRows(), 40u);
}

}  // namespace
}  // namespace vondi
