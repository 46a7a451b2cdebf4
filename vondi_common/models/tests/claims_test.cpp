/*
 * Feeds small JSON texts to the claim, photo and policy models and compares what comes back
 * through their fields, their rewritten JSON and their map form. JSON output is mostly compared as
 * a whole dumped string, so key order, number format and left-out keys count as part of the
 * result. The map form differs from the JSON in that it lists unset members as null entries. The
 * failure cases separate a value of the wrong JSON type, which raises TypeError, from text that
 * cannot be read as a date, which raises FormatException. Each test builds its own objects, so
 * they can run in any order.
 */
#include "vondi_common/models/claim_photo.h"
#include "vondi_common/models/tests/json_text.h"
#include "vondi_common/models/claim_step.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/policy.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/property.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {


// Every member but the assessments, in the writer's order.
constexpr const char* kClaim = R"({"id":"e1","status":"IN_PROGRESS","errorMessage":"retrying",)"
    R"("createdAt":"2024-01-02T03:04:05.000Z","updatedAt":"2024-01-03T00:00:00.000Z",)"
    R"("name":"Storm damage","claimNumber":"CL-77","eventType":"PROPERTY",)"
    R"("dateOfClaim":"2024-01-01T09:00:00.000Z","dateOfLoss":"2023-12-30T22:15:00.000Z",)"
    R"("dateOfMakeSafe":"2023-12-31T08:00:00.000Z","isMakeSafe":true,"weather":"Gale",)"
    R"("description":"Tree on roof","incidentType":"storm","claimSummary":"Roof and ceiling damage",)"
    R"("extractedDetails":"{\"room\":\"lounge\"}","currentStep":"EVIDENCE",)"
    R"("property":{"id":"p1","name":"Elm House","propertyType":"RESIDENTIAL","roomHeight":null},)"
    R"("images":[{"id":"ph1","status":"SUCCEEDED","name":"Roof","s3Object":{"id":"s1","bucket":"b","key":"c/roof.jpg"},)"
    R"("userFeedback":"clear","isRelevant":true,"qualityScore":0.9,"relevanceScore":1.0,"metadata":"{\"camera\":\"X\"}"}],)"
    R"("documents":[{"id":"s2","bucket":"b","key":"c/quote.pdf"}]})";

// The comparison is on exact text, so the sample must already be in the form the writer produces:
// dates with milliseconds and a Z, the score as 1.0 rather than 1, and no spaces between members.
// The null roomHeight inside the property has to survive as well.
TEST(Claims, ClaimRoundTripKeepsEveryKeyInOrder) {
    EventPtr claim = Event::fromJson(parse(kClaim));
    EXPECT_EQ(claim->toJson().dump(), kClaim);
    EXPECT_EQ(claim->status, ProcessingStatus::inProgress);
    EXPECT_EQ(claim->currentStep, ClaimStep::evidence);
    EXPECT_EQ(claim->dateOfLoss, DateTime::utc(2023, 12, 30, 22, 15));
    // The ASSERT forms end the test at once, which keeps the following lines from dereferencing a
    // null property or indexing an empty image list.
    ASSERT_TRUE(claim->property);
    EXPECT_EQ(claim->property->name, "Elm House");
    ASSERT_EQ(claim->images.size(), 1u);
    // On the wire the metadata is a string holding JSON, but the field holds the parsed object.
    // The dump above shows it being turned back into a string.
    EXPECT_EQ(claim->images[0].metadata, parse(R"({"camera":"X"})"));
}

TEST(Claims, SparseClaimWritesOnlyItsId) {
    // A null, an empty list and a missing key all end up the same: the member is unset or empty,
    // and the writer leaves its key out. Reading and rewriting such a claim therefore drops the
    // explicit nulls.
    EventPtr claim = Event::fromJson(
        parse(R"({"id":"e1","eventType":null,"currentStep":null,"images":[],"assessments":null,"status":null})"));
    EXPECT_EQ(claim->eventType, std::nullopt);
    EXPECT_EQ(claim->currentStep, std::nullopt);
    EXPECT_EQ(claim->status, std::nullopt);
    EXPECT_EQ(claim->toJson().dump(), R"({"id":"e1"})");

    // Assessments are their own records, written only when there are some.
    claim = Event::fromJson(parse(R"({"id":"e1","assessments":[{"id":"a1"}]})"));
    ASSERT_EQ(claim->assessments.size(), 1u);
    EXPECT_EQ(claim->assessments[0]->id, "a1");
    EXPECT_EQ(claim->toJson()["assessments"][0]["id"], "a1");
}

