// Transcript records: reading, writing and the derived values.

#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/chat_message.h"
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

// Converting to UTC first keeps the expected texts independent of the time zone of the machine
// that runs the tests.
std::string utcText(const std::optional<DateTime>& time) {
    return time ? time->toUtc().toIso8601String() : std::string("none");
}

// Three outcomes have to be told apart: a readable time, the current time for zero, negative
// numbers and the zero date, and no time at all for blank or unreadable values.
TEST(ChatTimestamp, ReadsEachKindOfValue) {
    engine::ScopedVirtualClock clock;
    // Rows marked "now" compare equal only if the clock does not advance between this reading and
    // the parsing below, hence the virtual clock.
    const std::string now = utcText(DateTime::now());
    struct Row {
        const char* json;
        std::string expected;  // UTC text, "now" or "none"
    };
    // The unit follows from the size of the number. Up to and including 10^12 it counts seconds;
    // above that, milliseconds. So 1000000000001 is 1000000000 seconds and 1 millisecond, which
    // lands in 2001, while the number just below it lands in the year 33658.
    const Row rows[] = {
        {"1000000000000", "+033658-09-27T01:46:40.000Z"},  // 10^12 still counts seconds
        {"1000000000001", "2001-09-09T01:46:40.001Z"},    // above it, milliseconds
        {"1700000000", "2023-11-14T22:13:20.000Z"},
        {"1700000000000", "2023-11-14T22:13:20.000Z"},  // the same instant in milliseconds
        {"1700000000.9", "2023-11-14T22:13:20.000Z"},   // a real counts by its integer part
        {"0", "now"},
        {"-5", "now"},
        {"-5.5", "now"},
        {"\"0001-01-01T00:00:00Z\"", "now"},  // a zero date
        {"\"  2024-03-01T10:00:00Z \"", "2024-03-01T10:00:00.000Z"},
        {"\"\"", "none"},
        {"\"   \"", "none"},
        {"\"no date\"", "none"},
        {"true", "none"},
        {"[]", "none"},
        {"null", "none"},
        {"1e300", "none"},                  // beyond 64 bits: unreadable, never a cast
        {"9000000000000000", "none"},       // milliseconds past DateTime's range
        {"18446744073709551615", "none"},   // above the signed range
        {"123456789012345678901234567890", "none"},
    };
    for (const Row& row : rows) {
        // The word "now" stands for the clock text taken above, which is not known when the table
        // is written.
        std::string expected = row.expected == "now" ? now : row.expected;
        EXPECT_EQ(utcText(parseChatTimestamp(parse(row.json))), expected) << row.json;
    }
    // Numbers give local times; text keeps its zone.
    EXPECT_FALSE(parseChatTimestamp(parse("1700000000"))->isUtc());
    EXPECT_TRUE(parseChatTimestamp(parse("\"2024-03-01T10:00:00Z\""))->isUtc());
    // The current time that replaces a zero is a local time too, like other times read from
    // numbers.
    EXPECT_FALSE(parseChatTimestamp(parse("0"))->isUtc());
}

// Type and status fall back differently. A missing, null or unknown type becomes text. A missing
// or null status stays empty, but an unknown one becomes pending.
TEST(ChatPart, ReadsTypeAndStatusWithFallbacks) {
    struct Row {
        const char* json;
        PartType type;
        std::optional<ToolPartState> status;
    };
    // Matching is exact, so "Reasoning" with a capital is an unknown type and reads as text.
    const Row rows[] = {
        {R"({})", PartType::text, std::nullopt},
        {R"({"type":"llm_response","status":"completed"})", PartType::llmResponse, ToolPartState::completed},
        {R"({"type":"step_finish","status":null})", PartType::stepFinish, std::nullopt},
        {R"({"type":"Reasoning","status":"done"})", PartType::text, ToolPartState::pending},
        {R"({"type":null,"status":"blocked"})", PartType::text, ToolPartState::blocked},
    };
    for (const Row& row : rows) {
        Part part = Part::fromJson(parse(row.json));
        EXPECT_EQ(part.type, row.type) << row.json;
        EXPECT_EQ(part.status, row.status) << row.json;
    }
    EXPECT_EQ(PartType(PartType::llmRequest).toString(), "PartType.llmRequest");
    EXPECT_EQ(ToolPartState(ToolPartState::running).toString(), "ToolPartState.running");
}

