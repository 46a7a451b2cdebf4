// The contract the contacts client holds every reply to, the write
// normalisation and the confirmation of a write.
#include "vondi_common/crm/contact_contract.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;
namespace cc = vondi::contact_contract;

namespace {

const char* const kStamp = "2026-03-07T09:00:00Z";

Json validContact() {
    return Json::parse(R"({"uid": "c-1", "displayName": "Ann Lee", "stage": "LEAD", "status": "NEW",
        "createdAt": "2026-03-07T09:00:00Z", "updatedAt": "2026-03-08T09:00:00Z"})");
}

Json changed(Json base, const std::function<void(Json&)>& change) {
    change(base);
    return base;
}

Json deal() {
    return Json::parse(R"({"uid": "d-1", "name": "Roof", "stage": "CLOSED_WON", "createdAt": "2026-03-07T09:00:00Z",
        "updatedAt": "2026-03-07T09:00:00Z"})");
}

Json activity(const char* type) {
    return Json::object({{"uid", "a-1"}, {"activityType", type}, {"createdAt", kStamp}});
}

std::string formatMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const FormatException& error) {
        return error.what();
    }
    return "passed";
}

TEST(ContactContract, TheContactCheckHoldsEveryFieldToItsRule) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::optional<std::string> expectedId;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"as it is", [](Json&) {}, "c-1", true},
        {"another uid", [](Json&) {}, "c-2", false},
        {"empty uid, the expected id", [](Json& c) { c["uid"] = ""; c["id"] = "c-2"; }, "c-2", true},
        {"lower-case stage", [](Json& c) { c["stage"] = "lead"; }, {}, false},
        {"padded stage", [](Json& c) { c["stage"] = " LEAD "; }, {}, false},
        {"no display name", [](Json& c) { c["displayName"] = "  "; }, {}, false},
        {"a number for an email", [](Json& c) { c["email"] = 5; }, {}, false},
        {"no updatedAt", [](Json& c) { c.erase("updatedAt"); }, {}, false},
        {"null category", [](Json& c) { c["category"] = nullptr; }, {}, true},
        {"lower-case category", [](Json& c) { c["category"] = "supplier"; }, {}, false},
        {"null doNotContact", [](Json& c) { c["doNotContact"] = nullptr; }, {}, false},
        {"null tags", [](Json& c) { c["tags"] = nullptr; }, {}, false},
        {"tags of texts", [](Json& c) { c["tags"] = Json::array({"roof"}); }, {}, true},
        {"icpScore 100", [](Json& c) { c["icpScore"] = 100; }, {}, true},
        {"icpScore 100.5", [](Json& c) { c["icpScore"] = 100.5; }, {}, false},
        {"icpScore \"42\"", [](Json& c) { c["icpScore"] = "42"; }, {}, true},
        {"icpScore \"NaN\"", [](Json& c) { c["icpScore"] = "NaN"; }, {}, false},
        {"rank 0", [](Json& c) { c["supplierPreferenceRank"] = 0; }, {}, false},
        {"rank 2.0", [](Json& c) { c["supplierPreferenceRank"] = 2.0; }, {}, true},
        {"rank beyond 64 bits", [](Json& c) { c["supplierPreferenceRank"] = Json::parse("123456789012345678901234"); },
         {}, false},
        {"a follow-up that is no date", [](Json& c) { c["nextFollowUpAt"] = "soon"; }, {}, false},
        {"a certification without an id",
         [](Json& c) { c["insurance"] = Json::parse(R"({"certifications": [{"name": "Public liability"}]})"); }, {},
         false},
        {"insurance with a certification",
         [](Json& c) { c["insurance"] = Json::parse(R"({"amount": 20, "certifications": [{"id": "f-1"}]})"); }, {},
         true},
        {"a bad deal", [](Json& c) { c["deals"] = Json::array({changed(deal(), [](Json& d) { d["stage"] = "WON"; })}); },
         {}, false},
        {"a good deal", [](Json& c) { c["deals"] = Json::array({deal()}); }, {}, true},
        {"null activities", [](Json& c) { c["activities"] = nullptr; }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cc::isValidContact(changed(validContact(), c.change), c.expectedId), c.valid);
    }
    EXPECT_FALSE(cc::isValidContact(Json::array()));
}