TEST(Claims, EventTypeReadsItsNamesInAnyCase) {
    // Several words map to one type, and case is ignored. Text that matches nothing becomes other
    // instead of failing, and that includes the empty string. Spaces are not trimmed, so " home"
    // gives other although "home" gives property.
    const std::pair<const char*, EventType> cases[] = {
        {"home", EventType::property},     {"House", EventType::property},     {"CAR", EventType::vehicle},
        {"Motor", EventType::vehicle},     {"auto", EventType::vehicle},       {"belongings", EventType::personal},
        {"Business", EventType::commercial}, {"travel", EventType::travel},    {"MEDICAL", EventType::health},
        {"life", EventType::life},         {"flood", EventType::other},        {"OTHER", EventType::other},
        {"", EventType::other},            {" home", EventType::other},
    };
    // Each word goes through the direct conversion and through the claim reader, so the two paths
    // cannot drift apart.
    for (const auto& [text, type] : cases) {
        EXPECT_EQ(EventType::fromString(std::string(text)), type) << text;
        const Json json = {{"id", "e"}, {"eventType", text}};
        EXPECT_EQ(Event::fromJson(json)->eventType, type) << text;
    }
    // Absent text has two meanings. The converter alone falls back to property, while a claim
    // without the key keeps its type unset, so the claim reader must not pass a missing value on
    // to the converter.
    EXPECT_EQ(EventType::fromString(std::nullopt), EventType::property);
    EXPECT_EQ(Event::fromJson(parse(R"({"id":"e"})"))->eventType, std::nullopt);
    EXPECT_EQ(EventType(EventType::vehicle).toJson(), "VEHICLE");
    EXPECT_EQ(EventType(EventType::health).description(), "Medical expenses and health-related insurance claims");
    EXPECT_EQ(EventType(EventType::other).toString(), "EventType.other");
}

TEST(Claims, ClaimStepReadsWireTextsInAnyCase) {
    // Unlike an unknown event type, which becomes other, an unknown step such as "finished" falls
    // back to describe, the same value the converter gives for absent text.
    const std::pair<const char*, ClaimStep> cases[] = {
        {"review", ClaimStep::review},
        {"Submitted", ClaimStep::submitted},
        {"DETAILS", ClaimStep::details},
        {"finished", ClaimStep::describe},
    };
    for (const auto& [text, step] : cases) {
        const Json json = {{"id", "e"}, {"currentStep", text}};
        EXPECT_EQ(Event::fromJson(json)->currentStep, step) << text;
    }
    EXPECT_EQ(ClaimStep::fromJsonString(std::nullopt), ClaimStep::describe);
    // The fallback to describe applies only inside the converter; a claim without the key has no
    // step at all.
    EXPECT_EQ(Event::fromJson(parse(R"({"id":"e"})"))->currentStep, std::nullopt);
    EXPECT_EQ(ClaimStep(ClaimStep::submitted).description(),
              "Your claim has been successfully submitted and is being processed.");
    EXPECT_EQ(ClaimStep(ClaimStep::review).toJson(), "REVIEW");
}

TEST(Claims, ClaimMapFormKeepsTheBaseEntriesFirst) {
    EventPtr claim = Event::fromJson(parse(R"({"id":"e1","status":"QUEUED","createdAt":"2024-01-02T03:04:05Z",)"
                                           R"("eventType":"car","images":[{"id":"ph1"}]})"));
    const AnyMap map = claim->toMap();
    // Unset members such as name still have an entry, so callers can rely on the full key list.
    // The order is not that of the JSON: updatedAt comes last but one here, while the writer puts
    // it directly after createdAt.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "status", "createdAt", "name", "claimNumber", "eventType",
                                                    "dateOfClaim", "dateOfLoss", "dateOfMakeSafe", "isMakeSafe",
                                                    "weather", "description", "incidentType", "claimSummary",
                                                    "extractedDetails", "currentStep", "property", "assessments",
                                                    "images", "documents", "updatedAt", "deletedAt"}));
    // Indexing the claim gives typed values, so eventType comes back as the enum value and not as
    // the text "car" that was read.
    EXPECT_EQ((*claim)["eventType"].asEnum<EventType>(), EventType::vehicle);
    EXPECT_EQ((*claim)["status"].asEnum<ProcessingStatus>(), ProcessingStatus::queued);
    EXPECT_EQ((*claim)["images"].asList()[0].asRecordOf<ClaimPhoto>()->id, "ph1");
    EXPECT_TRUE((*claim)["property"].isNull());
}

