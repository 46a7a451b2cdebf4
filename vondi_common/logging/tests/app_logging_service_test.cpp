#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/logging/logging_providers.h"
#include "testing/loop.h"

#include <glib.h>
#include <gtest/gtest.h>

using namespace vondi;
using engine::milliseconds;
using engine::seconds;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

using Batch = std::vector<Json>;

class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = AppLoggingService::replaceInstanceForTesting(service_);
        service_->setDiagnosticsPrinter([this](const std::string& line) { diagnostics_.push_back(line); });
        service_->initialize("1.2.3");
    }
    void TearDown() override { AppLoggingService::replaceInstanceForTesting(previous_); }

    const std::deque<Json>& buffer() const { return service_->bufferedRecords(); }

    // A sender that records each batch and answers from the script, then success.
    void attachScripted(std::vector<RelayLogSendResult> script = {}) {
        script_ = std::move(script);
        service_->attachRelaySender([this](const Batch& batch) {
            sent_.push_back(batch);
            RelayLogSendResult result = RelayLogSendResult::success;
            if (!script_.empty()) {
                result = script_.front();
                script_.erase(script_.begin());
            }
            return engine::makeReadyFuture(result);
        });
    }

    void logNumbered(int from, int to) {
        for (int i = from; i < to; ++i) logInfo("m" + std::to_string(i));
    }

    std::vector<std::string> keysOf(const Json& record) const {
        std::vector<std::string> keys;
        for (const auto& [key, value] : record.items()) keys.push_back(key);
        return keys;
    }

    // Declared first: the service's timer runs on it.
    engine::ScopedVirtualClock clock_;
    std::shared_ptr<AppLoggingService> service_ = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previous_;
    std::vector<std::string> diagnostics_;
    std::vector<Batch> sent_;
    std::vector<RelayLogSendResult> script_;
};

TEST_F(LoggingTest, TraceRecordHasItsFieldsInOrderThenTheProperties) {
    clock_->advance(milliseconds(1234));
    logWarning("[Sync] slow", {{"message", "m"}, {"msg", "x"}, {"user_id", 7}, {"count", 3}, {"ratio", 0.5},
                               {"ok", true}, {"none", nullptr}, {"nested", {{"a", 1}}}});
    ASSERT_EQ(buffer().size(), 1u);
    const Json& r = buffer().front();
    EXPECT_EQ(keysOf(r), (std::vector<std::string>{"_timestamp", "level", "message", "kind", "app_version", "platform",
                                                   "session_id", "prop_message", "msg", "prop_user_id", "count",
                                                   "ratio", "ok", "none", "nested"}));
    EXPECT_EQ(r["_timestamp"], "2026-01-01T00:00:01.234Z");
    EXPECT_EQ(r["level"], "warn");
    EXPECT_EQ(r["kind"], "trace");
    EXPECT_EQ(r["app_version"], "1.2.3");
    EXPECT_EQ(r["platform"], "linux");
    EXPECT_EQ(r["session_id"], service_->sessionId());
    EXPECT_EQ(r["count"], 3);
    EXPECT_TRUE(r["ratio"].is_number_float());
    EXPECT_EQ(r["ok"], true);
    EXPECT_TRUE(r["none"].is_null());
    EXPECT_EQ(r["nested"], R"({"a":1})");
}

TEST_F(LoggingTest, LongTextsAreCutAtTwelveThousandCharacters) {
    const std::string suffix = "\xE2\x80\xA6[truncated]";
    struct Case {
        std::string text;
        std::string expected;
    };
    // "é" is two bytes: the limit counts characters and never splits one.
    std::string accented;
    for (int i = 0; i < 12001; ++i) accented += "\xC3\xA9";
    std::string accentedCut;
    for (int i = 0; i < 12000; ++i) accentedCut += "\xC3\xA9";
    const Case cases[] = {
        {std::string(12000, 'a'), std::string(12000, 'a')},
        {std::string(12001, 'b'), std::string(12000, 'b') + suffix},
        {std::string(20000, 'c'), std::string(12000, 'c') + suffix},
        {accented, accentedCut + suffix},
    };
    for (const auto& c : cases) {
        logInfo(c.text, {{"detail", c.text}});
        const Json& r = buffer().back();
        EXPECT_EQ(r["message"], c.expected);
        EXPECT_EQ(r["detail"], c.expected);
    }
}

