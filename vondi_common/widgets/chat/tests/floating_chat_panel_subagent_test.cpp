// A subagent's transcript without a display: part keys, the fetched state's
// conversion, merging with later sources winning, the three ordering rules,
// status diffs, running rules and the fallback report.
#include "vondi_common/widgets/chat/floating_chat_panel_subagent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace panel_subagent_tests {

using namespace chat_subagent;

// Checks the plain functions behind a subagent's transcript by feeding them hand-built parts and
// comparing ids, keys and statuses. The helpers build text, reasoning and tool parts that belong
// to subagent "s1" unless other metadata is passed. The tests follow the data: keys identify
// parts, fetched messages are turned into parts, sources are merged and sorted, a status is
// derived, and transcript items are built from the result. No state is shared between tests, so
// they can run in any order.
Part subPart(std::string id, PartType type, std::string metadata = R"({"source":"subagent","subagent_session_id":"s1"})") {
    Part part;
    part.id = std::move(id);
    part.type = type;
    part.metadata = makeSharedJson(Json::parse(metadata));
    // Only text and reasoning parts carry text; r1 gets "text of r1".
    if (type == PartType::text || type == PartType::reasoning) part.text = "text of " + part.id;
    return part;
}

Part subTool(std::string callId, std::optional<ToolPartState> status, std::string metadata =
                 R"({"source":"subagent","subagent_session_id":"s1"})") {
    // The part id and the call id differ on purpose: call c1 sits in part p_c1, so a test can tell
    // which one a key was built from.
    Part part = subPart("p_" + callId, PartType::tool, std::move(metadata));
    part.status = status;
    ToolPartData tool;
    tool.toolCallId = std::move(callId);
    // selectedSubagentCurrentTool is expected to return this name.
    tool.name = "bash";
    part.tool = tool;
    return part;
}

// Reduces parts to their ids in order, so one comparison covers order, omissions and extras.
std::vector<std::string> partIds(const std::vector<Part>& parts) {
    std::vector<std::string> out;
    for (const Part& p : parts) out.push_back(p.id);
    return out;
}

TEST(ChatSubagentKeys, PartGenerationAndMemoKeys) {
    // Left without an id to reach the fallback key, which is made of the message id and the text.
    Part noId;
    noId.type = PartType::text;
    noId.messageId = "m";
    noId.text = "hi";
    // The key uses the call id, not the part id p_c1, so two reports of one call count as the same
    // part.
    EXPECT_EQ(subagentTimelinePartKey(subTool("c1", ToolPartState::running)), "tool:c1");
    EXPECT_EQ(subagentTimelinePartKey(subPart("r1", PartType::reasoning)), "reasoning:r1");
    EXPECT_EQ(subagentTimelinePartKey(noId), "text:m:hi");
    SubagentRuntimeState runtime;
    runtime.subagentSessionId = "sub";
    runtime.backgroundTaskId = "task9";
    // The generation key joins session and task as sub:task9, and the memo key puts the main
    // session in front. A new task id therefore gives a new key.
    EXPECT_EQ(subagentMemoKey("main", subagentGenerationKey(runtime)), "main|sub:task9");
}

TEST(ChatSubagentState, FetchedMessagesBecomeSubagentParts) {
    // Has no parts, so its content has to become a text part of its own.
    ClientMessage plain;
    plain.role = "user";
    plain.content = "  Check the rates  ";
    plain.sequence = 4;
    plain.timelineOrder = "0007";
    plain.createdAt = DateTime::utc(2026, 12, 19, 10, 0);
    ClientMessage withText;
    // Content is used only when there is no text part, so this string must not turn up in the
    // result.
    withText.content = "ignored: it has a text part";
    // Carries metadata of its own, to show that the conversion adds to it and does not replace it.
    Part text = subPart("t1", PartType::text, R"({"own":1})");
    Part blank = subPart("t2", PartType::text, "{}");
    blank.text = " ";
    Part stepStart = subPart("st", PartType::stepStart, "{}");
    // Of these four, the blank text and the step start are dropped, which leaves t1 and p_c1.
    withText.parts = makeSharedList(std::vector<Part>{text, blank, stepStart, subTool("c1", ToolPartState::completed, "{}")});
    withText.createdAt = DateTime::utc(2026, 12, 19, 10, 5);

    const std::vector<Part> parts = subagentTimelinePartsFromState({plain, withText}, "s1");
    ASSERT_EQ(partIds(parts), (std::vector<std::string>{"subagent_state_message_s1_0", "t1", "p_c1"}));
    EXPECT_EQ(parts[0].messageId, "subagent_state_message_0");
    // Built from the message's order "0007" with a suffix for its content, so the part sorts
    // within its message.
    EXPECT_EQ(parts[0].timelineOrder, "0007/000000:content");
    EXPECT_EQ(parts[0].text, "Check the rates");
    EXPECT_EQ(parts[0].createdAt, plain.createdAt);
    EXPECT_EQ(childPartRole(parts[0]), "user");
    // The input metadata was just {"own":1}; the conversion added the subagent source and session
    // id.
    EXPECT_TRUE(parts[1].isSubagentPart());
    EXPECT_EQ(*sharedText(parts[1].metadata, "subagent_session_id"), "s1");
    EXPECT_EQ(sharedMember(parts[1].metadata, "own")->get<int>(), 1);
    // withText sets no sequence and yields 0 although it is second in the list, so the value is
    // the message's sequence and not its position.
    EXPECT_EQ(sharedMember(parts[1].metadata, "message_sequence")->get<int>(), 0);
    // The tool part had no time of its own and takes that of its message.
    EXPECT_EQ(parts[2].createdAt, withText.createdAt);
}

