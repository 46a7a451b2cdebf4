// Subagents and background tasks: lifecycle events, runtime status changes,
// stream loss and the server's roster merged into the session's entries.

#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/subagent_runtime.h"
#include "vondi_common/services/chat/go_agent_event.h"

#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// Needs no definition: it only selects the probe specialization below, so tests with tags of their
// own can specialise the same template without clashing.
struct ChatSubagentsTestTag;
// Passes calls straight to the controller's own methods, so a test can feed in single events
// without a running stream.
template <>
struct GoAgentSessionControllerProbe<ChatSubagentsTestTag> {
    using C = GoAgentSessionController;
    static void handleEvent(C& c, const GoAgentEvent& event) { c.handleEvent(event); }
    // Takes the controller as const and returns the merged map. The result is not stored, so a
    // test must look at the returned value and not at the state.
    static SharedSubagentStates mergeRoster(const C& c, std::optional<std::vector<SubagentRosterEntry>> roster) {
        return c.mergeRosterRuntimeStates(std::move(roster), c.state().subagentRuntimeStates);
    }
    static SharedSubagentStates markUnknown(const SharedSubagentStates& states) {
        return C::markSubagentRuntimeStatusesUnknown(states);
    }
};

}  // namespace vondi

using namespace vondi;
using namespace vondi::client_testing;
using SubagentsProbe = GoAgentSessionControllerProbe<ChatSubagentsTestTag>;
using E = GoAgentEventType;

namespace {

// The family key selects the controller. The fixture reads the notifier and the state with the
// same key; a different one would show another controller's state.
constexpr const char* kSubagentsKey = "assessment:sub1";

DateTime at(int minute) { return DateTime::utc(2026, 3, 1, 12, minute, 0); }

// minute becomes the timestamp of the event itself. Times inside data, such as startedAt, are set
// separately and may differ from it.
struct TaskStep {
    GoAgentEventType type;
    BackgroundTaskEventData data;
    int minute = 0;
};

// An empty string stands for a missing id, which several cases use to send an event that names
// only a task or nothing at all.
BackgroundTaskEventData task(std::string sessionId, std::string taskId) {
    BackgroundTaskEventData d;
    d.subagentSessionId = std::move(sessionId);
    d.backgroundTaskId = std::move(taskId);
    return d;
}

// Same as above, with edit filling in further fields before the data is returned, so a step can be
// written as one expression.
template <typename F>
BackgroundTaskEventData task(std::string sessionId, std::string taskId, F&& edit) {
    BackgroundTaskEventData d = task(std::move(sessionId), std::move(taskId));
    edit(d);
    return d;
}

// Created at minute 1 and updated at minute 30, later than the events in the cases. A 30 in an
// expected result therefore came from the roster and not from an event.
SubagentRosterEntry rosterEntry(std::string sessionId, std::optional<std::string> taskId,
                                std::optional<std::string> taskStatus,
                                SessionRuntimeStatus status = SessionRuntimeStatus::idle) {
    SubagentRosterEntry r;
    r.subagentSessionId = std::move(sessionId);
    r.backgroundTaskId = std::move(taskId);
    r.taskStatus = std::move(taskStatus);
    r.status = status;
    r.createdAt = at(1);
    r.updatedAt = at(30);
    return r;
}

class ChatSubagentsTest : public ClientTest {
protected:
    std::shared_ptr<GoAgentSessionController> controller;

    void SetUp() override {
        ClientTest::SetUp();
        controller = container->read(goAgentSessionControllerProvider(kSubagentsKey).notifier());
        // The session has the id "s1" that the events below carry, so they are events of the
        // controller's current session.
        AgentSession session;
        session.sessionId = "s1";
        controller->copyState({.session = session});
    }
    void TearDown() override {
        // Gives up this reference before the base fixture starts its own clean-up.
        controller.reset();
        ClientTest::TearDown();
    }

