// A whole session against the fakes with every log line and relayed record
// kept: no secret of the session may show up in any of them.

#include "app/main.h"

#include "app/services/api/user_files_api.h"
#include "app/tests/app_host_fixture.h"
#include "engine/state/state.h"
#include "testing/fake_agent_service.h"
#include "testing/fake_backend.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/models/user.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/storage/object_store.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::FakeAgentService;
using testing_support::FakeBackend;
using testing_support::FakeIdentity;
using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::runUntilComplete;
using vondi::Json;

// These markers are searched for word for word in every captured line, so each must be too unusual
// to turn up in harmless log text.
constexpr const char* kMarkerEmail = "corpus.marker.ann@example.test";
constexpr const char* kMarkerPassword = "Marker-Pw-48151623!";
constexpr const char* kMarkerInvitee = "invited.marker.bob@example.test";
constexpr const char* kMarkerSignature = "5f1a9c3e7d2b4a6081f3e5c7a9b1d3f5e7a9c1b3d5f7e9a1c3b5d7f9e1a3c5b7";
constexpr const char* kMarkerKeyId = "ASIAMARKERKEYID77";
constexpr const char* kCorpusChatKey = "assessment:a1";

// The least an adapter needs for one chat. Its key and its assessment uid both name a1, the
// assessment the backend serves, and the key must equal the one the adapter is registered under.
class CorpusAdapter final : public vondi::ChatDomainAdapter {
public:
    std::string sessionKey() const override { return kCorpusChatKey; }
    vondi::ChatSessionParams sessionParams() const override {
        vondi::ChatSessionParams params;
        params.assessmentUid = "a1";
        return params;
    }
};

// The fakes are set up to send markers back in replies, error bodies and addresses, so that
// whatever the program logs about a failure has a secret within reach. The helpers then drive the
// session and collect what was logged.
class LogCorpusTest : public testing_app::AppHostFixture {
protected:
    FakeIdentity idp;
    FakeBackend backend;
    FakeAgentService agent{backend};
    std::vector<std::string> diagnostics;

    // The query of a signed store address, holding the marker key id and signature. Upload and
    // download addresses both carry it, so a line quoting either address in full would be caught.
    std::string presignedQuery() const {
        return std::string("X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=") + kMarkerKeyId +
               "%2F20260101%2Fap-southeast-2%2Fs3%2Faws4_request&X-Amz-Date=20260101T000000Z&X-Amz-Expires=900"
               "&X-Amz-SignedHeaders=host&X-Amz-Signature=" + kMarkerSignature;
    }

