// The transcript's assembly without a display: banner status and text, live
// tool parts merged into the messages, the historical timeline's keys and
// folds, trigger order and the peer view's messages.
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"

#include "chat_tool_parts_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace panel_assembly_tests {

using namespace chat_assembly;
using chat_testing::toolData;
using Phase = GoAgentSessionPhase;
using Stream = SseConnectionStatus;
using Runtime = SessionRuntimeStatus;

// All times fall on one fixed UTC day, the same day as the started_at strings in the metadata
// below, so the two compare by hour and minute alone.
DateTime at(int hour, int minute) {
    char iso[32];
    // Zero padding keeps the ISO form valid: at(9, 0) gives 2026-12-19T09:00:00Z, which is 20
    // characters plus the terminator and fits the buffer.
    std::snprintf(iso, sizeof iso, "2026-12-19T%02d:%02d:00Z", hour, minute);
    return DateTime::parse(iso);
}

// The defaults give a completed bash call without metadata, so a test spells out just what it is
// about. The status is optional so that a part without any state can be built too.
Part tool(std::string callId, std::optional<ToolPartState> status = ToolPartState::completed,
          std::string metadata = "", std::string name = "bash") {
    // The part id is built from callId here because the next statement moves the string away. An
    // empty call id still leaves the id "part_", which the merge test relies on.
    Part part = chat_testing::toolPart(toolData(std::move(name), R"({"command":"ls"})"), status, "part_" + callId);
    part.tool->toolCallId = std::move(callId);
    // An empty string leaves the metadata unset, so such a part has neither a start time nor an
    // anchor to be placed by.
    if (!metadata.empty()) part.metadata = makeSharedJson(Json::parse(metadata));
    return part;
}

// Text parts may share the default id "t", since the expected bubble keys are built from the
// message id, not from the part id.
Part text(std::string value, std::string id = "t") {
    Part part;
    part.id = std::move(id);
    part.type = PartType::text;
    part.text = std::move(value);
    return part;
}

// The id has no default because it shows up in the expected keys: r1 inside message a1 becomes
// reasoning_a1_r1.
Part reasoning(std::string value, std::string id) {
    Part part;
    part.id = std::move(id);
    part.type = PartType::reasoning;
    part.text = std::move(value);
    return part;
}

// Content and parts are set independently. That lets a test build a message whose content has no
// matching text part, or one that carries parts and no content.
ChatMessage message(std::string id, std::string content, std::vector<Part> parts = {}, std::string role = "assistant",
                    std::optional<DateTime> timestamp = std::nullopt) {
    ChatMessage m;
    m.id = std::move(id);
    m.role = std::move(role);
    m.content = std::move(content);
    m.timestamp = timestamp;
    // An empty list leaves parts unset instead of storing an empty list, and ids() then prints the
    // message without a count.
    if (!parts.empty()) m.parts = makeSharedList(std::move(parts));
    return m;
}

// Renders each message as its id plus the number of parts, so one string list shows both the order
// and where a part went: a1(1) turning into a1(2) means a part was merged into the existing
// message.
std::vector<std::string> ids(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> out;
    for (const ChatMessage& m : messages) {
        std::string id = m.id;
        if (m.parts) id += "(" + std::to_string(m.parts->size()) + ")";
        out.push_back(id);
    }
    return out;
}

// The timeline is built newest first. Walking it backwards lets the expected keys below read from
// top to bottom, as in the conversation.
std::vector<std::string> keysOldestFirst(const std::vector<TimelineItem>& items) {
    std::vector<std::string> out;
    for (auto it = items.rbegin(); it != items.rend(); ++it) out.push_back(it->key);
    return out;
}