TEST_F(LoggingTest, ExceptionAndDependencyRecordsCarryTheirOwnFields) {
    service_->trackException(std::make_exception_ptr(std::invalid_argument("bad id")), "#0 main", {{"where", "x"}});
    const Json& e = buffer().back();
    EXPECT_EQ(keysOf(e), (std::vector<std::string>{"_timestamp", "level", "message", "kind", "app_version", "platform",
                                                   "session_id", "exception.type", "exception.message",
                                                   "exception.stack", "where"}));
    EXPECT_EQ(e["level"], "error");
    EXPECT_EQ(e["kind"], "exception");
    EXPECT_EQ(e["message"], "bad id");
    EXPECT_EQ(e["exception.type"], "std::invalid_argument");
    EXPECT_EQ(e["exception.stack"], "#0 main");

    LogUtils::logApiCall("/go-api/users", "GET", milliseconds(1500), true, 200);
    const Json& dep = buffer()[buffer().size() - 2];
    EXPECT_EQ(dep["kind"], "dependency");
    EXPECT_EQ(dep["message"], "HTTP GET /go-api/users");
    EXPECT_EQ(dep["dep.name"], "GET /go-api/users");
    EXPECT_EQ(dep["dep.type"], "HTTP");
    EXPECT_EQ(dep["dep.duration_ms"], 1500);
    EXPECT_EQ(dep["dep.status"], 200);
    EXPECT_EQ(dep["dep.target"], "/go-api/users");
    EXPECT_EQ(dep["method"], "GET");
    EXPECT_EQ(buffer().back()["message"], "GET /go-api/users - SUCCESS (200)");
    EXPECT_EQ(buffer().back()["level"], "info");

    LogUtils::logApiCall("/go-api/x", "POST", milliseconds(5), false);
    EXPECT_FALSE(buffer()[buffer().size() - 2].contains("dep.status"));
    EXPECT_EQ(buffer().back()["message"], "POST /go-api/x - FAILED (N/A)");
    EXPECT_EQ(buffer().back()["level"], "error");

    LogUtils::logPerformanceMetric("run_assessment_in_chat_duration", 812.5, {{"assessmentId", "a1"}});
    const Json& metric = buffer().back();
    EXPECT_EQ(metric["kind"], "event");
    EXPECT_EQ(metric["message"], "PerformanceMetric");
    EXPECT_EQ(metric["metricName"], "run_assessment_in_chat_duration");
    EXPECT_EQ(metric["run_assessment_in_chat_duration"], 812.5);
    EXPECT_EQ(metric["unit"], "milliseconds");
    EXPECT_EQ(metric["assessmentId"], "a1");
}

TEST_F(LoggingTest, CaughtObjectsAreWrappedAndExceptionsKeptAsTheyAre) {
    try {
        throw std::string("disk full");
    } catch (...) {
        logError(std::current_exception(), "Upload failed", {{"fileId", "f1"}});
    }
    const Json& wrapped = buffer().back();
    EXPECT_EQ(wrapped["exception.message"], "Upload failed: disk full");
    EXPECT_EQ(wrapped["objectType"], "Object");
    EXPECT_EQ(wrapped["objectValue"], "disk full");
    EXPECT_EQ(wrapped["fileId"], "f1");

    logError(std::runtime_error("socket closed"), "Upload failed");
    EXPECT_EQ(buffer().back()["exception.type"], "std::runtime_error");
    EXPECT_EQ(buffer().back()["exception.message"], "socket closed");
    EXPECT_EQ(buffer().back()["objectValue"], "socket closed");
}

