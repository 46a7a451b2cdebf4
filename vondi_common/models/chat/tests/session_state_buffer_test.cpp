// The full state reply of a session.

#include "vondi_common/models/chat/session_state_buffer.h"
#include "vondi_common/models/chat/tests/chat_test_json.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace vondi {
namespace {

using chat_test::parse;

// With no members at all, no optional may be set. The string, sum and boolean checks join several
// fields in one expectation, so a failure there points to a group of fields and not to a single
// one.
TEST(SessionStateBuffer, EmptyReplyGivesDefaults) {
    SessionStateBuffer s = SessionStateBuffer::fromJson(parse("{}"));
    EXPECT_TRUE(s.version.isZero());
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.status, SessionRuntimeStatus::unknown);
    EXPECT_EQ(s.agentStatus, "idle");
    EXPECT_EQ(s.agentType, "build");
    EXPECT_EQ(s.modelName + s.currentContextSource + s.streamingText, "");
    EXPECT_FALSE(s.currentTool || s.pendingQuestion || s.tokenUsage || s.contextUsage || s.error || s.subagentTool ||
                 s.subagentStatus || s.streamingTextOffset || s.todos || s.plan || s.goal || s.subagents);
    EXPECT_EQ(s.llmInputTokens + s.llmOutputTokens + s.currentContextTokens + s.contextLimit + s.compactionThresholdTokens, 0);
    EXPECT_EQ(s.cost, 0.0);
    EXPECT_FALSE(s.subagentActive || s.autoAnswer);
}

// The values are picked to exercise conversions as well as plain copying. The version is 2^70,
// which does not fit 64 bits but is exact as a double, so its digits survive even when the number
// is parsed as floating point.
TEST(SessionStateBuffer, ReadsAFullReply) {
    SessionStateBuffer s = SessionStateBuffer::fromJson(parse(
        R"({"version":1180591620717411303424,"messages":[{"id":"m1","content":"hi"},{"id":"m2"}],)"
        R"("status":" Running ","agent_status":"tool_calling","current_tool":"grep",)"
        R"("pending_question":{"id":"q","question":"Go?"},"agent_type":"plan","model_name":"m",)"
        R"("token_usage":{"cost":0.42,"last_input_tokens":120,"last_output_tokens":"30","input_tokens":5},)"
        R"("context_usage":{"total_tokens":9},"llm_input_tokens":0,"llm_output_tokens":"7",)"
        R"("current_context_tokens":"11","current_context_source":"server","context_limit":12.8,)"
        R"("compaction_threshold_tokens":13,"error":"e","updated_at":"2024-01-01T00:00:00Z",)"
        R"("subagent_active":true,"subagent_tool":"t","subagent_status":"st","streaming_text":"abc",)"
        R"("streaming_text_offset":3.7,"auto_answer":true,"todos":[{"id":"t1"},5,{"id":"t2","status":"done"}],)"
        R"("plan":{"id":"p"},"goal":{"objective":"o"},"subagents":[{"subagent_session_id":"s1"},"x"]})"));
    EXPECT_EQ(s.version.toString(), "1180591620717411303424");
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_EQ(s.messages[0].content, "hi");
    // The reply says " Running ", so surrounding blanks and letter case must not matter for the
    // status.
    EXPECT_EQ(s.status, SessionRuntimeStatus::running);
    EXPECT_EQ(s.agentStatus, "tool_calling");
    EXPECT_EQ(s.currentTool, "grep");
    ASSERT_TRUE(s.pendingQuestion);
    EXPECT_EQ(s.pendingQuestion->question, "Go?");
    EXPECT_EQ(s.agentType, "plan");
    // The cost comes from inside token_usage. The usage map itself holds whole numbers, which is
    // why the same 0.42 reads as 0 there.
    EXPECT_EQ(s.cost, 0.42);
    EXPECT_EQ(s.tokenUsage->at("cost"), 0);
    EXPECT_EQ(s.llmInputTokens, 120);   // 0 in the reply: the usage counter stands in
    EXPECT_EQ(s.llmOutputTokens, 7);    // given: the counter is not looked at
    EXPECT_EQ(s.currentContextTokens, 11);
    // Fractions are cut, not rounded: 12.8 gives 12, and the offset 3.7 below gives 3.
    EXPECT_EQ(s.contextLimit, 12);
    EXPECT_EQ(s.contextUsage->totalTokens, 9);
    EXPECT_EQ(s.streamingTextOffset, 3);
    EXPECT_TRUE(s.subagentActive && s.autoAnswer);
    ASSERT_TRUE(s.todos);
    ASSERT_EQ(s.todos->size(), 2u);  // the number is skipped
    EXPECT_EQ(s.todos->at(1).status, "done");
    EXPECT_EQ(s.plan->id, "p");
    EXPECT_EQ(s.goal->objective, "o");
    EXPECT_EQ(s.subagents->size(), 1u);
}

// The two halves fix which members tolerate a wrong JSON type and which raise. Moving a member
// from one group to the other changes what a reply can break.
TEST(SessionStateBuffer, LenientAndStrictKeys) {
    // Values the reply may hold in another form: ignored, never a failure.
    SessionStateBuffer lenient = SessionStateBuffer::fromJson(
        parse(R"({"todos":{"id":"t"},"subagents":"x","plan":[],"goal":1,"token_usage":[1],"context_usage":"c",)"
              R"("llm_input_tokens":"many","streaming_text_offset":1e300,"version":-2.5})"));
    // The offset 1e300 is a number, so its type is accepted, but no integer can hold it and it
    // gives none.
    EXPECT_FALSE(lenient.todos || lenient.subagents || lenient.plan || lenient.goal || lenient.tokenUsage ||
                 lenient.contextUsage || lenient.streamingTextOffset);
    EXPECT_EQ(lenient.llmInputTokens, 0);
    // Cut toward zero: rounding down would give -3.
    EXPECT_EQ(lenient.version.toString(), "-2");
    EXPECT_EQ(SessionStateBuffer::fromJson(parse(R"({"token_usage":{"cost":1}})")).cost, 1.0);

    const char* typeErrors[] = {
        R"({"version":"5"})",           R"({"messages":[{"id":"a"},3]})", R"({"messages":{}})",
        R"({"status":1})",              R"({"agent_status":[]})",          R"({"pending_question":"q"})",
        R"({"model_name":false})",      R"({"error":{}})",                 R"({"updated_at":5})",
        R"({"subagent_active":"yes"})", R"({"streaming_text_offset":"3"})", R"({"auto_answer":1})",
        R"({"todos":[{"id":1}]})",
    };
    for (const char* row : typeErrors) EXPECT_THROW(SessionStateBuffer::fromJson(parse(row)), TypeError) << row;
    // The type is right here and the content is not, hence the other exception. A null, as in the
    // next check, counts as absent.
    EXPECT_THROW(SessionStateBuffer::fromJson(parse(R"({"updated_at":"soon"})")), FormatException);
    EXPECT_NO_THROW(SessionStateBuffer::fromJson(parse(R"({"updated_at":null})")));
}

}  // namespace
}  // namespace vondi
