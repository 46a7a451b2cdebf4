/*
 * Tests the fake sign-in service at two levels. The SRP tests call its arithmetic and timestamp
 * checks directly, against vectors read from a file and a fixed clock value. The others send real
 * HTTP requests to a running fake through a small libsoup helper, which waits on the main loop
 * until the reply is in. They check the status and error type the client sees as well as the call
 * log and emailed code the fake keeps, so a refusal must also have left no work done.
 */
#include "testing/fake_identity.h"

#include "testing/loop.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <fstream>
#include <sstream>

namespace {

using testing_support::FakeIdentity;
namespace fake_srp = testing_support::fake_srp;

// The path comes from the build as a macro. If the file can't be opened the text stays empty, and
// the parser is handed an empty string.
vondi::Json vectors() {
    std::ifstream in(QUILLORY_SRP_VECTORS);
    std::stringstream text;
    text << in.rdbuf();
    return vondi::Json::parse(text.str());
}

TEST(FakeIdentitySrp, ServerSidePassesTheKnownAnswerVectors) {
    const vondi::Json all = vectors();
    // The count is asserted first so that a shortened or empty list of cases can't pass by running
    // fewer rounds of the loop.
    ASSERT_EQ(all["cases"].size(), 3u);
    for (const auto& c : all["cases"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        // Each step feeds the next: the verifier goes into B, both go into the key, and the key
        // into the signature. The first expectation to fail is therefore the one to look at, since
        // later ones work from the computed values and not from the file's.
        const std::string verifier = fake_srp::verifierHex(c["poolId"].get<std::string>(), c["userIdForSrp"].get<std::string>(),
                                                           c["password"].get<std::string>(), c["salt"].get<std::string>());
        EXPECT_EQ(verifier, c["verifier"].get<std::string>());
        const std::string B = fake_srp::serverPublicHex(verifier, c["b"].get<std::string>());
        EXPECT_EQ(B, c["B"].get<std::string>());
        const std::string key = fake_srp::keyHex(verifier, c["A"].get<std::string>(), c["b"].get<std::string>(), B);
        EXPECT_EQ(key, c["key"].get<std::string>());
        EXPECT_EQ(fake_srp::expectedSignature(key, c["poolId"].get<std::string>(), c["userIdForSrp"].get<std::string>(),
                                              c["secretBlock"].get<std::string>(), c["timestamp"].get<std::string>()),
                  c["signature"].get<std::string>());
        EXPECT_TRUE(fake_srp::timestampWellFormed(c["timestamp"].get<std::string>()));
    }
}

TEST(FakeIdentitySrp, TimestampsWithALeadingZeroDayAreRefused) {
    EXPECT_TRUE(fake_srp::timestampWellFormed("Thu Mar 5 01:05:03 UTC 2026"));
    EXPECT_TRUE(fake_srp::timestampWellFormed("Tue Feb 10 13:00:07 UTC 2026"));
    // The format is exact about padding: the day has no leading zero, as in "5", while the hour
    // needs two digits, as in "01". The signature covers the timestamp's text, so two spellings of
    // one moment are not interchangeable.
    EXPECT_FALSE(fake_srp::timestampWellFormed("Thu Mar 05 01:05:03 UTC 2026"));
    EXPECT_FALSE(fake_srp::timestampWellFormed("Thu Mar 5 1:05:03 UTC 2026"));
    EXPECT_FALSE(fake_srp::timestampWellFormed("2026-03-05T01:05:03Z"));
}

// The control surface over HTTP: seed a user, read the log, inject a fault.
std::pair<int, std::string> post(SoupSession* session, const std::string& url, const std::string& body,
                                 const char* target = nullptr,
                                 const char* contentType = "application/x-amz-json-1.1") {
    // An empty body selects GET, so one helper serves both the control surface's reads and its
    // posts. The URL must be complete and parseable, because soup_message_new returns null
    // otherwise.
    SoupMessage* msg = soup_message_new(body.empty() ? "GET" : "POST", url.c_str());
    if (!body.empty()) {
        GBytes* bytes = g_bytes_new(body.data(), body.size());
        soup_message_set_request_body_from_bytes(msg, contentType, bytes);
        // The message holds its own reference to the bytes, so the one made here can be dropped at
        // once.
        g_bytes_unref(bytes);
    }
    if (target) soup_message_headers_append(soup_message_get_request_headers(msg), "X-Amz-Target", target);
    GBytes* reply = nullptr;
    bool done = false;
    // The callback is a plain C function pointer and can't capture, so it reaches the locals
    // through this struct. They live on the stack, which means post must not return before the
    // callback has run.
    struct Ctx {
        GBytes** reply;
        bool* done;
    } ctx{&reply, &done};
    soup_session_send_and_read_async(
        session, msg, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* c = static_cast<Ctx*>(data);
            *c->reply = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
            *c->done = true;
        },
        &ctx);
    // The reply is delivered by the main loop, so the loop has to be run here; waiting without it
    // would never see done set.
    testing_support::pumpUntil([&] { return done; });
    std::string text;
    // A failed send leaves reply null and its error is discarded, so the caller sees an empty text
    // and must judge by the status.
    if (reply) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(reply, &size));
        text.assign(data, size);
        g_bytes_unref(reply);
    }
    // The status is read while the message is still held; the unref on the next line may free it.
    const int status = static_cast<int>(soup_message_get_status(msg));
    g_object_unref(msg);
    return {status, text};
}