TEST(ContactContract, ActivitiesAndStageChangesFollowTheirOwnRules) {
    const auto stageChange = [](const char* from, const char* to, const char* transition) {
        return changed(activity("STAGE_CHANGE"), [&](Json& a) {
            a["fromStage"] = from;
            a["toStage"] = to;
            a["transitionId"] = transition;
        });
    };
    const char* lower = "0f8e2a1c-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
    const char* upper = "0F8E2A1C-3B4D-4E5F-8A9B-0C1D2E3F4A5B";
    EXPECT_TRUE(cc::isValidActivity(stageChange("LEAD", "CUSTOMER", lower)));
    EXPECT_FALSE(cc::isValidActivity(stageChange("LEAD", "LEAD", lower))) << "no change";
    EXPECT_FALSE(cc::isValidActivity(stageChange("LEAD", "CUSTOMER", upper)));
    EXPECT_FALSE(cc::isValidActivity(stageChange("lead", "CUSTOMER", lower)));
    EXPECT_TRUE(cc::isValidActivity(activity("NOTE")));
    EXPECT_FALSE(cc::isValidActivity(changed(activity("NOTE"), [](Json& a) { a["fromStage"] = 3; })));
    EXPECT_FALSE(cc::isValidActivity(changed(activity("NOTE"), [](Json& a) { a.erase("createdAt"); })));
    EXPECT_FALSE(cc::isValidActivity(activity("note")));
    EXPECT_FALSE(cc::isValidTask(Json::parse(R"({"uid":"t","title":"Call","status":"DONE","createdAt":"2026-03-07T09:00:00Z","updatedAt":"2026-03-07T09:00:00Z"})")));
    EXPECT_TRUE(cc::isValidTask(Json::parse(R"({"uid":"t","title":"Call","status":"WAITING","createdAt":"2026-03-07T09:00:00Z","updatedAt":"2026-03-07T09:00:00Z"})")));
}

TEST(ContactContract, PagesAndEnvelopesFailWithTheOperationsMessage) {
    const auto page = [](const std::function<void(Json&)>& change) {
        Json reply = Json::object({{"items", Json::array({validContact()})}, {"total", 1}, {"offset", 0}, {"limit", 25}});
        change(reply);
        return reply;
    };
    const std::string pageMessage = "listContacts response missing items, pagination, or valid contact fields";
    EXPECT_EQ(formatMessage([&] { cc::requireContactPage(page([](Json&) {})); }), "passed");
    EXPECT_EQ(formatMessage([&] { cc::requireContactPage(page([](Json& r) { r["total"] = -1; })); }), pageMessage);
    EXPECT_EQ(formatMessage([&] { cc::requireContactPage(page([](Json& r) { r["limit"] = 0; })); }), pageMessage);
    EXPECT_EQ(formatMessage([&] {
                  cc::requireContactPage(page([](Json& r) { r["items"].push_back(Json::object({{"uid", "x"}})); }));
              }),
              pageMessage);
    EXPECT_EQ(formatMessage([] { cc::requireContactPage(Json::array()); }),
              "listContacts response must be a JSON object");
    EXPECT_EQ(formatMessage([] { cc::requireContactEnvelope(Json::object(), "getContact", "c-1"); }),
              "getContact response missing valid persisted contact");
    EXPECT_EQ(formatMessage([] {
                  cc::requireContactEnvelope(Json::object({{"contact", validContact()}}), "updateContact", "c-9");
              }),
              "updateContact response missing valid persisted contact");
    const Json reply = Json::object({{"contact", validContact()}});
    EXPECT_EQ(&cc::requireContactEnvelope(reply, "createContact"), reply.findMember("contact"));
}

