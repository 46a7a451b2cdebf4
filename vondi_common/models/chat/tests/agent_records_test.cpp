// Session records, lenient readers, the big integer and the small payloads.

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/agent_payloads.h"
#include "vondi_common/models/chat/agent_session.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/utils/big_int.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include "engine/async/clock.h"

#include "vondi_common/models/chat/tests/chat_test_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using chat_test::parse;

// The two ways in differ. fromJson takes a JSON number, cuts any fraction toward zero and refuses
// text and null, while parse takes text holding whole decimal digits with an optional sign. The
// later checks cover ordering, equality and the narrowing to 64 bits, which gives an empty result
// instead of a wrapped one.
TEST(BigInt, ParsesTruncatesAndCompares) {
    struct Row {
        const char* json;
        // Empty where fromJson must refuse the value.
        std::optional<std::string> expected;
    };
    // 18446744073709551615 is 2^64 - 1, already past the signed 64-bit range, and the longer rows
    // fit no built-in integer. A negative fraction is cut toward zero as well, so -2.9 gives -2
    // and not -3, and -0.5 gives plain 0 without a minus sign.
    const Row rows[] = {
        {"0", "0"},
        {"-0", "0"},
        {"42", "42"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"1180591620717411303424", "1180591620717411303424"},  // 2^70, kept from its digits
        {"-123456789012345678901234567890", "-123456789012345678901234567890"},
        {"2.9", "2"},
        {"-2.9", "-2"},
        {"-0.5", "0"},
        {"1e21", "1000000000000000000000"},
        {"\"12\"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Row& row : rows) {
        auto value = BigInt::fromJson(parse(row.json));
        // Comparing the printed digits checks every digit of values that no built-in type could
        // hold. The conditional turns a refused value into an empty optional, so one comparison
        // serves both outcomes.
        EXPECT_EQ(value ? std::optional(value->toString()) : std::nullopt, row.expected) << row.json;
    }
    // A plus sign and leading zeros are accepted but do not survive printing.
    EXPECT_EQ(BigInt::parse("+007")->toString(), "7");
    // Unlike fromJson, parse does not truncate: "1.5" and "1e3" are refused outright. The last
    // entry is an Arabic-Indic digit one, so digits outside ASCII are refused too.
    for (const char* bad : {"", "-", "1.5", " 1", "1e3", "0x10", "١"}) EXPECT_FALSE(BigInt::parse(bad)) << bad;
    EXPECT_FALSE(BigInt::fromReal(std::numeric_limits<double>::infinity()));

    // Ordered pairs, each strictly below the next.
    const char* ascending[] = {"-1180591620717411303425", "-1180591620717411303424", "-10", "-9", "0", "9",
                               "10", "18446744073709551615", "1180591620717411303424", "1180591620717411303425"};
    // Comparing the digits as plain text would fail here: "10" sorts before "9" as text, and among
    // negative numbers the longer one is the smaller, as in -10 < -9. The bound i + 1 keeps the
    // second index inside the array.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        BigInt a = *BigInt::parse(ascending[i]);
        BigInt b = *BigInt::parse(ascending[i + 1]);
        EXPECT_LT(a, b) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_NE(a, b);
    }
    // Two texts one unit apart beyond a double's precision stay apart.
    EXPECT_NE(*BigInt::fromJson(parse("1180591620717411303424")), *BigInt::fromJson(parse("1180591620717411303425")));
    // The JSON route and the text route must meet in the same value. Near 2^70 neighbouring
    // doubles lie 2^18 apart, so a detour through a double would merge this number with many
    // others.
    EXPECT_EQ(*BigInt::fromJson(parse("1180591620717411303424")), *BigInt::parse("1180591620717411303424"));

    // The lowest 64-bit value has a magnitude one above the highest, so code that negates it
    // within 64 bits would overflow. It has to come back unchanged.
    EXPECT_EQ(BigInt(std::numeric_limits<std::int64_t>::min()).toInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(BigInt::parse("9223372036854775807")->toInt64(), std::numeric_limits<std::int64_t>::max());
    // One step past either end of the range gives an empty result: the highest value is
    // 9223372036854775807 and the lowest is -9223372036854775808.
    EXPECT_FALSE(BigInt::parse("9223372036854775808")->toInt64());
    EXPECT_FALSE(BigInt::parse("-9223372036854775809")->toInt64());
    EXPECT_TRUE(BigInt().isZero());
    EXPECT_EQ(truncateToInt64(-2.9), -2);
    // This double is exactly 2^63, one above the highest 64-bit integer. That integer has no exact
    // double and rounds up to 2^63, so a range check written as "not greater than the maximum"
    // would let this value through to an overflowing cast.
    EXPECT_FALSE(truncateToInt64(9223372036854775808.0));
    EXPECT_FALSE(truncateToInt64(1e300));
}

// Each row sends one value through all five readers. None of them throws: a value that cannot be
// read gives 0, false, an empty string or an empty optional, depending on the reader.
TEST(LenientReaders, NeverFail) {
    struct Row {
        const char* json;  // nullptr for none
        std::int64_t asInt;
        std::optional<std::int64_t> asNullableInt;
        bool asBool;
        std::string asString;
    };
    // A number is true when it is not zero, even one as small as -1.5e-7, whose integer is 0. Text
    // follows another rule: "1", "yes" and "true" count in any case and with spaces around them,
    // while " -12 " reads as the integer -12 but as false. Where the nullable reader finds no
    // integer, the plain one gives 0.
    const Row rows[] = {
        {nullptr, 0, std::nullopt, false, ""},
        {"null", 0, std::nullopt, false, ""},
        {"7", 7, 7, true, "7"},
        {"2.9", 2, 2, true, "2.9"},
        {"-2.9", -2, -2, true, "-2.9"},
        {"0.0", 0, 0, false, "0.0"},
        {"1e300", 0, std::nullopt, true, "1e+300"},
        {"100000.0", 100000, 100000, true, "100000.0"},  // positional below 1e21
        {"1e20", 0, std::nullopt, true, "100000000000000000000.0"},  // beyond 64 bits: no integer
        {"-1.5e-7", 0, 0, true, "-1.5e-7"},
        {"0.000001", 0, 0, true, "0.000001"},
        {"-9223372036854775809", 0, std::nullopt, true, "-9223372036854775809"},  // rounds onto -2^63 as a double
        {"\" -12 \"", -12, -12, false, "-12"},
        {"\"abc\"", 0, std::nullopt, false, "abc"},
        {"\"99999999999999999999\"", 0, std::nullopt, false, "99999999999999999999"},
        {"\" Yes \"", 0, std::nullopt, true, "Yes"},
        {"\"1\"", 1, 1, true, "1"},
        {"\"TRUE\"", 0, std::nullopt, true, "TRUE"},
        {"\"no\"", 0, std::nullopt, false, "no"},
        {"true", 0, std::nullopt, true, "true"},
        {"false", 0, std::nullopt, false, "false"},
        {"[1]", 0, std::nullopt, false, "[1]"},
        {"{}", 0, std::nullopt, false, "{}"},
    };
    for (const Row& row : rows) {
        // The optional owns the parsed value for as long as the pointer below refers to it. The
        // row without JSON text leaves it empty, so the readers get a null pointer, which they
        // must treat like JSON null.
        std::optional<Json> value;
        if (row.json) value = parse(row.json);
        const Json* pointer = value ? &*value : nullptr;
        const char* label = row.json ? row.json : "(none)";
        EXPECT_EQ(intFromJson(pointer), row.asInt) << label;
        EXPECT_EQ(nullableIntFromJson(pointer), row.asNullableInt) << label;
        EXPECT_EQ(boolFromJson(pointer), row.asBool) << label;
        EXPECT_EQ(stringFromJson(pointer), row.asString) << label;
        // The nullable string reader differs from the plain one only in giving an empty optional
        // where the other gives an empty string.
        EXPECT_EQ(nullableStringFromJson(pointer),
                  row.asString.empty() ? std::nullopt : std::optional<std::string>(row.asString))
            << label;
    }
    // The cast to a const reference gives the temporary an address that can be taken. The
    // temporary lives until the end of the full expression, so the pointer stays valid during the
    // call.
    EXPECT_EQ(stringFromJson(&static_cast<const Json&>(Json("  padded  "))), "padded");

    // Entries without a readable integer are dropped instead of being counted as 0: the list, the
    // word, the number beyond 64 bits and the flag. The others are converted, " 42 " to 42 and
    // 12.9 to 12.
    TokenCounters usage = parseTokenUsage(
        parse(R"({"input_tokens":10,"output_tokens":" 42 ","cost":12.9,"list":[1],"bad":"x","huge":1e300,"flag":true})"));
    EXPECT_EQ(usage, (TokenCounters{{"input_tokens", 10}, {"output_tokens", 42}, {"cost", 12}}));
    // A reply that is not an object gives no counters and does not throw.
    EXPECT_TRUE(parseTokenUsage(parse("[]")).empty());
}

// AgentStatus and AgentType match the wire text exactly, so another case or a leading space falls
// back to idle or build. SessionRuntimeStatus trims and ignores case, and it falls back to
// unknown.
TEST(AgentEnums, ReadFromWireText) {
    EXPECT_EQ(AgentStatus::fromString("calling_ai"), AgentStatus::callingAi);
    EXPECT_EQ(AgentStatus::fromString("CALLING_AI"), AgentStatus::idle);
    EXPECT_EQ(AgentStatus::fromString(" saving"), AgentStatus::idle);
    EXPECT_EQ(AgentStatus::fromString(std::nullopt), AgentStatus::idle);
    EXPECT_EQ(AgentStatus(AgentStatus::toolCalling).wireValue(), "tool_calling");
    EXPECT_EQ(AgentType::fromString("plan"), AgentType::plan);
    EXPECT_EQ(AgentType::fromString("PLAN"), AgentType::build);
    EXPECT_EQ(AgentType::fromString(std::nullopt), AgentType::build);

    struct Row {
        std::optional<std::string_view> text;
        SessionRuntimeStatus expected;
    };
    const Row rows[] = {{"  RuNNing ", SessionRuntimeStatus::running}, {"unattached", SessionRuntimeStatus::unattached},
                        {"", SessionRuntimeStatus::unknown},            {"busy", SessionRuntimeStatus::unknown},
                        {std::nullopt, SessionRuntimeStatus::unknown}};
    for (const Row& row : rows) EXPECT_EQ(SessionRuntimeStatus::fromString(row.text), row.expected);
    EXPECT_TRUE(SessionRuntimeStatus(SessionRuntimeStatus::waiting).isOccupied());
    EXPECT_FALSE(SessionRuntimeStatus(SessionRuntimeStatus::idle).isOccupied());
    EXPECT_EQ(SessionRuntimeStatus(SessionRuntimeStatus::running).name(), "running");
    // toString puts the type name in front of the value, while name() gives the value alone and
    // wireValue() gives the text used in JSON.
    EXPECT_EQ(SseConnectionStatus(SseConnectionStatus::reconnecting).toString(), "SseConnectionStatus.reconnecting");
    EXPECT_EQ(WorkspacePathEventKind(WorkspacePathEventKind::removed).toString(), "WorkspacePathEventKind.removed");
    EXPECT_EQ(PendingQuestionSource(PendingQuestionSource::permission).toString(), "PendingQuestionSource.permission");
}

// The state reader throws on what it does not know, while the event that carries a state tolerates
// unknown text: it leaves the state empty and logs a warning. A value of the wrong JSON type
// throws from both.
TEST(AgentTriggerStates, ReadTrimmedUpperCased) {
    EXPECT_EQ(AgentTriggerState::fromJson(Json(" paused ")), AgentTriggerState::paused);
    EXPECT_EQ(AgentTriggerState::fromJson(Json("Complete")), AgentTriggerState::complete);
    EXPECT_EQ(AgentTriggerState(AgentTriggerState::disabled).wireValue(), "DISABLED");
    // The message is checked as well as the type, so the exception is caught by hand. FAIL()
    // reports the case where nothing is thrown.
    try {
        AgentTriggerState::fromJson(Json("sleeping"));
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Unknown agent trigger state: sleeping");
    }
    // Null is treated as an unknown state and gives a format failure, whereas a number is a type
    // error.
    EXPECT_THROW(AgentTriggerState::fromJson(Json()), FormatException);
    EXPECT_THROW(AgentTriggerState::fromJson(Json(3)), TypeError);

    engine::ScopedVirtualClock clock;
    // The logging service is shared by the whole process. A fresh one is put in its place so that
    // the records can be counted here, and the previous one is kept to be put back after the loop.
    auto previousLog = AppLoggingService::replaceInstanceForTesting(std::make_shared<AppLoggingService>());
    AppLoggingService::instance().initialize("test");
    struct Row {
        const char* json;
        std::string id;
        std::optional<AgentTriggerState> state;
        const char* warning;  // the record logged, or nullptr for none
    };
    // The warning quotes the text as it arrived, untrimmed: " later " keeps its spaces, which
    // gives two after the colon. A missing state is logged as null, and a null id becomes an empty
    // string.
    const Row rows[] = {{R"({"id":"t1","state":"firing"})", "t1", AgentTriggerState::firing, nullptr},
                        {R"({"id":null,"state":" later "})", "", std::nullopt, "Unknown chat trigger state:  later "},
                        {R"({})", "", std::nullopt, "Unknown chat trigger state: null"}};
    for (const Row& row : rows) {
        const auto& records = AppLoggingService::instance().bufferedRecords();
        // The size is taken before the call because the buffer keeps growing from row to row. Only
        // the difference shows whether this row logged something.
        std::size_t before = records.size();
        auto data = ChatTriggerStateEventData::fromJson(parse(row.json));
        EXPECT_EQ(data.id, row.id) << row.json;
        EXPECT_EQ(data.state, row.state) << row.json;
        EXPECT_EQ(records.size(), before + (row.warning ? 1 : 0)) << row.json;
        // The second condition keeps back() from being called on an empty buffer, or from picking
        // up an earlier row's record, when the expected warning did not arrive.
        if (row.warning && records.size() == before + 1) {
            EXPECT_EQ(records.back().value("message", std::string()), row.warning);
            EXPECT_EQ(records.back().value("level", std::string()), "warn");
        }
    }
    // A failed EXPECT does not leave the test, so this line is still reached after a mismatch and
    // later tests get the previous service back.
    AppLoggingService::replaceInstanceForTesting(previousLog);
    EXPECT_THROW(ChatTriggerStateEventData::fromJson(parse(R"({"state":1})")), TypeError);
}

TEST(AgentSessionRecords, QuestionsRosterAndUsage) {
    PendingQuestion q = PendingQuestion::fromJson(
        parse(R"({"id":"q1","question":"Which?","options":["a","b"],"multi_select":true,"header":"H","context":"C"})"));
    EXPECT_EQ(q.id, "q1");
    EXPECT_EQ(q.options, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(q.multiSelect);
    EXPECT_EQ(q.header, "H");
    EXPECT_EQ(q.source, PendingQuestionSource::askUser);
    PendingQuestion bare = PendingQuestion::fromJson(parse("{}"));
    EXPECT_EQ(bare.id + bare.question, "");
    EXPECT_FALSE(bare.options || bare.header || bare.context || bare.permission);
    // A missing key is fine, as the empty object above shows, but a key with the wrong JSON type
    // throws. That includes a single wrong element inside the options list.
    for (const char* wrong : {R"({"options":"a"})", R"({"options":[1]})", R"({"multi_select":"yes"})", R"({"id":1})"}) {
        EXPECT_THROW(PendingQuestion::fromJson(parse(wrong)), TypeError) << wrong;
    }

    SubagentRosterEntry entry = SubagentRosterEntry::fromJson(
        parse(R"({"subagent_session_id":"s1","teammate_id":"   ","agent_type":" explore ","task_status":"SUCCEEDED",)"
              R"("created_at":"2024-01-01T00:00:00Z"})"));
    // Optional text is trimmed, and a blank teammate id counts as none. The task status keeps its
    // capitals, and a missing status reads as unknown.
    EXPECT_EQ(entry.subagentSessionId, "s1");
    EXPECT_EQ(entry.status, SessionRuntimeStatus::unknown);
    EXPECT_FALSE(entry.teammateId);
    EXPECT_EQ(entry.agentType, "explore");
    EXPECT_EQ(entry.taskStatus, "SUCCEEDED");
    EXPECT_TRUE(entry.createdAt);
    EXPECT_FALSE(entry.updatedAt);
    EXPECT_THROW(SubagentRosterEntry::fromJson(parse(R"({"error":5})")), TypeError);

    GoAgentContextUsage usage = GoAgentContextUsage::fromJson(
        parse(R"({"total_tokens":"900","free_tokens":10.7,"context_limit":[],"prompt_names":["a",3,"b"],"estimated":true})"));
    // Counts are read leniently: the text "900" gives 900, 10.7 gives 10 and a list gives 0. The
    // name list skips its non-text element, unlike the options of a question, but a value that is
    // no list at all still throws, and so does a flag that is not a boolean.
    EXPECT_EQ(usage.totalTokens, 900);
    EXPECT_EQ(usage.freeTokens, 10);
    EXPECT_EQ(usage.contextLimit, 0);
    EXPECT_EQ(usage.promptNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(usage.estimated);
    EXPECT_THROW(GoAgentContextUsage::fromJson(parse(R"({"prompt_names":"a"})")), TypeError);
    EXPECT_THROW(GoAgentContextUsage::fromJson(parse(R"({"estimated":1})")), TypeError);

    GoAgentPlanSummary plan = GoAgentPlanSummary::fromJson(parse(R"({"id":"p","completed":"3","total":4.5})"));
    EXPECT_EQ(plan.id, "p");
    EXPECT_EQ(plan.completed, 3);
    EXPECT_EQ(plan.total, 4);
    GoAgentGoalSummary goal = GoAgentGoalSummary::fromJson(parse(R"({"objective":"o","pause_reason":"r","tokens_used":5})"));
    // The separators show which field is empty: status and blocker were not in the JSON and come
    // out as empty strings.
    EXPECT_EQ(goal.objective + "|" + goal.status + "|" + goal.pauseReason + "|" + goal.blocker, "o||r|");

    GoAgentMcpServer server{"m", "failed", 0, "down"};
    // Leaving the error out of copyWith keeps the old one, so a separate fourth argument is needed
    // to clear it. When both are given, clearing wins over the new text.
    EXPECT_EQ(server.copyWith("ready", 4).error, "down");
    EXPECT_EQ(server.copyWith("ready", 4, "other").error, "other");
    EXPECT_FALSE(server.copyWith("ready", 4, "other", true).error);
    EXPECT_EQ(server.copyWith("ready", 4).toolCount, 4);
    EXPECT_EQ((GoAgentLspServer{"l", "installing"}.copyWith("ready").status), "ready");

    // Matching trims and ignores case, and both spellings of cancelled end a task.
    for (const char* terminal : {"completed", " Complete", "FAILED", "error", "cancelled", "canceled"}) {
        EXPECT_TRUE(isTerminalBackgroundTaskState(terminal)) << terminal;
    }
    EXPECT_FALSE(isTerminalBackgroundTaskState("running"));
}

// A session needs its id, creation time and expiry time. Without one of them, or with a field of
// the wrong type, reading throws, whereas unknown words for the agent type fall back to a default.
TEST(AgentSessionRecords, SessionReplyIsValidated) {
    // The required fields without their braces, so that each case can append its own optional
    // fields.
    const std::string base =
        R"("session_id":"s1","created_at":"2024-01-01T00:00:00Z","expires_at":"2024-01-02T00:00:00Z")";
    AgentSession session = AgentSession::fromJson(parse(
        "{" + base +
        R"(,"name":"N","agent_type":"plan","status":"Running","message_count":4,"worker_connected":true,)"
        R"("worker_capabilities":["a",1],"dispatch_policy":"byo_required","updated_at":null})"));
    EXPECT_EQ(session.sessionId, "s1");
    EXPECT_EQ(session.name, "N");
    EXPECT_EQ(session.agentType, AgentType::plan);
    EXPECT_EQ(session.status, SessionRuntimeStatus::running);
    EXPECT_EQ(session.messageCount, 4);
    EXPECT_TRUE(session.workerConnected);
    EXPECT_TRUE(session.requiresOwnWorker());
    // An unknown agent type becomes build, and a missing status becomes unknown.
    AgentSession plain = AgentSession::fromJson(parse("{" + base + R"(,"agent_type":"nope"})"));
    EXPECT_EQ(plain.agentType, AgentType::build);
    EXPECT_EQ(plain.status, SessionRuntimeStatus::unknown);
    EXPECT_FALSE(plain.requiresOwnWorker());

    struct Row {
        std::string json;
        bool typeError;  // else a format failure
    };
    // Only text that fails to parse as a date is a format failure; a missing date is a type error.
    // The message count must be a whole number here, so 2.5 throws, where the plan summary above
    // turns 4.5 into 4.
    const Row rows[] = {
        {R"({"created_at":"2024-01-01T00:00:00Z","expires_at":"2024-01-02T00:00:00Z"})", true},
        {R"({"session_id":"s","expires_at":"2024-01-02T00:00:00Z"})", true},
        {R"({"session_id":"s","created_at":"2024-01-01T00:00:00Z"})", true},
        {R"({"session_id":"s","created_at":"yesterday","expires_at":"2024-01-02T00:00:00Z"})", false},
        {"{" + base + R"(,"updated_at":"later"})", false},
        {"{" + base + R"(,"agent_name":3})", true},
        {"{" + base + R"(,"error":{}})", true},
        {"{" + base + R"(,"message_count":2.5})", true},
        {"{" + base + R"(,"worker_connected":"yes"})", true},
        {"{" + base + R"(,"worker_id":7})", true},
        {"{" + base + R"(,"worker_capabilities":"all"})", true},
        {R"({"session_id":5,"created_at":"2024-01-01T00:00:00Z","expires_at":"2024-01-02T00:00:00Z"})", true},
    };
    for (const Row& row : rows) {
        if (row.typeError) {
            EXPECT_THROW(AgentSession::fromJson(parse(row.json)), TypeError) << row.json;
        } else {
            EXPECT_THROW(AgentSession::fromJson(parse(row.json)), FormatException) << row.json;
        }
    }
}

TEST(AgentPayloads, TodosAndWorkspaceChanges) {
    GoAgentTodoItem todo = GoAgentTodoItem::fromJson(parse(R"({"id":"t","content":"Do","priority":"high","humanOwned":false})"));
    EXPECT_EQ(todo.id + "|" + todo.content + "|" + todo.status, "t|Do|pending");
    for (const char* wrong : {R"({"priority":1})", R"({"assignee":[]})", R"({"humanOwned":"no"})", R"({"status":2})"}) {
        EXPECT_THROW(GoAgentTodoItem::fromJson(parse(wrong)), TypeError) << wrong;
    }

    WorkspaceChangedEventData change = WorkspaceChangedEventData::fromJson(parse(
        R"({"changes":[{"path":" a.txt ","kind":"created"},{"path":"  ","kind":"changed"},{"path":"b","kind":"moved"},)"
        R"("c",{"path":"d","kind":"removed"},{"path":"e"}],"rescan":"true"})"));
    // Two of the six entries survive. Those with a blank path, an unknown kind, no kind, or that
    // are not objects are skipped without an error. ASSERT stops the test here because the lines
    // below index into the list.
    ASSERT_EQ(change.changes.size(), 2u);
    EXPECT_EQ(change.changes[0].path, "a.txt");
    EXPECT_EQ(change.changes[0].kind, WorkspacePathEventKind::created);
    EXPECT_EQ(change.changes[1].path, "d");
    EXPECT_EQ(change.changes[1].kind, WorkspacePathEventKind::removed);
    // The text "true" does not count as the JSON value true, and it does not throw either.
    EXPECT_FALSE(change.rescan);
    // A null list of changes is accepted, but the object in the next check is not.
    EXPECT_TRUE(WorkspaceChangedEventData::fromJson(parse(R"({"changes":null,"rescan":true})")).rescan);
    EXPECT_THROW(WorkspaceChangedEventData::fromJson(parse(R"({"changes":{}})")), TypeError);
}

}  // namespace
}  // namespace vondi