// A typo in a client must not pass against the fake: it answers as the service would.
TEST(FakeIdentityStrictness, RefusesAnotherTargetPrefixOrContentType) {
    FakeIdentity idp;
    // The user exists so that the accepted request has an account to send a code to; the refusals
    // then come from the headers alone.
    idp.addUser({.email = "kim@example.test", .password = "Sunny-day-7"});
    SoupSession* session = soup_session_new();
    const std::string forgot = std::string(R"({"ClientId":")") + FakeIdentity::appClientId +
                               R"(","Username":"kim@example.test"})";
    struct Case {
        const char* target;
        const char* contentType;
        int status;
        const char* type;
    };
    // The body is the same in every row and only the headers vary. The first row is the accepted
    // pair; the next three change just the target, and the last three just the content type, so
    // each refusal has one cause.
    const Case cases[] = {
        {"AWSCognitoIdentityProviderService.ForgotPassword", "application/x-amz-json-1.1", 200, nullptr},
        {"AWSCognitoIdentityService.ForgotPassword", "application/x-amz-json-1.1", 400, "UnknownOperationException"},
        {"CognitoIdentityProviderService.ForgotPassword", "application/x-amz-json-1.1", 400, "UnknownOperationException"},
        {"ForgotPassword", "application/x-amz-json-1.1", 400, "UnknownOperationException"},
        {"AWSCognitoIdentityProviderService.ForgotPassword", "application/json", 400, "SerializationException"},
        {"AWSCognitoIdentityProviderService.ForgotPassword", "application/x-amz-json-1.0", 400, "SerializationException"},
        {"AWSCognitoIdentityProviderService.ForgotPassword", "text/plain", 400, "SerializationException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " / " + c.contentType);
        const auto reply = post(session, idp.serviceUrl(), forgot, c.target, c.contentType);
        EXPECT_EQ(reply.first, c.status);
        if (c.type) EXPECT_NE(reply.second.find(c.type), std::string::npos) << reply.second;
    }
    // Only the accepted request did the operation's work.
    std::size_t done = 0;
    // Counting outcomes of "ok" works whether or not refused requests are logged, as long as they
    // aren't logged as successes.
    for (const auto& call : idp.calls()) done += call.outcome == "ok" ? 1 : 0;
    EXPECT_EQ(done, 1u);
    EXPECT_TRUE(idp.lastEmailedCode("kim@example.test").has_value());
    g_object_unref(session);
}