TEST(ChatBanner, StatusAndLabelForEveryPhase) {
    struct Row {
        Phase phase;
        Stream stream;
        bool worker;
        Runtime runtime;
        Stream status;
        std::optional<std::string> label;
    };
    // A missing label is an empty optional, which does not compare equal to an empty string, so a
    // row with none fails if a blank label comes back.
    const std::optional<std::string> none;
    // Idle and ready take over the stream's own state, while the set-up phases and reconnecting
    // show connecting: streamConnected over a connected stream still does, as it waits for the
    // worker. workerOffline and sessionError show disconnected although the stream is connected.
    // With the worker flag set, the disconnected phase yields connected and no label, but an
    // unattached runtime turns even a ready session into disconnected with a label.
    const std::vector<Row> rows = {
        {Phase::idle, Stream::reconnecting, false, Runtime::idle, Stream::reconnecting, none},
        {Phase::creatingSession, Stream::disconnected, false, Runtime::idle, Stream::connecting,
         "Creating session..."},
        {Phase::sessionCreated, Stream::disconnected, false, Runtime::idle, Stream::connecting, "Session created"},
        {Phase::connectingStream, Stream::connecting, false, Runtime::idle, Stream::connecting,
         "Connecting session..."},
        {Phase::streamConnected, Stream::connected, false, Runtime::idle, Stream::connecting,
         "Session connected, waiting for worker..."},
        {Phase::ready, Stream::disconnected, false, Runtime::idle, Stream::disconnected, none},
        {Phase::ready, Stream::connected, false, Runtime::running, Stream::connected, none},
        {Phase::reconnecting, Stream::reconnecting, false, Runtime::idle, Stream::connecting,
         "Reconnecting session..."},
        {Phase::disconnected, Stream::disconnected, false, Runtime::idle, Stream::disconnected,
         "Session disconnected"},
        {Phase::workerOffline, Stream::connected, false, Runtime::idle, Stream::disconnected,
         "Worker offline — start the worker to resume this session."},
        {Phase::sessionError, Stream::connected, false, Runtime::idle, Stream::disconnected, "Session error"},
        {Phase::ready, Stream::connected, true, Runtime::running, Stream::connected, none},
        {Phase::disconnected, Stream::connected, true, Runtime::idle, Stream::connected, none},
        {Phase::ready, Stream::connected, true, Runtime::unattached, Stream::disconnected,
         "Agent status unavailable — the session runtime did not respond."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.phase.name()) + " " + std::string(row.stream.name()));
        EXPECT_EQ(chatBannerStatusForSession(row.phase, row.stream, row.worker, row.runtime), row.status);
        EXPECT_EQ(chatBannerLabelForSession(row.phase, row.stream, row.worker, row.runtime), row.label);
    }
}

