// The session status bar's decisions without a display: discovery, labels,
// descriptions, the effective selection, the own session's chip, colleague
// dots and the fold of finished teammates.
#include "vondi_common/widgets/chat/floating_chat_panel_selector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace panel_selector_tests {

using namespace chat_selector;
using Runtime = SessionRuntimeStatus;

// Feeds hand-built session states, entries and peers to the status bar's decision functions and
// compares the plain values that come back, so no widget is needed. The state helper makes runtime
// states whose times differ in the minute alone, and discoverSubagentSessions turns lists of them
// into the ordered entries that the discovery, label and row tests read. Expected results mostly
// sit in tables, one row for a case, and a trace names the row where the values alone would not
// tell it. The tests share no changing state, so they can run in any order.
SubagentRuntimeState state(std::string id, std::optional<int> createdMinute, int firstSeenMinute = 0,
                           std::optional<std::string> teammate = std::nullopt) {
    SubagentRuntimeState s;
    s.subagentSessionId = std::move(id);
    // Built from the member because id has already been moved from. State "s2" gets "task_s2",
    // which is the task_id that the delegate output in the label test carries, so a change to this
    // pattern has to be made there too.
    s.backgroundTaskId = "task_" + s.subagentSessionId;
    // Without a minute createdAt stays unset, which is how a case asks for the first-seen time to
    // be used in its place.
    if (createdMinute) s.createdAt = DateTime::utc(2026, 12, 19, 10, *createdMinute);
    s.firstSeenAt = DateTime::utc(2026, 12, 19, 10, firstSeenMinute);
    s.teammateId = std::move(teammate);
    return s;
}

// Passes no delegate identities, so the states alone decide the result. The ids keep the order of
// the entries, which lets one comparison check order, skipping and folding together.
std::vector<std::string> discoveredIds(const std::vector<SubagentRuntimeState>& states) {
    std::vector<std::string> out;
    for (const SubagentSessionEntry& e : discoverSubagentSessions(states, {})) out.push_back(e.subagentSessionId);
    return out;
}