TEST_F(LoggingTest, CredentialsNeverReachARecord) {
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2lnbmF0dXJlX3NlY3JldA";
    logInfo("Authorization: Bearer opaque-bearer-value failed; token " + jwt,
            {{"token", "plain-token-value"},
             {"Password", "hunter2-pass"},
             {"api_key", "key-abc-123"},
             {"headers", {{"Authorization", "Basic dXNlcjpwYXNz"}, {"Cookie", "sid=cookie-value"}}},
             {"url", "https://api.example/go-api/share?shareToken=share-secret-1&page=2"},
             {"presigned", "https://bucket.example/k?X-Amz-Signature=sig-secret-2&X-Amz-Credential=cred-3"},
             {"promptTokens", 120}});
    service_->trackException(std::make_exception_ptr(std::runtime_error("401 for Bearer exc-bearer-value")));
    LogUtils::logApiCall("/go-api/files?access_token=query-secret-4", "GET", milliseconds(1), true, 200);

    std::string all;
    for (const auto& r : buffer()) all += r.dump();
    for (const char* secret : {"opaque-bearer-value", "eyJzdWIiOiJ1MSJ9", "plain-token-value", "hunter2-pass",
                               "key-abc-123", "dXNlcjpwYXNz", "cookie-value", "share-secret-1", "sig-secret-2",
                               "cred-3", "exc-bearer-value", "query-secret-4"}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " leaked";
    }
    const Json& first = buffer().front();
    EXPECT_EQ(first["promptTokens"], 120);  // numbers are no credentials
    EXPECT_NE(first["url"].get<std::string>().find("page=2"), std::string::npos);
    EXPECT_NE(first["message"].get<std::string>().find("Bearer [REDACTED]"), std::string::npos);

    // Ordinary prose keeps its words.
    logInfo("A basic approach: the token expired, keep the key");
    EXPECT_EQ(buffer().back()["message"], "A basic approach: the token expired, keep the key");
}

// One step at the sink: whatever a caller passed, the record and the
// diagnostics lines carry no secret and no whole e-mail address, and prose
// after a credential word keeps its words.
TEST(RedactSecrets, RemovesOnlyTheSecret) {
    struct Case {
        const char* text;
        const char* redacted;
    };
    const Case cases[] = {
        {"Error getting access token: Failed to get access token after 10 retry attempts",
         "Error getting access token: Failed to get access token after 10 retry attempts"},
        {"Error refreshing token: SignedOutException: Refresh Token has been revoked",
         "Error refreshing token: SignedOutException: Refresh Token has been revoked"},
        {"refresh token: 9fQxLm2T0kP then", "refresh token: [REDACTED] then"},
        {"password=Hunter then", "password=[REDACTED] then"},
        {R"({"refresh_token":"r-77","user":"u1"})", R"({"refresh_token":"[REDACTED]","user":"u1"})"},
        {"invited ann.lee@example.com to e1", "invited a***@example.com to e1"},
        {"GET /users/by-email?email=ann.lee%40example.com", "GET /users/by-email?email=a***%40example.com"},
        {"already masked a***@example.com", "already masked a***@example.com"},
        {"fetch https://bob:pw-9@files.example/x failed", "fetch https://[REDACTED]@files.example/x failed"},
        {"PUT https://s.example/k?X-Amz-Credential=ASIA1%2F2026&X-Amz-Signature=ab12cd",
         "PUT https://s.example/k?X-Amz-Credential=[REDACTED]&X-Amz-Signature=[REDACTED]"},
        {"Authorization: Bearer opaque-1", "Authorization: Bearer [REDACTED]"},
        {"<Code>SignatureDoesNotMatch</Code><AWSAccessKeyId>ASIA1</AWSAccessKeyId><SignatureProvided>ab12</SignatureProvided>",
         "<Code>SignatureDoesNotMatch</Code><AWSAccessKeyId>[REDACTED]</AWSAccessKeyId>"
         "<SignatureProvided>[REDACTED]</SignatureProvided>"},
        {"version foo@1.2.3 and user@localhost stay", "version foo@1.2.3 and user@localhost stay"},
    };
    for (const Case& c : cases) EXPECT_EQ(redactSecrets(c.text), c.redacted) << c.text;
    EXPECT_EQ(logExcerpt(std::string(500, 'x') + " ann@example.com", 10), "xxxxxxxxxx\u2026[truncated]");
}