TEST(Claims, ExtractedDetailsMapGivesOnlyObjects) {
    // Anything that is not a JSON object gives an empty object and no exception: absent or empty
    // text, arrays, plain strings and malformed text. The last case nests 5000 arrays, so the
    // parser must cope with deep nesting without exhausting the stack.
    const std::pair<std::optional<std::string>, Json> cases[] = {
        {std::nullopt, Json::object()},
        {"", Json::object()},
        {R"({"room":"lounge","floors":[1,2]})", parse(R"({"room":"lounge","floors":[1,2]})")},
        {"[1,2]", Json::object()},
        {"\"text\"", Json::object()},
        {"{broken", Json::object()},
        {std::string(5000, '[') + std::string(5000, ']'), Json::object()},
    };
    for (const auto& [text, expected] : cases) {
        Event claim("e1");
        claim.extractedDetails = text;
        // Only the first 40 characters go into the failure message, because the nested case is
        // 10000 characters long.
        EXPECT_EQ(claim.extractedDetailsMap(), expected) << text.value_or("<none>").substr(0, 40);
    }
}

TEST(Claims, ClaimReaderErrors) {
    struct Case {
        const char* json;
        // True when FormatException is expected, false when TypeError is.
        bool format;
    };
    // A missing id counts as a type error, just like an id that is a number. Only the two date
    // cases have the right JSON type with unreadable content, so only they expect a format error.
    const Case cases[] = {
        {R"([])", false},
        {R"({"name":"no id"})", false},
        {R"({"id":1})", false},
        {R"({"id":"e","claimNumber":77})", false},
        {R"({"id":"e","isMakeSafe":"yes"})", false},
        {R"({"id":"e","eventType":3})", false},
        {R"({"id":"e","property":"p1"})", false},
        {R"({"id":"e","property":{"name":"no id"}})", false},
        {R"({"id":"e","images":[1]})", false},
        {R"({"id":"e","documents":{}})", false},
        {R"({"id":"e","status":4})", false},
        {R"({"id":"e","dateOfLoss":"yesterday"})", true},
        {R"({"id":"e","updatedAt":"2nd of May"})", true},
    };
    for (const Case& c : cases) {
        try {
            Event::fromJson(parse(c.json));
            // Reached only when the reader accepts the bad input. It records the failure without
            // throwing, so the loop goes on to the remaining cases.
            ADD_FAILURE() << c.json << ": no failure";
        } catch (const TypeError&) {
            EXPECT_FALSE(c.format) << c.json;
        } catch (const FormatException&) {
            EXPECT_TRUE(c.format) << c.json;
        }
    }
}

// ---- Photos

TEST(Claims, PhotoWithoutIdAndLenientScores) {
    // A photo may lack an id, which then reads as an empty string, whereas a claim without one is
    // rejected. Scores given as text are parsed, so "0.8" becomes 0.8, and text that is not a
    // number leaves the score unset.
    const ClaimPhoto photo = ClaimPhoto::fromJson(parse(R"({"qualityScore":"0.8","relevanceScore":"high"})"));
    EXPECT_EQ(photo.id, "");
    EXPECT_EQ(photo.qualityScore, 0.8);
    EXPECT_EQ(photo.relevanceScore, std::nullopt);
    // The score is held as a floating-point value, so an integer 1 is written back as 1.0.
    EXPECT_EQ(ClaimPhoto::fromJson(parse(R"({"id":"p","qualityScore":1})")).toJson().dump(),
              R"({"id":"p","qualityScore":1.0})");
}