TEST(ChatSelectorDiscovery, OrderSkipsAndOneEntryPerTeammate) {
    struct Row {
        const char* name;
        std::vector<SubagentRuntimeState> states;
        std::vector<std::string> ids;
    };
    // In the last case "mate" and " mate " give a single entry, so blanks around a teammate id do
    // not make another teammate. The state created at minute 2 is kept over the one from minute 8
    // although it comes later in the input, and "solo" at minute 5 sorts after it. In the second
    // case "a" has no creation time, so its first-seen minute 2 puts it ahead of "b" at minute 5.
    const std::vector<Row> rows = {
        {"by creation time", {state("b", 5), state("a", 9), state("c", 1)}, {"c", "b", "a"}},
        {"first-seen stands in", {state("b", 5), state("a", std::nullopt, 2)}, {"a", "b"}},
        {"ties by id", {state("z", 3), state("y", 3)}, {"y", "z"}},
        {"empty ids skipped", {state("", 1), state("a", 2)}, {"a"}},
        {"one per teammate, the first created",
         {state("late", 8, 0, "mate"), state("early", 2, 0, " mate "), state("solo", 5, 0, "  ")},
         {"early", "solo"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(discoveredIds(row.states), row.ids);
    }
}

// Gives one entry for each source a label can come from, and sets weaker sources beside stronger
// ones to fix which wins. A delegate call names s2, a prompt name s1 and a teammate id s4, while
// s3 has none of these.
TEST(ChatSelectorLabels, PrecedenceCollapsingAndIdentity) {
    Part delegate;
    delegate.type = PartType::tool;
    ToolPartData tool;
    tool.name = "delegate_task";
    tool.arguments = makeSharedJson(Json::parse(R"({"prompt_name":"reviewer"})"));
    // The output ties the call to a state: its session id is that of s2, so the prompt name
    // "reviewer" from the arguments reaches that entry and beats the description "check figures"
    // set below.
    tool.output = R"({"subagent_session_id":"s2","task_id":"task_s2"})";
    delegate.tool = tool;
    ChatMessage message;
    message.id = "m";
    message.parts = makeSharedList(std::vector<Part>{delegate});
    const auto identities = delegateLaneIdentities({message}, {});

    SubagentRuntimeState prompt = state("s1", 1);
    prompt.promptName = "Write  the  long   review  now ok";
    SubagentRuntimeState described = state("s2", 2);
    described.description = "check figures";
    SubagentRuntimeState bare = state("s3", 3);
    SubagentRuntimeState typed = state("s4", 4, 0, "mate-4");
    // The agent type must lose to the teammate id: the label expected for this entry is "mate-4",
    // not "explore".
    typed.agentType = "explore";
    const std::vector<SubagentSessionEntry> entries =
        discoverSubagentSessions({prompt, described, bare, typed}, identities);
    // Stops the test here if an entry is lacking, because the rows below index into entries. The
    // creation minutes 1 to 4 make index 0 to 3 stand for s1 to s4.
    ASSERT_EQ(entries.size(), 4u);

    struct Row {
        std::size_t at;
        std::string label;
        std::string tooltip;
    };
    // With its runs of blanks collapsed, the first prompt name is 28 characters long; the label
    // keeps the first 24 and adds three dots. An entry with no name of its own gets a numbered
    // label.
    const std::vector<Row> rows = {
        // The tooltip keeps the full label as it stands.
        {0, "Write the long review no...", "Write  the  long   review  now ok (idle)"},
        {1, "reviewer", "reviewer (idle)"},
        {2, "subagent 3", "subagent 3 (idle)"},
        {3, "mate-4", "mate-4 (idle)"},
    };
    for (const Row& row : rows) {
        // Works on a copy, so entries stays as discovered. Setting the status here fixes the
        // "(idle)" ending of the tooltips whatever status discovery left.
        SubagentSessionEntry entry = entries[row.at];
        entry.runtime.runtimeStatus = Runtime::idle;
        EXPECT_EQ(subagentSessionLabel(entry), row.label);
        EXPECT_EQ(subagentChipTooltip(entry, true), row.tooltip);
    }
    // A tab counts as a blank like a space, a run of them becomes one space, and the ends are
    // trimmed.
    EXPECT_EQ(collapseSelectorLabel("  a \t b  "), "a b");
}

TEST(ChatSelectorLabels, StatusDescriptions) {
    // The flag says whether the session is connected, and the two unknown rows show where it
    // matters: the same status reads "status not reported yet" with a connection and
    // "disconnected" without one. A running status keeps its own word even when the flag is false.
    const std::vector<std::tuple<Runtime, bool, std::string>> rows = {
        {Runtime::waiting, true, "waiting"},
        {Runtime::queued, true, "queued for a board seat"},
        {Runtime::running, false, "running"},
        {Runtime::idle, true, "idle"},
        {Runtime::unattached, true, "worker not connected"},
        {Runtime::unknown, true, "status not reported yet"},
        {Runtime::unknown, false, "disconnected"},
    };
    for (const auto& [status, connected, text] : rows) EXPECT_EQ(subagentStatusDescription(status, connected), text);
}

TEST(ChatSelectorMainChip, StatusTooltipDotAndSpinner) {
    struct Row {
        OwnSessionFacts facts;
        std::string label;
        std::string tooltip;
        DotColour dot;
        bool spinner;
    };
    // The connection is judged first, then the worker, then the runtime status, so the idle status
    // in the first two rows does not show. The last fact matters in the idle case: it turns
    // "Ready" into "Waiting" with an amber dot, yet without the spinner that the session's own
    // waiting status brings. Queued reads as "Running".
    const std::vector<Row> rows = {
        {{false, true, Runtime::idle, false}, "Disconnected", "Your session (disconnected)", DotColour::error, false},
        {{true, false, Runtime::idle, false}, "Waiting for worker", "Your session (waiting for worker)",
         DotColour::amber, false},
        {{true, true, Runtime::unattached, false}, "Status unavailable", "Your session (status unavailable)",
         DotColour::green, false},
        {{true, true, Runtime::waiting, false}, "Waiting", "Your session (waiting)", DotColour::amber, true},
        {{true, true, Runtime::queued, false}, "Running", "Your session (processing)", DotColour::amber, true},
        {{true, true, Runtime::idle, true}, "Waiting", "Your session (waiting for subagents)", DotColour::amber,
         false},
        {{true, true, Runtime::idle, false}, "Ready", "Your session (ready)", DotColour::green, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const OwnSessionStatus s = ownSessionStatus(row.facts);
        EXPECT_EQ(s.label, row.label);
        EXPECT_EQ(s.tooltip, row.tooltip);
        EXPECT_EQ(s.dot, row.dot);
        EXPECT_EQ(s.spinner, row.spinner);
    }
}

TEST(ChatSelectorColleagues, RanksAndDots) {
    auto peer = [](std::string id, bool active, bool subscribers, Runtime status) {
        PeerSession p;
        p.sessionId = std::move(id);
        p.isActive = active;
        p.hasSubscribers = subscribers;
        p.status = status;
        return p;
    };
    struct Row {
        PeerSession peer;
        bool selectedProcessing;
        int rank;
        DotColour dot;
        std::string word;
    };
    // Being inactive outweighs the status: the first peer is running but ranks 3 and reads
    // "closed". The peer "sel" is idle, and selectedProcessing turns its dot amber, while its rank
    // stays 1 because peerRank is not given that flag. For an active idle peer, subscribers make
    // the difference between "online" at rank 1 and "idle" at rank 2.
    const std::vector<Row> rows = {
        {peer("closed", false, true, Runtime::running), false, 3, DotColour::muted, "closed"},
        {peer("run", true, false, Runtime::running), false, 0, DotColour::amber, "processing"},
        {peer("sel", true, true, Runtime::idle), true, 1, DotColour::amber, "processing"},
        {peer("wait", true, false, Runtime::waiting), false, 2, DotColour::blue, "waiting"},
        {peer("online", true, true, Runtime::idle), false, 1, DotColour::green, "online"},
        {peer("idle", true, false, Runtime::idle), false, 2, DotColour::blue, "idle"},
    };
    std::vector<PeerSession> peers;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.peer.sessionId);
        EXPECT_EQ(peerRank(row.peer), row.rank);
        const PeerDot dot = peerDotStatus(row.peer, row.selectedProcessing);
        EXPECT_EQ(dot.colour, row.dot);
        EXPECT_EQ(dot.word, row.word);
        peers.push_back(row.peer);
    }
    // The table starts with "closed" and has "run" second, so sorting must move both to reach
    // these ends. The order between them is not checked here.
    const std::vector<PeerSession> sorted = sortedPeers(peers);
    EXPECT_EQ(sorted.front().sessionId, "run");
    EXPECT_EQ(sorted.back().sessionId, "closed");
}

TEST(ChatSelectorRow, FoldChipSelectionAndDots) {
    SubagentRuntimeState running = state("run", 1);
    running.runtimeStatus = Runtime::running;
    running.lifecycleState = "completed";  // still running: not finished
    SubagentRuntimeState doneA = state("doneA", 2);
    doneA.lifecycleState = "completed";
    doneA.runtimeStatus = Runtime::idle;
    // The last two finished states set no runtime status, so the lifecycle state has to be enough
    // to fold them, and "failed" and "cancelled" must count as finished just as "completed" does.
    SubagentRuntimeState doneB = state("doneB", 3);
    doneB.lifecycleState = "failed";
    SubagentRuntimeState doneC = state("doneC", 4);
    doneC.lifecycleState = "cancelled";
    SubagentRuntimeState idle = state("idle", 5);
    // An idle status alone does not mean finished: this state has no lifecycle state set and stays
    // in the row beside the folded ones.
    idle.runtimeStatus = Runtime::idle;
    const std::vector<SubagentSessionEntry> entries =
        discoverSubagentSessions({running, doneA, doneB, doneC, idle}, {});
    auto ids = [](const SelectorRow& row) {
        std::vector<std::string> out;
        for (const SubagentSessionEntry* e : row.shown) out.push_back(e->subagentSessionId);
        return out;
    };
    struct Row {
        const char* name;
        bool admin;
        bool showFinished;
        std::optional<std::string> selection;
        std::vector<std::string> shown;
        std::optional<std::size_t> fold;
    };
    // Three entries are finished. Showing them keeps the fold count at 3, so the chip can still
    // offer to hide them. Selecting doneB keeps it in view and takes it out of the fold, which
    // leaves 3 - 1 = 2. Without admin rights the row holds just the running entry, and the fold
    // count is absent rather than zero.
    const std::vector<Row> rows = {
        {"hidden finished", true, false, std::nullopt, {"run", "idle"}, 3},
        {"shown finished", true, true, std::nullopt, {"run", "doneA", "doneB", "doneC", "idle"}, 3},
        {"a selected finished one stays", true, false, "doneB", {"run", "doneB", "idle"}, 2},
        {"others: running dots only", false, false, std::nullopt, {"run"}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SelectorRow r = selectorRow(entries, row.admin, row.showFinished, row.selection);
        EXPECT_EQ(ids(r), row.shown);
        EXPECT_EQ(r.foldCount, row.fold);
        EXPECT_EQ(r.asDots, !row.admin);
    }
    EXPECT_EQ(foldChipTexts(3, false), std::make_pair(std::string("3"), std::string("Show 3 finished teammates")));
    EXPECT_EQ(foldChipTexts(1, false).second, "Show 1 finished teammate");
    EXPECT_EQ(foldChipTexts(2, true), std::make_pair(std::string("less"), std::string("Hide finished teammates")));

    // A finished entry can stay selected even though the fold would hide it. The selection drops
    // to none when its id is no longer among the entries, when the viewer is not an admin, or when
    // there are no entries.
    EXPECT_EQ(effectiveSelectedSubagentSessionId(entries, true, "doneA"), "doneA");
    EXPECT_EQ(effectiveSelectedSubagentSessionId(entries, true, "vanished"), std::nullopt);
    EXPECT_EQ(effectiveSelectedSubagentSessionId(entries, false, "doneA"), std::nullopt);
    EXPECT_EQ(effectiveSelectedSubagentSessionId({}, true, "doneA"), std::nullopt);
}

}  // namespace panel_selector_tests
}  // namespace vondi