// Each credential in each of the shapes text carries it in: a JSON reply
// (plain, and written into another JSON text), key=value (a query, an
// environment line, a config file) and a header, in lower, upper and mixed case.
// The secret goes, its name and what surrounds it stay.
TEST(RedactSecrets, CredentialCorpus) {
    struct Case {
        std::string text;
        std::string secret;
        std::string kept;
    };
    std::vector<Case> cases;
    const char* names[] = {"SecretKey",      "SECRETKEY",   "secretkey",       "aws_secret_access_key",
                           "AWS_SECRET_ACCESS_KEY", "SecretAccessKey", "secret_key", "SECRET_KEY",
                           "private_key",    "PRIVATE_KEY", "privateKey",      "code_verifier",
                           "CODE_VERIFIER",  "codeVerifier", "SessionToken",   "client_secret",
                           "AccessKeyId",    "x-amz-security-token", "X-Api-Key"};
    for (const std::string name : names) {
        const std::string secret = "Zq81" + std::to_string(cases.size()) + "vK0Lm9+/w=";
        cases.push_back({R"({"Credentials":{")" + name + R"(":")" + secret + R"(","Expiration":1767225600}})", secret,
                         R"("Expiration":1767225600)"});
        cases.push_back({R"({"Credentials": {")" + name + R"(" : ")" + secret + R"( with space"}, "ok": 1})",
                         " with space", R"("ok": 1)"});
        cases.push_back({R"(reply body {\")" + name + R"(\":\")" + secret + R"(\",\"id\":\"u1\"})", secret,
                         R"(\"id\":\"u1\")"});
        cases.push_back({"GET /cb?" + name + "=" + secret + "&state=s1", secret, "&state=s1"});
        cases.push_back({"export " + name + "='" + secret + "' done", secret, " done"});
        cases.push_back({name + ": " + secret + "\r\nHost: id.example", secret, "Host: id.example"});
        cases.push_back({"<" + name + ">" + secret + "</" + name + ">", secret, "</" + name + ">"});
    }
    cases.push_back({"{\"private_key\": \"-----BEGIN PRIVATE KEY-----\\nMIIEvQIBADAN\\n-----END PRIVATE KEY-----\\n\"}",
                     "MIIEvQIBADAN", "private_key"});
    cases.push_back({"key file -----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKC\nqq", "MIIEowIBAAKC", "key file"});
    cases.push_back({"Authorization: AWS4-HMAC-SHA256 Credential=ASIAX1/20260101/eu/s3/aws4_request, "
                     "SignedHeaders=host, Signature=fe12ab",
                     "ASIAX1", "SignedHeaders=host"});
    cases.push_back({"AUTHORIZATION: opaque-7f3a", "opaque-7f3a", "AUTHORIZATION: "});
    cases.push_back({"authorization=Token tk-991 next", "tk-991", " next"});
    for (const Case& c : cases) {
        const std::string out = redactSecrets(c.text);
        EXPECT_EQ(out.find(c.secret), std::string::npos) << c.text << "\n -> " << out;
        EXPECT_NE(out.find("[REDACTED]"), std::string::npos) << c.text << "\n -> " << out;
        EXPECT_NE(out.find(c.kept), std::string::npos) << c.text << "\n -> " << out;
    }
    // Words that only look like those names stay.
    for (const char* prose : {"The secret of a good estimate is the key figure", "Authorization: Bearer [REDACTED]",
                              "ChallengeName PASSWORD_VERIFIER answered", "promptTokens 120 of 4000"}) {
        EXPECT_EQ(redactSecrets(prose), prose);
    }
}

// Paths under the home folder name the user's login: records write them from "~".
TEST(HomeAsTilde, PathsUnderTheHomeFolder) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"opened /home/ann/.config/quillory/prefs.db", "opened ~/.config/quillory/prefs.db"},
        {"/home/ann", "~"},
        {"file:///home/ann/Pictures/a%20b.jpg failed", "file://~/Pictures/a%20b.jpg failed"},
        {"copy /home/ann/a to /home/ann/b", "copy ~/a to ~/b"},
        {"\"path\":\"/home/ann/x\"", "\"path\":\"~/x\""},
        {"/home/anna/x and /srv/home/ann/y stay", "/home/anna/x and /srv/home/ann/y stay"},
        {"no path", "no path"},
    };
    for (const auto& c : cases) EXPECT_EQ(homeAsTilde(c.text, "/home/ann"), c.written) << c.text;
    EXPECT_EQ(homeAsTilde("/x/y", "/"), "/x/y");
}