// The fallbacks cover unknown words and nulls only. A value of another JSON type throws, also
// inside the nested tool object.
TEST(ChatPart, WrongJsonTypesFail) {
    const char* rows[] = {
        R"({"type":3})",
        R"({"status":true})",
        R"({"tool":[]})",
        R"({"id":{}})",
        R"({"metadata":"x"})",
        R"({"tool":{"name":5}})",
        R"({"tool":{"function":"f"}})",
    };
    for (const char* row : rows) EXPECT_THROW(Part::fromJson(parse(row)), TypeError) << row;
    // One element that is not an object fails the whole message; the valid part before it is not
    // returned on its own.
    EXPECT_THROW(AgentMessage::fromJson(parse(R"({"parts":[{"id":"p"},"x"]})")), TypeError);
    EXPECT_THROW(AgentMessage::fromJson(parse(R"({"parts":{}})")), TypeError);
}

// The presence of the "function" key selects the shape. With it, the id comes from "id" and the
// name and arguments from the nested object; without it, they come from "tool_call_id", "name" and
// "arguments" at the top level.
TEST(ChatToolData, ReadsBothShapes) {
    struct Row {
        const char* json;
        std::string toolCallId;
        std::string name;
        std::string arguments;  // "none" or the object's text
    };
    // Arguments may be an object or text holding one. Text that does not parse, or parses to
    // something else such as [1,2], leaves them empty without an error. A null "function" still
    // selects the nested shape, so the "tool_call_id" and "name" beside it are ignored.
    const Row rows[] = {
        {R"({"id":"c1","function":{"name":"search","arguments":"{\"q\":\"roof\"}"}})", "c1", "search",
         R"({"q":"roof"})"},
        {R"({"id":"c1","function":{"name":"search","arguments":"[1,2]"}})", "c1", "search", "none"},
        {R"({"id":"c1","function":{"name":"search","arguments":"not json"}})", "c1", "search", "none"},
        {R"({"id":"c1","function":{"name":"search","arguments":""}})", "c1", "search", "none"},
        {R"({"function":null,"tool_call_id":"t9","name":"n"})", "", "", "none"},
        {R"({"tool_call_id":"t1","name":"read","arguments":{"path":"a"}})", "t1", "read", R"({"path":"a"})"},
        {R"({"tool_call_id":"t1","name":"read","arguments":"{\"path\":\"b\"}"})", "t1", "read", R"({"path":"b"})"},
        {R"({"tool_call_id":"t1","arguments":"{broken"})", "t1", "", "none"},
        {R"({"tool_call_id":"t1","arguments":7})", "t1", "", "none"},
        {R"({"tool_call_id":null,"name":null})", "", "", "none"},
    };
    for (const Row& row : rows) {
        ToolPartData data = ToolPartData::fromJson(parse(row.json));
        EXPECT_EQ(data.toolCallId, row.toolCallId) << row.json;
        EXPECT_EQ(data.name, row.name) << row.json;
        EXPECT_EQ(data.arguments ? data.arguments->dump() : "none", row.arguments) << row.json;
    }
    // The nested shape describes the call alone: input, output, error and teammate are left empty
    // even when the JSON has them. The flat shape below reads the same four fields.
    ToolPartData call = ToolPartData::fromJson(parse(
        R"({"id":"c2","function":{"name":"f"},"input":"in","output":"out","error":"e","teammate_id":"tm"})"));
    EXPECT_FALSE(call.input || call.output || call.error || call.teammateId);
    ToolPartData tool = ToolPartData::fromJson(
        parse(R"({"tool_call_id":"c2","input":"in","output":"out","error":"e","teammate_id":"tm"})"));
    EXPECT_EQ(tool.input, "in");
    EXPECT_EQ(tool.output, "out");
    EXPECT_EQ(tool.error, "e");
    EXPECT_EQ(tool.teammateId, "tm");
}

