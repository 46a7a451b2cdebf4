#include "vondi_common/models/contact.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/utils/errors.h"

#include "engine/async/clock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {


// Every member the writer puts out, in its order.
const std::string kWritten = std::string(R"({"displayName":"Harbour Roofing","email":"ops@harbour.example",)")
    + R"("phone":"+61 2 5550 1234","companyName":"Harbour Roofing Pty","title":"Director","country":"AU",)"
    + R"("marketingPersonUid":"mp1","marketingCompanyUid":"mc1","stage":"OPPORTUNITY","status":"OPEN_DEAL",)"
    + R"("legalName":"Harbour Roofing Pty Ltd","category":"SUBCONTRACTOR","taxName":"ABN","taxNumber":"51 824 753 556",)"
    + R"("account":"ACC-7","paymentPeriod":"30 days","areaOfService":"Sydney","website":"https://harbour.example",)"
    + R"("insurance":{"category":"Public liability","startDate":"2024-01-01T00:00:00.000Z",)"
    + R"("endDate":"2025-01-01T00:00:00.000","amount":20000000.0,)"
    + R"("certifications":[{"id":"c1","name":"Certificate","file":{"url":"https://files.example/c1.pdf",)"
    + R"("contentType":"application/pdf"}},{"id":"c2"}]},)"
    + R"("license":{"legalName":"Harbour Roofing","endDate":"2026-06-30T12:00:00.000001Z",)"
    + R"("certifications":[{"id":"l1","file":{"contentType":"image/png"}}]},)"
    + R"("supplierPreferenceRank":3,"supplierPreferenceScope":["roofing","gutters"],)"
    + R"("supplierPreferenceNote":"Fast","source":"referral","ownerNotes":"Prefers email","icpScore":72.5,)"
    + R"("icpTier":"A","doNotContact":true,"lastContactedAt":"2024-03-05T04:07:09.120Z",)"
    + R"("nextFollowUpAt":"2024-03-12T09:00:00.000","tags":["vip","roof"]})";

// The same contact as the service sends it: with the members the writer leaves out.
std::string received() {
    std::string text = kWritten;
    text.pop_back();
    return R"({"uid":"ct1","id":"ignored",)" + text.substr(1) +
           R"(,"createdAt":"2023-12-01T10:00:00.000Z","updatedAt":"2024-03-05T04:07:09.120Z",)"
           R"("activities":[{"uid":"a1","activityType":"STAGE_CHANGE","fromStage":"LEAD","toStage":"CUSTOMER",)"
           R"("transitionId":"t1","createdAt":"2024-03-01T00:00:00.000Z"}],)"
           R"("tasks":[{"id":"t1","title":"Call back","status":"WAITING","dueAt":"not a date"}],)"
           R"("deals":[{"uid":"d1","name":"Re-roof","stage":"CLOSED_WON","amount":42000}]})";
}

}  // namespace

TEST(Contact, RoundTripWritesEveryMemberInOrder) {
    const Contact contact = Contact::fromJson(parse(received()));
    EXPECT_EQ(contact.toJson().dump(), kWritten);

    EXPECT_EQ(contact.uid, "ct1");
    EXPECT_EQ(contact.stage, ContactStage::opportunity);
    EXPECT_EQ(contact.status, ContactStatus::openDeal);
    EXPECT_EQ(contact.category, ContactCategory::subcontractor);
    EXPECT_EQ(contact.createdAt, DateTime::utc(2023, 12, 1, 10));
    ASSERT_EQ(contact.activities.size(), 1u);
    EXPECT_EQ(contact.activities[0].id, "a1");
    EXPECT_EQ(contact.activities[0].activityType, ActivityType::stageChange);
    ASSERT_EQ(contact.tasks.size(), 1u);
    EXPECT_EQ(contact.tasks[0].status, TaskStatus::waiting);
    EXPECT_FALSE(contact.tasks[0].dueAt);
    ASSERT_EQ(contact.deals.size(), 1u);
    EXPECT_EQ(contact.deals[0].id, "d1");
    EXPECT_EQ(contact.deals[0].amount, 42000.0);
}