    void SetUp() override {
        AppHostFixture::SetUp();
        // Installed before the program starts, so that start-up's own diagnostics are collected
        // too.
        logs->setDiagnosticsPrinter([this](const std::string& line) { diagnostics.push_back(line); });
        pointAtFakes(backend.baseUrl(), idp);
        idp.addUser({.email = kMarkerEmail, .password = kMarkerPassword, .attributes = {{"given_name", "Ann"}}});
        agent.setWorkerConnectedOnCreate(true);

        // Returns the address it was asked for, which makes the signed-in user's e-mail the marker
        // itself. startAndSignIn waits for exactly that value.
        backend.on("GET", "/go-api/users/by-email", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"id", "u1"},
                                                  {"email", request.queryValue("email").value_or("")},
                                                  {"firstName", "Ann"}}));
        });
        backend.on("POST", "/go-api/account/activities", Reply::json(201, Json::object({{"id", "act-1"}})));
        // Accepting the batches is enough: the backend keeps each request, and the helpers below
        // read the relayed records back out of the bodies.
        backend.on("POST", "/go-api/logs/frontend", Reply::json(200, Json::object()));
        backend.on("POST", "/go-api/assessments/team",
                   Reply::json(200, Json::array({Json::object({{"id", "a1"}, {"name", "Kitchen"}})})));
        backend.on("GET", "/go-api/assessments/a1", Reply::json(200, Json::object({{"id", "a1"}, {"name", "Kitchen"}})));
        // Servers echo what they were sent: the address, the caller and the token.
        backend.on("GET", "/go-api/reports/broken", [](const LoggedRequest& request) {
            return Reply::json(500, Json::object({{"error", "lookup failed for " + std::string(kMarkerEmail)},
                                                  {"authorization", request.header("Authorization").value_or("")}}));
        });
        // The whole request comes back inside the refusal, so whatever the invitation contained is
        // in the error body as well.
        backend.on("POST", "/go-api/user-roles/invite", [](const LoggedRequest& request) {
            return Reply::json(409, Json::object({{"error", "already invited"}, {"request", Json::parse(request.body)}}));
        });
        backend.on("POST", "/go-api/user/files", [](const LoggedRequest& request) {
            return Reply::json(400, Json::object({{"error", "bad file for " + std::string(kMarkerEmail)},
                                                  {"echo", request.header("Authorization").value_or("")}}));
        });
        // The upload address leads back to this same backend, to the PUT route below, with the
        // signed query attached.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"bucket", "quillory-files"},
                                                  {"key", "content/sha256/abc"},
                                                  {"upload", Json::object({{"url", backend.baseUrl() +
                                                                                       "/store/content/sha256/abc?" +
                                                                                       presignedQuery()}})}}));
        });
        // The refusal repeats the key id and the signature, so here they arrive in a response body
        // as well as in the request's address.
        backend.on("PUT", "/store/content/sha256/abc", [](const LoggedRequest&) {
            return Reply::text(403,
                               std::string("<Error><Code>SignatureDoesNotMatch</Code><AWSAccessKeyId>") +
                                   kMarkerKeyId + "</AWSAccessKeyId><SignatureProvided>" + kMarkerSignature +
                                   "</SignatureProvided></Error>",
                               "application/xml");
        });
        // Unlike the upload's, this refusal holds no marker in its body. The signed address is the
        // part that could give something away.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"url", backend.baseUrl() + "/store/content/sha256/abc?" +
                                                              presignedQuery()},
                                                  {"expiresIn", 900}}));
        });
        backend.on("GET", "/store/content/sha256/abc", Reply::text(403, "<Error>AccessDenied</Error>", "application/xml"));
    }

    engine::ProviderContainer& container() { return engine::requireGlobalProviderContainer(); }

    // Waits for start-up to finish, fails a sign-in once, then signs in properly. Each phase is
    // awaited because the next one types into the same form.
    void startAndSignIn() {
        runStartupInHost();
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (const Json& record : logs->bufferedRecords()) {
                    if (record.value("message", "") == "Application initialized successfully") return true;
                }
                return false;
            },
            std::chrono::seconds(10)));
        // A wrong password first: the failure is logged too.
        submitSignIn(kMarkerEmail, std::string(kMarkerPassword) + "x");
        auto* password = testing_support::findByName(*host, "signin-password");
        // An enabled field alone proves nothing, as it may not have been disabled yet. The request
        // count shows that the attempt really went out, and the field being enabled again shows
        // that the form takes input for the second try.
        ASSERT_TRUE(pumpUntil([&] { return idp.backend().requests().size() >= 2 && password->is_sensitive(); },
                              std::chrono::seconds(10)));
        testing_support::pumpUntilIdle();
        submitSignIn(kMarkerEmail, kMarkerPassword);
        ASSERT_TRUE(pumpUntil(
            [&] {
                // There may be no user yet, so the pointer is checked before its e-mail is
                // compared.
                auto user = container().read(vondi::authControllerProvider.notifier())->currentUser();
                return user && user->email.value_or("") == kMarkerEmail;
            },
            std::chrono::seconds(10)));
    }

    std::shared_ptr<vondi::HttpClientWrapper> http() {
        return runUntilComplete(container().read(vondi::httpClientProvider.future()));
    }

    // Reads one field of the session kept as JSON in the credential store. No session or no such
    // field gives an empty string, so the tokens have to be fetched while the user is signed in.
    std::string storedToken(const std::string& name) const {
        auto it = credentials->entries().find(vondi::identity::credentialSessionKey);
        if (it == credentials->entries().end()) return "";
        return Json::parse(it->second).value(name, "");
    }

    // For calls that are meant to fail. What counts is what they log on the way, so the exception
    // itself is dropped.
    template <typename T>
    void ignoreFailure(engine::Future<T> future) {
        try {
            runUntilComplete(std::move(future));
        } catch (...) {
        }
    }

    // One turn of chat that ends in an error event. The adapter is registered before the
    // controller for its key is asked for, and the session is started before anything is sent.
    void chatTurn() {
        container().read(vondi::chatAdapterRegistryProvider)
            ->registerAdapter(kCorpusChatKey, std::make_shared<CorpusAdapter>());
        auto controller = container().read(vondi::goAgentSessionControllerProvider(kCorpusChatKey).notifier());
        ignoreFailure(controller->initSession());
        ASSERT_FALSE(agent.sessionIds().empty());
        const std::string id = agent.sessionIds().front();
        // The events emitted below need a listener, so the turn waits until the program has opened
        // the session's stream.
        ASSERT_TRUE(pumpUntil([&] { return !agent.openStreams(id).empty(); }, std::chrono::seconds(5)));
        ignoreFailure(controller->sendMessage(std::string("Please price the kitchen for ") + kMarkerEmail));
        agent.streamToken(id, "Working on it");
        agent.finishTurn(id);
        // Puts the e-mail and the live access token into one provider error, the sort of free text
        // that masking by field name alone would miss.
        agent.emit(id, "error",
                   Json::object({{"error", std::string("provider refused the request of ") + kMarkerEmail +
                                               " (Authorization: Bearer " + storedToken("accessToken") + ")"}}));
        // The record may still be in the buffer or may already have been relayed, so either place
        // counts. Looking at the buffer alone could miss it if a batch leaves between two polls.
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (const Json& record : logs->bufferedRecords()) {
                    if (record.value("message", "") == "Agent error") return true;
                }
                return !backend.requestsTo("POST", "/go-api/logs/frontend").empty() &&
                       relayedText().find("Agent error") != std::string::npos;
            },
            std::chrono::seconds(5)));
        controller->disconnect();
    }

    // Raw bodies of all relayed batches, one a line, for simple text searches.
    std::string relayedText() const {
        std::string out;
        for (const auto& request : backend.requestsTo("POST", "/go-api/logs/frontend")) out += request.body + "\n";
        return out;
    }

    // Every captured line: relayed records, records still buffered, diagnostics.
    std::vector<std::string> capturedLines() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requestsTo("POST", "/go-api/logs/frontend")) {
            // A batch is a list of records. Each is written out on its own, so that a failed check
            // prints one record and not the whole batch.
            for (const Json& record : Json::parse(request.body)) out.push_back(record.dump());
        }
        for (const Json& record : logs->bufferedRecords()) out.push_back(record.dump());
        for (const auto& line : diagnostics) out.push_back(line);
        return out;
    }
};

