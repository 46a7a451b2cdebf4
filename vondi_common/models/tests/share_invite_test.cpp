/*
 * Checks how share invitations are read from JSON, and how they are listed and revoked over HTTP.
 * Reading is strict about the id and the types of the other fields but lenient about times and
 * unknown statuses, and the tests pin down where that line runs. The call tests point the
 * configuration at a loopback backend and register a client in the global container, without which
 * a call fails before a request is sent. Configuration and container are process-wide and are
 * reset after each call test.
 */
#include "vondi_common/models/share_invite.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/async.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"

#include "vondi_common/models/tests/supplied_client.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {


TEST(ShareInvite, ReadsTheHeldFieldsAndChecksTheOthers) {
    const ShareInvite invite = ShareInvite::fromJson(parse(
        R"({"id":"inv1","token":"t0k","link":"https://app/s/x","entityType":"REPORT","entityId":"r1",)"
        R"("invitedEmail":"a@b.c","role":"VIEWER","requireEmailMatch":true,"invitedByName":"Sam",)"
        R"("status":"claimed","expiresAt":"2024-05-01T10:00:00Z","claimedAt":"2024-04-01T10:00:00Z",)"
        R"("revokedAt":null})"));
    EXPECT_EQ(invite.id, "inv1");
    EXPECT_EQ(invite.invitedEmail, "a@b.c");
    EXPECT_EQ(invite.role, "VIEWER");
    EXPECT_EQ(invite.status, ShareInviteStatus::claimed);
    ASSERT_TRUE(invite.expiresAt);
    EXPECT_EQ(*invite.expiresAt, DateTime::utc(2024, 5, 1, 10));

    // Null and absent texts both become empty strings, so callers cannot tell the two apart. A
    // missing time stays empty as an optional, and a missing status reads as pending.
    const ShareInvite bare = ShareInvite::fromJson(parse(R"({"id":"inv2","invitedEmail":null})"));
    EXPECT_EQ(bare.invitedEmail, "");
    EXPECT_EQ(bare.role, "");
    EXPECT_EQ(bare.expiresAt, std::nullopt);
    EXPECT_EQ(bare.status, ShareInviteStatus::pending);

    // Times never fail the reading.
    for (const char* json : {R"({"id":"i","expiresAt":"next week"})", R"({"id":"i","expiresAt":"  "})",
                             R"({"id":"i","expiresAt":5})", R"({"id":"i","claimedAt":{},"revokedAt":"x"})",
                             R"({"id":"i","expiresAt":" 2024-05-01T10:00:00Z"})"}) {
        // Blank text, a number and an unreadable date all give no expiry. The last input is a
        // valid time after a leading space, which shows that the text is not trimmed before it is
        // parsed.
        EXPECT_EQ(ShareInvite::fromJson(parse(json)).expiresAt, std::nullopt) << json;
    }
}

TEST(ShareInvite, StatusAndEnumerationTexts) {
    struct Case {
        std::optional<std::string> wire;
        ShareInviteStatus status;
    };
    // Matching ignores case, so "REVOKED" and "Expired" are recognised. An unknown word such as
    // "accepted", an empty text and no text at all fall back to pending and do not fail.
    const Case cases[] = {{"claimed", ShareInviteStatus::claimed}, {"REVOKED", ShareInviteStatus::revoked},
                          {"Expired", ShareInviteStatus::expired}, {"PENDING", ShareInviteStatus::pending},
                          {"accepted", ShareInviteStatus::pending}, {"", ShareInviteStatus::pending},
                          {std::nullopt, ShareInviteStatus::pending}};
    for (const Case& c : cases) EXPECT_EQ(ShareInviteStatus::fromString(c.wire), c.status) << c.wire.value_or("none");
    EXPECT_EQ(ShareInvite::fromJson(parse(R"({"id":"i","status":"expired"})")).status, ShareInviteStatus::expired);

    EXPECT_EQ(ShareInviteStatus(ShareInviteStatus::revoked).toString(), "ShareInviteStatus.revoked");
    EXPECT_EQ(ShareInviteEntityType(ShareInviteEntityType::assessment).toString(), "ShareInviteEntityType.assessment");
    std::vector<std::string> wires;
    // Fixes both the order of the values and their upper-case wire texts. The listing call sends
    // the same text as its entityType parameter, so a change here would change the request.
    for (ShareInviteEntityType type : ShareInviteEntityType::values()) wires.emplace_back(type.wireText());
    EXPECT_EQ(wires, (std::vector<std::string>{"REPORT", "RECORD", "ASSESSMENT"}));
}

TEST(ShareInvite, ReaderFailures) {
    // A default-constructed Json is null, which is refused before any field is looked at.
    EXPECT_THROW(ShareInvite::fromJson(Json()), ArgumentError);
    // An absent, empty, null or numeric id all end in the same message, so a wrong type of id is
    // not a type error here, unlike in the other fields. The inputs are written without spaces
    // because the message quotes the JSON in compact form and is compared as a whole.
    for (const char* json : {R"({})", R"({"id":""})", R"({"id":null})", R"({"id":7,"role":"x"})"}) {
        try {
            ShareInvite::fromJson(parse(json));
            ADD_FAILURE() << json;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("ShareInvite id cannot be null. Received JSON: ") + json);
        }
    }
    // Apart from the array, each input has a valid id and exactly one field of the wrong type, so
    // the failure can come only from that field. The text "yes" is not accepted as a boolean, and
    // a numeric status fails although an unknown text would not.
    for (const char* json : {R"([])", R"({"id":"i","token":1})", R"({"id":"i","link":[]})",
                             R"({"id":"i","entityType":{}})", R"({"id":"i","entityId":2})",
                             R"({"id":"i","invitedEmail":false})", R"({"id":"i","role":1})",
                             R"({"id":"i","requireEmailMatch":"yes"})", R"({"id":"i","invitedByName":3})",
                             R"({"id":"i","status":1})"}) {
        EXPECT_THROW(ShareInvite::fromJson(parse(json)), TypeError) << json;
    }
}

