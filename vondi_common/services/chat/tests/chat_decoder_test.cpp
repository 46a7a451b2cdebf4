/*
 * Feeds event names and JSON payloads to GoAgentEvent::fromSseData and checks the typed event, the
 * exception or the log line that comes back. The fixture's static decode parses the text and hands
 * it on, while messages reads back what the decoder logged through the swapped-in logging service.
 * The tests cover name mapping, payloads that must be rejected, values that are converted or
 * dropped instead, and integers too wide for 64 bits. Strictness differs by field: a quoted number
 * throws in one place and is converted in another, so a change to a shared reader can break rows
 * in several tests.
 */
#include "engine/async/clock.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace chat_decoder_testing {

using namespace vondi;

// Fixture that gives each test its own virtual clock and log buffer. Log counts therefore start
// afresh per test, but they add up across decodes inside one test.
class ChatDecoderTest : public ::testing::Test {
protected:
    // Holds time still while a test runs, which lets a timestamp that falls back to now be
    // compared for exact equality. Declared first, so it is in place before the logging service is
    // built and outlives it.
    engine::ScopedVirtualClock clock;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    // The instance that was active before SetUp, held so that TearDown can reinstate it. Without
    // that, later tests in the same process would go on logging into this test's buffer.
    std::shared_ptr<AppLoggingService> previousLogs;

    void SetUp() override {
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    void TearDown() override { AppLoggingService::replaceInstanceForTesting(previousLogs); }

    // Parses first and decodes second, so the payload must be well-formed JSON. Malformed text
    // would fail in Json::parse and never reach the decoder under test.
    static GoAgentEvent decode(const std::string& name, const std::string& json, std::int64_t sequence = 0) {
        return GoAgentEvent::fromSseData(name, Json::parse(json), sequence);
    }
    // Returns the buffered messages that start with the prefix, oldest first as buffered. Records
    // whose message is missing or is not a string are skipped.
    std::vector<std::string> messages(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            const Json* message = record.findMember("message");
            // Searching backwards from position 0 can only match at the very start, so this is a
            // starts-with test and not a substring search.
            if (message && message->is_string() && message->get<std::string>().rfind(prefix, 0) == 0) {
                out.push_back(message->get<std::string>());
            }
        }
        return out;
    }
};

