// The session state's copy rules and derived flags.

#include "vondi_common/models/chat/go_agent_session_state.h"

#include "engine/state/container.h"
#include "engine/state/providers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vondi {
namespace {

// Defaults of a state built with no arguments.
TEST(GoAgentSessionState, FreshState) {
    GoAgentSessionState s;
    EXPECT_EQ(s.phase, GoAgentSessionPhase::idle);
    EXPECT_EQ(s.runtimeStatus, SessionRuntimeStatus::unknown);
    EXPECT_EQ(s.agentStatus, AgentStatus::idle);
    EXPECT_EQ(s.connectionStatus, SseConnectionStatus::disconnected);
    EXPECT_EQ(s.currentAgentType, "build");
    EXPECT_EQ(s.currentModelName, "");
    EXPECT_TRUE(s.stateVersion.isZero());
    // The lists and maps are reached through pointers without a null check, so a fresh state must
    // point to empty collections and not to nothing.
    EXPECT_TRUE(s.messages->empty() && s.streamingParts->empty() && s.toolTimelineParts->empty() && s.todos->empty() &&
                s.mcpServers->empty() && s.lspServers->empty() && s.subagentRuntimeStates->empty());
    EXPECT_FALSE(s.session || s.pendingQuestion || s.tokenUsage || s.stateMetadata || s.error);
    EXPECT_FALSE(s.isProcessing());
    EXPECT_EQ(GoAgentSessionPhase(GoAgentSessionPhase::sessionError).toString(), "GoAgentSessionPhase.sessionError");
}

// In the changes, none means "keep", so it cannot also mean "remove". Removal therefore has its
// own clear flag for each field, and the rows check how value and flag combine.
TEST(GoAgentSessionState, CopyRules) {
    // Every field that a row clears is filled first. Otherwise a clear that did nothing would pass
    // unnoticed.
    GoAgentSessionState base;
    base.error = "old error";
    base.currentReasoning = "thinking";
    base.currentTool = "grep";
    base.currentToolContext = "src";
    base.subagentTool = "t";
    base.subagentStatus = "s";
    base.goal = GoAgentGoalSummary{.objective = "g"};
    base.plan = GoAgentPlanSummary{.id = "p"};
    base.stateMetadata = makeSharedJson(Json::object({{"k", 1}}));
    base.pendingQuestion = std::make_shared<const PendingQuestion>();

    // One copy to make and the condition its result must meet; the name identifies the row when it
    // fails.
    struct Row {
        const char* name;
        GoAgentSessionStateChanges changes;
        std::function<bool(const GoAgentSessionState&)> holds;
    };
    // Where a row gives both a value and its clear flag, the flag must win: currentReasoning "r"
    // with clearCurrentReasoning ends as none. Some rows also check a neighbouring field, to show
    // that a clear reaches no further than its own.
    const Row rows[] = {
        {"a none keeps", {.error = std::nullopt}, [](const auto& s) { return s.error == "old error"; }},
        {"a value replaces", {.error = "new"}, [](const auto& s) { return s.error == "new"; }},
        {"clear wins over a value", {.currentReasoning = "r", .clearCurrentReasoning = true},
         [](const auto& s) { return !s.currentReasoning; }},
        {"clear error", {.clearError = true}, [](const auto& s) { return !s.error && s.currentTool == "grep"; }},
        {"clear tool", {.currentTool = "x", .clearCurrentTool = true}, [](const auto& s) { return !s.currentTool; }},
        {"clear tool context", {.clearCurrentToolContext = true}, [](const auto& s) { return !s.currentToolContext; }},
        {"clear goal", {.goal = GoAgentGoalSummary{}, .clearGoal = true}, [](const auto& s) { return !s.goal; }},
        {"clear plan", {.clearPlan = true}, [](const auto& s) { return !s.plan && s.goal; }},
        {"clear question", {.pendingQuestion = std::make_shared<const PendingQuestion>(), .clearPendingQuestion = true},
         [](const auto& s) { return !s.pendingQuestion; }},
        {"clear metadata", {.clearStateMetadata = true}, [](const auto& s) { return !s.stateMetadata; }},
        {"clear subagent fields", {.subagentTool = "u", .clearSubagentStatus = true, .clearSubagentTool = true},
         [](const auto& s) { return !s.subagentStatus && !s.subagentTool; }},
        {"values of several kinds", {.phase = GoAgentSessionPhase::ready, .stateVersion = BigInt::parse("1180591620717411303424"),
                                     .todos = makeSharedList<GoAgentTodoItem>({GoAgentTodoItem{.id = "t"}})},
         [](const auto& s) {
             return s.phase == GoAgentSessionPhase::ready && s.stateVersion.toString() == "1180591620717411303424" &&
                    s.todos->size() == 1 && s.error == "old error";
         }},
    };
    // All rows copy from the same base, so copyWith must leave it unchanged. The "clear plan" row
    // depends on this: it expects the goal that the "clear goal" row before it removed from its
    // own copy.
    for (const Row& row : rows) EXPECT_TRUE(row.holds(base.copyWith(row.changes))) << row.name;

    // The lists a copy does not replace are the same objects.
    GoAgentSessionState copy = base.copyWith({});
    EXPECT_NE(&copy, &base);
    // Equal contents are not enough here: shared pointers compare by address, so a deep copy would
    // fail. Sharing keeps a copy cheap however long the lists are.
    EXPECT_EQ(copy.messages, base.messages);
    EXPECT_EQ(copy.subagentRuntimeStates, base.subagentRuntimeStates);
    EXPECT_EQ(copy.pendingQuestion, base.pendingQuestion);

    // A pending agent type stands until the current type becomes that same type; the copy that
    // brings the match drops it.
    GoAgentSessionState pending{.pendingAgentType = AgentType::plan};
    struct TypeRow {
        std::optional<std::string> currentAgentType;
        bool kept;
    };
    // With plan pending, a copy that names no type or "build" keeps it, and so does "PLAN", since
    // the comparison heeds case. Just "plan" settles it.
    const TypeRow typeRows[] = {{std::nullopt, true}, {"build", true}, {"PLAN", true}, {"plan", false}};
    for (const TypeRow& row : typeRows) {
        GoAgentSessionState next = pending.copyWith({.currentAgentType = row.currentAgentType});
        EXPECT_EQ(next.pendingAgentType.has_value(), row.kept) << row.currentAgentType.value_or("(none)");
    }
}

// Waiting for subagents means that the session itself is idle while a subagent still works. It
// must not count as processing at the same time.
TEST(GoAgentSessionState, WaitingForSubagents) {
    // One idle and one running subagent: a single running one is enough.
    auto running = std::make_shared<const SubagentRuntimeStates>(SubagentRuntimeStates{
        {"s1", SubagentRuntimeState{.subagentSessionId = "s1", .runtimeStatus = SessionRuntimeStatus::idle}},
        {"s2", SubagentRuntimeState{.subagentSessionId = "s2", .runtimeStatus = SessionRuntimeStatus::running}}});
    GoAgentSessionState waiting{.isConnected = true,
                                .workerConnected = true,
                                .runtimeStatus = SessionRuntimeStatus::idle,
                                .subagentRuntimeStates = running};
    EXPECT_TRUE(waiting.isWaitingForSubagents());
    EXPECT_FALSE(waiting.isProcessing());

    // A single departure from the waiting state above.
    struct Row {
        const char* name;
        GoAgentSessionStateChanges changes;
    };
    // Each row breaks one condition and leaves the others met, so a failure names the condition
    // that isWaitingForSubagents no longer checks. In the last row an empty map takes the place of
    // the two subagents.
    const Row rows[] = {
        {"a question is open", {.pendingQuestion = std::make_shared<const PendingQuestion>()}},
        {"compacting", {.agentStatus = AgentStatus::compacting}},
        {"the session waits itself", {.runtimeStatus = SessionRuntimeStatus::waiting}},
        {"no worker", {.workerConnected = false}},
        {"not connected", {.isConnected = false}},
        {"no subagent runs", {.subagentRuntimeStates = std::make_shared<const SubagentRuntimeStates>()}},
    };
    for (const Row& row : rows) EXPECT_FALSE(waiting.copyWith(row.changes).isWaitingForSubagents()) << row.name;
    // A queued session counts as processing although it is not running yet.
    EXPECT_TRUE(waiting.copyWith({.runtimeStatus = SessionRuntimeStatus::queued}).isProcessing());
}

// A new state object is announced even when nothing in it differs, so listeners must not take a
// notification as proof of a change.
TEST(GoAgentSessionState, AnEqualCopyStillNotifies) {
    const auto sessionState = engine::stateProvider("sessionState", [](engine::Ref&) { return GoAgentSessionState{}; });
    engine::ProviderContainer container;
    int notified = 0;
    // The callback refers to notified, which is declared before the subscription and so outlives
    // it.
    auto subscription = container.listen(sessionState, [&](const GoAgentSessionState&) { ++notified; });
    auto controller = container.read(sessionState.notifier());
    controller->setState(container.read(sessionState).copyWith({}));
    // Exactly one also shows that listen did not call back on registration.
    EXPECT_EQ(notified, 1);
}

}  // namespace
}  // namespace vondi