// Texts are compared whole, so the order of the keys is part of what is checked, along with which
// keys are left out.
TEST(ChatRecordsJson, WritesKeysInOrder) {
    ChatMessage bare{.id = "m1", .role = "user", .content = ""};
    // The three basic fields are written even when the content is empty. Optional fields without a
    // value get no key, not a null.
    EXPECT_EQ(bare.toJson().dump(), R"({"id":"m1","role":"user","content":""})");
    // The time is written with three digits for the milliseconds and a Z, because it is a UTC
    // time.
    bare.timestamp = DateTime::utc(2024, 3, 1, 10, 0, 5, 120);
    EXPECT_EQ(bare.toJson().dump(), R"({"id":"m1","role":"user","content":"","timestamp":"2024-03-01T10:00:05.120Z"})");

    // The input lists its keys in reverse, so the expected order can only come from the writer and
    // not from the order in which they were read.
    Part part = Part::fromJson(parse(
        R"({"updated_at":"2024-03-01T10:00:01Z","created_at":"2024-03-01T10:00:00Z","metadata":{"duration_ms":12},)"
        R"("step":"s1","tool":{"teammate_id":"tm","error":"boom","output":"o","input":"i","arguments":{"a":1},)"
        R"("name":"grep","tool_call_id":"c1"},"text":"t","status":"error","type":"tool","timeline_order":"0001",)"
        R"("message_id":"m2","id":"p1"})"));
    EXPECT_EQ(part.toJson().dump(),
              R"({"id":"p1","message_id":"m2","timeline_order":"0001","type":"tool","status":"error","text":"t",)"
              R"("tool":{"tool_call_id":"c1","name":"grep","arguments":{"a":1},"input":"i","output":"o",)"
              R"("error":"boom","teammate_id":"tm"},"step":"s1","metadata":{"duration_ms":12},)"
              R"("created_at":"2024-03-01T10:00:00.000Z","updated_at":"2024-03-01T10:00:01.000Z"})");
    // The type is written even when it is the default; the optional fields are not.
    EXPECT_EQ(Part{.id = "p"}.toJson().dump(), R"({"id":"p","type":"text"})");

    // Attachments use camel case keys, unlike the snake case of messages and parts. The isImage
    // flag is written when false too, while the two data URLs appear only when set.
    ChatAttachment file{.uid = "u1", .name = "a.pdf"};
    ChatAttachment image{.uid = "u2", .name = "b.png", .isImage = true, .imageDataUrl = "data:image/png;base64,AA",
                         .previewImageDataUrl = "data:image/png;base64,BB"};
    // The timestamp is a local time here, so its text ends without a Z, in contrast to the UTC
    // time of the bare message above.
    ChatMessage full{.id = "m2",
                     .role = "assistant",
                     .content = "Hi",
                     .sequence = 7,
                     .timelineOrder = "0002",
                     .timestamp = DateTime::local(2024, 3, 1, 9, 30),
                     .metadata = makeSharedJson(parse(R"({"request_id":"r1","btw":true})")),
                     .attachments = makeSharedList<ChatAttachment>({file, image}),
                     .parts = makeSharedList<Part>({Part{.id = "p", .text = "x"}})};
    EXPECT_EQ(full.toJson().dump(),
              R"({"id":"m2","role":"assistant","content":"Hi","sequence":7,"timeline_order":"0002",)"
              R"("timestamp":"2024-03-01T09:30:00.000","metadata":{"request_id":"r1","btw":true},)"
              R"("attachments":[{"uid":"u1","name":"a.pdf","isImage":false},{"uid":"u2","name":"b.png",)"
              R"("isImage":true,"imageDataUrl":"data:image/png;base64,AA","previewImageDataUrl":)"
              R"("data:image/png;base64,BB"}],"parts":[{"id":"p","type":"text","text":"x"}]})");
    // Present but empty lists are written.
    ChatMessage empties{.id = "m3", .role = "user", .content = "", .attachments = makeSharedList<ChatAttachment>({}),
                        .parts = makeSharedList<Part>({})};
    // An empty list and no list are different states: the bare message above has no lists, and its
    // JSON lacks both keys.
    EXPECT_EQ(empties.toJson().dump(), R"({"id":"m3","role":"user","content":"","attachments":[],"parts":[]})");
}

