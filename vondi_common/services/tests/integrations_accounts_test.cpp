// The account calls against the fake backend: each request exactly as sent,
// what its reply gives, how a refused or broken reply is reported and thrown,
// what is logged, and that credentials never reach a log record.
#include "testing/http_operations.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/integrations/dizaredezed_records.h"
#include "vondi_common/models/integrations/integration_auth.h"
#include "vondi_common/models/integrations/integration_settings.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/services/integrations_call.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/frontend_log_relay.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "testing/loop.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <typeinfo>

namespace vondi {
namespace {

using session_testing::SessionTest;
using testing_support::LoggedRequest;
using testing_support::Reply;

// Makes account calls against a fake backend with a canned reply, then checks the request sent,
// the result and the log records. The fixture answers its registered routes with one shared reply,
// so a test sets reply, makes a call and reads the traces. To compare results as plain strings,
// outcome flattens a value or an exception, with describe and kindOf giving settings their text
// form. Two services are kept, one from the provider and one whose client names its operations in
// diagnostics lines. The last two tests need no backend and call the URL, dispatch and registry
// functions directly.
std::string kindOf(const IntegrationSettings& settings) {
    if (dynamic_cast<const FergusSettings*>(&settings)) return "Fergus";
    if (dynamic_cast<const XeroSettings*>(&settings)) return "Xero";
    if (dynamic_cast<const QuickBooksSettings*>(&settings)) return "QuickBooks";
    if (dynamic_cast<const MyobSettings*>(&settings)) return "Myob";
    if (dynamic_cast<const PrimeEcoSettings*>(&settings)) return "PrimeEco";
    if (dynamic_cast<const DizaredezedSettings*>(&settings)) return "Dizaredezed";
    return "Generic";
}

// Ids are printed raw between the separators, so blanks kept by the parser stay visible, as in
// "[Xero: XERO ,Generic:acme]". An empty list gives "[]". Entries are dereferenced and must not be
// null.
std::string describe(const std::vector<IntegrationSettingsPtr>& list) {
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ",") + kindOf(*s) + ":" + s->integrationId;
    return "[" + out + "]";
}

class IntegrationsAccountsTest : public SessionTest {
protected:
    std::shared_ptr<IntegrationsService> service;
    // The route handlers read this member when a request arrives, so assigning a new value changes
    // the next answer without registering the routes again.
    Reply reply = Reply::json(200, Json::object());
    // Index in the backend's request log from which sent() starts. At 0 it takes in the whole log;
    // a test that wants the requests of one call alone moves it just before that call.
    std::size_t mark = 0;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        auto answer = [this](const LoggedRequest&) { return reply; };
        for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
                 {"GET", "/go-api/integrations"},
                 {"DELETE", "/go-api/integrations/:id"},
                 {"GET", "/go-api/integrations/:id/instances"},
                 {"POST", "/go-api/integrations/:id/instances"},
                 {"PUT", "/go-api/integrations/:id/instances/:inst"},
                 {"DELETE", "/go-api/integrations/:id/instances/:inst"},
                 {"POST", "/go-api/integrations/:id/instances/:inst/default"},
                 {"GET", "/go-api/integrations/:id/test"},
                 {"GET", "/go-api/integrations/dizaredezed/inbound"},
                 {"PUT", "/go-api/integrations/dizaredezed/inbound"},
                 {"GET", "/go-api/integrations/dizaredezed/cost-codes"}}) {
            backend.on(method, path, answer);
        }
        signIn(account("u1", "ann@example.com"));
        service = settle(container->read(integrationsServiceProvider.future()));
        // A client that writes its diagnostics lines, which name each request's operation.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        // The same function fills both token parameters and answers with a ready future, so this
        // client gets token-1 whatever the signed-in session holds.
        namedService = std::make_shared<IntegrationsService>(std::make_shared<HttpClientWrapper>(token, token, true));
    }
    // Used by the table test, which checks operation names; the other tests go through service.
    std::shared_ptr<IntegrationsService> namedService;

    // The value's text form, or the failure's kind and text.
    template <typename T, typename Show>
    std::string outcome(const engine::Future<T>& future, Show show) {
        // Handlers are tried from top to bottom, so the one for std::exception has to stay last or
        // it would swallow the more specific kinds. The different prefixes let a test tell which
        // kind was thrown.
        try {
            // A void future has no value to pass on, so show is called without arguments there.
            // With if constexpr the branch not taken is never instantiated, which lets one
            // template serve both forms of show.
            if constexpr (std::is_void_v<T>) {
                settle(future);
                return show();
            } else {
                return show(settle(future));
            }
        } catch (const TypeError& e) {
            return std::string("TypeError: ") + e.what();
        } catch (const IntegrationsServiceException& e) {
            return std::string("refused: ") + e.what();
        } catch (const ApiError& e) {
            // Shows the code and not the message, as in "ApiError HTTP_404". Without a code only
            // the prefix and its trailing blank remain.
            return "ApiError " + e.code().value_or("");
        } catch (const std::exception& e) {
            return std::string("failed: ") + e.what();
        }
    }
    static std::string done() { return "done"; }

    // The requests to the integrations, as "<method> <path>[?<query>] <body>".
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        const auto& all = backend.requests();
        for (std::size_t i = mark; i < all.size(); ++i) {
            const LoggedRequest& r = all[i];
            // rfind with position 0 can match only at the very start, so this is a prefix test. It
            // keeps requests for other paths in the shared log out of the comparison.
            if (r.path.rfind("/go-api/integrations", 0) != 0) continue;
            // The question mark and the blank before the body appear only when there is something
            // to follow them, so a plain GET ends right after its path.
            out.push_back(r.method + " " + r.path + (r.rawQuery.empty() ? "" : "?" + r.rawQuery) +
                          (r.body.empty() ? "" : " " + r.body));
        }
        return out;
    }
    std::size_t reports(const std::string& endpointTail) {
        std::size_t count = 0;
        for (const Json& r : records("error")) {
            const std::string context = r.value("context", "");
            // endpointTail may stand anywhere in the context, not just at its end. A short one
            // such as "/go-api/integrations" therefore also counts reports for deeper paths, and
            // the count covers the records of the whole test so far.
            if (context.rfind("API Error: ", 0) == 0 && context.find(endpointTail) != std::string::npos) ++count;
        }
        return count;
    }
};

