/*
 * Pins down how a Message is read from JSON, held in memory and written back. Each test parses
 * literal JSON, passes it through Message::fromJson and checks dumped text, single fields or the
 * exception, so key order counts as part of the contract. The cases go from a full record to
 * sparse ones, then to lenient fields, failing reads and an update in place. The tests share only
 * the constant kQuestion and can run in any order.
 */
#include "vondi_common/models/message.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

// Keys stand in the order the writer emits them, because the text is compared whole. The metadata
// value is a JSON object encoded as a string, hence the escaped quotes.
const char* const kQuestion =
    R"({"id":"m1","createdAt":"2024-03-05T04:07:09.120Z","updatedAt":"2024-03-05T05:00:00.000Z",)"
    R"("content":"Which finish?","sender":"Agent","messageType":"AGENT_QUESTION","audience":"human",)"
    R"("resolution":"answered","options":["Matt","Gloss"],"multiSelect":true,"answersQuestion":{"id":"m0"},)"
    R"("photoIds":["p1","p2"],"metadata":"{\"step\":2,\"weight\":0.5,\"tags\":[\"a\"]}"})";

TEST(MessageRecord, RoundTripIsByteExact) {
    const MessagePtr message = Message::fromJson(Json::parse(kQuestion));
    EXPECT_EQ(message->toJson().dump(), kQuestion);
    // The metadata text is held as a parsed object, so the writer has to encode it as text again
    // to match kQuestion.
    EXPECT_EQ(message->metadata.dump(), R"({"step":2,"weight":0.5,"tags":["a"]})");
    EXPECT_EQ(message->answersQuestionId, "m0");

    const AnyMap map = message->toMap();
    // The map form has its own order, with options and multiSelect ahead of resolution, and the
    // answersQuestion object is flattened to an id.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "createdAt", "updatedAt", "content", "sender", "messageType",
                                                    "audience", "options", "multiSelect", "resolution",
                                                    "answersQuestionId", "photoIds", "metadata"}));
    EXPECT_TRUE(map.find("metadata")->asMap().find("step")->isInt());
    EXPECT_EQ(map.find("answersQuestionId")->asString(), "m0");
}

TEST(MessageRecord, MinimalMessageWritesContentAndSenderOnly) {
    // Empty lists, empty metadata and a false multiSelect are left out on writing, and a null
    // content reads as empty text. The line item fields are read but not written.
    const MessagePtr message = Message::fromJson(Json::parse(
        R"({"id":"m2","multiSelect":false,"options":[],"photoIds":[],"metadata":{},"lineItemId":"li1",)"
        R"("lineItemName":"Wall","content":null})"));
    EXPECT_EQ(message->lineItemId, "li1");
    EXPECT_EQ(message->lineItemName, "Wall");
    EXPECT_EQ(message->toJson().dump(), R"({"id":"m2","content":"","sender":""})");
    EXPECT_EQ(Message("m3").toJson().dump(), R"({"id":"m3","content":"","sender":""})");
}

TEST(MessageRecord, MetadataIsReadFromObjectsOrObjectText) {
    // Text is parsed a second time, and whatever does not end up as an object gives empty metadata
    // instead of a failure.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"a":1})", R"({"a":1})"},
        {R"("{\"a\":1}")", R"({"a":1})"},
        {R"("{}")", R"({})"},
        {R"({})", R"({})"},
        {R"("not json")", R"({})"},
        {R"("[1]")", R"({})"},
        {R"([{"a":1}])", R"({})"},
        {R"(7)", R"({})"},
        {R"(null)", R"({})"},
    };
    for (const auto& [value, expected] : cases) {
        Json json = Json::parse(R"({"id":"m"})");
        json["metadata"] = Json::parse(value);
        const MessagePtr message = Message::fromJson(json);
        EXPECT_EQ(message->metadata.dump(), expected) << value;
        EXPECT_EQ(message->toJson().contains("metadata"), std::string(expected) != "{}") << value;
    }
}

TEST(MessageRecord, AnswersQuestionIdComesFirstThenTheQuestionObject) {
    // A null answersQuestionId counts as absent, so the second row falls through to q2.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"id":"m","answersQuestionId":"q1","answersQuestion":{"id":"q2"}})", "q1"},
        {R"({"id":"m","answersQuestionId":null,"answersQuestion":{"id":"q2"}})", "q2"},
        {R"({"id":"m","answersQuestion":{"name":"no id"}})", std::nullopt},
        {R"({"id":"m","answersQuestion":null})", std::nullopt},
    };
    for (const auto& [json, expected] : cases) {
        const MessagePtr message = Message::fromJson(Json::parse(json));
        EXPECT_EQ(message->answersQuestionId, expected) << json;
    }
    const MessagePtr answer = Message::fromJson(Json::parse(R"({"id":"m","answersQuestionId":"q1"})"));
    // The id is written in the nested form even when it was read from the flat key.
    EXPECT_EQ(answer->toJson().dump(), R"({"id":"m","content":"","sender":"","answersQuestion":{"id":"q1"}})");
}

TEST(MessageRecord, OptionsDropNonTextElements) {
    // Elements that are not text vanish without an error and the rest keep their order. photoIds
    // is stricter: [1] fails the read below.
    const MessagePtr message = Message::fromJson(Json::parse(R"({"id":"m","options":["a",1,null,"b",{}]})"));
    EXPECT_EQ(message->options, (std::vector<std::string>{"a", "b"}));
}

TEST(MessageRecord, WrongTypesFailTheRead) {
    const char* typeErrors[] = {
        R"([])",
        R"({})",
        R"({"id":null})",
        R"({"id":1})",
        R"({"id":"m","content":1})",
        R"({"id":"m","sender":[]})",
        R"({"id":"m","messageType":true})",
        R"({"id":"m","audience":1})",
        R"({"id":"m","resolution":{}})",
        R"({"id":"m","lineItemId":2})",
        R"({"id":"m","lineItemName":2})",
        R"({"id":"m","multiSelect":"yes"})",
        R"({"id":"m","options":"a"})",
        R"({"id":"m","photoIds":"p1"})",
        R"({"id":"m","photoIds":[1]})",
        R"({"id":"m","answersQuestionId":5})",
        R"({"id":"m","answersQuestion":"q1"})",
        R"({"id":"m","answersQuestion":{"id":5}})",
        R"({"id":"m","createdAt":1})",
    };
    for (const char* json : typeErrors) {
        EXPECT_THROW(Message::fromJson(Json::parse(json)), TypeError) << json;
    }
    // A time that is text but unreadable is a FormatException, unlike the number given for
    // createdAt above.
    EXPECT_THROW(Message::fromJson(Json::parse(R"({"id":"m","deletedAt":"31/12/2024"})")), FormatException);
}

TEST(MessageRecord, BaseUpdateRefreshesIdAndTimesOnly) {
    const MessagePtr message = Message::fromJson(Json::parse(R"({"id":"m","content":"hi"})"));
    message->updateFromJson(Json::parse(R"({"id":"m9","content":"changed","createdAt":"2024-01-01T00:00:00Z"})"));
    EXPECT_EQ(message->toJson().dump(),
              R"({"id":"m9","createdAt":"2024-01-01T00:00:00.000Z","content":"hi","sender":""})");
}

}  // namespace