// These values are computed from the content, parts, attachments and metadata of a message, so
// each case copies a base message and changes only the field it is about.
TEST(ChatMessageValues, DerivedFromContentAndParts) {
    // Builds a reasoning part; a null metadata pointer leaves the part without metadata, which
    // differs from the empty object "{}".
    auto reasoning = [](std::optional<std::string> text, const char* metadata) {
        Part part{.type = PartType::reasoning, .text = std::move(text)};
        if (metadata) part.metadata = makeSharedJson(parse(metadata));
        return part;
    };
    // White space alone is not visible content, and neither is an attachment list that is present
    // but empty.
    ChatMessage empty{.id = "a", .role = "assistant", .content = " \n", .attachments = makeSharedList<ChatAttachment>({})};
    EXPECT_FALSE(empty.hasVisibleBubbleContent());
    EXPECT_FALSE(empty.hasRenderableContent());
    // Reasoning that came from a subagent counts neither as reasoning of this message nor as
    // something to render.
    ChatMessage subagentOnly = empty.copyWith({.parts = makeSharedList<Part>({reasoning("r", R"({"source":"subagent"})")})});
    EXPECT_FALSE(subagentOnly.hasReasoning());
    EXPECT_FALSE(subagentOnly.hasRenderableContent());
    ChatMessage flagged = empty.copyWith({.parts = makeSharedList<Part>({reasoning("r", R"({"subagent":"true"})")})});
    EXPECT_TRUE(flagged.hasReasoning());  // only the JSON value true marks a subagent
    EXPECT_TRUE(flagged.hasRenderableContent());

    ChatMessage three = empty.copyWith({.parts = makeSharedList<Part>(
                                            {reasoning("  a ", nullptr), Part{.text = "answer"}, reasoning(std::nullopt, "{}"),
                                             reasoning("b", R"({"source":"main"})")})});
    // The answer part is passed over because of its type. The part whose source is "main" counts,
    // since only the subagent source excludes it.
    EXPECT_EQ(three.reasoningParts().size(), 3u);
    // Each text is trimmed, and a blank line joins them. The middle part has no text but still
    // takes its place as an empty string, so two separators meet: "a", two newlines, nothing, two
    // newlines, "b".
    EXPECT_EQ(three.reasoningText(), "a\n\n\n\nb");

    ChatMessage withFile{.id = "f", .role = "user", .content = "",
                         .attachments = makeSharedList<ChatAttachment>({ChatAttachment{.uid = "u"}})};
    // An attachment makes the bubble visible even when the content is empty.
    EXPECT_TRUE(withFile.hasVisibleBubbleContent());

    struct Row {
        const char* metadata;
        std::optional<std::string> summary;
        bool compaction;
        bool turnError;
    };
    // The summary has to be text and not blank after trimming, so the number 7 and the three
    // spaces both give none. The flags count only as the JSON value true: neither the text "true"
    // nor the number 1 sets them, and neither throws.
    const Row rows[] = {
        {R"({"compaction_summary":7,"compaction":"true"})", std::nullopt, false, false},
        {R"({"compaction_summary":"  kept  ","compaction":true,"turn_error":1})", "kept", true, false},
        {R"({"compaction_summary":"   ","turn_error":true})", std::nullopt, false, true},
    };
    for (const Row& row : rows) {
        ChatMessage m = empty.copyWith({.metadata = makeSharedJson(parse(row.metadata))});
        EXPECT_EQ(m.compactionSummary(), row.summary) << row.metadata;
        EXPECT_EQ(m.isCompactionNotice(), row.compaction) << row.metadata;
        EXPECT_EQ(m.isTurnError(), row.turnError) << row.metadata;
    }
    ChatMessage ids = empty.copyWith({.metadata = makeSharedJson(parse(R"({"admission_id":"ad","delivery_state":null})"))});
    EXPECT_EQ(ids.admissionId(), "ad");
    // A null entry in the metadata reads like a missing one.
    EXPECT_EQ(ids.deliveryState(), std::nullopt);
    ChatMessage wrong = empty.copyWith({.metadata = makeSharedJson(parse(R"({"delivery_state":3})"))});
    // The wrong type is noticed when the value is read, not when the message is made, so callers
    // of this accessor have to expect the exception. The compaction summary, by contrast, ignores
    // a wrong type.
    EXPECT_THROW(wrong.deliveryState(), TypeError);

    // copyWith keeps what it is not given and shares lists and maps.
    ChatMessage kept = three.copyWith({});
    EXPECT_EQ(kept.parts, three.parts);
    EXPECT_EQ(kept.metadata, three.metadata);
}