TEST_F(ChatDecoderTest, EveryWireNameAndAliasGivesItsType) {
    using T = GoAgentEventType;
    struct Row {
        const char* name;
        T type;
        // An empty object is enough for nearly every name, which also shows that their fields are
        // optional. The "snapshot" row overrides it because that event throws without a sessions
        // list.
        const char* data = "{}";
    };
    const Row rows[] = {
        {"connected", T::connected},
        {"token", T::token},
        {"part", T::part},
        {"part_created", T::part},
        {"part_updated", T::part},
        {"part_completed", T::part},
        {"part.created", T::part},
        {"part.updated", T::part},
        {"part.completed", T::part},
        {"thinking", T::thinking},
        {"tool_call", T::toolCall},
        {"tool_result", T::toolResult},
        {"state_update", T::stateUpdate},
        {"run_completed", T::runCompleted},
        {"user_message", T::userMessage},
        {"clear_chat", T::clearChat},
        {"state_changed", T::stateChanged},
        {"transcript.snapshot", T::transcriptSnapshot},
        {"board.snapshot", T::boardSnapshot},
        {"subagents.snapshot", T::subagentsSnapshot},
        {"runtime.snapshot", T::runtimeSnapshot},
        {"chat.changed", T::chatChanged},
        {"chat.reset_required", T::chatResetRequired},
        {"status_changed", T::statusChanged},
        {"compaction", T::compaction},
        {"background_task_created", T::backgroundTaskCreated},
        {"background_task_started", T::backgroundTaskStarted},
        {"background_task_completed", T::backgroundTaskCompleted},
        {"background_task_failed", T::backgroundTaskFailed},
        {"background_task_cancelled", T::backgroundTaskCancelled},
        {"background_task_event", T::backgroundTaskEvent},
        {"question", T::question},
        {"question_answered", T::questionAnswered},
        {"question_timeout", T::questionTimeout},
        {"permission_request", T::permissionRequest},
        {"permission_result", T::permissionResult},
        {"todos_updated", T::todosUpdated},
        {"mcp_connecting", T::mcpConnecting},
        {"mcp_ready", T::mcpReady},
        {"mcp_failed", T::mcpFailed},
        {"lsp_installing", T::lspInstalling},
        {"lsp_ready", T::lspReady},
        {"image_analysis", T::imageAnalysis},
        {"assessment_entity_changed", T::assessmentEntityChanged},
        {"snapshot", T::peerStatusSnapshot, R"({"sessions":[]})"},
        {"peer_status", T::peerStatus},
        {"workspace_changed", T::workspaceChanged},
        {"chat_trigger_updated", T::chatTriggerUpdated},
        {"complete", T::complete},
        {"error", T::error},
        {"heartbeat", T::heartbeat},
        {"close", T::close},
    };
    // A set, because aliases share a type: the seven "part" spellings count once. When the enum
    // and its count grow, the size check below fails until a row for the new type is added.
    std::set<T> covered;
    for (const Row& row : rows) {
        const GoAgentEvent event = decode(row.name, row.data, 9);
        EXPECT_EQ(event.type, row.type) << row.name;
        EXPECT_EQ(event.sequence, 9) << row.name;
        // A missing session_id reads as an empty string, whereas one of the wrong type throws, as
        // the next test shows.
        EXPECT_EQ(event.sessionId, "") << row.name;
        covered.insert(row.type);
    }
    // Every type but the one the stream client makes itself.
    EXPECT_EQ(covered.size(), static_cast<std::size_t>(goAgentEventTypeCount - 1));
    // The size check alone would still pass if this type had slipped in while another was missing,
    // so its absence is checked separately.
    EXPECT_FALSE(covered.count(T::disconnected));
    EXPECT_EQ(toString(T::peerStatusSnapshot), "GoAgentEventType.peerStatusSnapshot");
    EXPECT_EQ(toString(T::close), "GoAgentEventType.close");
    // Must come before the loop below, which logs this very message on purpose.
    EXPECT_TRUE(messages("Unknown SSE event type").empty());

    // Names compare exactly.
    for (const char* name : {"future_thing", "Token", "part.deleted", " token"}) {
        // Taken afresh on each pass because the buffer keeps the warnings of earlier names. The
        // check then proves exactly one new line per unknown name.
        const std::size_t before = messages("Unknown SSE event type").size();
        const GoAgentEvent event = decode(name, R"({"session_id":"s","content":5})");
        EXPECT_EQ(event.type, T::stateUpdate) << name;
        EXPECT_EQ(event.sessionId, "s");
        // The content of 5 would throw for "token", but under an unknown name it is passed over.
        // The event still arrives as a stateUpdate with its session id, so a newer server's event
        // does not break the stream.
        EXPECT_FALSE(event.content);
        EXPECT_EQ(messages("Unknown SSE event type").size(), before + 1);
        EXPECT_EQ(messages("Unknown SSE event type").back(), std::string("Unknown SSE event type: ") + name);
    }
}