TEST_F(IntegrationsAccountsTest, EachCallSendsItsRequestAndReadsItsReply) {
    // result is compared as a prefix of the outcome, so "TypeError" or "failed" holds whatever
    // message follows. request and operation must match in full, and as the only entry.
    struct Case {
        const char* what;
        Reply reply;
        std::function<std::string()> call;
        std::string request;
        const char* operation;
        std::string result;
    };
    const std::string base = "/go-api/integrations";
    auto auth = std::make_shared<FergusAuth>("tok");
    // The first rows also fix how ids are read. " XERO " is recognised as Xero but keeps its
    // blanks, "acme " becomes a trimmed Generic, and a record without an id gives a Generic with
    // an empty one. Instances differ: without an id of their own they take the one asked for,
    // hence Xero:xero twice.
    const std::vector<Case> cases = {
        {"a list without integrations", Reply::json(200, Json::object()),
         [&] { return outcome(namedService->listIntegrations(), describe); }, "GET " + base, "listIntegrations", "[]"},
        {"a list read by each record's own id",
         Reply::json(200, Json::parse(R"({"integrations":[{"integrationId":" XERO "},{"integrationId":"acme "},{}]})")),
         [&] { return outcome(namedService->listIntegrations(), describe); }, "GET " + base, "listIntegrations",
         "[Xero: XERO ,Generic:acme,Generic:]"},
        {"xero instances without ids", Reply::json(200, Json::parse(R"({"instances":[{"instanceId":"x1"},{}]})")),
         [&] { return outcome(namedService->listInstances("xero"), describe); }, "GET " + base + "/xero/instances",
         "listIntegrationInstances", "[Xero:xero,Xero:xero]"},
        {"instances null", Reply::json(200, Json::parse(R"({"instances":null})")),
         [&] { return outcome(namedService->listInstances("myob"), describe); }, "GET " + base + "/myob/instances",
         "listIntegrationInstances", "[]"},
        {"an instance that is no object", Reply::json(200, Json::parse(R"({"instances":[1]})")),
         [&] { return outcome(namedService->listInstances("myob"), describe); }, "GET " + base + "/myob/instances",
         "listIntegrationInstances", "TypeError"},
        {"a strict time that does not parse", Reply::json(200, Json::parse(R"({"instances":[{"updatedAt":"x"}]})")),
         [&] { return outcome(namedService->listInstances("fergus"), describe); }, "GET " + base + "/fergus/instances",
         "listIntegrationInstances", "failed"},
        {"create without custom settings", Reply::empty(201),
         [&] { return outcome(namedService->createInstance("fergus", "Main", auth), done); },
         "POST " + base + R"(/fergus/instances {"displayName":"Main","auth":{"integrationId":"fergus","apiToken":"tok"}})",
         "createIntegrationInstance", "done"},
        {"create with custom settings", Reply::empty(201),
         [&] {
             // The body gains a customSettings key only when the argument is given; the row before
             // leaves it out and sends no such key, not even as null.
             return outcome(namedService->createInstance("fergus", "Main", auth, Json::object({{"a", 1}})), done);
         },
         "POST " + base +
             R"(/fergus/instances {"displayName":"Main","auth":{"integrationId":"fergus","apiToken":"tok"},"customSettings":{"a":1}})",
         "createIntegrationInstance", "done"},
        {"update with nothing", Reply::empty(200),
         [&] { return outcome(namedService->updateInstance("xero", "x 1"), done); },
         "PUT " + base + "/xero/instances/x%201 {}", "updateIntegrationInstance", "done"},
        {"update with every part", Reply::empty(200),
         [&] {
             // Bodies are compared as text, so the key order displayName, auth, customSettings
             // counts too. With no part given, as in the row before, the request still carries an
             // empty object.
             return outcome(namedService->updateInstance("fergus", "f1", "New", auth, Json::object({{"b", true}})), done);
         },
         "PUT " + base +
             R"(/fergus/instances/f1 {"displayName":"New","auth":{"integrationId":"fergus","apiToken":"tok"},"customSettings":{"b":true}})",
         "updateIntegrationInstance", "done"},
        {"delete", Reply::empty(200), [&] { return outcome(namedService->deleteInstance("myob", "m1"), done); },
         "DELETE " + base + "/myob/instances/m1", "deleteIntegrationInstance", "done"},
        {"set default", Reply::empty(200), [&] { return outcome(namedService->setDefaultInstance("myob", "m1"), done); },
         "POST " + base + "/myob/instances/m1/default {}", "setDefaultIntegrationInstance", "done"},
        {"disable", Reply::empty(200), [&] { return outcome(namedService->disable(), done); }, "DELETE " + base + "/fergus",
         "disableIntegration", "done"},
        {"test with an empty instance id", Reply::json(200, Json::parse(R"({"success":true})")),
         [&] { return outcome(namedService->testConnection("xero", ""), [](bool b) { return b ? "true" : "false"; }); },
         "GET " + base + "/xero/test", "testIntegrationConnection", "true"},
        {"test with an instance, no success", Reply::json(200, Json::object()),
         [&] { return outcome(namedService->testConnection("xero", "x1"), [](bool b) { return b ? "true" : "false"; }); },
         "GET " + base + "/xero/test?instanceId=x1", "testIntegrationConnection", "false"},
        {"inbound settings", Reply::json(200, Json::parse(R"({"statusOptions":[{"key":"w"}],"statuses":["w"]})")),
         [&] {
             // The reply holds only statusOptions and statuses, so available comes out false and
             // prints as "off". Passing nullopt as the instance leaves the query off the request.
             return outcome(namedService->dizaredezedInboundSettings(std::nullopt), [](const DizaredezedInboundSettings& s) {
                 return s.statusOptions[0].key + "/" + s.statuses[0] + "/" + (s.available ? "on" : "off");
             });
         },
         "GET " + base + "/dizaredezed/inbound", "dizaredezedInboundSettings", "w/w/off"},
        {"inbound configured", Reply::json(200, Json::parse(R"({"statuses":["a"]})")),
         [&] {
             // Two statuses are sent but the reply lists one, so the result "1" shows that the
             // returned list comes from the reply and is no echo of the argument.
             return outcome(namedService->configureDizaredezedInbound({"a", "b"}, "d1"),
                            [](const std::vector<std::string>& s) { return std::to_string(s.size()); });
         },
         "PUT " + base + R"(/dizaredezed/inbound?instanceId=d1 {"statuses":["a","b"]})", "configureDizaredezedInbound",
         "1"},
        {"cost codes without costCodes", Reply::json(200, Json::object()),
         [&] {
             // An object without costCodes reads as an empty list, hence "0" and no exception.
             return outcome(namedService->dizaredezedCostCodes("d1"),
                            [](const std::vector<DizaredezedCostCode>& c) { return std::to_string(c.size()); });
         },
         "GET " + base + "/dizaredezed/cost-codes?instanceId=d1", "dizaredezedCostCodes", "0"},
        {"cost codes", Reply::json(200, Json::parse(R"({"costCodes":[{"id":"c","code":"1","name":"N"}]})")),
         [&] {
             return outcome(namedService->dizaredezedCostCodes(std::nullopt), [](const std::vector<DizaredezedCostCode>& c) {
                 return c[0].id + c[0].code + c[0].name;
             });
         },
         "GET " + base + "/dizaredezed/cost-codes", "dizaredezedCostCodes", "c1N"},
        {"a bare call with an empty body", Reply::empty(204),
         [&] {
             // Here the body is missing altogether, which ends in a TypeError, while an object
             // that merely lacks the key gives an empty list.
             return outcome(namedService->dizaredezedCostCodes(std::nullopt),
                            [](const std::vector<DizaredezedCostCode>& c) { return std::to_string(c.size()); });
         },
         "GET " + base + "/dizaredezed/cost-codes", "dizaredezedCostCodes", "TypeError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken just before the call, so that sent() returns this row's request alone and not
        // those of earlier rows.
        mark = backend.requests().size();
        reply = c.reply;
        // Built anew for each row and before the call, so that the expected list holds a single
        // operation.
        testing_support::HttpOperationLog operations;
        const std::string result = c.call();
        EXPECT_EQ(result.substr(0, c.result.size()), c.result) << result;
        EXPECT_EQ(sent(), std::vector<std::string>{c.request});
        EXPECT_EQ(operations.operations(), std::vector<std::string>{c.operation});
    }
}

TEST_F(IntegrationsAccountsTest, AnUnexpectedSuccessStatusIsReportedTwiceAndThrownWithTheBody) {
    // A create is answered with 201 in the table above. This 200 is a success status too, but not
    // the expected one, so the service refuses it and puts the body after its own prefix.
    reply = Reply::text(200, "created?");
    EXPECT_EQ(outcome(service->createInstance("fergus", "Main", std::make_shared<FergusAuth>("tok")), done),
              "refused: Failed to create instance: created?");
    EXPECT_EQ(reports("/fergus/instances"), 2u);
    bool withBody = false;
    for (const Json& r : records("error")) {
        // Body and status have to stand in the same record, so two records holding one each would
        // not do. The status is compared as text.
        withBody = withBody || (r.value("responseBody", "") == "created?" && r.value("statusCode", "") == "200");
    }
    EXPECT_TRUE(withBody);
    EXPECT_FALSE(record("Integration instance created successfully").has_value());

    // Another operation keeps its own prefix; a 201 for a list is refused the same way.
    reply = Reply::text(201, "{}");
    EXPECT_EQ(outcome(service->listInstances("xero"), describe), "refused: Failed to list instances: {}");
}

TEST_F(IntegrationsAccountsTest, FailuresAreReportedAndThrownOnButATestOnlyAnswersFalse) {
    reply = Reply::empty(200);
    EXPECT_EQ(outcome(service->listIntegrations(), describe).substr(0, 9), "TypeError");
    // Has to be read before the next call: the delete's endpoint contains this path as well and
    // would raise the count.
    EXPECT_EQ(reports("/go-api/integrations"), 1u);

    reply = Reply::json(404, Json::object({{"message", "gone"}}));
    EXPECT_EQ(outcome(service->deleteInstance("xero", "x1"), done), "ApiError HTTP_404");
    EXPECT_EQ(reports("/xero/instances/x1"), 1u);

    // A bad status, a broken connection, a wrongly typed field and a missing body all end as a
    // plain false, so a caller cannot tell them from a test that ran and did not succeed.
    const std::vector<std::pair<const char*, Reply>> tests = {
        {"not found", Reply::json(404, Json::object())},
        {"a dropped connection", Reply::drop()},
        {"success of the wrong type", Reply::json(200, Json::parse(R"({"success":"yes"})"))},
        {"an empty body", Reply::empty(200)},
    };
    for (const auto& [what, answer] : tests) {
        SCOPED_TRACE(what);
        reply = answer;
        EXPECT_FALSE(settle(service->testConnection("xero", std::nullopt)));
    }
    // A lower bound, one report for each of the four replies, because a single failure can leave
    // more than one record, as the refused create does.
    EXPECT_GE(reports("/xero/test"), 4u);
}

TEST_F(IntegrationsAccountsTest, LogsEachCallBeforeAndAfterWithItsProperties) {
    // Two empty records are enough, since the count logged below is the number of instances read.
    reply = Reply::json(200, Json::parse(R"({"instances":[{},{}]})"));
    settle(service->listInstances("xero"));
    auto before = record("Fetching integration instances");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->value("integrationId", ""), "xero");
    EXPECT_NE(before->value("endpoint", "").find("/go-api/integrations/xero/instances"), std::string::npos);
    auto after = record("Integration instances fetched successfully");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->value("count", ""), "2");
    // The measured time varies from run to run, so only its presence is checked.
    EXPECT_FALSE(after->value("duration", "").empty());

    reply = Reply::json(200, Json::parse(R"({"success":true})"));
    settle(service->testConnection("fergus", "f1"));
    auto tested = record("Integration connection test completed");
    ASSERT_TRUE(tested.has_value());
    EXPECT_EQ(tested->value("success", ""), "true");

    reply = Reply::empty(200);
    settle(service->disable());
    // disable() takes no id: it works on fergus alone, and the record names it.
    EXPECT_EQ(record("Disabling integration")->value("integrationId", ""), "fergus");
    EXPECT_TRUE(record("Integration disabled successfully").has_value());
    EXPECT_TRUE(loggedStartingWith("DELETE "));
}