TEST_F(LoggingTest, NoRecordNamesTheHomeFolder) {
    const std::string home = g_get_home_dir();
    if (home.size() < 2) GTEST_SKIP() << "the home folder is the root";
    logWarning("Cannot open " + home + "/.local/share/quillory/voice_records/.lock",
               {{"path", home + "/.cache/quillory/x.png"}, {"nested", {{"file", home + "/a.pdf"}}}});
    service_->trackException(std::runtime_error("read " + home + "/Downloads/plan.pdf failed"), "at " + home + "/src");
    service_->attachRelaySender([&](const Batch&) -> engine::Future<RelayLogSendResult> {
        throw std::runtime_error("cannot write " + home + "/spool");
    });
    auto done = service_->flush();
    clock_->advance(seconds(3));
    runUntilComplete(done);
    std::string all;
    for (const auto& r : buffer()) all += r.dump();
    for (const auto& line : diagnostics_) all += line;
    EXPECT_EQ(all.find(home + "/"), std::string::npos) << all;
    EXPECT_NE(all.find("~/.local/share/quillory/voice_records/.lock"), std::string::npos) << all;
    EXPECT_NE(all.find("~/spool"), std::string::npos) << all;
}

TEST_F(LoggingTest, EveryTextOfEveryRecordAndDiagnosticsLinePassesTheRedaction) {
    service_->trackTrace("invited bob@example.com",
                         {{"nested", {{"who", "bob@example.com"}, {"note", "token=nested-secret"}}},
                          {"list", Json::array({"carol@example.com"})}});
    service_->trackException(std::runtime_error("lookup of dave@example.com failed"), "at signIn(erin@example.com)");
    service_->trackDependency("GET https://frank:pw@api.example/x", milliseconds(3), Json::object(), 500,
                              "https://api.example/x?email=gina%40example.com");
    std::string all;
    for (const auto& r : buffer()) all += r.dump();
    for (const char* whole : {"bob@", "carol@", "dave@", "erin@", "frank:pw", "gina%40", "nested-secret"}) {
        EXPECT_EQ(all.find(whole), std::string::npos) << whole << " in " << all;
    }
    EXPECT_NE(all.find("b***@example.com"), std::string::npos);

    service_->attachRelaySender([](const Batch&) -> engine::Future<RelayLogSendResult> {
        throw std::runtime_error("relay refused Bearer relay-secret-1 for hank@example.com");
    });
    auto done = service_->flush();
    clock_->advance(seconds(3));
    runUntilComplete(done);
    std::string printed;
    for (const auto& line : diagnostics_) printed += line + "\n";
    EXPECT_NE(printed.find("flush failed"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("relay-secret-1"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("hank@"), std::string::npos) << printed;
}

// A file name or an error text may hold any bytes; a record that cannot be
// encoded would block every delivery after it.
TEST_F(LoggingTest, InvalidUtf8IsReplacedSoRecordsAlwaysEncode) {
    logWarning("open \xFF failed", {{"path", "/tmp/\xC3"}});
    service_->trackException(std::make_exception_ptr(std::runtime_error("read \xFE\xFF")), "#0 \x80");
    for (const auto& record : buffer()) EXPECT_NO_THROW((void)record.dump());
    EXPECT_EQ(buffer().front()["message"], "open \uFFFD failed");
    EXPECT_EQ(buffer().front()["path"], "/tmp/\uFFFD");
}

// Records belong to the user they were made for: a sender attached for
// another user never gets them, not even as the retry of a batch in flight.
TEST_F(LoggingTest, RecordsGoOnlyToTheSenderOfTheirOwnUser) {
    logInfo("before anyone");
    service_->setRecordOwner("ann");
    logInfo("ann 1");
    logWarning("same warning");
    std::vector<std::pair<std::string, std::string>> sent;  // sender, message
    service_->attachRelaySender(
        [&](const Batch& batch) {
            for (const Json& r : batch) sent.emplace_back("ann", r["message"].get<std::string>());
            return engine::makeReadyFuture(RelayLogSendResult::retryableFailure);
        },
        std::string("ann"));
    pumpUntilIdle();
    ASSERT_EQ(sent.size(), 3u);
    // Bo signs in while Ann's batch waits for its retry.
    service_->detachRelaySender();
    service_->setRecordOwner("bo");
    logInfo("bo 1");
    logWarning("same warning");
    service_->attachRelaySender(
        [&](const Batch& batch) {
            for (const Json& r : batch) sent.emplace_back("bo", r["message"].get<std::string>());
            return engine::makeReadyFuture(RelayLogSendResult::success);
        },
        std::string("bo"));
    clock_->advance(seconds(2));
    runUntilComplete(service_->flush());
    std::vector<std::string> bos;
    for (const auto& [to, message] : sent) {
        if (to == "bo") bos.push_back(message);
    }
    EXPECT_EQ(bos, (std::vector<std::string>{"before anyone", "bo 1", "same warning"}));
    EXPECT_TRUE(buffer().empty());
}

TEST_F(LoggingTest, RepeatedWarningsFoldIntoOneSummaryPerWindow) {
    for (int i = 0; i < 50; ++i) {
        logWarning("[Sync] retry", {{"attempt", "same"}});
        clock_->advance(milliseconds(200));
    }
    ASSERT_EQ(buffer().size(), 1u);
    const std::string fiftiethTimestamp = "2026-01-01T00:00:09.800Z";

    // Info lines are never folded.
    logInfo("[Sync] tick");
    logInfo("[Sync] tick");
    EXPECT_EQ(buffer().size(), 3u);

    // The summary appears at the first flush after the window has aged 60 s.
    clock_->advance(seconds(45));
    EXPECT_EQ(buffer().size(), 3u);
    clock_->advance(seconds(10));
    ASSERT_EQ(buffer().size(), 4u);
    const Json& summary = buffer().back();
    EXPECT_EQ(summary["_timestamp"], fiftiethTimestamp);
    EXPECT_EQ(summary["repeat.suppressed_count"], 49);
    EXPECT_EQ(summary["repeat.window_seconds"], 60);
    const auto keys = keysOf(summary);
    EXPECT_EQ(keys[keys.size() - 2], "repeat.suppressed_count");
    EXPECT_EQ(keys.back(), "repeat.window_seconds");

    // A lone repeat 61 s later opens a new window and leaves no summary.
    logError("[Sync] gave up");
    clock_->advance(seconds(61));
    logError("[Sync] gave up");
    EXPECT_EQ(buffer().size(), 6u);
    EXPECT_EQ(buffer().back().count("repeat.suppressed_count"), 0u);
}

TEST_F(LoggingTest, RepeatWindowsStayBounded) {
    for (int i = 0; i < 250; ++i) logWarning("w" + std::to_string(i));
    EXPECT_LE(service_->openRepeatWindows(), AppLoggingService::maxRepeatWindows);
    // The oldest window was closed, so its message passes again at once.
    logWarning("w0");
    EXPECT_EQ(buffer().back()["message"], "w0");
}

TEST_F(LoggingTest, WithoutASenderTheNewestThousandRecordsWait) {
    logNumbered(0, 1200);
    ASSERT_EQ(buffer().size(), 1000u);
    EXPECT_EQ(buffer().front()["message"], "m200");
    EXPECT_EQ(buffer().back()["message"], "m1199");
}

TEST_F(LoggingTest, RecordsLeaveInBatchesOfAtMostAHundred) {
    logNumbered(0, 250);
    attachScripted();
    pumpUntilIdle();
    ASSERT_EQ(sent_.size(), 3u);
    EXPECT_EQ(sent_[0].size(), 100u);
    EXPECT_EQ(sent_[1].size(), 100u);
    EXPECT_EQ(sent_[2].size(), 50u);
    EXPECT_EQ(sent_[0].front()["message"], "m0");
    EXPECT_EQ(sent_[2].back()["message"], "m249");
    EXPECT_TRUE(buffer().empty());
}

TEST_F(LoggingTest, BatchesStayUnderTheByteLimit) {
    for (int i = 0; i < 150; ++i) logInfo(std::string(12000, 'x') + std::to_string(i));
    attachScripted();
    pumpUntilIdle();
    std::size_t total = 0;
    for (const auto& batch : sent_) {
        std::size_t estimate = 2;
        for (const auto& r : batch) estimate += r.dump().size() + 1;
        EXPECT_LE(estimate, AppLoggingService::maxBatchBytes);
        EXPECT_LT(batch.size(), 100u);
        total += batch.size();
    }
    EXPECT_EQ(total, 150u);
}

TEST_F(LoggingTest, SendingStartsAtAHundredRecordsOrEveryFiveSeconds) {
    attachScripted();
    logNumbered(0, 3);
    clock_->advance(milliseconds(4999));
    EXPECT_TRUE(sent_.empty());
    clock_->advance(milliseconds(1));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].size(), 3u);

    logNumbered(3, 103);
    pumpUntilIdle();
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].size(), 100u);
}