    // Reads the container again on each call, so a check after an event sees the new state. To
    // compare with an earlier state, copy the shared pointer first, as the stream loss test does.
    const GoAgentSessionState& state() { return container->read(goAgentSessionControllerProvider(kSubagentsKey)); }
    const SubagentRuntimeStates& entries() { return *state().subagentRuntimeStates; }
    // Sets an empty map and not null, because entries() dereferences the pointer without a check.
    void reset() {
        controller->copyState({.subagentRuntimeStates = std::make_shared<const SubagentRuntimeStates>()});
    }
    void run(const std::vector<TaskStep>& steps) {
        for (const TaskStep& step : steps) {
            GoAgentEvent e;
            e.type = step.type;
            e.sessionId = "s1";
            e.backgroundTask = step.data;
            e.timestamp = at(step.minute);
            SubagentsProbe::handleEvent(*controller, e);
        }
    }
    void statusChange(const std::string& subagent, std::optional<std::string> status, int minute) {
        GoAgentEvent e;
        e.type = E::statusChanged;
        e.sessionId = "s1";
        e.subagentSessionId = subagent;
        e.newStatus = std::move(status);
        e.timestamp = at(minute);
        SubagentsProbe::handleEvent(*controller, e);
    }
    // Keeps the map's own iteration order, so comparing the result also checks the order of the
    // entries.
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (const auto& [key, entry] : entries()) out.push_back(key);
        return out;
    }
};