TEST(FakeIdentitySrp, TimestampsFarFromTheClockAreRefused) {
    // The clock is passed in, so the result doesn't depend on when the test runs. Four minutes
    // either way is accepted, while ten minutes ahead and an hour behind are refused.
    const std::int64_t now = 1772672703;  // Thu Mar 5 01:05:03 UTC 2026
    EXPECT_TRUE(fake_srp::timestampNear("Thu Mar 5 01:05:03 UTC 2026", now));
    EXPECT_TRUE(fake_srp::timestampNear("Thu Mar 5 01:09:03 UTC 2026", now));
    EXPECT_TRUE(fake_srp::timestampNear("Thu Mar 5 01:01:03 UTC 2026", now));
    EXPECT_FALSE(fake_srp::timestampNear("Thu Mar 5 01:15:03 UTC 2026", now));
    EXPECT_FALSE(fake_srp::timestampNear("Thu Mar 5 00:05:03 UTC 2026", now));
    EXPECT_FALSE(fake_srp::timestampNear("Sat Jan 1 00:00:00 UTC 2000", now));
    EXPECT_FALSE(fake_srp::timestampNear("Thu Mar 5 01:05:03 UTC 2027", now));
    // This names the same moment as the clock, yet the padded day makes it malformed, and that
    // alone is enough to refuse it.
    EXPECT_FALSE(fake_srp::timestampNear("Thu Mar 05 01:05:03 UTC 2026", now));
}

TEST(FakeIdentityControl, SeedsUsersInjectsFaultsAndLogsCallsWithoutSecrets) {
    FakeIdentity idp;
    SoupSession* session = soup_session_new();
    const std::string base = idp.hostedDomain();
    auto seeded = post(session, base + "/control/users",
                       R"({"email":"kim@example.test","password":"Sunny-day-7","confirmed":false,"groups":["vondi_admin"]})");
    ASSERT_EQ(seeded.first, 200);
    const std::string sub = vondi::Json::parse(seeded.second)["sub"].get<std::string>();
    EXPECT_FALSE(sub.empty());
    EXPECT_EQ(post(session, base + "/control/users", R"({"email":"short@example.test","password":"short"})").first, 400);

    // A count of 1 makes the fault apply to one call: the first ForgotPassword below gets the
    // error and the second, with an identical body, goes through.
    EXPECT_EQ(post(session, base + "/control/faults",
                   R"({"operation":"ForgotPassword","kind":"error","errorType":"LimitExceededException","count":1})")
                  .first,
              204);
    const std::string forgot = std::string(R"({"ClientId":")") + FakeIdentity::appClientId +
                               R"(","Username":"kim@example.test"})";
    auto limited = post(session, idp.serviceUrl(), forgot, "AWSCognitoIdentityProviderService.ForgotPassword");
    EXPECT_EQ(limited.first, 400);
    EXPECT_NE(limited.second.find("LimitExceededException"), std::string::npos);
    auto sent = post(session, idp.serviceUrl(), forgot, "AWSCognitoIdentityProviderService.ForgotPassword");
    EXPECT_EQ(sent.first, 200);
    // The address is percent-encoded because it travels in the query, and the empty body makes
    // this a GET.
    auto code = post(session, base + "/control/code?email=kim%40example.test", "");
    ASSERT_EQ(code.first, 200);
    const std::string codeText = vondi::Json::parse(code.second)["code"].get<std::string>();
    EXPECT_EQ(codeText.size(), 6u);

    auto log = post(session, base + "/control/calls", "");
    ASSERT_EQ(log.first, 200);
    // The raw text of the log is searched before parsing, so a password or code would be found in
    // whatever field it turned up.
    EXPECT_EQ(log.second.find("Sunny-day-7"), std::string::npos);
    EXPECT_EQ(log.second.find(codeText), std::string::npos);
    const vondi::Json calls = vondi::Json::parse(log.second);
    // Two entries are the two ForgotPassword calls, in the order sent. The requests to the control
    // surface, the refused seeding among them, don't appear.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["outcome"].get<std::string>(), "fault:error");
    EXPECT_EQ(calls[1]["user"].get<std::string>(), "kim@example.test");
    EXPECT_EQ(calls[1]["outcome"].get<std::string>(), "ok");
    g_object_unref(session);
}

}  // namespace