TEST(Contact, SparseContactWritesOnlyTheAlwaysWrittenMembers) {
    engine::ScopedVirtualClock clock;
    const Contact contact = Contact::fromJson(parse(R"({"supplierPreferenceScope":[],"deals":null,"tasks":null})"));
    EXPECT_EQ(contact.toJson().dump(), R"({"displayName":"","stage":"LEAD","status":"NEW","doNotContact":false,"tags":[]})");
    EXPECT_EQ(contact.uid, "");
    EXPECT_TRUE(contact.deals.empty());
    // Missing creation and update times are the time of reading, local.
    EXPECT_EQ(contact.createdAt, DateTime::now());
    EXPECT_FALSE(contact.updatedAt.isUtc());
    EXPECT_EQ(contact.updatedAt.microsecondsSinceEpoch(), clock->wallNowMicros());
}

TEST(Contact, IdentifierComesFromUidThenId) {
    const struct {
        const char* json;
        const char* uid;
    } cases[] = {
        {R"({"uid":null,"id":"from-id"})", "from-id"},
        {R"({"id":"from-id"})", "from-id"},
        {R"({"uid":"","id":"from-id"})", ""},
        {R"({"uid":"u1","id":7})", "u1"},
        {R"({})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Contact::fromJson(parse(c.json)).uid, c.uid) << c.json;
}

TEST(Contact, ListsOfTextsKeepEveryElementAsText) {
    const Contact contact = Contact::fromJson(
        parse(R"({"tags":[1,"roof",2.5,null,true],"supplierPreferenceRank":2.7,"supplierPreferenceScope":[0]})"));
    EXPECT_EQ(contact.tags, (std::vector<std::string>{"1", "roof", "2.5", "null", "true"}));
    EXPECT_EQ(contact.supplierPreferenceScope, std::vector<std::string>{"0"});
    EXPECT_EQ(contact.supplierPreferenceRank, 2);
    EXPECT_EQ(Contact::fromJson(parse(R"({"supplierPreferenceRank":-2.7})")).supplierPreferenceRank, -2);

    // Nested values are written out as JSON text, within a nesting limit.
    EXPECT_EQ(Contact::fromJson(parse(R"({"tags":[{"a":[1]}]})")).tags, std::vector<std::string>{R"({"a":[1]})"});
    const std::string deep = std::string(R"({"tags":)") + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_THROW(Contact::fromJson(parse(deep)), FormatException);
}

TEST(Contact, LenientAndStrictTimes) {
    const Contact contact = Contact::fromJson(
        parse(R"({"lastContactedAt":"last week","nextFollowUpAt":"","createdAt":"2024-03-05T04:07:09+02:00"})"));
    EXPECT_FALSE(contact.lastContactedAt);
    EXPECT_FALSE(contact.nextFollowUpAt);
    EXPECT_EQ(contact.createdAt, DateTime::utc(2024, 3, 5, 2, 7, 9));
}

TEST(Contact, ReadingFailures) {
    const struct {
        const char* json;
        bool formatError;
    } cases[] = {
        {R"({"createdAt":"yesterday"})", true},
        {R"({"updatedAt":""})", true},
        {R"({"createdAt":5})", false},
        {R"({"lastContactedAt":5})", false},
        {R"({"deals":[1]})", false},
        {R"({"tasks":{"id":"t"}})", false},
        {R"({"activities":["a"]})", false},
        {R"({"tags":"vip"})", false},
        {R"({"displayName":3})", false},
        {R"({"uid":3})", false},
        {R"({"stage":1})", false},
        {R"({"category":true})", false},
        {R"({"icpScore":"72"})", false},
        {R"({"supplierPreferenceRank":"2"})", false},
        {R"({"supplierPreferenceRank":1e300})", true},
        {R"({"doNotContact":"yes"})", false},
        {R"({"deals":[{"stage":["WON"]}]})", false},
        {R"({"tasks":[{"createdAt":"soon"}]})", true},
        {R"({"activities":[{"occurredAt":1}]})", false},
        {R"({"insurance":{"amount":"1"}})", false},
        {R"({"license":{"certifications":"c"}})", false},
        {R"({"insurance":{"certifications":[{"name":4}]}})", false},
        {R"([])", false},
    };
    for (const auto& c : cases) {
        if (c.formatError) {
            EXPECT_THROW(Contact::fromJson(parse(c.json)), FormatException) << c.json;
        } else {
            EXPECT_THROW(Contact::fromJson(parse(c.json)), TypeError) << c.json;
        }
    }
}

TEST(ContactEnumerations, ExactWireTextsOrTheDefault) {
    for (ContactStage v : ContactStage::values()) {
        EXPECT_EQ(ContactStage::fromString(std::string(v.wireText())), v);
    }
    for (ContactStatus v : ContactStatus::values()) {
        EXPECT_EQ(ContactStatus::fromString(std::string(v.wireText())), v);
    }
    for (DealStage v : DealStage::values()) EXPECT_EQ(DealStage::fromString(std::string(v.wireText())), v);
    for (TaskStatus v : TaskStatus::values()) EXPECT_EQ(TaskStatus::fromString(std::string(v.wireText())), v);
    for (ActivityType v : ActivityType::values()) EXPECT_EQ(ActivityType::fromString(std::string(v.wireText())), v);

    EXPECT_EQ(ContactStage::fromString(std::nullopt), ContactStage::lead);
    EXPECT_EQ(ContactStage::fromString("customer"), ContactStage::lead);
    EXPECT_EQ(ContactStage::fromString(" CUSTOMER"), ContactStage::lead);
    EXPECT_EQ(ContactStatus::fromString("open"), ContactStatus::newStatus);
    EXPECT_EQ(ContactStatus::fromString(std::nullopt), ContactStatus::newStatus);
    EXPECT_EQ(DealStage::fromString("closed_won"), DealStage::appointmentScheduled);
    EXPECT_EQ(TaskStatus::fromString("DONE"), TaskStatus::notStarted);
    EXPECT_EQ(ActivityType::fromString("Call"), ActivityType::other);
    EXPECT_EQ(ActivityType::fromString(std::nullopt), ActivityType::other);

    EXPECT_EQ(ContactCategory::fromString(" SUPPLIER "), ContactCategory::supplier);
    EXPECT_EQ(ContactCategory::fromString("CLIENT"), ContactCategory::client);
    EXPECT_EQ(ContactCategory::fromString("supplier"), std::nullopt);
    EXPECT_EQ(ContactCategory::fromString("  "), std::nullopt);
    EXPECT_EQ(ContactCategory::fromString(std::nullopt), std::nullopt);

    EXPECT_EQ(ContactStatus(ContactStatus::attemptedToContact).label(), "Attempted to Contact");
    EXPECT_EQ(ContactStage(ContactStage::marketingQualified).label(), "Marketing Qualified");
    EXPECT_EQ(ContactCategory(ContactCategory::subcontractor).label(), "Subcontractor");
    EXPECT_EQ(ContactStatus(ContactStatus::newStatus).name(), "newStatus");
}

TEST(ContactInsurance, EmptyObjectsAndOtherValuesMeanNone) {
    const struct {
        const char* json;
        bool present;
    } cases[] = {
        {R"({})", false},
        {R"({"certifications":[]})", false},
        {R"({"certifications":["c", 4, null]})", false},
        {R"({"startDate":"not a date","endDate":12})", false},
        {R"({"category":null,"amount":null})", false},
        {R"({"amount":0})", true},
        {R"({"category":""})", true},
        {R"({"certifications":[{}]})", true},
        {R"("insured")", false},
        {R"([{"amount":1}])", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContactInsurance::tryFromJson(parse(c.json)).has_value(), c.present) << c.json;
    }
    EXPECT_EQ(ContactInsurance::tryFromJson(parse(R"({"amount":0})"))->amount, 0.0);
    // A date that is a deeply nested list is just not a date.
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    const auto deepDate = ContactInsurance::tryFromJson(parse(R"({"category":"PL","startDate":)" + nested + "}"));
    ASSERT_TRUE(deepDate);
    EXPECT_FALSE(deepDate->startDate);
    EXPECT_FALSE(ContactLicense::tryFromJson(parse(R"({"endDate":)" + nested + "}")));
    EXPECT_FALSE(Contact::fromJson(parse(R"({"insurance":{},"license":"none"})")).insurance);
    EXPECT_FALSE(ContactLicense::tryFromJson(parse(R"({"certifications":null})")));
    EXPECT_TRUE(ContactLicense::tryFromJson(parse(R"({"legalName":"L"})")));
}

TEST(ContactInsurance, DatesAndCertificationsAreReadLeniently) {
    const auto insurance = ContactInsurance::tryFromJson(
        parse(R"({"startDate":20240101,"endDate":"2025-01-01","certifications":["x",{"id":7},{"uid":"u2","file":"f"}]})"));
    ASSERT_TRUE(insurance);
    // A number is read through its text form, which is a compact date.
    EXPECT_EQ(insurance->startDate, DateTime::local(2024, 1, 1));
    EXPECT_EQ(insurance->endDate, DateTime::local(2025, 1, 1));
    ASSERT_EQ(insurance->certifications.size(), 2u);
    EXPECT_EQ(insurance->certifications[0].id, "7");
    EXPECT_EQ(insurance->certifications[1].id, "u2");
    EXPECT_FALSE(insurance->certifications[1].url);
    EXPECT_EQ(insurance->toJson().dump(), R"({"startDate":"2024-01-01T00:00:00.000","endDate":"2025-01-01T00:00:00.000",)"
                                          R"("certifications":[{"id":"7"},{"id":"u2"}]})");
}

TEST(ContactCertification, FileIsWrittenOnlyWithAUrlOrContentType) {
    const struct {
        const char* json;
        const char* written;
    } cases[] = {
        {R"({"id":"c1","name":"Cert","file":{}})", R"({"id":"c1","name":"Cert"})"},
        {R"({"uid":"c2","file":{"url":"https://f.example/a"}})", R"({"id":"c2","file":{"url":"https://f.example/a"}})"},
        {R"({"id":3.5,"uid":"u","file":{"contentType":"image/png"}})", R"({"id":"3.5","file":{"contentType":"image/png"}})"},
        {R"({"file":["url"]})", R"({"id":""})"},
    };
    for (const auto& c : cases) EXPECT_EQ(ContactCertification::fromJson(parse(c.json)).toJson().dump(), c.written);
    EXPECT_THROW(ContactCertification::fromJson(parse(R"({"file":{"url":1}})")), TypeError);
}

TEST(ContactRecords, DealTaskAndActivityWriteTheirOwnMembers) {
    engine::ScopedVirtualClock clock;
    const ContactDeal deal = ContactDeal::fromJson(
        parse(R"({"id":"d1","name":"Re-roof","stage":"CONTRACT_SENT","amount":1200.5,"currency":"AUD",)"
              R"("expectedCloseAt":"2024-04-01T00:00:00.000Z","closedAt":"soon","createdAt":"2024-03-01T00:00:00Z"})"));
    EXPECT_EQ(deal.id, "d1");
    EXPECT_EQ(deal.updatedAt, DateTime::now());
    EXPECT_EQ(deal.toJson().dump(), R"({"name":"Re-roof","stage":"CONTRACT_SENT","amount":1200.5,"currency":"AUD",)"
                                    R"("expectedCloseAt":"2024-04-01T00:00:00.000Z"})");
    EXPECT_EQ(ContactDeal::fromJson(parse("{}")).toJson().dump(), R"({"name":"","stage":"APPOINTMENT_SCHEDULED"})");

    const ContactTask task = ContactTask::fromJson(parse(
        R"({"uid":"t1","id":"t2","title":"Quote","description":"Send it","status":"COMPLETED",)"
        R"("dueAt":"2024-04-01T09:30:00.000","completedAt":"2024-03-30T08:00:00.000Z"})"));
    EXPECT_EQ(task.id, "t1");
    EXPECT_EQ(task.toJson().dump(), R"({"title":"Quote","status":"COMPLETED","description":"Send it",)"
                                    R"("dueAt":"2024-04-01T09:30:00.000","completedAt":"2024-03-30T08:00:00.000Z"})");
    EXPECT_EQ(ContactTask::fromJson(parse("{}")).toJson().dump(), R"({"title":"","status":"NOT_STARTED"})");

    const std::string activity = R"({"activityType":"CALL","subject":"Intro","body":"Talked","direction":"OUTBOUND",)"
                                 R"("transitionId":"tr1","fromStage":"LEAD","toStage":"OPPORTUNITY",)"
                                 R"("occurredAt":"2024-03-05T04:07:09.120Z"})";
    EXPECT_EQ(ContactActivity::fromJson(parse(activity)).toJson().dump(), activity);
    EXPECT_EQ(ContactActivity::fromJson(parse(R"({"activityType":"SMS"})")).toJson().dump(),
              R"({"activityType":"OTHER"})");
}

TEST(Contact, PlaceholderBuiltInCode) {
    Contact placeholder("p1", "Unknown client");
    placeholder.updatedAt = DateTime::utc(2024, 1, 2);
    EXPECT_EQ(placeholder.toJson().dump(),
              R"({"displayName":"Unknown client","stage":"LEAD","status":"NEW","doNotContact":false,"tags":[]})");
    EXPECT_EQ(placeholder.uid, "p1");
    EXPECT_FALSE(placeholder.category);
}