TEST_F(LoggingTest, AFailingSenderIsRetriedThenTheRecordsGoBackInFront) {
    std::vector<engine::Duration> tries;
    service_->attachRelaySender([&](const Batch&) -> engine::Future<RelayLogSendResult> {
        tries.push_back(clock_->monotonicNow());
        if (tries.size() == 2) throw std::runtime_error("connection refused");
        co_return RelayLogSendResult::retryableFailure;
    });
    logNumbered(0, 3);
    auto done = service_->flush();
    // Logged while the delivery waits between tries.
    logInfo("late");
    clock_->advance(seconds(3));
    runUntilComplete(done);

    ASSERT_EQ(tries.size(), 6u);  // two passes of three tries
    EXPECT_EQ(tries[1] - tries[0], milliseconds(200));
    EXPECT_EQ(tries[2] - tries[1], seconds(1));
    ASSERT_EQ(diagnostics_.size(), 2u);
    EXPECT_EQ(diagnostics_[0], "[AppLogging] flush failed: sender returned false");

    ASSERT_EQ(buffer().size(), 4u);
    EXPECT_EQ(buffer()[0]["message"], "m0");
    EXPECT_EQ(buffer()[2]["message"], "m2");
    EXPECT_EQ(buffer()[3]["message"], "late");
}