// The functions under test need no controller, so this test runs without the fixture. Lifecycle
// words are trimmed and matched regardless of case; blank or missing text gives no state, and
// "idle" counts as running because the task itself has not ended.
TEST(SubagentRules, LifecycleWordsTaskStatusesAndNames) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> words[] = {
        {" Completed ", "completed"}, {"complete", "completed"},  {"ERROR", "failed"},
        {"canceled", "cancelled"},    {"waiting_on_parent", "blocked"}, {"idle", "running"},
        {"pending", "pending"},       {"Paused", "paused"},       {"  ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [word, expected] : words) EXPECT_EQ(normalizeBackgroundTaskState(word), expected);

    // Task statuses are a second vocabulary with its own fallback: whatever is not recognised as
    // finished or blocked becomes pending, including "RUNNING" and a missing status.
    const std::pair<std::optional<std::string>, std::string> statuses[] = {
        {"succeeded", "completed"}, {"ERRORED", "failed"}, {" ARCHIVED ", "cancelled"},
        {"NEEDS_INPUT", "blocked"}, {"RUNNING", "pending"}, {std::nullopt, "pending"},
    };
    for (const auto& [status, expected] : statuses) EXPECT_EQ(backgroundTaskStateFromTaskStatus(status), expected);

    struct Prompt {
        std::optional<std::string> promptName;
        std::optional<std::string> description;
        std::optional<std::string> shown;
    };
    // A prompt name that is not blank wins. Otherwise the trimmed description must begin with
    // "Prompt:" in exactly that case and have text after it, so "Task: Prompt: reviewer" and
    // "prompt: lower" give no name.
    const Prompt prompts[] = {
        {"  ", "  Prompt: reviewer   ", "reviewer"},
        {" writer ", "Prompt: reviewer", "writer"},
        {std::nullopt, "Task: Prompt: reviewer", std::nullopt},
        {std::nullopt, "Prompt:   ", std::nullopt},
        {std::nullopt, "prompt: lower", std::nullopt},
    };
    for (const Prompt& p : prompts) {
        SubagentRuntimeState entry;
        entry.promptName = p.promptName;
        entry.description = p.description;
        EXPECT_EQ(displayPromptName(entry), p.shown) << p.description.value_or("");
    }

    struct Lane {
        DelegateLaneIdentity lane;
        const char* fullName;
    };
    // The base name is the prompt name, then the agent type, then "subagent". The teammate id
    // follows after a dot unless it repeats the base, so reviewer with teammate reviewer stays a
    // single word.
    const Lane lanes[] = {
        {{.promptName = "reviewer", .teammateId = "reviewer"}, "reviewer"},
        {{.promptName = "reviewer", .agentType = "general", .teammateId = "mate-2"}, "reviewer \u00b7 mate-2"},
        {{.agentType = "general"}, "general"},
        {{}, "subagent"},
        {{.teammateId = "mate-3"}, "subagent \u00b7 mate-3"},
    };
    for (const Lane& l : lanes) EXPECT_EQ(l.lane.fullName(), l.fullName);
}

TEST_F(ChatSubagentsTest, LifecycleEvents) {
    using Check = std::function<void(const SubagentRuntimeStates&)>;
    struct Case {
        const char* name;
        std::vector<TaskStep> steps;
        Check check;
    };
    const std::vector<Case> cases = {
        {"started after completed for the same task stays completed",
         {{E::backgroundTaskStarted, task("a", "t1"), 1},
          {E::backgroundTaskCompleted, task("a", "t1"), 2},
          {E::backgroundTaskStarted, task("a", "t1"), 3}},
         [](const auto& m) {
             // A start that arrives late for a finished task neither reopens it nor moves its
             // start from minute 1 to 3. Only another task id can restart the entry, as the next
             // case shows.
             EXPECT_EQ(m.at("a").lifecycleState, "completed");
             EXPECT_EQ(m.at("a").startedAt, at(1));
         }},
        {"a new task restarts a finished entry",
         {{E::backgroundTaskStarted, task("a", "t1",
                                          [](auto& d) {
                                              d.progress = 40;
                                              d.currentTool = "grep";
                                              d.resultAvailable = true;
                                              d.resultPreview = "done";
                                              d.error = "late";
                                          }),
           1},
          {E::backgroundTaskCompleted, task("a", "t1"), 2},
          {E::backgroundTaskStarted, task("a", "t2"), 5}},
         [](const auto& m) {
             // The session is the same but t2 is a new run. Progress, tool, result and error
             // belonged to t1 and must not show under t2, while createdAt describes the entry and
             // stays at minute 1.
             const SubagentRuntimeState& s = m.at("a");
             EXPECT_EQ(s.backgroundTaskId, "t2");
             EXPECT_EQ(s.lifecycleState, "running");
             EXPECT_EQ(s.progress, 0);
             EXPECT_EQ(s.startedAt, at(5));
             EXPECT_EQ(s.createdAt, at(1));
             EXPECT_FALSE(s.completedAt);
             EXPECT_FALSE(s.currentTool);
             EXPECT_FALSE(s.resultAvailable);
             EXPECT_FALSE(s.resultPreview);
             EXPECT_FALSE(s.error);
         }},
        {"data states win over the event type",
         {{E::backgroundTaskEvent, task("a", "t1", [](auto& d) { d.state = "idle"; }), 1},
          {E::backgroundTaskEvent, task("b", "t2", [](auto& d) { d.state = "waiting_on_parent"; }), 1},
          {E::backgroundTaskStarted, task("c", "t3", [](auto& d) { d.state = "ERROR"; }), 1}},
         [](const auto& m) {
             // The state inside the data is normalised and preferred to what the event type
             // suggests. The started event for c says ERROR, so c is failed at once and its
             // completion time is the event's own, minute 1.
             EXPECT_EQ(m.at("a").lifecycleState, "running");
             EXPECT_EQ(m.at("b").lifecycleState, "blocked");
             EXPECT_EQ(m.at("c").lifecycleState, "failed");
             EXPECT_EQ(m.at("c").completedAt, at(1));
         }},
        {"created keeps a running entry running; a new one is pending",
         {{E::backgroundTaskStarted, task("a", "t1"), 1},
          {E::backgroundTaskCreated, task("a", "t1"), 2},
          {E::backgroundTaskCreated, task("b", "t2"), 2}},
         [](const auto& m) {
             // A created event that arrives after the start must not push a running entry back to
             // pending. A pending entry has no start time yet.
             EXPECT_EQ(m.at("a").lifecycleState, "running");
             EXPECT_EQ(m.at("b").lifecycleState, "pending");
             EXPECT_FALSE(m.at("b").startedAt);
         }},
        {"an event with only the task id finds the entry; a new session moves it",
         {{E::backgroundTaskStarted, task("a", "t1"), 1},
          {E::backgroundTaskEvent, task("", "t1", [](auto& d) { d.progress = 50; }), 2},
          {E::backgroundTaskEvent, task("b", "t1", [](auto& d) { d.description = "moved"; }), 3}},
         [](const auto& m) {
             // The second event has no session id and is matched through t1. The third names
             // session b for the same task, so the entry moves from key a to b with its progress
             // and first sighting, and no copy is left under a.
             ASSERT_EQ(m.size(), 1u);
             EXPECT_EQ(m.count("a"), 0u);
             EXPECT_EQ(m.at("b").progress, 50);
             EXPECT_EQ(m.at("b").description, "moved");
             EXPECT_EQ(m.at("b").firstSeenAt, at(1));
             EXPECT_EQ(m.at("b").lastObservedAt, at(3));
         }},
        {"start times only move earlier, activity only later",
         {{E::backgroundTaskStarted, task("a", "t1",
                                          [](auto& d) {
                                              d.startedAt = at(10);
                                              d.lastActivityAt = at(10);
                                          }),
           10},
          {E::backgroundTaskEvent, task("a", "t1",
                                        [](auto& d) {
                                            d.startedAt = at(4);
                                            d.lastActivityAt = at(6);
                                        }),
           11}},
         [](const auto& m) {
             // The start takes the earlier of 10 and 4, activity the later of 10 and 6, so events
             // arriving out of order cannot shorten a run or turn activity back.
             EXPECT_EQ(m.at("a").startedAt, at(4));
             EXPECT_EQ(m.at("a").lastActivityAt, at(10));
         }},
        {"an empty tool keeps the running one; completion clears it",
         {{E::backgroundTaskStarted, task("a", "t1", [](auto& d) { d.currentTool = "grep"; }), 1},
          {E::backgroundTaskEvent, task("a", "t1", [](auto& d) { d.currentTool = " "; }), 2}},
         [](const auto& m) { EXPECT_EQ(m.at("a").currentTool, "grep"); }},
        {"completion clears the tool and keeps the result flag",
         {{E::backgroundTaskStarted, task("a", "t1",
                                          [](auto& d) {
                                              d.currentTool = "grep";
                                              d.resultAvailable = true;
                                          }),
           1},
          {E::backgroundTaskCompleted, task("a", "t1"), 2}},
         [](const auto& m) {
             // The tool describes work in progress and ends with the task. The result flag
             // outlives it, although the completed event does not repeat it.
             EXPECT_FALSE(m.at("a").currentTool);
             EXPECT_TRUE(m.at("a").resultAvailable);
             EXPECT_EQ(m.at("a").lifecycleState, "completed");
         }},
        {"events without data or ids store nothing",
         {{E::backgroundTaskStarted, task("", ""), 1}},
         [](const auto& m) { EXPECT_TRUE(m.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One controller serves all the cases, so entries left from one would leak into the next,
        // where the same names a and t1 are used again.
        reset();
        run(c.steps);
        c.check(entries());
    }
    reset();
    GoAgentEvent bare;
    // Has no background task data at all, unlike the case above, which has data with empty ids.
    bare.type = E::backgroundTaskStarted;
    SubagentsProbe::handleEvent(*controller, bare);
    EXPECT_TRUE(entries().empty());
}

TEST_F(ChatSubagentsTest, RuntimeStatusChangesAndStreamLoss) {
    run({{E::backgroundTaskStarted, task("a", "t1", [](auto& d) { d.currentTool = "grep"; }), 1},
         {E::backgroundTaskStarted, task("b", "t2", [](auto& d) { d.currentTool = "read"; }), 1}});
    // Keeps the map itself alive for two later checks: that ignored events leave this very object
    // in place, and that accepted ones do not alter it.
    auto before = state().subagentRuntimeStates;
    // A missing, an empty and an unknown status are ignored, as is a known status for a subagent
    // without an entry. The comparison below is by pointer, so even replacing the map with an
    // equal one would fail.
    for (std::optional<std::string> ignored : {std::optional<std::string>(), std::optional<std::string>(""),
                                               std::optional<std::string>("sideways")}) {
        statusChange("a", ignored, 2);
    }
    statusChange("nobody", "running", 2);
    EXPECT_EQ(state().subagentRuntimeStates, before);

    // A running status keeps the current tool, while idle clears it: b loses "read" and a keeps
    // "grep".
    statusChange("a", "running", 3);
    statusChange("b", "idle", 4);
    EXPECT_EQ(entries().at("a").runtimeStatus, SessionRuntimeStatus::running);
    EXPECT_EQ(entries().at("a").currentTool, "grep");
    EXPECT_EQ(entries().at("a").lastObservedAt, at(3));
    EXPECT_EQ(entries().at("b").runtimeStatus, SessionRuntimeStatus::idle);
    EXPECT_FALSE(entries().at("b").currentTool);
    // The map is replaced, never changed in place.
    EXPECT_EQ(before->at("a").runtimeStatus, SessionRuntimeStatus::unknown);

    // Losing the stream makes the runtime status unknown and clears the tool, but it is no new
    // observation, so lastObservedAt stays at minute 3. The entries also keep their order.
    SharedSubagentStates lost = SubagentsProbe::markUnknown(state().subagentRuntimeStates);
    EXPECT_EQ(lost->at("a").runtimeStatus, SessionRuntimeStatus::unknown);
    EXPECT_FALSE(lost->at("a").currentTool);
    EXPECT_EQ(lost->at("a").lastObservedAt, at(3));
    EXPECT_EQ(lost->begin()[0].first, "a");
    EXPECT_EQ(lost->begin()[1].first, "b");
}

TEST_F(ChatSubagentsTest, RosterMerges) {
    struct Case {
        const char* name;
        std::vector<TaskStep> known;
        std::vector<SubagentRosterEntry> roster;
        std::function<void(const SubagentRuntimeStates&)> check;
    };
    const std::vector<Case> cases = {
        {"task statuses",
         {},
         {rosterEntry("a", "t1", "NEEDS_INPUT"), rosterEntry("b", "t2", "ARCHIVED"),
          rosterEntry("c", "t3", "SOMETHING")},
         [](const auto& m) {
             // A finished status from the roster sets progress to 100 and, for want of a
             // completion time, uses the roster's update time, minute 30. Blocked and unrecognised
             // statuses leave the task open.
             EXPECT_EQ(m.at("a").lifecycleState, "blocked");
             EXPECT_EQ(m.at("a").progress, 0);
             EXPECT_EQ(m.at("b").lifecycleState, "cancelled");
             EXPECT_EQ(m.at("b").progress, 100);
             EXPECT_EQ(m.at("b").completedAt, at(30));
             EXPECT_EQ(m.at("c").lifecycleState, "pending");
         }},
        {"the roster decides membership and order",
         {{E::backgroundTaskStarted, task("a", "t1"), 1}, {E::backgroundTaskStarted, task("b", "t2"), 1}},
         {rosterEntry("c", "t3", std::nullopt), rosterEntry("b", "t2", std::nullopt), rosterEntry("", "t9", "")},
         [](const auto& m) {
             // a is known but absent from the roster, so it goes, and c comes before b as the
             // roster lists them. The entry with task t9 has no session id to serve as a key and
             // is skipped.
             ASSERT_EQ(m.size(), 2u);
             EXPECT_EQ(m.begin()[0].first, "c");
             EXPECT_EQ(m.begin()[1].first, "b");
         }},
        {"another task id replaces the entry whole",
         {{E::backgroundTaskStarted, task("a", "t1",
                                          [](auto& d) {
                                              d.currentTool = "grep";
                                              d.description = "old";
                                          }),
           1}},
         {rosterEntry("a", "t2", std::nullopt, SessionRuntimeStatus::running)},
         [](const auto& m) {
             // The description and tool belonged to t1 and are not carried into t2. Only the first
             // sighting survives, since the subagent session is the same one.
             EXPECT_EQ(m.at("a").backgroundTaskId, "t2");
             EXPECT_FALSE(m.at("a").description);
             EXPECT_FALSE(m.at("a").currentTool);
             EXPECT_EQ(m.at("a").firstSeenAt, at(1));
             EXPECT_EQ(m.at("a").lifecycleState, "pending");
         }},
        {"a finished task stays finished against a stale roster",
         {{E::backgroundTaskStarted, task("a", "t1"), 1},
          {E::backgroundTaskCompleted, task("a", "t1", [](auto& d) { d.completedAt = at(20); }), 20}},
         {rosterEntry("a", "t1", "RUNNING", SessionRuntimeStatus::running)},
         [](const auto& m) {
             // The same task id with an older status cannot undo completion: state, progress and
             // the completion time of minute 20 hold. The runtime status and the last activity do
             // not depend on the task's outcome and come from the roster.
             EXPECT_EQ(m.at("a").lifecycleState, "completed");
             EXPECT_EQ(m.at("a").progress, 100);
             EXPECT_EQ(m.at("a").completedAt, at(20));
             EXPECT_EQ(m.at("a").runtimeStatus, SessionRuntimeStatus::running);
             EXPECT_EQ(m.at("a").lastActivityAt, at(30));
         }},
        {"the same running task keeps its tool and earlier start",
         {{E::backgroundTaskStarted, task("a", "t1",
                                          [](auto& d) {
                                              d.currentTool = "grep";
                                              d.startedAt = at(0);
                                          }),
           1}},
         {rosterEntry("a", "t1", "RUNNING", SessionRuntimeStatus::running)},
         [](const auto& m) {
             // The roster names no tool, so the one known from the event is kept while the task
             // runs, and the known start at minute 0 is earlier than the roster's times.
             EXPECT_EQ(m.at("a").currentTool, "grep");
             EXPECT_EQ(m.at("a").startedAt, at(0));
             EXPECT_EQ(m.at("a").createdAt, at(1));
         }},
        {"result flags",
         {{E::backgroundTaskStarted, task("a", "t1", [](auto& d) { d.resultAvailable = true; }), 1}},
         {rosterEntry("a", "t1", "RUNNING"),
          [] {
              SubagentRosterEntry r = rosterEntry("b", "t2", "SUCCEEDED");
              r.resultPreview = "42";
              return r;
          }()},
         [](const auto& m) {
             // a keeps the flag its event set, although the roster entry does not mention a
             // result. b was unknown before and gets the flag from a roster entry that succeeded
             // with a preview.
             EXPECT_TRUE(m.at("a").resultAvailable);
             EXPECT_TRUE(m.at("b").resultAvailable);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        run(c.known);
        c.check(*SubagentsProbe::mergeRoster(*controller, c.roster));
    }

    // Through the subagents snapshot, and without a roster nothing changes.
    reset();
    run({{E::backgroundTaskStarted, task("a", "t1"), 1}});
    GoAgentEvent snapshot;
    snapshot.type = E::subagentsSnapshot;
    snapshot.sessionId = "s1";
    // The items hold z but not a, so applying the snapshot also removes the entry that the event
    // before it created.
    snapshot.payload = makeSharedJson(Json::parse(
        R"({"state_version": 3, "items": [{"subagent_session_id": "z", "task_status": "FAILED"}]})"));
    SubagentsProbe::handleEvent(*controller, snapshot);
    EXPECT_EQ(keys(), std::vector<std::string>{"z"});
    EXPECT_EQ(entries().at("z").lifecycleState, "failed");
    // No roster means nothing was learned, which differs from a roster that leaves entries out:
    // the same map object is returned.
    EXPECT_EQ(SubagentsProbe::mergeRoster(*controller, std::nullopt), state().subagentRuntimeStates);
}

}  // namespace