Json funnel(const std::function<void(Json&)>& change) {
    Json stages = Json::array();
    const char* names[] = {"LEAD", "MARKETING_QUALIFIED", "SALES_QUALIFIED", "OPPORTUNITY", "CUSTOMER", "EVANGELIST", "OTHER"};
    for (const char* name : names) stages.push_back(Json::object({{"stage", name}, {"count", 0}}));
    stages[0]["count"] = 50;
    Json reply = Json::object(
        {{"summary", Json::object({{"total", 50}, {"overdueFollowUps", 2}, {"byStage", stages},
                                   {"byStatus", Json::array({Json::object({{"status", "OPEN"}, {"count", 10}})})}})},
         {"topPriority", Json::array({Json::parse(R"({"id":"p1","displayName":"Ann","stage":"LEAD","reason":"Hot"})")})}});
    change(reply);
    return reply;
}

TEST(ContactContract, TheFunnelsCountsMustAgree) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        const char* message;
    };
    const auto priority = [](int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) {
            list.push_back(Json::object({{"id", "p" + std::to_string(i)}, {"displayName", "A"}, {"stage", "LEAD"},
                                         {"reason", "r"}}));
        }
        return list;
    };
    const std::vector<Case> cases = {
        {"as it is", [](Json&) {}, "passed"},
        {"six buckets", [](Json& r) { r["summary"]["byStage"].erase(std::size_t{6}); },
         "getContactFunnel response has inconsistent counts"},
        {"buckets out of order",
         [](Json& r) {
             std::swap(r["summary"]["byStage"][1], r["summary"]["byStage"][2]);
         },
         "getContactFunnel response has invalid canonical stage buckets"},
        {"overdue above total", [](Json& r) { r["summary"]["overdueFollowUps"] = 51; },
         "getContactFunnel response has inconsistent counts"},
        {"eleven priority contacts", [&](Json& r) { r["topPriority"] = priority(11); },
         "getContactFunnel response has inconsistent counts"},
        {"open and OPEN",
         [](Json& r) {
             r["summary"]["byStatus"].push_back(Json::object({{"status", "open"}, {"count", 1}}));
         },
         "passed"},
        {"open padded and open",
         [](Json& r) {
             r["summary"]["byStatus"] = Json::parse(R"([{"status":"open ","count":1},{"status":"open","count":1}])");
         },
         "getContactFunnel response has invalid status counts"},
        {"no such status", [](Json& r) { r["summary"]["byStatus"][0]["status"] = "VIP"; },
         "getContactFunnel response has invalid status counts"},
        {"stage sum short", [](Json& r) { r["summary"]["byStage"][0]["count"] = 49; },
         "getContactFunnel response has inconsistent records"},
        {"status sum above total", [](Json& r) { r["summary"]["byStatus"][0]["count"] = 51; },
         "getContactFunnel response has inconsistent records"},
        {"a repeated priority id", [&](Json& r) { r["topPriority"].push_back(r["topPriority"][0]); },
         "getContactFunnel response has inconsistent records"},
        {"a customer as priority", [](Json& r) { r["topPriority"][0]["stage"] = "CUSTOMER"; },
         "getContactFunnel response has inconsistent records"},
        {"counts that overflow together",
         [](Json& r) {
             r["summary"]["byStage"][0]["count"] = Json::parse("9223372036854775807");
             r["summary"]["byStage"][1]["count"] = Json::parse("9223372036854775807");
         },
         "getContactFunnel response has inconsistent records"},
        {"summary an array", [](Json& r) { r["summary"] = Json::array(); },
         "getContactFunnel response missing valid summary or priority contacts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatMessage([&] { cc::requireContactFunnel(funnel(c.change)); }), c.message);
    }
}

TEST(ContactContract, NormalisingAWriteCanonicalisesAndTrimsACopy) {
    const Json submitted = Json::parse(
        R"({"stage": "opportunity", "status": " open ", "category": "", "taxName": "   ", "legalName": " Acme Ltd ",
            "displayName": " Ann ", "clearTitle": true})");
    const Json body = cc::normalizeContactEnums(submitted);
    EXPECT_EQ(body["stage"], "OPPORTUNITY");
    EXPECT_EQ(body["status"], "OPEN");
    EXPECT_FALSE(body.contains("category"));
    EXPECT_FALSE(body.contains("taxName"));
    EXPECT_EQ(body["legalName"], "Acme Ltd");
    EXPECT_EQ(body["displayName"], " Ann ") << "other keys unchanged";
    EXPECT_EQ(body["clearTitle"], true);
    EXPECT_EQ(submitted["stage"], "opportunity") << "the caller's map unchanged";
    EXPECT_TRUE(submitted.contains("taxName"));
    try {
        cc::normalizeContactEnums(Json::object({{"category", "vendor"}}));
        ADD_FAILURE() << "no error";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.name(), "category");
        EXPECT_EQ(error.value(), "vendor");
        EXPECT_STREQ(error.what(), "invalid contact category: must be one of SUPPLIER, SUBCONTRACTOR, CLIENT");
    }
}

