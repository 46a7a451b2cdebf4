// The assessment record: reading, writing, lookups, duplication and the list state.
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/config/config.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/async.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {


AssessmentPtr readAssessment(const std::string& text) { return Assessment::fromJson(parse(text)); }

// Setting just the id is enough for the isAdmin checks, which find a user by id.
User userWithId(std::string id) {
    User user;
    user.id = std::move(id);
    return user;
}

// A compiled summary document envelope.
constexpr const char* kSummaryEnvelope =
    R"({"version":1,"surface":"assessment.summary","widgetApiVersion":2,"compilerVersion":"c1","source":"src",)"
    R"("compiledBlob":"AAEC",)"
    R"("compiledSHA256":"ae4b3280e56e2faf83f414a6e3dabe9d5fbe18976544c05fed121accb85b53fc","bindings":[],"events":["openItem"],"widgets":["root"]})";

// Every member of the record, every list non-empty and one snapshot holding
// a snapshot of its own, in the writer's order.
const std::string kRich =
    std::string(R"({"id":"a1","status":"IN_PROGRESS","errorMessage":"retrying","createdAt":"2024-03-01T10:00:00.000Z",)")
    + R"("updatedAt":"2024-03-02T11:30:00.250Z","name":"12 Elm Street","description":"Storm damage",)"
    + R"("summary":"Roof and ceiling","summaryDocument":)" + kSummaryEnvelope +
    R"(,"summaryContentFormat":"REMOTE_UI","category":"DAMAGEASSESSMENT",)"
    R"("dateInspected":"2024-02-28T00:00:00.000Z","weather":"Rain","tags":"roof,urgent",)"
    R"("labourRate":85.5,"materialRate":1.0,"marginRate":0.2,"taxRate":0.15,"taxName":"GST","currency":"NZD",)"
    R"("currencySymbol":"$","country":"NZ","unitSystem":"METRIC",)"
    R"("commencementDate":"2024-04-01T00:00:00.000Z","contractCompletionDate":"2024-06-30T00:00:00.000Z",)"
    R"("forecastCompletionDate":"2024-07-15T00:00:00.000Z","actualCompletionDate":"2024-07-20T00:00:00.000Z",)"
    R"("contractSumCents":12345600,"projectCode":"P-17","operatingType":"DESIGN_BUILD",)"
    R"("images":[{"id":"i1","name":"Ceiling","isChecked":true}],)"
    R"("files":[{"id":"f1","name":"plan.pdf","isChecked":null}],)"
    R"("event":{"id":"ev1","name":"Storm claim"},)"
    R"("property":{"id":"p1","name":"Elm House","propertyType":"RESIDENTIAL","roomHeight":null},)"
    R"("client":{"id":"c1","name":"Ann Smith"},)"
    R"("priceLists":[{"id":"pl1","name":"Standard","priority":0,"priceBasis":"COST","enforcement":"PREFERRED",)"
    R"("customers":[],"assessmentCount":0,"rateCount":0,"deleted":false}],"metadata":"{\"k\":1}",)"
    R"("reports":[{"id":"r1","name":"Report","contentFormat":"HTML","renderTheme":"","renderLayout":""}],)"
    R"("lineItems":[{"id":"li1","isChecked":true,"isSelected":false,"name":"Replace ceiling","orderKey":null}],)"
    R"("usages":[{"id":"u1","inputTokens":800,"cost":0.1}],)"
    R"("userRoles":[{"id":"ur1","user":{"id":"usr1","email":"ann@example.com","userType":"CONTRACTOR"},"role":"OWNER",)"
    R"("userRoleType":"ASSESSMENT"}],)"
    R"("snapshots":[{"id":"s1","name":"Before","snapshots":[{"id":"s2","starred":false}]}],)"
    R"("quoteRequests":[{"id":"q1","title":"Roofing","status":"OPEN","createdAt":"2024-03-03T00:00:00.000Z",)"
    R"("contractorCount":2,"submittedCount":1}],)"
    R"("customFieldDefinitions":[{"id":"cf1","name":"Zone","fieldType":"TEXT"}],)"
    R"("submittedAt":"2024-03-04T00:00:00.000Z","reviewedAt":"2024-03-05T00:00:00.000Z",)"
    R"("archivedAt":"2024-08-01T00:00:00.000Z","warningMessage":"Check photos","batchJobId":"job-9",)"
    R"("starred":true,"starredAt":"2024-03-06T00:00:00.000Z"})";

TEST(Assessment, RichRecordRoundTripsByteExact) {
    const AssessmentPtr a = readAssessment(kRich);
    // Since the whole text is compared, a new member of the record has to be added to kRich at the
    // exact place where the writer puts it.
    EXPECT_EQ(a->toJson().dump(), kRich);

    EXPECT_EQ(a->status, ProcessingStatus::inProgress);
    ASSERT_TRUE(a->summaryDocument);
    EXPECT_EQ(a->summaryDocument->surface, "assessment.summary");
    // Sizes are asserted before indexing, so a lost snapshot ends the test instead of reading past
    // the end of the list.
    ASSERT_EQ(a->snapshots.size(), 1u);
    ASSERT_EQ(a->snapshots[0]->snapshots.size(), 1u);
    EXPECT_EQ(a->snapshots[0]->snapshots[0]->starred, false);
    ASSERT_TRUE(a->client);
    // The client's JSON keys id and name land in uid and displayName; the writer maps them back.
    EXPECT_EQ(a->client->uid, "c1");
    EXPECT_EQ(a->client->displayName, "Ann Smith");
    EXPECT_EQ(a->contractSumCents, 12345600);
    // kRich has no revision key, so the value comes from the updatedAt text.
    EXPECT_EQ(a->revision, "2024-03-02T11:30:00.250Z");
    ASSERT_TRUE(a->event);
    EXPECT_EQ(a->event->id, "ev1");
    ASSERT_TRUE(a->property);
    EXPECT_EQ(a->property->id, "p1");
    // The category is kept as its wire text and has to be converted when the enum is needed.
    EXPECT_EQ(AssessmentType::fromString(a->category), AssessmentType::damageAssessment);
}

TEST(Assessment, MapFormAndKeyLookup) {
    const AssessmentPtr a = readAssessment(kRich);
    const AnyMap map = a->toMap();
    // The order differs from the JSON: images and files come straight after category here, while
    // the writer puts them after operatingType. Code that walks the map must not expect the wire
    // order.
    EXPECT_EQ(map.keys(),
              (std::vector<std::string>{
                  "id", "status", "errorMessage", "createdAt", "updatedAt", "name", "description", "summary",
                  "summaryDocument", "summaryContentFormat", "category", "images", "files", "dateInspected", "weather",
                  "tags", "event", "property", "client", "priceLists", "metadata", "reports", "lineItems",
                  "labourRate", "materialRate", "marginRate", "taxRate", "taxName", "currency", "currencySymbol",
                  "country", "unitSystem", "commencementDate", "contractCompletionDate", "forecastCompletionDate",
                  "actualCompletionDate", "contractSumCents", "projectCode", "operatingType", "usages", "userRoles",
                  "snapshots", "quoteRequests", "customFieldDefinitions", "submittedAt", "reviewedAt", "archivedAt",
                  "warningMessage", "batchJobId", "starred", "starredAt"}));
    EXPECT_EQ(map.find("event")->asRecord(), a->event);
    EXPECT_EQ(map.find("snapshots")->asList().size(), 1u);
    // The number kinds survive in the map: cents stay whole, and a rate of 1.0 stays a real.
    EXPECT_TRUE(map.find("contractSumCents")->isInt());
    EXPECT_TRUE(map.find("materialRate")->isDouble());
    EXPECT_EQ((*a)["status"].asEnum<ProcessingStatus>(), ProcessingStatus::inProgress);
    EXPECT_EQ((*a)["name"], AnyValue("12 Elm Street"));
    EXPECT_EQ((*a)["dateInspected"].asDateTime(), DateTime::utc(2024, 2, 28));
    // Lookup by key covers just what the map holds. The revision is set on this record and still
    // gives null, and an unknown key gives null rather than an exception.
    for (const char* key : {"revision", "slug", "damageValue", "nothing"}) EXPECT_TRUE((*a)[key].isNull()) << key;

    // Unset fields are still there, as null; unset base fields are not.
    const AnyMap bare = Assessment("a2").toMap();
    // The full map has 51 keys and the bare one 47, because four base fields are left out while
    // they are unset.
    EXPECT_EQ(bare.size(), map.size() - 4);
    EXPECT_TRUE(bare.find("client")->isNull());
    EXPECT_TRUE(bare.find("images")->asList().empty());
}

TEST(Assessment, IdOnlyAndWhatIsNeverWritten) {
    const AssessmentPtr a = readAssessment(R"({"id":"a1"})");
    EXPECT_EQ(a->toJson().dump(), R"({"id":"a1"})");
    EXPECT_TRUE(a->images.empty() && a->reports.empty() && a->snapshots.empty() && a->priceLists.empty());
    // The reader fills in no default currency, rate or country, so callers must handle the unset
    // case.
    EXPECT_EQ(a->currency, std::nullopt);
    EXPECT_EQ(a->labourRate, std::nullopt);
    EXPECT_EQ(a->country, std::nullopt);

    // Revision, slug and damage value are read but not written; empty lists are left out.
    const AssessmentPtr b = readAssessment(R"({"id":"a1","revision":"rev-7","slug":"A-1","damageValue":12.5,"images":[],)"
                                 R"("reports":null,"snapshots":[],"priceLists":[]})");
    EXPECT_EQ(b->revision, "rev-7");
    EXPECT_EQ(b->slug, "A-1");
    EXPECT_EQ(b->damageValue, 12.5);
    // The output equals that of the record holding nothing but an id, although this one was read
    // with a slug, a revision and a damage value.
    EXPECT_EQ(b->toJson().dump(), R"({"id":"a1"})");
}

TEST(Assessment, RevisionFallsBackToTheUpdatedAtTextUnchanged) {
    // The date is converted to UTC, 12:00 at +01:00 becoming 11:00, but the revision keeps the
    // text exactly as received. Building it from the parsed date would give a different string.
    const AssessmentPtr a = readAssessment(R"({"id":"a1","updatedAt":"2024-03-01T12:00:00+01:00"})");
    EXPECT_EQ(a->revision, "2024-03-01T12:00:00+01:00");
    EXPECT_EQ(a->toJson().dump(), R"({"id":"a1","updatedAt":"2024-03-01T11:00:00.000Z"})");
    // A null revision counts as absent and falls back too.
    EXPECT_EQ(readAssessment(R"({"id":"a1","revision":null,"updatedAt":"2024-03-01T11:00:00Z"})")->revision,
              "2024-03-01T11:00:00Z");
    // With both present, the explicit revision wins.
    EXPECT_EQ(readAssessment(R"({"id":"a1","revision":"r2","updatedAt":"2024-03-01T11:00:00Z"})")->revision, "r2");
    // An empty updatedAt is not a format error, and the revision becomes the empty text rather
    // than staying unset.
    EXPECT_EQ(readAssessment(R"({"id":"a1","updatedAt":""})")->revision, "");
}

TEST(Assessment, RatesAreReadLeniently) {
    struct Case {
        const char* value;
        std::optional<double> expected;
    };
    // Texts holding a number are accepted, even with spaces around them. Whatever cannot be read
    // as a number leaves the rate unset, so a wrong type here does not fail the record as it does
    // for most other members.
    const Case cases[] = {
        {R"("55.5")", 55.5}, {R"(" 7 ")", 7.0}, {"40", 40.0}, {"0.25", 0.25}, {R"("n/a")", std::nullopt},
        {"true", std::nullopt}, {"[1]", std::nullopt}, {R"({"v":1})", std::nullopt}, {"null", std::nullopt},
        {R"("")", std::nullopt},
    };
    for (const Case& c : cases) {
        // The four rates share the same rule, so each value is tried on each key.
        for (const char* key : {"labourRate", "materialRate", "marginRate", "taxRate"}) {
            const AssessmentPtr a = readAssessment(std::string(R"({"id":"a1",")") + key + R"(":)" + c.value + "}");
            // The branches all name members of the same type, so the reference is bound to the
            // field inside the record and not to a copy. It is valid while a lives, which is until
            // the end of this pass.
            const std::optional<double>& field = std::string(key) == "labourRate"     ? a->labourRate
                                                 : std::string(key) == "materialRate" ? a->materialRate
                                                 : std::string(key) == "marginRate"   ? a->marginRate
                                                                                      : a->taxRate;
            EXPECT_EQ(field, c.expected) << key << " = " << c.value;
        }
    }
    // A whole-number rate is still written as a real.
    EXPECT_EQ(readAssessment(R"({"id":"a1","labourRate":"60"})")->toJson().dump(), R"({"id":"a1","labourRate":60.0})");
}

TEST(Assessment, SummaryAndItsStructuredDocument) {
    // An object in "summary" marked as a compiled document becomes the document.
    const AssessmentPtr a = readAssessment(std::string(R"({"id":"a1","summary":)") + kSummaryEnvelope +
                                 R"(,"summaryContentFormat":"REMOTE_UI"})");
    // The object has gone into the document, so the plain summary text stays unset.
    EXPECT_EQ(a->summary, std::nullopt);
    ASSERT_TRUE(a->summaryDocument);
    // Writing the document gives back the envelope unchanged, key order included.
    EXPECT_EQ(a->summaryDocument->toJson().dump(), kSummaryEnvelope);

    // The document's JSON text reads too.
    const Json asText = {{"id", "a1"}, {"summary", kSummaryEnvelope}, {"summaryContentFormat", "REMOTE_UI"}};
    const AssessmentPtr b = Assessment::fromJson(asText);
    // When the envelope arrives as text, both are kept: the text as the summary and the document
    // parsed from it.
    EXPECT_EQ(b->summary, kSummaryEnvelope);
    ASSERT_TRUE(b->summaryDocument);

    // Another format (the match is case-sensitive here), or no format: no document, and no failure.
    for (const char* format : {R"("remote_ui")", R"("MARKDOWN")", "null", "7"}) {
        const std::string json = std::string(R"({"id":"a1","summary":)") + kSummaryEnvelope +
                                 R"(,"summaryContentFormat":)" + format + "}";
        // A format that is not text is a type error and fails the whole read, whereas null or an
        // unmatched text simply gives no document.
        if (std::string(format) == "7") {
            EXPECT_THROW(readAssessment(json), TypeError);
            continue;
        }
        const AssessmentPtr c = readAssessment(json);
        EXPECT_FALSE(c->summaryDocument) << format;
        // The envelope object is not turned into summary text either, so nothing of it is left in
        // the record.
        EXPECT_EQ(c->summary, std::nullopt) << format;
    }
    // "summaryDocument" wins; an unreadable one gives none without falling back.
    EXPECT_FALSE(readAssessment(std::string(R"({"id":"a1","summaryDocument":{"version":"x"},"summary":)") + kSummaryEnvelope +
                      R"(,"summaryContentFormat":"REMOTE_UI"})")
                     ->summaryDocument);
    // A document text that is not JSON gives no document, and the read goes on.
    EXPECT_FALSE(readAssessment(R"({"id":"a1","summaryDocument":"not json"})")->summaryDocument);
    // A summary of the wrong type is ignored, unlike a name of the wrong type, which throws.
    EXPECT_EQ(readAssessment(R"({"id":"a1","summary":["x"]})")->summary, std::nullopt);
}

TEST(Assessment, SingleReportBeatsTheReportList) {
    const AssessmentPtr a = readAssessment(R"({"id":"a1","report":{"id":"r9","contentFormat":"HTML"},)"
                                 R"("reports":[{"id":"r1","contentFormat":"HTML"},{"id":"r2","contentFormat":"HTML"}]})");
    // The single report replaces the list rather than joining it: r1 and r2 are gone.
    ASSERT_EQ(a->reports.size(), 1u);
    EXPECT_EQ(a->reports[0]->id, "r9");
    // A null report counts as absent, so the list is used.
    const AssessmentPtr b = readAssessment(R"({"id":"a1","report":null,"reports":[{"id":"r1","contentFormat":"HTML"}]})");
    ASSERT_EQ(b->reports.size(), 1u);
    EXPECT_EQ(b->reports[0]->id, "r1");
    // With a single report the list is not consulted at all.
    EXPECT_NO_THROW(readAssessment(R"({"id":"a1","report":{"id":"r9","contentFormat":"HTML"},"reports":"broken"})"));
}

TEST(Assessment, DamageValueFromThePhotosPricedLineItems) {
    struct Case {
        const char* label;
        const char* json;
        std::optional<double> expected;
    };
    // The line items' total wins over the given damageValue when it is above zero; otherwise the
    // given value is used. In the first case one item has cost 100. The other is priced as 50 * 2
    // = 100, then 100 / (1 - 0.2) = 125 for the margin, then 125 * 0.9 = 112.5 for the discount,
    // which makes 212.5. A margin of 1 would divide by zero, so that item adds nothing and 7.5 is
    // kept. Costs of -10 and 6 sum to -4, so 4 is kept.
    const Case cases[] = {
        {"cost plus computed cost",
         R"({"id":"a","damageValue":5,"images":[{"id":"i1","lineItems":[{"id":"l1","cost":100}]},)"
         R"({"id":"i2","lineItems":[{"id":"l2","unitPrice":50,"quantity":2,"margin":0.2,"discount":0.1}]}]})",
         212.5},
        {"margin 1 contributes nothing",
         R"({"id":"a","damageValue":"7.5","images":[{"id":"i1","lineItems":[{"id":"l1","unitPrice":10,"quantity":1,"margin":1}]}]})",
         7.5},
        {"no photos", R"({"id":"a","damageValue":3})", 3.0},
        {"photos without line items",
         R"({"id":"a","damageValue":3,"images":[{"id":"i1"},{"id":"i2","lineItems":null}]})", 3.0},
        {"negative sum falls back",
         R"({"id":"a","damageValue":4,"images":[{"id":"i1","lineItems":[{"id":"l1","cost":-10},{"id":"l2","cost":6}]}]})",
         4.0},
        {"missing quantity adds nothing",
         R"({"id":"a","images":[{"id":"i1","lineItems":[{"id":"l1","cost":12.5},{"id":"l2","unitPrice":9}]}]})",
         12.5},
        {"null cost is priced",
         R"({"id":"a","images":[{"id":"i1","lineItems":[{"id":"l1","cost":null,"unitPrice":4,"quantity":3}]}]})",
         12.0},
        {"lenient fallback", R"({"id":"a","damageValue":"lots"})", std::nullopt},
    };
    for (const Case& c : cases) {
        const AssessmentPtr a = readAssessment(c.json);
        if (c.expected) {
            // Fatal on purpose of the next check, which reads the optional's value and needs it to
            // be set.
            ASSERT_TRUE(a->damageValue) << c.label;
            // Factors such as 0.1 and 0.2 have no exact binary form, so the comparison allows for
            // rounding in the last places.
            EXPECT_DOUBLE_EQ(*a->damageValue, *c.expected) << c.label;
        } else {
            EXPECT_EQ(a->damageValue, std::nullopt) << c.label;
        }
    }
}

TEST(Assessment, ClientAndPriceListsAreLenient) {
    const AssessmentPtr a =
        readAssessment(R"({"id":"a1","client":{"id":"c1","name":"Ann Smith","displayName":"Old","email":"ann@example.com"}})");
    ASSERT_TRUE(a->client);
    // The name key beats displayName when both are given.
    EXPECT_EQ(a->client->displayName, "Ann Smith");
    EXPECT_EQ(a->client->email, "ann@example.com");
    // The email is read but not written: the client goes out as id and name alone.
    EXPECT_EQ(a->toJson().dump(), R"({"id":"a1","client":{"id":"c1","name":"Ann Smith"}})");
    // A client that is not an object reads as no client. Event and property are stricter and throw
    // in the same situation.
    for (const char* client : {R"("c1")", "[]", "3", "null"}) {
        EXPECT_FALSE(readAssessment(std::string(R"({"id":"a1","client":)") + client + "}")->client) << client;
    }

    const AssessmentPtr b = readAssessment(R"({"id":"a1","priceLists":[{"id":"pl1","name":"A"},3,"x",null,[]]})");
    // One entry of five is an object, and it is kept; the others are skipped without an error.
    ASSERT_EQ(b->priceLists.size(), 1u);
    EXPECT_EQ(b->priceLists[0].id, "pl1");
    // Even a value that is no list at all gives an empty list here, while images or reports of the
    // wrong type throw.
    for (const char* lists : {R"("none")", "{}", "7"}) {
        EXPECT_TRUE(readAssessment(std::string(R"({"id":"a1","priceLists":)") + lists + "}")->priceLists.empty()) << lists;
    }
}

TEST(Assessment, ContractSumIsTruncatedAndRangeChecked) {
    // Cents are cut toward zero and not rounded.
    EXPECT_EQ(readAssessment(R"({"id":"a1","contractSumCents":1234.9})")->contractSumCents, 1234);
    // For negative sums that means -5, where rounding down would give -6.
    EXPECT_EQ(readAssessment(R"({"id":"a1","contractSumCents":-5.5})")->contractSumCents, -5);
    // The largest 64-bit integer must arrive exactly. Reading it through a double would round it
    // up to 2^63, which no longer fits.
    EXPECT_EQ(readAssessment(R"({"id":"a1","contractSumCents":9223372036854775807})")->contractSumCents,
              std::numeric_limits<std::int64_t>::max());
    // Beyond the 64-bit range there is no whole number to give.
    for (const char* value : {"9.25e18", "-9.3e18", "1e300", "18446744073709551615"}) {
        // The first two values lie just outside the limits of about 9.22e18 on either side, and
        // the last is the largest unsigned 64-bit number. Casting them would give a wrong amount,
        // so the read throws.
        EXPECT_THROW(readAssessment(std::string(R"({"id":"a1","contractSumCents":)") + value + "}"), FormatException) << value;
    }
}

TEST(Assessment, ReaderErrors) {
    // The id is the one member an assessment must have: absent, null and numeric ids all fail, and
    // so does a nested snapshot without one. Several entries put the error one or two levels down,
    // for example in a line item of a photo, to show that it is passed up and not swallowed. The
    // numeric status belongs here too, because just unknown texts are forgiven.
    const char* typeErrors[] = {
        R"([])",
        R"("a1")",
        R"({})",
        R"({"id":null})",
        R"({"id":7})",
        R"({"id":"a","revision":5})",
        R"({"id":"a","updatedAt":5})",
        R"({"id":"a","name":1})",
        R"({"id":"a","summaryContentFormat":[]})",
        R"({"id":"a","currency":false})",
        R"({"id":"a","contractSumCents":"100"})",
        R"({"id":"a","event":"ev1"})",
        R"({"id":"a","property":[]})",
        R"({"id":"a","report":"r1"})",
        R"({"id":"a","reports":{}})",
        R"({"id":"a","lineItems":["li1"]})",
        R"({"id":"a","images":{}})",
        R"({"id":"a","images":[3]})",
        R"({"id":"a","images":[{"id":"i1","lineItems":{}}]})",
        R"({"id":"a","images":[{"id":"i1","lineItems":[1]}]})",
        R"({"id":"a","files":[null]})",
        R"({"id":"a","usages":3})",
        R"({"id":"a","userRoles":[[]]})",
        R"({"id":"a","snapshots":[{"name":"no id"}]})",
        R"({"id":"a","quoteRequests":"none"})",
        R"({"id":"a","customFieldDefinitions":[1]})",
        R"({"id":"a","status":3})",
        R"({"id":"a","starred":"yes"})",
        R"({"id":"a","metadata":{}})",
        R"({"id":"a","totalImageCounts":"5"})",
        R"({"id":"a","images":null,"totalLineItemCounts":[]})",
    };
    for (const char* json : typeErrors) EXPECT_THROW(readAssessment(json), TypeError) << json;

    for (const char* key : {"dateInspected", "commencementDate", "actualCompletionDate", "submittedAt", "reviewedAt",
                            "starredAt", "createdAt", "updatedAt", "deletedAt", "archivedAt"}) {
        // An unreadable date fails the whole record instead of leaving that date unset. The keys
        // include deletedAt, which kRich does not contain.
        EXPECT_THROW(readAssessment(std::string(R"({"id":"a",")") + key + R"(":"31/12/2024"})"), FormatException) << key;
    }

    // The counts the list replies carry are accepted in their usual shapes and not kept.
    for (const char* json : {
             R"({"id":"a","totalImageCounts":5,"totalLineItemCounts":2.0})",
             R"({"id":"a","images":[],"totalImageCounts":"5"})",
             R"({"id":"a","totalReportCounts":{"count":2},"reportsAggregate":[{"count":1}],"snapshotsAggregate":3})",
         }) {
        // The text "5" for totalImageCounts passes because an images list is present; without that
        // list the same text is a type error in the table above. None of the counts shows up in
        // the output.
        EXPECT_EQ(readAssessment(json)->toJson().dump(), R"({"id":"a"})") << json;
    }
    // Unknown status texts read as not started.
    EXPECT_EQ(readAssessment(R"({"id":"a","status":"DONE"})")->status, ProcessingStatus::notStarted);
    // Null is kept apart from an unknown text: it leaves the status unset.
    EXPECT_EQ(readAssessment(R"({"id":"a","status":null})")->status, std::nullopt);
}

TEST(Assessment, DeeplyNestedSnapshotsFailCleanly) {
    // The text is put together from 5000 openings, one leaf and 5000 matching closings, so it is
    // valid JSON and only its depth is at fault.
    std::string json;
    for (int i = 0; i < 5000; ++i) json += R"({"id":"s","snapshots":[)";
    json += R"({"id":"leaf"})";
    for (int i = 0; i < 5000; ++i) json += "]}";
    EXPECT_THROW(Assessment::fromJson(Json::parse(json)), FormatException);

    // The same through the children that carry assessments of their own.
    struct Path {
        const char* open;
        const char* close;
    };
    // These paths leave the assessment reader and come back to it through a report, an event, a
    // property or a line item. A depth count kept just for snapshots would miss them. The open and
    // close parts of a path must balance, since they are repeated equally often.
    const Path paths[] = {
        {R"({"id":"a","reports":[{"id":"r","assessment":)", "}]}"},
        {R"({"id":"a","report":{"id":"r","assessment":)", "}}"},
        {R"({"id":"a","event":{"id":"e","assessments":[)", "]}}"},
        {R"({"id":"a","property":{"id":"p","assessments":[)", "]}}"},
        {R"({"id":"a","lineItems":[{"id":"l","relatedAssessment":)", "}]}"},
    };
    for (const Path& path : paths) {
        std::string nested;
        for (int i = 0; i < 3000; ++i) nested += path.open;
        nested += R"({"id":"leaf"})";
        for (int i = 0; i < 3000; ++i) nested += path.close;
        // The opening text is printed on failure because it tells which path is concerned; the
        // full nested text would be far too long.
        EXPECT_THROW(Assessment::fromJson(Json::parse(nested)), FormatException) << path.open;
    }
}

TEST(Assessment, OwnerAndAdministrators) {
    // The roles are ordered to bring out the edge cases: an administrator first, then an owner
    // without a user, then an owner with one, then a plain user.
    const AssessmentPtr a = readAssessment(R"({"id":"a1","userRoles":[)"
                                 R"({"id":"r1","role":"ADMIN","user":{"id":"uA"}},)"
                                 R"({"id":"r2","role":"OWNER"},)"
                                 R"({"id":"r3","role":"OWNER","user":{"id":"uB"}},)"
                                 R"({"id":"r4","role":"USER","user":{"id":"uC"}}]})");
    // Only the first owner role counts, and it has no user.
    ASSERT_TRUE(a->ownerUser());
    // The search stops at r2 and does not go on to the owner uB; with no user there, the first
    // administrator uA is returned.
    EXPECT_EQ(a->ownerUser()->id, "uA");
    const std::vector<UserPtr> admins = a->adminUsers();
    // Owners count as administrators, in the order of the roles. The role without a user leaves a
    // null entry, so callers must check each pointer before using it.
    ASSERT_EQ(admins.size(), 3u);
    EXPECT_EQ(admins[0]->id, "uA");
    EXPECT_EQ(admins[1], nullptr);
    EXPECT_EQ(admins[2]->id, "uB");
    // uB stands behind the null entry, so the lookup has to get past it without dereferencing it.
    EXPECT_TRUE(a->isAdmin(userWithId("uB")));
    EXPECT_FALSE(a->isAdmin(userWithId("uC")));
    // Comparing addresses shows that the accessor returns the record's own list and not a copy, so
    // the reference must not be kept longer than the record.
    EXPECT_EQ(&a->getAssessmentUsers(), &a->userRoles);

    EXPECT_EQ(readAssessment(R"({"id":"a1","userRoles":[{"id":"r1","role":"OWNER","user":{"id":"uB"}}]})")->ownerUser()->id, "uB");
    // A plain user is not taken as a substitute owner; the result is null and needs a check.
    EXPECT_EQ(readAssessment(R"({"id":"a1","userRoles":[{"id":"r1","role":"USER","user":{"id":"uC"}}]})")->ownerUser(), nullptr);
}

TEST(Assessment, UpdateFromJsonRefreshesOnlyTheBaseAndEqualityIsById) {
    const AssessmentPtr a = readAssessment(R"({"id":"a1","name":"Kept"})");
    // The name is in the JSON but must not be taken over, because the update touches the base
    // fields alone. The wire text FAILED reads as the errored status.
    a->updateFromJson(parse(R"({"name":"New","status":"FAILED","errorMessage":"boom"})"));
    EXPECT_EQ(a->name, "Kept");
    EXPECT_EQ(a->status, ProcessingStatus::errored);
    EXPECT_EQ(a->errorMessage, "boom");

    // Equality looks at the id and nothing else. It therefore holds against raw JSON, against a
    // report that happens to share the id, and against an assessment with another name. Comparing
    // two records this way does not tell whether their content has changed.
    EXPECT_TRUE(*a == parse(R"({"id":"a1"})"));
    EXPECT_FALSE(*a == parse(R"({"id":"a2"})"));
    const ReportPtr report = Report::fromJson(parse(R"({"id":"a1","contentFormat":"HTML"})"));
    EXPECT_TRUE(*a == *report);
    EXPECT_TRUE(*a == *readAssessment(R"({"id":"a1","name":"Other"})"));
}

TEST(AssessmentState, CopyWithKeepsWhatIsNotGivenAndClearsLoading) {
    const AssessmentPtr a = readAssessment(R"({"id":"a1"})");
    const AssessmentPtr b = readAssessment(R"({"id":"b1"})");
    const AssessmentState state({a}, {b}, {}, true);
    // Just the recent list is passed, so the upcoming list must come over from the old state, and
    // the loading flag is cleared without being mentioned.
    const AssessmentState copy = state.copyWith(std::vector<AssessmentPtr>{b});
    EXPECT_FALSE(copy.isLoading);
    ASSERT_EQ(copy.recentAssessments.size(), 1u);
    // The state holds shared records, so the copy refers to the very same assessment b.
    EXPECT_EQ(copy.recentAssessments[0], b);
    EXPECT_EQ(copy.upcomingAssessments, state.upcomingAssessments);
    EXPECT_TRUE(copy.recentReports.empty());
    // copyWith builds a new state and leaves the old one as it was, still loading.
    EXPECT_TRUE(state.isLoading);
}

// duplicateAssessment ---------------------------------------------------------

class AssessmentDuplication : public ::testing::Test {
protected:
    // Declared before the backend, so virtual time is in force when the backend is built and until
    // after it is destroyed.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;

    void SetUp() override {
        Config::resetForTesting();
        // Reset comes first, then one URL is changed in the default settings, so requests go to
        // the fake backend and nothing carries over from an earlier test.
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
    }
    void TearDown() override { Config::resetForTesting(); }
};

TEST_F(AssessmentDuplication, PostsTheCopyRequestWithTheTokenAndReturnsTheBody) {
    backend.on("POST", "/go-api/dgraph/duplicate-assessment/:user/:id",
               Reply::text(200, R"({"id":"copy-1","extra":[1,2]})", "application/json"));
    // The slash in this id and the space in the user id below are there to test escaping.
    const AssessmentPtr a = readAssessment(R"({"id":"a/1"})");
    // The token is handed in directly, so these tests need no registered client or provider
    // container.
    const Json reply = runUntilComplete(a->duplicateAssessment("tok-123", true, "user 9"));
    // The body comes back as raw JSON, members unknown to the record included; it is not decoded
    // into an assessment.
    EXPECT_EQ(reply.dump(), R"({"id":"copy-1","extra":[1,2]})");

    ASSERT_EQ(backend.requests().size(), 1u);
    const auto& request = backend.requests().front();
    EXPECT_EQ(request.method, "POST");
    // Both ids must be escaped as single path segments: the space becomes %20 and the slash %2F. A
    // bare slash would split the id in two and address another route.
    EXPECT_EQ(request.path, "/go-api/dgraph/duplicate-assessment/user%209/a%2F1");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, R"({"copyLineItems":true})");

    runUntilComplete(a->duplicateAssessment("tok-123", false, "u9"));
    // The backend keeps all requests, so the newest is at the back. The flag is sent as false
    // rather than left out.
    EXPECT_EQ(backend.requests().back().body, R"({"copyLineItems":false})");
}

TEST_F(AssessmentDuplication, OtherStatusesFailWithTheBody) {
    backend.on("POST", "/go-api/dgraph/duplicate-assessment/u9/a1", Reply::text(500, "database unavailable"));
    // A 201 counts as a failure as well, even though its body looks like a good reply.
    backend.on("POST", "/go-api/dgraph/duplicate-assessment/u9/a2", Reply::text(201, R"({"id":"c"})"));
    for (const char* id : {"a1", "a2"}) {
        const AssessmentPtr a = readAssessment(std::string(R"({"id":")") + id + R"("})");
        try {
            runUntilComplete(a->duplicateAssessment("tok", true, "u9"));
            // Records the failure without leaving the function, so the loop still reaches the
            // second id.
            ADD_FAILURE() << id << ": no failure";
        } catch (const std::exception& e) {
            // The message is a fixed prefix followed by the raw reply body, so a JSON body appears
            // in it unparsed.
            EXPECT_EQ(std::string(e.what()), std::string("Failed to duplicate assessment: ") +
                                                 (std::string(id) == "a1" ? "database unavailable" : R"({"id":"c"})"));
        }
    }
}

}  // namespace