// An empty object is a valid message. The role becomes assistant, text fields are empty and the
// sequence is 0, while the time, parts and metadata remain unset.
TEST(ChatServerMessages, AgentMessageDefaultsAndImages) {
    AgentMessage blank = AgentMessage::fromJson(parse("{}"));
    EXPECT_EQ(blank.role, "assistant");
    EXPECT_EQ(blank.id + blank.content + blank.admissionId + blank.requestId + blank.timelineOrder + blank.subtype, "");
    EXPECT_EQ(blank.sequence, 0);
    EXPECT_FALSE(blank.createdAt);
    // Parts that were not sent stay unset, whereas attachments are a plain list that is merely
    // empty.
    EXPECT_FALSE(blank.parts);
    EXPECT_FALSE(blank.metadata);
    EXPECT_TRUE(blank.attachments.empty());
    EXPECT_FALSE(blank.isCompactSummary);

    struct Row {
        const char* images;
        std::vector<std::string> expected;  // uid|name|data URL
    };
    // Entries that are not objects, have no data, no type or no image type are skipped, yet they
    // still count in the numbering. The id uses the position from 0 and the name the position from
    // 1, so the entry at index 3 gives "m1_inline_image_3" and "image-4.jpg". The HEIC entry gets
    // the ending "image" but keeps its exact type in the data URL. A value that is no list gives
    // no attachments.
    const Row rows[] = {
        {R"(["plain",{"data":"QUJD","mime_type":"image/png"}])", {"m1_inline_image_1|image-2.png|data:image/png;base64,QUJD"}},
        {R"([{"data":"QQ","mime_type":"application/pdf"},{"data":"","mime_type":"image/png"},{"data":"QQ"},)"
         R"({"data":"QQ","mime_type":"image/jpeg"},{"data":"QQ","mime_type":"image/heic"}])",
         {"m1_inline_image_3|image-4.jpg|data:image/jpeg;base64,QQ",
          "m1_inline_image_4|image-5.image|data:image/heic;base64,QQ"}},
        {R"({"data":"QQ","mime_type":"image/png"})", {}},
    };
    for (const Row& row : rows) {
        AgentMessage m = AgentMessage::fromJson(parse(std::string(R"({"id":"m1","images":)") + row.images + "}"));
        std::vector<std::string> got;
        for (const ChatAttachment& a : m.attachments) {
            EXPECT_TRUE(a.isImage);
            EXPECT_FALSE(a.previewImageDataUrl);
            got.push_back(a.uid + "|" + a.name + "|" + a.imageDataUrl.value_or(""));
        }
        // Comparing the whole list also fixes the order and shows that no skipped entry slipped
        // in.
        EXPECT_EQ(got, row.expected) << row.images;
    }
    auto noId = imageAttachmentsFromJson(parse(R"({"images":[{"data":"QQ","mime_type":"image/gif"}]})"));
    ASSERT_EQ(noId.size(), 1u);
    // Without a message id the word "message" takes its place in the attachment id.
    EXPECT_EQ(noId[0].uid, "message_inline_image_0");
    EXPECT_EQ(noId[0].name, "image-1.gif");
}