TEST_F(LoggingTest, ThrownSenderFailureIsReportedWithItsText) {
    service_->attachRelaySender([](const Batch&) -> engine::Future<RelayLogSendResult> {
        throw std::runtime_error("connection refused");
    });
    logInfo("x");
    auto done = service_->flush();
    // Both passes of the flush end by 2.4 s; the 5 s timer would start another
    // that outlives the test.
    clock_->advance(seconds(3));
    runUntilComplete(done);
    ASSERT_FALSE(diagnostics_.empty());
    EXPECT_EQ(diagnostics_[0], "[AppLogging] flush failed: connection refused");
}

TEST_F(LoggingTest, PutBackKeepsTheOldestThousand) {
    logNumbered(0, 1000);
    engine::Completer<RelayLogSendResult> firstTry;
    int calls = 0;
    service_->attachRelaySender([&](const Batch&) {
        return ++calls == 1 ? firstTry.future() : engine::makeReadyFuture(RelayLogSendResult::retryableFailure);
    });
    logNumbered(1000, 1050);  // arrive while the first batch is out
    firstTry.complete(RelayLogSendResult::retryableFailure);
    clock_->advance(seconds(2));
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(buffer().size(), 1000u);
    EXPECT_EQ(buffer().front()["message"], "m0");
    EXPECT_EQ(buffer().back()["message"], "m999");
}