// One badly typed field must reject the event as a whole, with no partly filled result. Each row
// names the event as well as the payload, because the same key can be strict under one name and
// ignored under another.
TEST_F(ChatDecoderTest, ValuesOfTheWrongTypeFailTheWholeEvent) {
    struct Row {
        const char* name;
        const char* data;
    };
    // A few rows pin a fallback as well as a type. With
    // {"status_changed":{"newStatus":null},"newStatus":4} the nested null is passed over, the
    // top-level 4 is read, and that is what throws. A null "answer" falls through to "content" in
    // the same way. The message_count rows show that this count accepts neither 1.5 nor "3",
    // unlike the token counts in the next test.
    const Row rows[] = {
        {"token", R"({"session_id":5})"},
        {"connected", R"({"status":5})"},
        {"connected", R"({"agent_type":true})"},
        {"connected", R"({"state_version":"12"})"},
        {"connected", R"({"worker_connected":"yes"})"},
        {"connected", R"({"message_count":1.5})"},
        {"connected", R"({"message_count":"3"})"},
        {"connected", R"({"worker_kind":1})"},
        {"connected", R"({"worker_id":{}})"},
        {"connected", R"({"worker_network_id":[]})"},
        {"connected", R"({"worker_capabilities":{}})"},
        {"token", R"({"content":5})"},
        {"token", R"({"stream_offset":"3"})"},
        {"part", R"({"part":"x"})"},
        {"thinking", R"({"content":[]})"},
        {"tool_call", R"({"tool_call":"x"})"},
        {"tool_result", R"({"tool_result":[]})"},
        {"state_update", R"({"state":{"status":1}})"},
        {"state_update", R"({"state":{"current_tool":2}})"},
        {"state_update", R"({"state":{"metadata":"m"}})"},
        {"user_message", R"({"content":1})"},
        {"user_message", R"({"message_id":1})"},
        {"user_message", R"({"admission_id":true})"},
        {"user_message", R"({"request_id":{}})"},
        {"state_changed", R"({"content":5})"},
        {"state_changed", R"({"state_diff":[]})"},
        {"status_changed", R"({"new_status":1})"},
        {"status_changed", R"({"status_changed":{"subState":2}})"},
        {"status_changed", R"({"oldStatus":3})"},
        {"status_changed", R"({"status_changed":{"newStatus":null},"newStatus":4})"},
        {"compaction", R"({"compaction":{"summary":3}})"},
        {"compaction", R"({"model_name":1})"},
        {"question", R"({"question":"x"})"},
        {"question_timeout", R"({"question":3})"},
        {"question_answered", R"({"answer":5})"},
        {"question_answered", R"({"answer":null,"content":5})"},
        {"complete", R"({"finish_reason":1})"},
        {"error", R"({"error":1})"},
        {"todos_updated", R"({"state":{"metadata":1}})"},
        {"todos_updated", R"({"todos":[{"id":5}]})"},
        {"todos_updated", R"({"todos":[{"humanOwned":"yes"}]})"},
        {"background_task_created", R"({"content":7})"},
        {"permission_request", R"({"permission":"x"})"},
        {"permission_request", R"({"permission":{"data":[]}})"},
        {"permission_result", R"({"permission_result":{"rule":1}})"},
        {"permission_result", R"({"permission_result":"x"})"},
        {"mcp_connecting", R"({"state":{"metadata":5}})"},
        {"mcp_ready", R"({"state":{"metadata":{"server_id":1}}})"},
        {"mcp_failed", R"({"state":{"metadata":{"error":1}}})"},
        {"lsp_ready", R"({"content":1})"},
        {"image_analysis", R"({"imageId":1})"},
        {"image_analysis", R"({"assessmentId":2})"},
        {"assessment_entity_changed", R"({"entityIds":"x"})"},
        {"assessment_entity_changed", R"({"action":1})"},
        {"workspace_changed", R"({"changes":{}})"},
        {"chat_trigger_updated", R"({"chat_trigger":"x"})"},
        {"snapshot", R"({"sessions":[1]})"},
        {"snapshot", R"({"sessions":[{"status":1}]})"},
        {"peer_status", R"({"status":5})"},
    };
    for (const Row& row : rows) {
        EXPECT_THROW(decode(row.name, row.data), TypeError) << row.name << " " << row.data;
    }
    struct Snapshot {
        const char* data;
        const char* message;
    };
    // A sessions value that is absent or not a list raises FormatException, not TypeError, and the
    // text names the kind found. A missing key is reported as Null. Bad entries inside a real list
    // are TypeErrors and belong to the table above.
    const Snapshot snapshots[] = {
        {"{}", "snapshot payload must carry a sessions list, got Null"},
        {R"({"sessions":{}})", "snapshot payload must carry a sessions list, got Map"},
        {R"({"sessions":"a"})", "snapshot payload must carry a sessions list, got String"},
    };
    for (const Snapshot& s : snapshots) {
        // Written out by hand because the message text is compared too. If nothing is thrown,
        // ADD_FAILURE records it and the loop goes on to the next payload.
        try {
            decode("snapshot", s.data);
            ADD_FAILURE() << s.data;
        } catch (const FormatException& e) {
            EXPECT_EQ(std::string(e.what()), s.message);
        }
    }
}

