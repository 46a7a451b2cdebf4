// The contacts client against a loopback backend: what each operation sends
// and how each reply is held to the contract.
#include "vondi_common/crm/contacts_api.h"

#include "testing/rest_client_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/utils/errors.h"

#include <functional>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

const char* const kWhen = "2026-03-07T09:00:00Z";

Json storedContact(const std::string& uid, Json extra = Json::object()) {
    Json contact = Json::object({{"uid", uid},
                                 {"displayName", "Ann Lee"},
                                 {"stage", "LEAD"},
                                 {"status", "NEW"},
                                 {"createdAt", kWhen},
                                 {"updatedAt", kWhen}});
    for (const auto& [key, value] : extra.items()) contact[key] = value;
    return contact;
}

Json envelope(const std::string& uid, Json extra = Json::object()) {
    return Json::object({{"contact", storedContact(uid, std::move(extra))}});
}

// The failure's text, or "" when the call succeeded.
template <typename T>
std::string failureOf(engine::Future<T> call) {
    try {
        runUntilComplete(std::move(call));
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

class ContactsApiTest : public testing_support::RestClientTest {
protected:
    ContactsApi api{makeClient("t-1")};
};

TEST_F(ContactsApiTest, EachOperationSendsItsMethodPathQueryAndBody) {
    const std::string odd = "a/b?c#d%e f\xc3\xa9";
    backend.on("GET", "/go-api/marketing/contacts",
               Reply::json(200, Json::object({{"items", Json::array({storedContact("c1")})},
                                              {"total", 1}, {"offset", 0}, {"limit", 25}})));
    backend.on("GET", "/go-api/marketing/contacts/funnel",
               Reply::json(200, Json::parse(R"({"summary":{"total":0,"overdueFollowUps":0,"byStatus":[],"byStage":[
                   {"stage":"LEAD","count":0},{"stage":"MARKETING_QUALIFIED","count":0},{"stage":"SALES_QUALIFIED","count":0},
                   {"stage":"OPPORTUNITY","count":0},{"stage":"CUSTOMER","count":0},{"stage":"EVANGELIST","count":0},
                   {"stage":"OTHER","count":0}]},"topPriority":[]})")));
    backend.on("GET", "/go-api/marketing/contacts/:id",
               [](const LoggedRequest& request) { return Reply::json(200, envelope(request.params.at("id"))); });
    backend.on("GET", "/go-api/marketing/contact-tags", Reply::json(200, Json::parse(R"({"tags":["roof"]})")));
    backend.on("POST", "/go-api/marketing/contacts",
               Reply::json(201, envelope("new", Json::object({{"displayName", "Bea"}, {"stage", "OPPORTUNITY"}}))));
    backend.on("PATCH", "/go-api/marketing/contacts/:id",
               [](const LoggedRequest& request) {
                   return Reply::json(200, envelope(request.params.at("id"), Json::object({{"email", "a@b.test"}})));
               });
    backend.on("DELETE", "/go-api/marketing/contacts/:id", [](const LoggedRequest& request) {
        return Reply::json(200, Json::object({{"contactId", request.params.at("id")}, {"deleted", true}}));
    });
    backend.on("POST", "/go-api/marketing/contacts/:id/log-followup",
               [](const LoggedRequest& request) { return Reply::json(200, envelope(request.params.at("id"))); });
    backend.on("GET", "/go-api/marketing/contacts/:id/rates",
               Reply::json(200, Json::parse(R"({"products":[{"id":"p1"},7,{"id":"p2"}],"total":9})")));
    backend.on("GET", "/go-api/marketing/contacts/:id/contractor-quotes",
               Reply::json(200, Json::parse(R"({"quotes":[{"contractorName":"Roofs Ltd"}]})")));

    struct Row {
        const char* operation;
        std::function<void()> call;
        const char* method;
        std::string path;
        const char* query;
        const char* body;
    };
    const std::string encoded = "a%2Fb%3Fc%23d%25e%20f%C3%A9";
    const std::vector<Row> rows = {
        {"listContacts",
         [&] {
             const ContactPage page = runUntilComplete(api.listContacts({.stage = "lead", .search = " roof ", .limit = 25}));
             EXPECT_EQ(page.items.at(0).uid, "c1");
         },
         "GET", "/go-api/marketing/contacts", "stage=LEAD&q=roof&offset=0&limit=25", ""},
        {"getContact", [&] { EXPECT_EQ(runUntilComplete(api.getContact(odd)).uid, odd); }, "GET",
         "/go-api/marketing/contacts/" + encoded, "", ""},
        {"getContactFunnel", [&] { EXPECT_EQ(runUntilComplete(api.getContactFunnel()).summary.total, 0); }, "GET",
         "/go-api/marketing/contacts/funnel", "", ""},
        {"getOwnerContactTags",
         [&] { EXPECT_EQ(runUntilComplete(api.getOwnerContactTags()).tags, std::vector<std::string>{"roof"}); }, "GET",
         "/go-api/marketing/contact-tags", "", ""},
        {"createContact",
         [&] {
             const Contact made = runUntilComplete(
                 api.createContact(Json::object({{"displayName", "Bea"}, {"stage", " opportunity"}, {"taxName", " "}})));
             EXPECT_EQ(made.uid, "new");
         },
         "POST", "/go-api/marketing/contacts", "", R"({"displayName":"Bea","stage":"OPPORTUNITY"})"},
        {"updateContact",
         [&] { EXPECT_EQ(runUntilComplete(api.updateContact(" c1 ", Json::object({{"email", "a@b.test"}}))).uid, "c1"); },
         "PATCH", "/go-api/marketing/contacts/c1", "", R"({"email":"a@b.test"})"},
        {"deleteContact", [&] { runUntilComplete(api.deleteContact("c1")); }, "DELETE",
         "/go-api/marketing/contacts/c1", "", ""},
        {"logContactFollowUp",
         [&] { runUntilComplete(api.logContactFollowUp("c1", true, std::nullopt, std::string(" call back "))); },
         "POST", "/go-api/marketing/contacts/c1/log-followup", "", R"({"note":" call back ","clearFollowUp":true})"},
        {"getContactRates",
         [&] {
             const ContactRatesResult rates = runUntilComplete(api.getContactRates("c1", 50, std::string(" "), true, "name"));
             EXPECT_EQ(rates.rates.size(), 2u) << "non-objects skipped";
             EXPECT_EQ(rates.total, 9);
         },
         "GET", "/go-api/marketing/contacts/c1/rates", "offset=50&limit=50&sort_by=name&sort_dir=asc", ""},
        {"getContactContractorQuotes",
         [&] { EXPECT_EQ(runUntilComplete(api.getContactContractorQuotes("c1")).at(0).contractorName, "Roofs Ltd"); },
         "GET", "/go-api/marketing/contacts/c1/contractor-quotes", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        const std::size_t before = backend.requests().size();
        row.call();
        ASSERT_EQ(backend.requests().size(), before + 1);
        const LoggedRequest& request = backend.requests().back();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.path, row.path);
        EXPECT_EQ(request.rawQuery, row.query);
        EXPECT_EQ(request.body, row.body);
        EXPECT_EQ(request.header("Authorization"), "Bearer t-1");
        EXPECT_EQ(operations.back(), row.operation);
    }
}

TEST_F(ContactsApiTest, BadArgumentsFailBeforeAnyRequest) {
    struct Row {
        const char* what;
        std::function<engine::Future<void>()> call;
        const char* message;
    };
    const auto ignore = [](auto future) -> engine::Future<void> { co_await future; };
    const std::vector<Row> rows = {
        {"blank id", [&] { return ignore(api.getContact("   ")); }, "id is required"},
        {"blank contact id on rates", [&] { return ignore(api.getContactRates(" ", 0, std::nullopt, true, "name")); },
         "contactId is required"},
        {"blank contact id on quotes", [&] { return ignore(api.getContactContractorQuotes("")); },
         "contactId is required"},
        {"an unknown stage", [&] { return ignore(api.listContacts({.stage = "prospect"})); },
         "invalid contact stage: must be one of LEAD, MARKETING_QUALIFIED, SALES_QUALIFIED, OPPORTUNITY, CUSTOMER, "
         "EVANGELIST, OTHER"},
        {"a blank name", [&] { return ignore(api.createContact(Json::object({{"displayName", "   "}}))); },
         "displayName is required"},
        {"flag and date",
         [&] { return ignore(api.logContactFollowUp("c1", true, DateTime::tryParse(kWhen), std::nullopt)); },
         "Cannot set both nextFollowUpAt and clearFollowUp=true"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(failureOf(row.call()), row.message);
    }
    EXPECT_EQ(failureOf(api.getContact("..")).empty(), false) << "the address builder refuses a parent segment";
    EXPECT_TRUE(backend.requests().empty());
    try {
        runUntilComplete(api.getContact(" \t"));
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.name(), "id");
        EXPECT_EQ(error.value(), " \t");
    }
}

TEST_F(ContactsApiTest, RouteIdsAreTrimmedAndAWriteWithoutANameIsSent) {
    backend.on("GET", "/go-api/marketing/contacts/:id",
               [](const LoggedRequest& request) { return Reply::json(200, envelope(request.params.at("id"))); });
    backend.on("PATCH", "/go-api/marketing/contacts/:id",
               [](const LoggedRequest& request) { return Reply::json(200, envelope(request.params.at("id"))); });
    EXPECT_EQ(runUntilComplete(api.getContact(" c1 ")).uid, "c1");
    EXPECT_EQ(backend.requests().back().path, "/go-api/marketing/contacts/c1");
    EXPECT_EQ(runUntilComplete(api.updateContact("c1", Json::object({{"phone", ""}}))).uid, "c1");
}

TEST_F(ContactsApiTest, RepliesAreReadByTheirOwnRules) {
    struct Row {
        const char* what;
        std::function<void()> read;
        const char* message;  // "" for a read that passes
    };
    const Json submitted = Json::object({{"email", "a@b.test"}});
    const std::vector<Row> rows = {
        {"delete with a text flag",
         [] { ContactsApi::readDeleteContact(R"({"contactId":"c1","deleted":"true"})", "c1"); },
         "deleteContact response missing matching delete confirmation"},
        {"delete of another contact", [] { ContactsApi::readDeleteContact(R"({"contactId":"c2","deleted":true})", "c1"); },
         "deleteContact response missing matching delete confirmation"},
        {"delete with an empty body", [] { ContactsApi::readDeleteContact("", "c1"); },
         "deleteContact response must be a JSON object"},
        {"delete confirmed", [] { ContactsApi::readDeleteContact(R"({"contactId":" c1 ","deleted":true})", "c1"); }, ""},
        {"a body that is no JSON", [] { ContactsApi::readGetContact("<html>", "c1"); }, nullptr},
        {"another contact's envelope", [] { ContactsApi::readGetContact(envelope("c2").dump(), "c1"); },
         "getContact response missing valid persisted contact"},
        {"a write the stored contact lacks", [&] { ContactsApi::readUpdateContact(envelope("c1").dump(), "c1", submitted); },
         "updateContact response missing matching submitted contact fields"},
        {"follow-up at another instant",
         [] {
             ContactsApi::readLogFollowUp(envelope("c1", Json::object({{"nextFollowUpAt", "2026-03-08T09:00:00Z"}})).dump(),
                                          "c1", false, DateTime::tryParse("2026-03-07T20:00:00+11:00"));
         },
         "logContactFollowUp response missing matching follow-up fields"},
        {"follow-up at the same instant",
         [] {
             ContactsApi::readLogFollowUp(envelope("c1", Json::object({{"nextFollowUpAt", "2026-03-07T09:00:00Z"}})).dump(),
                                          "c1", false, DateTime::tryParse("2026-03-07T20:00:00+11:00"));
         },
         ""},
        {"cleared but still dated",
         [] {
             ContactsApi::readLogFollowUp(envelope("c1", Json::object({{"nextFollowUpAt", kWhen}})).dump(), "c1", true,
                                          std::nullopt);
         },
         "logContactFollowUp response missing matching follow-up fields"},
        {"tags from an empty body", [] { ContactsApi::readOwnerContactTags(""); }, nullptr},
        {"rates without a total", [] { EXPECT_EQ(ContactsApi::readContactRates(R"({"products":[{"id":"p"}]})").total, 1); },
         ""},
        {"a quote that is no object", [] { ContactsApi::readContractorQuotes(R"({"quotes":[1]})"); }, nullptr},
        {"no quotes", [] { EXPECT_TRUE(ContactsApi::readContractorQuotes("{}").empty()); }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string failure = "<passed>";
        try {
            row.read();
        } catch (const FormatException& error) {
            failure = error.what();
        } catch (const TypeError& error) {
            failure = std::string("type error: ") + error.what();
        }
        if (!row.message) {
            EXPECT_NE(failure, "<passed>");
        } else {
            EXPECT_EQ(failure, *row.message ? row.message : "<passed>");
        }
    }
    EXPECT_EQ(ContactsApi::followUpBody(false, std::nullopt, std::string()).dump(), "{}");
    EXPECT_EQ(ContactsApi::followUpBody(false, DateTime::tryParse("2026-03-07T20:00:00+11:00"), std::nullopt)["nextFollowUpAt"]
                  .get<std::string>()
                  .substr(0, 19),
              "2026-03-07T09:00:00");
}

TEST_F(ContactsApiTest, FailuresOfTheHttpLayerPassUnchangedAndOnlyReadsAreRetried) {
    backend.on("GET", "/go-api/marketing/contacts/missing", Reply::json(404, Json::object({{"error", "gone"}})));
    EXPECT_THROW(runUntilComplete(api.getContact("missing")), ApiError);
    EXPECT_EQ(backend.requests().size(), 1u);

    backend.onSequence("GET", "/go-api/marketing/contacts/c1",
                       {Reply::json(500, Json::object({{"error", "busy"}})), Reply::json(200, envelope("c1"))});
    auto read = api.getContact("c1");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.requests().size() == 2; }));
    clock->advance(engine::seconds(1));
    EXPECT_EQ(runUntilComplete(std::move(read)).uid, "c1");
    EXPECT_EQ(backend.requests().size(), 3u) << "one retry after a second";

    backend.on("POST", "/go-api/marketing/contacts", Reply::json(500, Json::object({{"error", "busy"}})));
    EXPECT_NE(failureOf(api.createContact(Json::object({{"displayName", "Bea"}}))), "");
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/marketing/contacts").size(), 1u) << "a write is not repeated";
}

}  // namespace