TEST_F(LoggingTest, RejectedBatchesAreDroppedAndUnsupportedStopsDelivery) {
    logNumbered(0, 250);
    attachScripted({RelayLogSendResult::permanentRejection});
    pumpUntilIdle();
    EXPECT_EQ(sent_.size(), 3u);
    EXPECT_EQ(diagnostics_, (std::vector<std::string>{"[AppLogging] dropped 100 permanently-rejected record(s)"}));
    EXPECT_TRUE(buffer().empty());

    sent_.clear();
    service_->detachRelaySender();
    logNumbered(0, 250);
    attachScripted({RelayLogSendResult::unsupported});
    pumpUntilIdle();
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_TRUE(buffer().empty());
}

TEST_F(LoggingTest, ConcurrentFlushesJoinOneDrain) {
    engine::Completer<RelayLogSendResult> reply;
    int calls = 0;
    service_->detachRelaySender();
    logInfo("a");
    service_->attachRelaySender([&](const Batch&) {
        ++calls;
        return reply.future();
    });
    auto first = service_->flush();
    auto second = service_->flush();
    pumpUntilIdle();
    EXPECT_EQ(calls, 1);
    reply.complete(RelayLogSendResult::success);
    runUntilComplete(first);
    runUntilComplete(second);
    EXPECT_EQ(calls, 1);
}

// The flush reads the buffer after the drain it waits for; the sanitizer
// build catches a service freed in between (a separate allocation here).
TEST(LoggingLifecycle, AFlushKeepsItsServiceUntilItEnds) {
    engine::ScopedVirtualClock clock;
    bool destroyed = false;
    std::shared_ptr<AppLoggingService> service(new AppLoggingService(), [&](AppLoggingService* s) {
        destroyed = true;
        delete s;
    });
    service->initialize();
    engine::Completer<RelayLogSendResult> reply;
    service->attachRelaySender([reply](const Batch&) { return reply.future(); });
    service->trackTrace("queued");
    auto done = service->flush();
    // Only the delivery in flight holds the service now.
    service.reset();
    EXPECT_FALSE(destroyed);
    reply.complete(RelayLogSendResult::success);
    runUntilComplete(done);
    EXPECT_TRUE(destroyed);
}

TEST_F(LoggingTest, AFatalExceptionIsCriticalAndFlushesAtOnce) {
    attachScripted();
    service_->trackException(std::make_exception_ptr(std::logic_error("boom")), "", Json::object(), true);
    pumpUntilIdle();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0][0]["level"], "critical");
}

TEST(LoggingLifecycle, InitializeOnceAndCorrectTheVersionLater) {
    engine::ScopedVirtualClock clock;
    auto service = std::make_shared<AppLoggingService>();
    service->trackTrace("before");
    EXPECT_TRUE(service->bufferedRecords().empty());

    service->initialize();
    const std::string session = service->sessionId();
    EXPECT_EQ(session.size(), 32u);
    EXPECT_EQ(session.find_first_not_of("0123456789abcdef"), std::string::npos);
    service->initialize("9.9.9");
    EXPECT_EQ(service->sessionId(), session);
    EXPECT_EQ(service->appVersion(), "unknown");

    service->trackTrace("after");
    service->setAppVersion("");
    EXPECT_EQ(service->bufferedRecords().back()["app_version"], "unknown");
    service->setAppVersion("2.0.0");
    EXPECT_EQ(service->bufferedRecords().back()["app_version"], "2.0.0");
    service->trackTrace("newer");
    EXPECT_EQ(service->bufferedRecords().back()["app_version"], "2.0.0");

    // Another service draws another session id.
    auto other = std::make_shared<AppLoggingService>();
    other->initialize();
    EXPECT_NE(other->sessionId(), session);
}

TEST_F(LoggingTest, ProvidersGiveTheServiceAndItsLoggingMethods) {
    engine::ProviderContainer container;
    EXPECT_EQ(container.read(appLoggingServiceProvider), service_);
    auto methods = container.read(loggingMethodsProvider);
    methods.info("[View] opened", {{"screen", "home"}});
    EXPECT_EQ(buffer().back()["message"], "[View] opened");
    EXPECT_EQ(buffer().back()["level"], "info");
    EXPECT_EQ(buffer().back()["screen"], "home");
}

}  // namespace