TEST_F(ChatDecoderTest, LenientReadsAndFieldValues) {
    // Read once, and still equal to what later decodes fall back to because the clock is virtual.
    // A missing, boolean or unparsable timestamp gives this value and does not throw.
    const DateTime now = DateTime::now();
    EXPECT_EQ(decode("heartbeat", "{}").timestamp, now);
    EXPECT_EQ(decode("heartbeat", R"({"timestamp":true})").timestamp, now);
    EXPECT_EQ(decode("heartbeat", R"({"timestamp":"not a time"})").timestamp, now);
    // The expected value comes from the same parser the rest of the code uses, so this checks that
    // the decoder delegates to it, not how the number is interpreted.
    EXPECT_EQ(decode("heartbeat", R"({"timestamp":1700000000})").timestamp, *parseChatTimestamp(Json(1700000000)));
    EXPECT_EQ(decode("heartbeat", R"({"timestamp":"2026-03-01T10:00:00Z"})").timestamp,
              *parseChatTimestamp(Json("2026-03-01T10:00:00Z")));

    // Input tokens: a non-zero "llm_input_tokens" wins, else the usage's last count.
    struct Tokens {
        const char* data;
        std::optional<std::int64_t> input;
        std::optional<std::int64_t> output;
    };
    // Token counts are lenient: "8" becomes 8, and 7.9 and 3.7 are cut to 7 and 3, not rounded.
    // 1e300 does not fit a 64-bit integer and gives no value, and a token_usage that is not an
    // object is ignored.
    const Tokens tokens[] = {
        {R"({"llm_input_tokens":0,"token_usage":{"last_input_tokens":7,"last_output_tokens":"8"}})", 7, 8},
        {R"({"token_usage":{"last_input_tokens":7.9}})", 7, std::nullopt},
        {R"({"llm_input_tokens":"12","llm_output_tokens":3.7,"token_usage":{"last_input_tokens":7}})", 12, 3},
        {R"({"llm_input_tokens":1e300})", std::nullopt, std::nullopt},
        {R"({"token_usage":"lots"})", std::nullopt, std::nullopt},
    };
    for (const Tokens& t : tokens) {
        const GoAgentEvent event = decode("connected", t.data);
        EXPECT_EQ(event.lastInputTokens, t.input) << t.data;
        EXPECT_EQ(event.lastOutputTokens, t.output) << t.data;
    }
    const GoAgentEvent connected =
        decode("connected", R"({"status":" Running ","agent_type":"plan","compaction_threshold_tokens":"900",
                                "worker_connected":true,"message_count":3,"worker_capabilities":["a"],
                                "token_usage":{"input":5,"cost":2.9,"note":"x","bad":[1]}})");
    // The status is matched after trimming and without regard to case, so " Running " is still
    // recognised.
    EXPECT_EQ(connected.status, SessionRuntimeStatus::running);
    EXPECT_EQ(connected.agentType, AgentType::plan);
    EXPECT_EQ(connected.compactionThresholdTokens, 900);
    EXPECT_EQ(connected.workerConnected, true);
    // Usage entries that are not numbers are dropped one by one without spoiling the rest: "note"
    // and "bad" vanish, 5 stays and 2.9 is cut to 2.
    EXPECT_EQ(connected.tokenUsage, (TokenCounters{{"cost", 2}, {"input", 5}}));
    EXPECT_FALSE(connected.stateVersion);

    const GoAgentEvent token = decode("token", R"({"content":"hé","stream_offset":12.9})");
    EXPECT_EQ(token.content, "hé");
    EXPECT_EQ(token.streamOffset, 12);
    // An offset out of range is treated as absent, while the quoted "3" in the previous test
    // throws. Only real numbers are accepted here.
    EXPECT_FALSE(decode("token", R"({"stream_offset":1e300})").streamOffset);

    // Precedence between duplicate spellings: the nested new_status beats the top-level newStatus,
    // and subState beats sub_state. With no nested sub-state present, the top-level one is used.
    const GoAgentEvent status = decode(
        "status_changed",
        R"({"status_changed":{"new_status":"busy"},"newStatus":"ignored","subState":"top","sub_state":"x","subagent_session_id":"  "})");
    EXPECT_EQ(status.newStatus, "busy");
    EXPECT_EQ(status.subState, "top");
    // An id made only of blanks counts as none.
    EXPECT_FALSE(status.subagentSessionId);
    EXPECT_EQ(decode("status_changed", R"({"subagent_session_id":"sub-1"})").subagentSessionId, "sub-1");

    // Only some events look at "question". Here a plain string is ignored, though the same string
    // throws for a "question" event.
    EXPECT_FALSE(decode("question_answered", R"({"question":"x","answer":"yes"})").question);
    const GoAgentEvent asked = decode("question", R"({"question":{"id":"q1","question":"Which?"}})");
    ASSERT_TRUE(asked.question);
    EXPECT_EQ(asked.question->id, "q1");
    EXPECT_FALSE(decode("question", R"({"question":null})").question);

    // Task fields are read from state.metadata, in snake case or camel case: task_id and
    // currentTool both arrive.
    const GoAgentEvent task =
        decode("background_task_started", R"({"content":"go","state":{"metadata":{"task_id":"t1","progress":null,
                                               "currentTool":"grep","resultAvailable":"yes","created_at":1700000000}}})");
    ASSERT_TRUE(task.backgroundTask);
    EXPECT_EQ(task.content, "go");
    EXPECT_EQ(task.backgroundTask->backgroundTaskId, "t1");
    // The payload has no subagent session id, so one is derived from the task id: "t1" gives
    // "subagent_t1".
    EXPECT_EQ(task.backgroundTask->subagentSessionId, "subagent_t1");
    // A progress key holding null reads as 0. The bare event below has no such key and its
    // progress stays empty, so callers can tell the two apart.
    EXPECT_EQ(task.backgroundTask->progress, 0);
    EXPECT_EQ(task.backgroundTask->currentTool, "grep");
    EXPECT_TRUE(task.backgroundTask->resultAvailable);
    EXPECT_EQ(task.backgroundTask->createdAt, parseChatTimestamp(Json(1700000000)));
    EXPECT_FALSE(task.backgroundTask->startedAt);
    // A state that is not an object still yields a task, with its fields at their defaults. With
    // no task id the derived session id is empty, not a lone "subagent_".
    const GoAgentEvent bare = decode("background_task_failed", R"({"state":"gone"})");
    EXPECT_FALSE(bare.backgroundTask->progress);
    EXPECT_EQ(bare.backgroundTask->subagentSessionId, "");

    const GoAgentEvent workspace = decode(
        "workspace_changed",
        R"({"changes":[{"path":" a.txt ","kind":"created"},{"path":"","kind":"changed"},{"path":"b","kind":"moved"},3],"rescan":"true"})");
    ASSERT_TRUE(workspace.workspaceChange);
    // One of four entries survives. The empty path, the unknown kind "moved" and the bare 3 are
    // skipped without failing the event. This is an ASSERT because the next line indexes the first
    // element.
    ASSERT_EQ(workspace.workspaceChange->changes.size(), 1u);
    EXPECT_EQ(workspace.workspaceChange->changes[0].path, "a.txt");
    // Only a JSON true would do here: the string "true" is not converted, unlike the "yes"
    // accepted for resultAvailable above.
    EXPECT_FALSE(workspace.workspaceChange->rescan);

    const GoAgentEvent trigger = decode("chat_trigger_updated", "{}");
    ASSERT_TRUE(trigger.chatTrigger);
    EXPECT_EQ(trigger.chatTrigger->id, "");

    // A state of the wrong type is treated as empty, giving a count of 0 and no server id. Wrongly
    // typed metadata inside a proper state throws instead.
    const GoAgentEvent ready = decode("mcp_ready", R"({"state":"x"})");
    EXPECT_EQ(ready.toolCount, 0);
    EXPECT_FALSE(ready.serverId);
    const GoAgentEvent ready2 = decode("mcp_ready", R"({"state":{"metadata":{"server_id":"m","tool_count":"4"}}})");
    EXPECT_EQ(ready2.serverId, "m");
    EXPECT_EQ(ready2.toolCount, 4);
    EXPECT_EQ(decode("mcp_failed", R"({"state":{"metadata":{"error":"boom"}}})").mcpError, "boom");

    // Compaction fields may sit at the top level or under "compaction". When both are present the
    // nested one wins, as 3 does over 9 below.
    const GoAgentEvent compaction = decode("compaction", R"({"original_count":"10","summary":" short ","x":1})");
    EXPECT_EQ(compaction.compaction->originalCount, 10);
    EXPECT_EQ(compaction.compaction->summary, "short");
    EXPECT_EQ(decode("compaction", R"({"compaction":{"compacted_count":3},"compacted_count":9})").compaction->compactedCount, 3);

    const GoAgentEvent changed = decode("assessment_entity_changed", R"({"entityIds":["a",5,null],"entityType":"lineItem"})");
    // Ids are turned into text and none is dropped, so 5 becomes "5" and null becomes the word
    // "null". The list keeps its length and order.
    EXPECT_EQ(changed.entityChange->entityIds, (std::vector<std::string>{"a", "5", "null"}));
    EXPECT_EQ(changed.entityChange->entityType, "lineItem");

    const GoAgentEvent permission =
        decode("permission_request", R"({"permission":{"id":"p","kind":"bash","suggested_rule":"allow"}})");
    EXPECT_EQ(permission.permission->suggestedRule, "allow");
    // Missing permission data becomes an empty object, so it can be dereferenced here. Data given
    // as a list throws.
    EXPECT_EQ(*permission.permission->data, Json::object());

    const GoAgentEvent peers = decode("snapshot", R"({"sessions":[{"session_id":"a","status":"busy"},{}]})");
    ASSERT_EQ(peers.peerStatuses->size(), 2u);
    EXPECT_EQ((*peers.peerStatuses)[0].status, "busy");
    // An empty session object is kept with a blank id, where a blank workspace path would have
    // been dropped.
    EXPECT_EQ((*peers.peerStatuses)[1].sessionId, "");
    // A single peer_status uses the same list field as a snapshot, holding one element, so
    // consumers can handle both alike.
    EXPECT_EQ(decode("peer_status", R"({"session_id":"b","status":"idle"})").peerStatuses->at(0).sessionId, "b");
}