// One JSON text is read by both message types, whose shared fields must come out alike. Numbers
// are read leniently, while text fields stay strict.
TEST(ChatServerMessages, FieldsAndLenientNumbers) {
    engine::ScopedVirtualClock clock;
    const char* text =
        R"({"id":"m","admission_id":"ad","request_id":"rq","role":"user","content":"c","sequence":"12",)"
        R"("timeline_order":"0007","subtype":"turn_error","created_at":1700000000,"parts":[{"id":"p"}],)"
        R"("metadata":{"k":1},"is_compact_summary":true,"compact_summary":"  s  "})";
    AgentMessage agent = AgentMessage::fromJson(parse(text));
    ClientMessage client = ClientMessage::fromJson(parse(text));
    // Packing the shared fields into tuples lets one loop body check both messages. The braced
    // list needs elements of a single type, so the fields picked must have the same types in both
    // classes and stand in the same order.
    for (auto [sequence, order, subtype, createdAt, parts, compact] :
         {std::tuple(agent.sequence, agent.timelineOrder, agent.subtype, agent.createdAt, agent.parts, agent.isCompactSummary),
          std::tuple(client.sequence, client.timelineOrder, client.subtype, client.createdAt, client.parts,
                     client.isCompactSummary)}) {
        EXPECT_EQ(sequence, 12);
        EXPECT_EQ(order, "0007");
        EXPECT_EQ(subtype, "turn_error");
        EXPECT_EQ(utcText(createdAt), "2023-11-14T22:13:20.000Z");
        // ASSERT ends the test before the next line would dereference parts that were not read.
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->at(0).id, "p");
        EXPECT_TRUE(compact);
    }
    EXPECT_EQ(agent.metadata->dump(), R"({"k":1})");
    // The summary is trimmed on reading.
    EXPECT_EQ(client.compactSummary, "s");
    EXPECT_EQ(client.admissionId + client.requestId + client.role + client.content, "adrquserc");

    struct Row {
        const char* sequence;
        std::int64_t expected;
    };
    // What cannot be read as an integer gives 0 and does not fail the message. The whole text has
    // to be a number, so "4x" is 0 and not 4, while " 42 " is trimmed to 42.
    const Row rows[] = {{"2.9", 2}, {"-2.9", -2}, {"\" 42 \"", 42}, {"\"4x\"", 0}, {"1e300", 0}, {"true", 0}, {"[]", 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(ClientMessage::fromJson(parse(std::string(R"({"sequence":)") + row.sequence + "}")).sequence,
                  row.expected)
            << row.sequence;
    }
    // Strictness covers the text fields and the parts list: another JSON type throws instead of
    // falling back to an empty value.
    const char* wrong[] = {R"({"id":3})", R"({"role":[]})", R"({"compact_summary":{}})", R"({"parts":[1]})",
                           R"({"subtype":false})"};
    for (const char* row : wrong) EXPECT_THROW(ClientMessage::fromJson(parse(row)), TypeError) << row;
    // This flag is lenient where the text fields are not: the text "true" reads as false without
    // an exception.
    EXPECT_FALSE(ClientMessage::fromJson(parse(R"({"is_compact_summary":"true"})")).isCompactSummary);

    // A message without a subtype is not reserved for the agent, and neither is a turn error.
    EXPECT_FALSE(isAgentOnlyMessageSubtype(std::nullopt));
    EXPECT_FALSE(isAgentOnlyMessageSubtype("turn_error"));
    EXPECT_TRUE(isAgentOnlyMessageSubtype("prompt_reminder"));
    EXPECT_TRUE(isAgentOnlyMessageSubtype("background_task_result"));
}

// An id made on the client consists of the current milliseconds, an underscore and a random number
// from 0 to 999998.
TEST(ChatMessageIds, LocalIdsCarryTheMillisecondAndARandomNumber) {
    engine::ScopedVirtualClock clock;
    // The prefix is computed once, so the checks hold only while the clock stands still during all
    // fifty calls.
    std::string expectedPrefix = std::to_string(DateTime::now().millisecondsSinceEpoch()) + "_";
    // The number is random, so a single call could meet the conditions by chance; repeating it
    // gives a wrong range or format more chances to show.
    for (int i = 0; i < 50; ++i) {
        std::string id = generateMessageId();
        // A wrong prefix has to stop the test, because the next line cuts the id by the length of
        // the prefix and would yield a meaningless number or throw.
        ASSERT_TRUE(id.starts_with(expectedPrefix)) << id;
        std::string number = id.substr(expectedPrefix.size());
        ASSERT_FALSE(number.empty());
        EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << id;
        // The check for an empty number above ends the test before stol could throw on it.
        EXPECT_LE(std::stol(number), 999998);
    }
    // This id depends on the given request text alone, with neither time nor chance in it, so the
    // same text gives the same id again.
    EXPECT_EQ(outgoingMessageId("r-1"), "outgoing_r-1");
}

}  // namespace
}  // namespace vondi