TEST(ChatSubagentParts, LaterSourcesWinInPlaceAndOrderRulesFallBack) {
    Part early = subTool("c1", ToolPartState::running);
    Part finished = subTool("c1", ToolPartState::completed);
    // Both parts have the key tool:c1, so the finished one replaces the running one at index 0
    // instead of being added after r1.
    EXPECT_EQ(appendSubagentParts({early, subPart("r1", PartType::reasoning)}, {finished})[0].status,
              ToolPartState::completed);

    ChatMessage message;
    message.parts = makeSharedList(std::vector<Part>{finished, subTool("other", ToolPartState::running,
                                                                         R"({"source":"subagent","subagent_session_id":"s2"})")});
    // The running c1 comes from the first source and the finished one from a message, which is the
    // later source and wins. The part for s2 is filtered out, leaving one.
    const std::vector<Part> merged = subagentTimelinePartsFor("s1", {early}, {message}, {});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].status, ToolPartState::completed);

    auto withOrder = [](Part p, std::string order) { p.timelineOrder = std::move(order); return p; };
    // The extra text is spliced in before the closing brace, so it must be empty or start with a
    // comma.
    auto withMeta = [](std::string id, std::string extra) {
        return subPart(std::move(id), PartType::reasoning,
                       R"({"source":"subagent","subagent_session_id":"s1")" + extra + "}");
    };
    auto withTime = [](Part p, int minute) { p.createdAt = DateTime::utc(2026, 12, 19, 10, minute); return p; };
    struct Row {
        const char* name;
        std::vector<Part> parts;
        std::vector<std::string> ids;
    };
    // Every row lists its parts out of order. In the second, a has no timeline order, so b's "9"
    // is ignored and sequence 1 goes before 2. In the third, x counts as 10:01 through started_at
    // and precedes y at 10:05; w and z have no time and follow, sorted by key.
    const std::vector<Row> rows = {
        {"timeline order", {withOrder(withMeta("b", ""), "2"), withOrder(withMeta("a", ""), "1")}, {"a", "b"}},
        {"message sequence when an order is missing",
         {withOrder(withMeta("b", R"(,"message_sequence":1)"), "9"), withMeta("a", R"(,"message_sequence":2)")},
         {"b", "a"}},
        {"time, started_at standing in, timeless last by key",
         {withMeta("z", ""), withTime(withMeta("y", ""), 5), withMeta("x", R"(,"started_at":"2026-12-19T10:01:00Z")"),
          withMeta("w", "")},
         {"x", "y", "w", "z"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the first source is filled, so the result shows sorting without any merging.
        EXPECT_EQ(partIds(subagentTimelinePartsFor("s1", row.parts, {}, {})), row.ids);
    }
}

TEST(ChatSubagentStatus, DiffsRunningRulesAndFallback) {
    struct Row {
        const char* diff;
        // The status known before the diff arrives, empty when there is none.
        std::optional<AgentStatus> recorded;
        std::optional<AgentStatus> status;
    };
    // Idle overrides a compacting agent_status. Running takes the agent_status if there is one and
    // otherwise keeps the recorded value. Unknown words in either field give idle. A diff with
    // neither field gives no value, even with a status recorded.
    const std::vector<Row> rows = {
        {R"({"status":"idle","agent_status":"compacting"})", AgentStatus::compacting, AgentStatus::idle},
        {R"({"status":"running","agent_status":"compacting"})", std::nullopt, AgentStatus::compacting},
        {R"({"agent_status":"no such status"})", std::nullopt, AgentStatus::idle},
        {R"({"status":"running"})", AgentStatus::compacting, AgentStatus::compacting},
        {R"({"status":"queued"})", std::nullopt, AgentStatus::idle},
        {R"({"progress":3})", AgentStatus::compacting, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.diff);
        EXPECT_EQ(subagentStatusFromDiff(Json::parse(row.diff), row.recorded), row.status);
    }

    const std::vector<Part> parts = {subPart("t1", PartType::text), subTool("c1", ToolPartState::running)};
    // The running tool outranks the text part that precedes it.
    EXPECT_EQ(selectedSubagentStatus(parts, true), "tool_calling");
    // The flag decides first: with false there is no status, even though a tool part still says
    // running.
    EXPECT_EQ(selectedSubagentStatus(parts, false), std::nullopt);
    EXPECT_EQ(selectedSubagentStatus({subPart("t1", PartType::text)}, true), "streaming");
    EXPECT_EQ(selectedSubagentCurrentTool(parts), "bash");

    SubagentRuntimeState runtime;
    // With neither an error nor a result there is nothing to report.
    EXPECT_EQ(subagentFallbackReport(runtime).has_value(), false);
    runtime.resultPreview = " 12 boards ";
    EXPECT_EQ(subagentFallbackText(*subagentFallbackReport(runtime)), "12 boards");
    // The result preview is still set on the same object, so this shows that an error takes
    // precedence over it.
    runtime.error = "rate table missing";
    EXPECT_EQ(subagentFallbackText(*subagentFallbackReport(runtime)), "Subagent failed: rate table missing");
}

}  // namespace panel_subagent_tests
}  // namespace vondi