// State versions can outgrow 64 bits and must survive digit for digit, whether they arrive as text
// or as a bare JSON number.
TEST_F(ChatDecoderTest, WideNumbersStayExact) {
    const std::string thirty = "123456789012345678901234567890";
    const GoAgentEvent changed = decode("state_changed", R"({"content":")" + thirty + R"(","state_diff":{"a":1}})");
    ASSERT_TRUE(changed.stateVersion);
    EXPECT_EQ(changed.stateVersion->toString(), thirty);
    // The two values differ only in the last of 30 digits. Passing through a double would make
    // them equal and this comparison would fail.
    EXPECT_LT(*BigInt::parse("123456789012345678901234567889"), *changed.stateVersion);
    EXPECT_EQ(changed.stateDiff->dump(), R"({"a":1})");
    // Content that is text but not a number leaves the version empty and does not throw, whereas a
    // numeric content of 5 does.
    const GoAgentEvent notANumber = decode("state_changed", R"({"content":"v12"})");
    EXPECT_EQ(notANumber.type, GoAgentEventType::stateChanged);
    EXPECT_FALSE(notANumber.stateVersion);

    const std::string twoToThe70 = "1180591620717411303424";
    const GoAgentEvent connected = decode("connected", R"({"state_version":)" + twoToThe70 + "}");
    ASSERT_TRUE(connected.stateVersion);
    EXPECT_EQ(connected.stateVersion->toString(), twoToThe70);
    // A double holds 2 to the power 70 exactly, so the round trip alone would not reveal a loss.
    // Its neighbour, one higher, would round to the same double, which makes this the telling
    // check.
    EXPECT_NE(*connected.stateVersion, *BigInt::parse("1180591620717411303425"));

    const GoAgentEvent snapshot = decode("runtime.snapshot", R"({"state_version":)" + twoToThe70 + R"(,"x":"y"})");
    ASSERT_TRUE(snapshot.payload);
    const Json* version = snapshot.payload->findMember("state_version");
    ASSERT_TRUE(version);
    EXPECT_EQ(BigInt::fromJson(*version), BigInt::parse(twoToThe70));
    // The raw payload must also write the number back unchanged, with its keys in the order they
    // came.
    EXPECT_EQ(snapshot.payload->dump(), R"({"state_version":)" + twoToThe70 + R"(,"x":"y"})");
}

}  // namespace chat_decoder_testing