TEST(ContactContract, AConfirmationFindsWhatWasWrittenInTheStoredContact) {
    struct Case {
        const char* what;
        const char* submitted;
        const char* stored;
        bool confirmed;
    };
    const std::vector<Case> cases = {
        {"email missing", R"({"email":"a@b.test"})", R"({})", false},
        {"email empty", R"({"email":""})", R"({})", true},
        {"email stored", R"({"email":" a@b.test "})", R"({"email":"a@b.test"})", true},
        {"title cleared but kept", R"({"clearTitle":true})", R"({"title":"CEO"})", false},
        {"title cleared", R"({"clearTitle":true})", R"({"title":" "})", true},
        {"stage in any case", R"({"stage":"lead"})", R"({"stage":"LEAD"})", true},
        {"another stage", R"({"stage":"LEAD"})", R"({"stage":"CUSTOMER"})", false},
        {"marketing company cleared", R"({"clearMarketingCompany":true})", R"({"marketingCompanyUid":"m"})", false},
        {"score as text", R"({"icpScore":"42"})", R"({"icpScore":42})", true},
        {"score not a number", R"({"icpScore":"high"})", R"({"icpScore":42})", false},
        {"do not contact", R"({"doNotContact":true})", R"({"doNotContact":false})", false},
        {"do not contact kept", R"({"doNotContact":true})", R"({"doNotContact":true})", true},
        {"rank as text", R"({"supplierPreferenceRank":"2"})", R"({"supplierPreferenceRank":2.0})", true},
        {"null note against empty", R"({"supplierPreferenceNote":null})", R"({"supplierPreferenceNote":""})", true},
        {"null note against x", R"({"supplierPreferenceNote":null})", R"({"supplierPreferenceNote":"x"})", false},
        {"tags reordered", R"({"tags":["a","b"]})", R"({"tags":["b","a"]})", false},
        {"tags trimmed", R"({"tags":[" a","b "]})", R"({"tags":["a","b"]})", true},
        {"supplier preference cleared", R"({"clearSupplierPreference":true})",
         R"({"supplierPreferenceScope":["roof"]})", false},
        {"insurance cleared", R"({"clearInsurance":true})", R"({"insurance":{"amount":1}})", false},
        {"insurance cleared and gone", R"({"clearInsurance":true})", R"({"insurance":null})", true},
        {"certifications trimmed", R"({"insurance":{"certifications":[" a ","b"]}})",
         R"({"insurance":{"certifications":[{"id":"a"},{"uid":"b"}]}})", true},
        {"a certification too many", R"({"insurance":{"certifications":[" a ","b"]}})",
         R"({"insurance":{"certifications":[{"id":"a"},{"id":"b"},{"id":"c"}]}})", false},
        {"one instant written two ways", R"({"insurance":{"startDate":"2024-03-07T00:00:00Z"}})",
         R"({"insurance":{"startDate":"2024-03-07T00:00:00.000+00:00"}})", true},
        {"another instant", R"({"insurance":{"startDate":"2024-03-07T00:00:00Z"}})",
         R"({"insurance":{"startDate":"2024-03-07T00:00:01Z"}})", false},
        {"insurance amount", R"({"insurance":{"amount":"1200"}})", R"({"insurance":{"amount":1200}})", true},
        {"licence name", R"({"license":{"legalName":" Acme "}})", R"({"license":{"legalName":"Acme"}})", true},
        {"licence cleared", R"({"clearLicense":true})", R"({"license":{}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatMessage([&] {
                      cc::requireContactConfirmation(Json::parse(c.stored), Json::parse(c.submitted), "updateContact");
                  }),
                  c.confirmed ? "passed" : "updateContact response missing matching submitted contact fields");
    }
}

}  // namespace