// A live part joins the listed message it names, or becomes a message of its own placed by start
// time or by anchor. When none of these gives a place, the occupied flag decides whether it goes
// to the end or is left out.
TEST(ChatLiveToolParts, PlacedByOwnMessageStartTimeOrAnchor) {
    // Its message a1 is in the base list, so no new message appears and the count of a1 goes from
    // 1 to 2.
    Part own = tool("c_own");
    own.messageId = "a1";
    // 10:02 lies between u1 at 10:00 and a1 at 10:05, so the part goes right before a1. The
    // message tool_c_prev has no timestamp and does not stop the search.
    Part timed = tool("c_timed", ToolPartState::running, R"({"started_at":"2026-12-19T10:02:00Z"})");
    // No message is later than 11:00, so it goes last, even though the row is not occupied.
    Part late = tool("c_late", ToolPartState::running, R"({"started_at":"2026-12-19T11:00:00Z"})");
    Part anchored = tool("c_anch", ToolPartState::running, R"({"timeline_anchor_message_id":"u1"})");
    // The anchor names a message that is not in the list, so this part has no place of its own and
    // is used in both an idle and an occupied row.
    Part lost = tool("c_lost", ToolPartState::running, R"({"timeline_anchor_message_id":"gone"})");
    // Without a call id the synthetic message is named after the part id: "tool_" plus "part_"
    // gives tool_part_.
    Part noCall = tool("", ToolPartState::running, R"({"timeline_anchor_message_id":"u1"})");
    Part withMessage = tool("c_msg", ToolPartState::running);
    // m_live is not in the base list, so the new message takes that id instead of tool_c_msg.
    withMessage.messageId = "m_live";

    // Has the shape an earlier merge leaves behind: a message named "tool_" plus the call id, with
    // one part anchored to u1. A newly anchored part must land after it, not directly after u1, or
    // older calls would move down.
    const ChatMessage earlierAnchored = message("tool_c_prev", "", {tool("c_prev", ToolPartState::completed,
                                                                         R"({"timeline_anchor_message_id":"u1"})")});
    const std::vector<ChatMessage> base = {message("u1", "hi", {}, "user", at(10, 0)), earlierAnchored,
                                           message("a1", "ok", {text("ok")}, "assistant", at(10, 5))};
    struct Row {
        const char* name;
        std::vector<Part> parts;
        bool occupied;
        std::vector<std::string> ids;
    };
    const std::vector<Row> rows = {
        {"own message", {own}, false, {"u1", "tool_c_prev(1)", "a1(2)"}},
        {"start time before the first later message", {timed}, false, {"u1", "tool_c_prev(1)", "tool_c_timed(1)", "a1(1)"}},
        {"start time after everything goes to the end", {late}, false, {"u1", "tool_c_prev(1)", "a1(1)", "tool_c_late(1)"}},
        {"anchor, after the parts already anchored", {anchored}, false,
         {"u1", "tool_c_prev(1)", "tool_c_anch(1)", "a1(1)"}},
        {"neither, idle: dropped", {lost}, false, {"u1", "tool_c_prev(1)", "a1(1)"}},
        {"neither, occupied: at the end", {lost}, true, {"u1", "tool_c_prev(1)", "a1(1)", "tool_c_lost(1)"}},
        {"no call id takes the part id", {noCall}, false, {"u1", "tool_c_prev(1)", "tool_part_(1)", "a1(1)"}},
        {"unlisted message id names the synthetic message", {withMessage}, true,
         {"u1", "tool_c_prev(1)", "a1(1)", "m_live(1)"}},
        {"two anchored keep their order", {anchored, noCall}, false,
         {"u1", "tool_c_prev(1)", "tool_c_anch(1)", "tool_part_(1)", "a1(1)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ids(mergeLiveToolMessages(base, row.parts, row.occupied)), row.ids);
    }
}

// Of five live parts one is left: c1 is already in a message, c2 comes from a subagent and c3 is a
// question to the user. The listed c1 wins even though the live copy still says running.
TEST(ChatLiveToolParts, ListedCallsSubagentAndQuestionPartsAreNotMergedAgain) {
    const std::vector<ChatMessage> messages = {message("a1", "", {tool("c1")})};
    Part subagent = tool("c2", ToolPartState::running, R"({"source":"subagent"})");
    Part question = tool("c3", ToolPartState::running, "", "ask_user");
    Part fresh = tool("c4", ToolPartState::running);
    const std::vector<Part> kept = keptLiveToolParts(messages, {tool("c1", ToolPartState::running), subagent, question, fresh});
    // Stops the test here on a wrong count, since the next line indexes the first element.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].tool->toolCallId, "c4");
    // Both conditions are needed: a running part with the flag off and a completed part with the
    // flag on are refused alike.
    EXPECT_TRUE(isRunningToolTimelinePart(fresh, true));
    EXPECT_FALSE(isRunningToolTimelinePart(fresh, false));
    EXPECT_FALSE(isRunningToolTimelinePart(tool("c5"), true));
}

TEST(ChatHistoricalTimeline, KeysInOrderForEachViewer) {
    // Blocked and running parts never join a fold and also split the run around them, so c1, c2
    // and c3 each stay alone and keep plain tool keys.
    Part blocked = tool("cb", ToolPartState::blocked);
    Part running = tool("cr", ToolPartState::running);
    // A question with an answer is shown as an exchange with its own key, even to a viewer who
    // sees no other tools.
    Part answered = tool("q1", ToolPartState::completed, "", "ask_user");
    answered.tool->arguments = makeSharedJson(Json::parse(R"({"question":"Which?"})"));
    answered.tool->output = R"({"answer":"That one"})";
    // A system message marked as a compaction is a notice, which appears for administrators and is
    // left out for others.
    ChatMessage notice = message("n1", "Compacted", {}, "system");
    notice.metadata = makeSharedJson(Json::parse(R"({"compaction":true})"));

    struct Row {
        const char* name;
        std::vector<ChatMessage> messages;
        Runtime runtime;
        bool admin;
        std::vector<std::string> keys;
    };
    // Two or more adjacent reasoning or finished tool parts become one fold, and a single one
    // stays a plain entry. The number in a fold's key is its position among the resulting items,
    // oldest first, not among the parts: three folds of two entries after one bubble are 1, 2 and
    // 3, not 1, 3 and 5. For a repeated message id the older item keeps the plain key and the
    // later one gets _2.
    const std::vector<Row> rows = {
        {"a bubble, one fold, a bubble",
         {message("a1", "Hello", {text("Hello"), reasoning("think", "r1"), tool("c1"), tool("c2"), tool("c3")}),
          message("a2", "Done", {text("Done")})},
         Runtime::idle, true,
         {"chat_message_a1", "process_fold_1", "chat_message_a2"}},
        {"one finished tool is a plain entry",
         {message("a1", "Hello", {text("Hello"), tool("c1")}), message("a2", "Done", {text("Done")})},
         Runtime::idle, true,
         {"chat_message_a1", "tool_timeline_a1_c1", "chat_message_a2"}},
        {"blocked and running parts stand alone",
         {message("a1", "", {tool("c1"), blocked, tool("c2"), running, tool("c3")})},
         Runtime::running, true,
         {"tool_timeline_a1_c1", "tool_timeline_a1_cb", "tool_timeline_a1_c2", "tool_timeline_a1_cr",
          "tool_timeline_a1_c3"}},
        {"others see no tools or notices but reasoning and answers",
         {message("a1", "Hello", {text("Hello"), reasoning("think", "r1"), tool("c1"), answered}), notice},
         Runtime::idle, false,
         {"chat_message_a1", "reasoning_a1_r1", "ask_user_exchange_a1_q1"}},
        {"administrators see the notice",
         {message("a1", "Hello", {text("Hello")}), notice},
         Runtime::idle, true,
         {"chat_message_a1", "chat_message_n1"}},
        {"unfinished parts hidden while idle",
         {message("a1", "Hi", {text("Hi"), running, tool("c1")})},
         Runtime::idle, true,
         {"chat_message_a1", "tool_timeline_a1_c1"}},
        {"text after two tools: tools first",
         {message("a1", "Answer", {tool("c1"), tool("c2"), text("Answer")})},
         Runtime::idle, true,
         {"process_fold_0", "chat_message_a1"}},
        {"no text part: bubble before the first shown tool",
         {message("a1", "Answer", {running, tool("c1")})},
         Runtime::idle, true,
         {"chat_message_a1", "tool_timeline_a1_c1"}},
        {"tool-message runs fold apart",
         {message("a1", "One", {text("One"), reasoning("a", "r1"), reasoning("b", "r2")}),
          message("tool_x1", "", {tool("x1")}), message("tool_x2", "", {tool("x2")}),
          message("a2", "", {reasoning("c", "r3"), reasoning("d", "r4")})},
         Runtime::idle, true,
         {"chat_message_a1", "process_fold_1", "process_fold_2", "process_fold_3"}},
        {"repeated ids get suffixes",
         {message("a1", "Same"), message("a1", "Same")},
         Runtime::idle, false,
         {"chat_message_a1", "chat_message_a1_2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keysOldestFirst(buildHistoricalTimeline(row.messages, row.runtime, row.admin)), row.keys);
    }
}

TEST(ChatHistoricalTimeline, FoldCountsDurationsAndUserRewind) {
    // The three durations cover a fraction, a value that is not a number and a plain integer.
    Part first = tool("c1", ToolPartState::completed, R"({"duration_ms":1500.9})");
    first.createdAt = at(10, 1);
    Part second = tool("c2", ToolPartState::completed, R"({"duration_ms":"slow"})");
    second.createdAt = at(10, 3);
    Part third = tool("c3", ToolPartState::completed, R"({"duration_ms":500})");
    const std::vector<ChatMessage> messages = {
        message("u1", "Do it", {}, "user"),
        message("a1", "Hello", {text("Hello"), reasoning(" think ", "r1"), first, second, third}, "assistant",
                at(10, 0))};
    // Newest first: the fold is item 0, the assistant's bubble item 1 and the user's message item
    // 2.
    const std::vector<TimelineItem> items = buildHistoricalTimeline(messages, Runtime::idle, true);
    ASSERT_EQ(items.size(), 3u);
    const TimelineItem& fold = items[0];
    EXPECT_EQ(fold.kind, TimelineItemKind::processFold);
    EXPECT_EQ(fold.reasoningCount, 1);
    EXPECT_EQ(fold.toolCount, 3);
    // 1500.9 and 500 give 2000: the fraction is dropped, and "slow" adds nothing instead of
    // failing the whole sum.
    EXPECT_EQ(fold.durationMs, 2000);
    // No tool was given 10:00. It is the message's timestamp, which stands in for the reasoning
    // part that has no time of its own.
    EXPECT_EQ(fold.startedAt, at(10, 0));
    // The end is the latest time found, that of the second tool, although a third one follows it.
    EXPECT_EQ(fold.endedAt, at(10, 3));
    ASSERT_EQ(fold.entries.size(), 4u);
    // Surrounding spaces are trimmed from the reasoning text.
    EXPECT_EQ(fold.entries[0].text, "think");
    // Rewinding is offered on the user's message, not on the assistant's reply.
    EXPECT_FALSE(items[1].rewindable);
    EXPECT_TRUE(items[2].rewindable);
}

TEST(ChatPendingTriggers, RunTimesFirstThenCreationOrder) {
    auto trigger = [](std::string id, std::optional<DateTime> runAt, DateTime created) {
        AgentSessionTrigger t;
        t.id = std::move(id);
        t.runAt = runAt;
        t.createdAt = created;
        return t;
    };
    // The creation times run against the expected order on purpose: "early" was created after
    // "late", and "none" before both. Sorting by creation alone would put "none" first, but a
    // trigger without a run time comes after those that have one.
    const std::vector<AgentSessionTrigger> sorted = sortedPendingTriggers(
        {trigger("late", at(10, 5), at(9, 0)), trigger("none", std::nullopt, at(8, 0)),
         trigger("early", at(10, 0), at(9, 30))});
    std::vector<std::string> order;
    for (const AgentSessionTrigger& t : sorted) order.push_back(t.id);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late", "none"}));
}

TEST(ChatPeerMessages, EqualContentsBothShownWithDistinctKeys) {
    auto client = [](std::string role, std::string content) {
        ClientMessage m;
        m.role = std::move(role);
        m.content = std::move(content);
        return m;
    };
    // Four messages go in and three come out, as the one holding just spaces is dropped.
    const std::vector<ChatMessage> peer =
        peerChatMessages({client("user", "ok"), client("assistant", "  "), client("user", "ok"), client("assistant", "ok")});
    ASSERT_EQ(peer.size(), 3u);
    // The id follows from role and content, so two equal user messages share it, while the
    // assistant's "ok" gets another.
    EXPECT_EQ(peer[0].id, peer[1].id);
    EXPECT_NE(peer[0].id, peer[2].id);
    EXPECT_TRUE(peer[0].id.starts_with("user_"));
    const std::vector<std::string> keys = peerMessageKeys(peer);
    EXPECT_EQ(keys[0], "peer_chat_message_" + peer[0].id);
    // Equal ids would collide as widget keys, so the second occurrence gets a suffix and both
    // messages stay visible.
    EXPECT_EQ(keys[1], "peer_chat_message_" + peer[0].id + "_2");
}

}  // namespace panel_assembly_tests
}  // namespace vondi

namespace vondi {
namespace panel_assembly_tests {

TEST(ChatNewestEnd, EmptyStateOrTranscript) {
    struct Row {
        const char* name;
        NewestEndFacts facts;
        bool transcript;
    };
    // Default facts mean an empty chat. The others below change one field each, which shows that a
    // single fact is enough to replace the empty state.
    NewestEndFacts none;
    NewestEndFacts trigger;
    trigger.pendingTriggers = 1;
    NewestEndFacts streaming;
    streaming.streamingText = "Hel";
    NewestEndFacts processing;
    processing.processing = true;
    NewestEndFacts compacting;
    compacting.compacting = true;
    NewestEndFacts subagent;
    subagent.subagentSelected = true;
    NewestEndFacts message;
    message.anyRenderableMessage = true;
    const std::vector<Row> rows = {{"nothing", none, false},          {"a pending trigger", trigger, true},
                                   {"streaming text", streaming, true}, {"processing", processing, true},
                                   {"compacting", compacting, true},    {"a selected subagent", subagent, true},
                                   {"a message", message, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(showsTranscript(row.facts), row.transcript);
    }
}

TEST(ChatNewestEnd, ItemsFromTheBottom) {
    // Adds the status or the live state for the two kinds that have one. Other items, such as
    // pending triggers, are described by their key alone.
    auto describe = [](const std::vector<NewestItem>& items) {
        std::vector<std::string> out;
        for (const NewestItem& item : items) {
            std::string text = item.key;
            if (item.kind == NewestItemKind::thinkingIndicator) text += ":" + item.status;
            if (item.kind == NewestItemKind::streamingMessage) text += item.isStreaming ? ":live" : ":done";
            out.push_back(text);
        }
        return out;
    };
    struct Row {
        const char* name;
        NewestEndFacts facts;
        std::vector<std::string> items;
    };
    // Compacting takes precedence over processing: the indicator names it, and the streamed text
    // counts as done although processing is still set.
    NewestEndFacts compacting;
    compacting.compacting = true;
    compacting.processing = true;
    compacting.streamingText = "x";
    NewestEndFacts waiting;
    waiting.waitingForSubagents = true;
    NewestEndFacts thinking;
    thinking.processing = true;
    thinking.agentStatus = "tool_calling";
    // Copied after thinking is filled in, so it also has processing and tool_calling. The text
    // then takes the indicator's place, leaving one live message.
    NewestEndFacts streaming = thinking;
    streaming.streamingText = "Hel";
    // A pending question, like the running tool entry below, already shows what the agent is at,
    // so no indicator is added beside it.
    NewestEndFacts question = thinking;
    question.pendingQuestion = true;
    NewestEndFacts liveTool = thinking;
    liveTool.runningLiveToolEntry = true;
    // Processing is off but the text is still there, so it stays on screen and is no longer live.
    NewestEndFacts finished;
    finished.streamingText = "Done";
    const std::vector<Row> rows = {
        {"compacting", compacting, {"chat_thinking_indicator:compacting", "chat_streaming_message:done"}},
        {"waiting for subagents", waiting, {"chat_thinking_indicator:waiting_for_subagents"}},
        {"processing without text", thinking, {"chat_thinking_indicator:tool_calling"}},
        {"streaming", streaming, {"chat_streaming_message:live"}},
        {"a pending question", question, {}},
        {"a running live tool entry", liveTool, {}},
        {"text after the turn", finished, {"chat_streaming_message:done"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describe(newestEndItems(row.facts, {})), row.items);
    }
    // Display order 10:00, 10:05, then the one without a run time: the last sits lowest.
    AgentSessionTrigger early, late, unset;
    early.id = "early";
    early.runAt = at(10, 0);
    late.id = "late";
    late.runAt = at(10, 5);
    unset.id = "unset";
    std::vector<std::string> ids;
    for (const AgentSessionTrigger& t : sortedPendingTriggers({late, unset, early})) ids.push_back(t.id);
    // The ids go in from top to bottom and the items come out from the bottom up, hence the
    // reversed order. With default facts nothing else is listed.
    EXPECT_EQ(describe(newestEndItems(NewestEndFacts{}, ids)),
              (std::vector<std::string>{"pending_trigger_unset", "pending_trigger_late", "pending_trigger_early"}));
}

TEST(ChatKeyedReconcile, KeepsUnchangedKeysAndRemovesOnlyWhatLeft) {
    // The old keys come first, then the new ones. Each new key takes the first unused old index
    // with the same key: the three c's get 2, 3 and nothing, since there were two before.
    const KeyedReconcilePlan plan = planKeyedReconcile({"a", "b", "c", "c"}, {"c", "new", "a", "c", "c"});
    EXPECT_EQ(plan.keptFrom, (std::vector<std::optional<std::size_t>>{2, std::nullopt, 0, 3, std::nullopt}));
    // Just b, at old index 1, is gone. Keys that merely moved, such as a, are not removed, so
    // their widgets can be kept.
    EXPECT_EQ(plan.removed, (std::vector<std::size_t>{1}));
}

}  // namespace panel_assembly_tests
}  // namespace vondi