TEST_F(IntegrationsAccountsTest, CredentialsOfAFailingCreateOrUpdateReachNoLogRecord) {
    PrimeEcoAuth prime;
    prime.username = "ann";
    prime.password = "hunter2-Password";
    prime.clientSecret = "client-Secret-77";
    auto primeAuth = std::make_shared<PrimeEcoAuth>(prime);
    auto fergusAuth = std::make_shared<FergusAuth>("api-Token-5150");
    // As the application shell keeps it, so that the records are relayed too.
    auto relay = container->listen(frontendLogRelayProvider, [](bool) {});

    // The four replies fail in different ways: a refused request, an unexpected success status, a
    // server error and a dropped connection. Each may be reported by other code, so each is a
    // separate chance for credentials to end up in a record.
    reply = Reply::json(400, Json::object({{"message", "bad credentials"}}));
    EXPECT_EQ(outcome(service->createInstance("primeeco", "Prime", primeAuth), done), "ApiError VALIDATION_ERROR");
    reply = Reply::text(200, "not 201");
    // The text is not needed here; outcome is called because it catches the exception, so the test
    // can go on to the next failure.
    outcome(service->createInstance("fergus", "F", fergusAuth), done);
    reply = Reply::json(500, Json::object({{"message", "down"}}));
    outcome(service->updateInstance("fergus", "f1", std::nullopt, fergusAuth), done);
    reply = Reply::drop();
    outcome(service->updateInstance("primeeco", "p1", "P", primeAuth), done);

    // Flushing and then running the loop dry lets pending records reach the relay before its
    // batches are read.
    testing_support::runUntilComplete(logs->flush());
    testing_support::pumpUntilIdle();
    // Without a batch the search below would find no secret simply because it had nothing to look
    // through.
    ASSERT_FALSE(relayBatches().empty());

    // The secrets were sent...
    bool carried = false;
    // mark is still 0, so this looks through the requests of the four calls. Had the password
    // never been sent, its absence from the logs would prove nothing.
    for (const auto& line : sent()) carried = carried || line.find("hunter2-Password") != std::string::npos;
    EXPECT_TRUE(carried);
    // ...and no record, here or in what the relay carries, holds one.
    std::vector<Json> everything = records("info");
    for (const char* level : {"debug", "warning", "error"}) {
        for (const Json& r : records(level)) everything.push_back(r);
    }
    for (const Json& batch : relayBatches()) everything.push_back(batch);
    ASSERT_FALSE(everything.empty());
    for (const Json& r : everything) {
        // Dumping the whole record finds a secret in nested fields as well. The secrets consist of
        // letters, digits and hyphens, which JSON does not escape, so a plain text search is
        // enough.
        const std::string text = r.dump();
        for (const char* secret : {"hunter2-Password", "client-Secret-77", "api-Token-5150"}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

TEST(IntegrationUrlsTest, IdsStayOneSegmentAndPathsSplitIntoSegments) {
    Config::resetForTesting();
    // Built by apiUrl after the reset, so the expectations hold whatever host the configuration
    // gives.
    const std::string base = apiUrl({"integrations"});
    EXPECT_EQ(integrationEndpointUri("xero", "tax-rates", ""), base + "/xero/tax-rates");
    EXPECT_EQ(integrationEndpointUri("xero", "tax-rates", std::nullopt), base + "/xero/tax-rates");
    // The slash in the path separates two segments and stays, while the blank in the instance id
    // is escaped for the query.
    EXPECT_EQ(integrationEndpointUri("myob", "accounts/list", "a b"), base + "/myob/accounts/list?instanceId=a%20b");
    // An integration id may not break out of its segment, so the slash, question mark, hash and
    // percent sign are each escaped, the last as %25.
    EXPECT_EQ(integrationEndpointUri("a/b?c#d%e", "test", std::nullopt), base + "/a%2Fb%3Fc%23d%25e/test");
    // Dot segments and empty ones are refused with an exception instead of being escaped; "a//b"
    // has an empty segment in the middle and "" is nothing but one.
    for (const char* path : {"..", "a/../b", "a//b", "", "./x"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(integrationEndpointUri("xero", path, std::nullopt), std::invalid_argument);
    }
    EXPECT_FALSE(integrationInstanceQuery("").has_value());
    EXPECT_EQ(integrationInstanceQuery("i")->front().second, "i");
}

TEST(IntegrationDispatchTest, ChoosesTheClassByProviderOrOwnIdAndBuildsThroughTheRegistry) {
    struct Case {
        const char* json;
        std::optional<std::string> provider;
        const char* kind;
        const char* id;
    };
    // A given provider picks the class, while an id in the record is kept: "acme" read as PrimeEco
    // stays "acme". Without an id the provider's name fills in, trimmed and, for the known kinds,
    // in lower case, so " quickbooks" gives "quickbooks". A Generic loses its outer blanks but
    // keeps its case, as "Acme" shows.
    const std::vector<Case> cases = {
        {R"({"integrationId":" XERO "})", std::nullopt, "Xero", " XERO "},
        {R"({"integrationId":" acme "})", std::nullopt, "Generic", "acme"},
        {R"({"integrationId":" Acme "})", std::nullopt, "Generic", "Acme"},
        {R"({})", std::nullopt, "Generic", ""},
        {R"({"integrationId":"acme"})", "PrimeEco", "PrimeEco", "acme"},
        {R"({})", " quickbooks", "QuickBooks", "quickbooks"},
        {R"({})", "Dizaredezed", "Dizaredezed", "dizaredezed"},
        {R"({})", " other ", "Generic", "other"},
        {R"({"integrationId":"myob"})", std::nullopt, "Myob", "myob"},
        {R"({"integrationId":"fergus"})", std::nullopt, "Fergus", "fergus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto settings = integrationSettingsFromJson(Json::parse(c.json), c.provider);
        EXPECT_EQ(kindOf(*settings), c.kind);
        EXPECT_EQ(settings->integrationId, c.id);
    }
    // An id of the wrong type is an error and does not fall back to Generic as a missing one does.
    EXPECT_THROW(integrationSettingsFromJson(Json::parse(R"({"integrationId":5})")), TypeError);

    EXPECT_EQ(IntegrationRegistry::availableIntegrations(),
              (std::vector<std::string>{"fergus", "xero", "quickbooks", "myob", "primeeco", "dizaredezed"}));
    // The registry looks ids up exactly, unlike the dispatch above, which ignores case and outer
    // blanks. An unknown id gives null and no exception.
    EXPECT_EQ(IntegrationRegistry::build("XERO", nullptr), nullptr);
    EXPECT_EQ(IntegrationRegistry::build(" xero", nullptr), nullptr);
    for (const std::string& id : IntegrationRegistry::availableIntegrations()) {
        SCOPED_TRACE(id);
        // An empty object read with the id as provider yields that provider's settings class,
        // which is what the registry's builder for the id needs.
        const auto built = IntegrationRegistry::build(id, integrationSettingsFromJson(Json::object(), id));
        ASSERT_TRUE(built);
        EXPECT_EQ(built->id(), id);
        EXPECT_EQ(built->displayName(), built->name());
    }
    // The id is registered but the settings belong to another provider, so the mismatch throws
    // where an unknown id would give null.
    EXPECT_THROW(IntegrationRegistry::build("xero", integrationSettingsFromJson(Json::object(), "myob")), TypeError);

    // Accounts whose own id is not registered exactly are left out.
    const auto instances = integrationsOfInstances(
        integrationSettingsList(Json::parse(R"({"instances":[{"integrationId":"xero","instanceId":"a"},
            {"integrationId":"XERO","instanceId":"b"}]})"), "instances", "xero"));
    // ASSERT ends the test here on a wrong size, so the index below stays in range. Both records
    // are read for provider xero, but the second keeps its own id "XERO", which the exact lookup
    // does not find.
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0]->instanceId(), "a");
}

}  // namespace
}  // namespace vondi