// The roads that could leak run one after another, then sign-out and a flush, and only then are
// the lines gathered. A line logged after the gathering would not be checked.
TEST_F(LogCorpusTest, NoSecretOfAWholeSessionReachesALogLineOrTheRelay) {
    startAndSignIn();
    // Taken now, while the session is stored: the search needs their values after the user has
    // signed out.
    const std::string accessToken = storedToken("accessToken");
    const std::string refreshToken = storedToken("refreshToken");
    const std::string idToken = storedToken("idToken");
    // An empty marker would match at the start of every line. These checks also end the test when
    // sign-in failed, because an ASSERT inside the helper returns only from the helper.
    ASSERT_FALSE(accessToken.empty());
    ASSERT_FALSE(refreshToken.empty());

    // Lists and an assessment.
    vondi::AssessmentsApi assessments(http());
    EXPECT_EQ(runUntilComplete(assessments.getTeamAssessments()).size(), 1u);
    EXPECT_NE(runUntilComplete(assessments.getAssessment("a1")), nullptr);

    chatTurn();

    // An upload to a signed address the store refuses, and a signed read it refuses.
    vondi::ObjectStoreRouter store;
    try {
        runUntilComplete(store.putBytes(vondi::Bytes{1, 2, 3}, "image/png", std::string(64, 'a')));
        ADD_FAILURE() << "the refused upload succeeded";
    } catch (const std::exception& error) {
        // Logged as a caller would log it, since the text of the exception may quote the refused
        // address or reply.
        vondi::logError(error, "Upload failed");
    }
    try {
        runUntilComplete(store.getScopedBytes("quillory-files", "content/sha256/abc", std::string("f1")));
    } catch (const std::exception& error) {
        vondi::logError(error, "Download failed");
    }

    // A failed request whose reply echoes the caller.
    ignoreFailure(http()->get(vondi::apiUrl({"reports", "broken"}, {{"email", kMarkerEmail}, {"access_token", accessToken}})));
    // An invitation and a file registration the server refuses.
    auto current = container().read(vondi::authControllerProvider.notifier())->currentUser();
    ASSERT_NE(current, nullptr);
    auto invitee = vondi::User::fromJson(Json::object({{"id", "u2"}, {"email", kMarkerInvitee}}));
    ignoreFailure(current->addUser(invitee));
    // Not wrapped in ignoreFailure: the refusal must be logged inside the call and not thrown, or
    // the test would fail here.
    runUntilComplete(registerUserFile(accessToken, "application/pdf", 10, "plan.pdf", "quillory-files", "k1"));

    // Part of the session too, so whatever signing out logs is searched along with the rest.
    runUntilComplete(container().read(vondi::authControllerProvider.notifier())->signOut());
    testing_support::pumpUntilIdle();
    // Sends what is still buffered. capturedLines reads both places, so a record counts whether or
    // not this batch has left.
    runUntilComplete(logs->flush());

    const std::vector<std::string> lines = capturedLines();
    // With few or no lines the search below would pass without proving anything.
    ASSERT_GT(lines.size(), 20u);
    // Signatures are searched for separately, to catch a token that was logged only in part:
    // rfind('.') + 1 takes "c" from "a.b.c". If there is no dot, npos + 1 wraps to 0 and the whole
    // token is used.
    std::map<std::string, std::string> markers = {{"e-mail", kMarkerEmail},
                                                  {"url-encoded e-mail", "corpus.marker.ann%40example.test"},
                                                  {"password", kMarkerPassword},
                                                  {"access token", accessToken},
                                                  {"access token signature", accessToken.substr(accessToken.rfind('.') + 1)},
                                                  {"id token signature", idToken.substr(idToken.rfind('.') + 1)},
                                                  {"refresh token", refreshToken},
                                                  {"signature", kMarkerSignature},
                                                  {"storage key id", kMarkerKeyId},
                                                  {"invited e-mail", kMarkerInvitee}};
    // The marker's label goes into the message, so a failure says which kind of secret was found
    // and in which line.
    for (const auto& [what, marker] : markers) {
        for (const auto& line : lines) {
            EXPECT_EQ(line.find(marker), std::string::npos) << what << " in: " << line;
        }
    }
    // The lines are still of use: the failures are there, e-mails masked.
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    EXPECT_NE(all.find("Agent error"), std::string::npos);
    EXPECT_NE(all.find("addUser: error inviting i***@example.test"), std::string::npos);
    EXPECT_NE(all.find("[registerUserFile] HTTP 400"), std::string::npos);
}

}  // namespace
}  // namespace quillory