TEST(ShareInvite, QuotedJsonCarriesNoTokenOrLink) {
    try {
        // The empty id forces the failure that quotes the JSON. The token and the last part of the
        // link would let a reader open the share, so neither may appear in the message.
        ShareInvite::fromJson(parse(R"({"id":"","token":"secret-token-1","link":"https://app/s/recordpub_9"})"));
        FAIL() << "no failure";
    } catch (const ArgumentError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("ShareInvite id cannot be null. Received JSON: ", 0), 0u);
        EXPECT_EQ(message.find("secret-token-1"), std::string::npos) << message;
        EXPECT_EQ(message.find("recordpub_9"), std::string::npos) << message;
    }
}

// Sends the invitation calls to a loopback backend with a fixed token, so that a test can compare
// the method, path, query and header that arrived.
class ShareInviteCalls : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        // Set before the client is built, so that requests go to the loopback server.
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        auto client = std::make_shared<HttpClientWrapper>(token, token);
        supplied.emplace(client);
    }
    void TearDown() override {
        // The container is global, so it is cleared here to keep a later test from finding this
        // test's client by accident.
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }
    // Optional, so that a test can drop the client before its end.
    std::optional<SuppliedClient> supplied;
};

TEST_F(ShareInviteCalls, ListingSendsTheEntityAndSkipsNonObjects) {
    backend.on("GET", "/go-api/share-invites",
               Reply::json(200, parse(R"({"invites":[{"id":"i1","role":"VIEWER"},"junk",{"id":"i2"}]})")));
    const std::vector<ShareInvite> invites =
        runUntilComplete(ShareInvite::listForEntity(ShareInviteEntityType::assessment, "a 1&x"));
    // The id "a 1&x" holds a space and an ampersand. Sent unescaped, the ampersand would end the
    // value and start another parameter; the backend must see exactly two parameters with the id
    // whole.
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_EQ(invites[0].id, "i1");
    EXPECT_EQ(invites[1].id, "i2");
    ASSERT_EQ(backend.requests().size(), 1u);
    const auto& request = backend.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/go-api/share-invites");
    EXPECT_EQ(request.query, (std::vector<std::pair<std::string, std::string>>{{"entityType", "ASSESSMENT"},
                                                                               {"entityId", "a 1&x"}}));
    EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
}

TEST_F(ShareInviteCalls, ListingReplies) {
    // The replies are used in order, one per call below. An object without "invites" means an
    // empty list, but an array, an empty body and a text in place of the list are type errors, so
    // a malformed reply is not mistaken for having no invitations.
    backend.onSequence("GET", "/go-api/share-invites",
                       {Reply::json(200, parse(R"({"other":1})")), Reply::json(200, Json::array()),
                        Reply::empty(200), Reply::json(200, parse(R"({"invites":[{"id":"i1"},{"role":"x"}]})")),
                        Reply::json(200, parse(R"({"invites":"none"})"))});
    EXPECT_TRUE(runUntilComplete(ShareInvite::listForEntity(ShareInviteEntityType::report, "r1")).empty());
    EXPECT_THROW(runUntilComplete(ShareInvite::listForEntity(ShareInviteEntityType::report, "r1")), TypeError);
    EXPECT_THROW(runUntilComplete(ShareInvite::listForEntity(ShareInviteEntityType::report, "r1")), TypeError);
    // One malformed invitation fails the whole listing.
    EXPECT_THROW(runUntilComplete(ShareInvite::listForEntity(ShareInviteEntityType::report, "r1")), ArgumentError);
    EXPECT_THROW(runUntilComplete(ShareInvite::listForEntity(ShareInviteEntityType::report, "r1")), TypeError);
}

TEST_F(ShareInviteCalls, RevokeDeletesTheEncodedId) {
    backend.on("DELETE", "/go-api/share-invites/gone", Reply::json(403, Json{{"message", "no"}}));
    // The reply is plain text and not JSON, yet revoking succeeds, so a success status is enough
    // and the body does not matter.
    backend.on("DELETE", "/go-api/share-invites/:id", Reply::text(200, "not read"));
    runUntilComplete(ShareInvite::revoke("inv/1?x"));
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests().front().method, "DELETE");
    // The slash and the question mark in the id are encoded, so the id stays one path segment and
    // matches the ":id" route.
    EXPECT_EQ(backend.requests().front().path, "/go-api/share-invites/inv%2F1%3Fx");

    // A refusal is not swallowed: status 403 reaches the caller as an authorization error.
    EXPECT_THROW(runUntilComplete(ShareInvite::revoke("gone")), AuthorizationError);
}

TEST_F(ShareInviteCalls, WithoutTheGlobalContainerNothingIsSent) {
    engine::initializeGlobalProviderContainer(nullptr);
    supplied.reset();
    // Both calls must end in a logic error, whether it comes from the call itself or from running
    // its future, and the empty request list shows that nothing was sent first.
    EXPECT_THROW(runUntilComplete(ShareInvite::listForEntity(ShareInviteEntityType::record, "x")), std::logic_error);
    EXPECT_THROW(runUntilComplete(ShareInvite::revoke("x")), std::logic_error);
    EXPECT_TRUE(backend.requests().empty());
}

}  // namespace