TEST(Claims, PhotoMetadataIsAnObjectOrTextHoldingOne) {
    // Metadata never makes the reader fail: a number, an array, null or unreadable text all become
    // an empty object.
    const std::pair<const char*, Json> cases[] = {
        {R"({"metadata":{"lens":"wide","iso":200}})", parse(R"({"lens":"wide","iso":200})")},
        {R"({"metadata":"{\"lens\":\"wide\"}"})", parse(R"({"lens":"wide"})")},
        {R"({"metadata":{}})", Json::object()},
        {R"({"metadata":"{}"})", Json::object()},
        {R"({"metadata":"[1]"})", Json::object()},
        {R"({"metadata":"not json"})", Json::object()},
        {R"({"metadata":""})", Json::object()},
        {R"({"metadata":5})", Json::object()},
        {R"({"metadata":[{"a":1}]})", Json::object()},
        {R"({"metadata":null})", Json::object()},
    };
    for (const auto& [json, metadata] : cases) EXPECT_EQ(ClaimPhoto::fromJson(parse(json)).metadata, metadata) << json;

    // Written back as compact text, and only when not empty.
    const ClaimPhoto photo = ClaimPhoto::fromJson(parse(R"({"id":"p","metadata":"{ \"lens\" : \"wide\" }"})"));
    // The spaces in the input text disappear because the string is produced again from the parsed
    // object, not kept from the input.
    EXPECT_EQ(photo.toJson().dump(), R"({"id":"p","metadata":"{\"lens\":\"wide\"}"})");
    EXPECT_EQ(ClaimPhoto::fromJson(parse(R"({"id":"p","metadata":{}})")).toJson().dump(), R"({"id":"p"})");
    // In the map form the metadata is a nested map, not the string used in JSON.
    EXPECT_EQ(photo.toMap().find("metadata")->asMap().find("lens")->asString(), "wide");
}

TEST(Claims, PhotoDisplayName) {
    // The name wins if there is one, then the part of the object key after the last slash, so
    // "claims/e1/c.jpg" gives "c.jpg". A key without a slash is used whole, and with neither the
    // fixed text is returned.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name":"Roof","s3Object":{"id":"s","bucket":"b","key":"a/b/c.jpg"}})", "Roof"},
        {R"({"s3Object":{"id":"s","bucket":"b","key":"claims/e1/c.jpg"}})", "c.jpg"},
        {R"({"s3Object":{"id":"s","bucket":"b","key":"plain.jpg"}})", "plain.jpg"},
        {R"({"description":"no object"})", "Evidence Photo"},
    };
    for (const auto& [json, name] : cases) EXPECT_EQ(ClaimPhoto::fromJson(parse(json)).displayName(), name) << json;
}

TEST(Claims, PhotoMapFormAndErrors) {
    const ClaimPhoto photo = ClaimPhoto::fromJson(parse(R"({"id":"p","status":"ERRORED","isRelevant":false})"));
    EXPECT_EQ(photo.toMap().keys(), (std::vector<std::string>{"id", "status", "name", "description", "s3Object",
                                                              "userFeedback", "isRelevant", "qualityScore",
                                                              "relevanceScore", "metadata"}));
    EXPECT_FALSE(photo["isRelevant"].asBool());
    // Missing metadata shows up as an empty map, not as null like other unset members.
    EXPECT_TRUE(photo["metadata"].asMap().empty());

    // Leniency with scores stops at text: a boolean score is still a type error. An id may be
    // missing, but if present it must be a string.
    for (const char* json : {R"([])", R"({"id":3})", R"({"name":1})", R"({"isRelevant":"yes"})",
                             R"({"s3Object":"key"})", R"({"qualityScore":true})"}) {
        EXPECT_THROW(ClaimPhoto::fromJson(parse(json)), TypeError) << json;
    }
    EXPECT_THROW(ClaimPhoto::fromJson(parse(R"({"createdAt":"soon"})")), FormatException);
}

// ---- Policies

TEST(Claims, PolicyRoundTripMapFormAndErrors) {
    // A policy writes its dates after its own members, while a claim writes them near the front.
    // The sample has no updatedAt, so the dump must skip it, yet the map form below still lists it
    // as null.
    constexpr const char* kPolicy = R"({"id":"pol1","name":"Home cover","description":"Buildings and contents",)"
        R"("documents":[{"id":"s1","bucket":"b","key":"pol/terms.pdf"}],)"
        R"("createdAt":"2024-01-02T03:04:05.000Z","deletedAt":"2024-06-01T00:00:00.000Z"})";
    PolicyPtr policy = Policy::fromJson(parse(kPolicy));
    EXPECT_EQ(policy->toJson().dump(), kPolicy);
    EXPECT_EQ(policy->toMap().keys(), (std::vector<std::string>{"id", "name", "description", "documents", "createdAt",
                                                                "updatedAt", "deletedAt"}));
    EXPECT_TRUE((*policy)["updatedAt"].isNull());
    EXPECT_EQ(Policy::fromJson(parse(R"({"id":"pol2","documents":[]})"))->toJson().dump(), R"({"id":"pol2"})");

    // A policy needs its id, as a claim does, and an explicit null is refused just like a missing
    // key.
    for (const char* json : {R"({})", R"({"id":null})", R"({"id":"p","name":1})", R"({"id":"p","documents":[2]})"}) {
        EXPECT_THROW(Policy::fromJson(parse(json)), TypeError) << json;
    }
    EXPECT_THROW(Policy::fromJson(parse(R"({"id":"p","createdAt":"Tuesday"})")), FormatException);
}

}  // namespace