namespace vondi {
namespace panel_subagent_tests {

TEST(ChatSubagentTranscript, ItemsFallbackAndIndicatorPerViewer) {
    using chat_assembly::TimelineItem;
    auto keys = [](const std::vector<TimelineItem>& items) {
        std::vector<std::string> out;
        // Items come newest first; walking them backwards lets the rows below list their keys from
        // top to bottom.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            std::string key = it->key;
            if (!it->subagentStatus) key += "";
            else key += ":" + *it->subagentStatus;
            out.push_back(key);
        }
        return out;
    };
    SubagentRuntimeState running;
    running.subagentSessionId = "s1";
    running.runtimeStatus = SessionRuntimeStatus::running;
    Part done = subTool("c1", ToolPartState::completed);
    Part reasoning = subPart("r1", PartType::reasoning);
    Part live = subTool("c2", ToolPartState::running);
    Part answer = subPart("t1", PartType::text);
    // A completed status marks the text as finished, so it gets an active_subagent_text key, while
    // t2 without a status gets active_subagent_streaming.
    answer.status = ToolPartState::completed;
    SubagentRuntimeState failed;
    failed.subagentSessionId = "s1";
    failed.error = "no rates";
    SubagentRuntimeState idle;
    idle.subagentSessionId = "s1";
    idle.runtimeStatus = SessionRuntimeStatus::idle;

    struct Row {
        const char* name;
        SubagentRuntimeState runtime;
        std::vector<Part> parts;
        bool admin;
        std::vector<std::string> keys;
    };
    // For an administrator, the reasoning and the finished tool collapse into fold 0 while the
    // running tool stays separate. For others both tools are hidden, yet the running one still
    // sets the indicator to tool_calling. Streaming text replaces the indicator, and the fallback
    // item appears only when there is a report to show.
    const std::vector<Row> rows = {
        {"administrator, a tool running",
         running,
         {reasoning, done, live},
         true,
         {"subagent_fold_s1_0", "active_subagent_tool_s1_p_c2", "active_subagent_thinking_s1:tool_calling"}},
        {"others see no tool parts", running, {reasoning, done, live, answer}, false,
         {"active_subagent_reasoning_s1_r1", "active_subagent_text_s1_t1", "active_subagent_thinking_s1:tool_calling"}},
        {"streaming text needs no indicator", running, {subPart("t2", PartType::text)}, true,
         {"active_subagent_streaming_s1_t2"}},
        {"failure without parts", failed, {}, true, {"active_subagent_fallback_s1"}},
        {"idle without parts or report", idle, {}, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keys(buildSelectedSubagentTranscript(row.runtime, row.parts, std::nullopt, row.admin)), row.keys);
    }
    const auto fallback = buildSelectedSubagentTranscript(failed, {}, std::nullopt, true);
    EXPECT_EQ(fallback.at(0).text, "Subagent failed: no rates");
    // The same running text as in the streaming row, now with a compacting status passed in.
    const auto compacting = buildSelectedSubagentTranscript(running, {subPart("t2", PartType::text)},
                                                            AgentStatus::compacting, true);
    EXPECT_EQ(compacting.at(0).text, "compacting");
    // Index 0 is the newest item, the indicator, and index 1 is the text. Compacting brings the
    // indicator back and stops the text from counting as streaming.
    EXPECT_FALSE(compacting.at(1).isStreaming);
}

TEST(ChatSubagentTranscript, FoldSumsToolDurations) {
    SubagentRuntimeState idle;
    idle.subagentSessionId = "s1";
    idle.runtimeStatus = SessionRuntimeStatus::idle;
    const auto items = buildSelectedSubagentTranscript(
        idle,
        {subTool("c1", ToolPartState::completed,
                 R"({"source":"subagent","subagent_session_id":"s1","duration_ms":1500.7})"),
         subTool("c2", ToolPartState::completed, R"({"source":"subagent","subagent_session_id":"s1","duration_ms":500})")},
        std::nullopt, true);
    // The subagent is idle, so no indicator joins the fold.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].key, "subagent_fold_s1_0");
    // 1500.7 and 500 give 2000: the fraction is cut off, as rounding would give 2001.
    EXPECT_EQ(items[0].durationMs, 2000);
}

}  // namespace panel_subagent_tests
}  // namespace vondi
