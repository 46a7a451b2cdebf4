/*
 * Drives GoAgentRestService against a scripted backend under virtual time, checking what it sends,
 * how often it resends, what it logs and how it reads replies. One large table covers the
 * operations: each row is run once for the plain request and then against 503, 401 and delayed
 * replies. The narrower tests script their own routes for request ids, shared state reads,
 * completion, trigger paging, the change feed and reply shapes. The fixture holds what these
 * share: the current reply, the arrival times of attempts, the log service in use and a fixed time
 * zone. Within a run the reply and the logs must be set before the call, as the handlers read the
 * reply when a request arrives. The stream addresses are checked apart, without any backend.
 */
#include "vondi_common/services/chat/go_agent_rest_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/uploads/tests/client_fixture.h"
#include "vondi_common/utils/errors.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vondi;
using namespace vondi::client_testing;
using namespace std::chrono_literals;

namespace {

// An id holding "/", "?", "#", "%", a blank and a non-ASCII letter, and the one segment it must become.
const std::string kId = "a/b?c#d%e f\xC3\xBC";
// Escaping works on UTF-8 bytes, so the letter held as C3 BC gives %C3%BC. The "%" must itself
// become %25; left alone, it would be read as the start of an escape.
const std::string kSeg = "a%2Fb%3Fc%23d%25e%20f%C3%BC";
const std::string kBase = "/go-api/agent/sessions/" + kSeg;
// SetUp puts this in TZ, and the expected bodies in the table spell the same name out, so a change
// here has to be made there too.
const char* kZone = "Pacific/Auckland";

using Query = std::vector<std::pair<std::string, std::string>>;
using Call = std::function<engine::Future<void>(GoAgentRestService&)>;

// Turns a typed future into the void one that Call needs. The future is taken by value so that it
// lives in the coroutine frame while suspended, and a failure must come through the co_await
// because run() reads it.
template <typename T>
engine::Future<void> drop(engine::Future<T> future) {
    co_await future;
}

// How often a call is tried. With standard, both 503 and 401 lead to three attempts; with token, a
// 503 ends the call at once but a 401 still gives three; with once, there is a single attempt in
// both cases.
enum class Attempts { standard, token, once };
// Whether a call that ended in 503 leaves a record with errorType "API" for its address, and
// whether that record carries durationMs.
enum class Report { withDuration, withoutDuration, none };

// Rows are filled by position, so a field added or moved in the middle shifts the values of all
// rows. The defaults at the end describe the common case, and a row spells them out only up to the
// last one it changes.
struct Row {
    std::string operation;
    std::string method;
    std::string path;  // as sent
    Query query{};
    // With nullopt the body is not compared at all; it does not demand an empty one.
    std::optional<std::string> body{};  // exact; "<request-id>" stands for a drawn id
    // Must equal the single entry that one call adds to labels, however the call is sent.
    std::string label{};
    Reply reply = Reply::json(200, Json::object());
    // Runs five times per row against the same service, so it must build its arguments anew and
    // keep nothing from one run to the next.
    Call call{};
    Attempts attempts = Attempts::standard;
    // The limit of one attempt, probed from both sides: for 60s a reply after 59s must succeed and
    // one after 61s must not.
    engine::Duration timeout = 30s;
    // Tells whether a success writes the "METHOD url - SUCCESS (code)" line; the failure record is
    // governed by report instead.
    bool logsCall = true;
    Report report = Report::withDuration;
    bool swallows = false;  // failures give a value, never an exception
};

// A reply that reads as a session. It needs expires_at: getSession fails with a TypeError when
// that key is missing.
Json session() {
    return Json::parse(R"({"session_id":"s1","created_at":"2026-01-01T00:00:00Z","expires_at":"2026-01-02T00:00:00Z"})");
}

// A reply that reads as a trigger, also used as the one good item in lists that hold a number or a
// string beside it.
Json trigger() {
    return Json::parse(R"({"id":"t1","type":"delay","state":"ACTIVE","message":{"content":"go"},
                          "created_at":"2026-01-01T00:00:00Z","updated_at":"2026-01-01T00:00:00Z"})");
}

// The handlers set up here hold this or a shared slot, so a test changes the answers by assigning
// to the reply and not by adding a route again.
class ChatRestTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may not outlive that call. A nullopt remembers that TZ was not set, which is different
        // from being set to an empty text.
        previousTz_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
        setenv("TZ", kZone, 1);
        rest = std::make_unique<GoAgentRestService>(http);
    }

    // Scripts what method and path answer from now on (the backend keeps its first route).
    void answer(const std::string& method, const std::string& path, Reply reply) {
        // One slot per method and path, shared with its route. A second call for the same pair
        // finds the slot filled, skips the registration and only replaces the content, which the
        // route hands out from then on.
        auto& slot = routes_[method + " " + path];
        if (!slot) {
            slot = std::make_shared<Reply>(reply);
            // The pointer is captured by value, so the handler shares ownership of the slot and
            // sees later assignments. Capturing the Reply itself would freeze the first answer.
            backend.on(method, path, [slot](const LoggedRequest&) { return *slot; });
        }
        *slot = std::move(reply);
    }

    // Every request answered with *next, its arrival time noted.
    void answerEverything() {
        for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
            backend.on(method, "/*", [this](const LoggedRequest&) {
                // Stamped per attempt rather than per call, so the entries give both the number of
                // attempts and the waits between them. The time is that of the fixture's clock,
                // not of the machine.
                attemptTimes.push_back(clock->monotonicNow());
                return *next;
            });
        }
    }
    void TearDown() override {
        // TZ belongs to the whole process, so it has to be put back or later tests would run in
        // this zone. An unset variable is unset again instead of being left empty.
        if (previousTz_) {
            setenv("TZ", previousTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        ClientTest::TearDown();
    }

    // A fresh logging service, so a row sees only its own records.
    void freshLogs() {
        // The new object is kept in logs as well as installed as the instance, because
        // handlerRecord and callLine read the buffer through logs. Records written before this
        // call are no longer found.
        logs = std::make_shared<AppLoggingService>();
        AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }

    // Records nothing and runs no flush timer.
    void quietLogs() {
        logs = std::make_shared<AppLoggingService>();
        AppLoggingService::replaceInstanceForTesting(logs);
    }

    // Gives arrival times relative to the first attempt, so arrivals at 100s, 101s and 103s become
    // 0s, 1s and 3s. With no arrivals the loop never runs, front() is not reached and the result
    // is empty.
    std::vector<engine::Duration> attemptOffsets() const {
        std::vector<engine::Duration> out;
        for (auto t : attemptTimes) out.push_back(t - attemptTimes.front());
        return out;
    }

    // The failure's text, "" when the call succeeded.
    std::string run(const Call& call) {
        // Cleared first so that the times and their count belong to this call alone.
        attemptTimes.clear();
        try {
            settle(call(*rest));
        } catch (const std::exception& e) {
            // Only the text is kept, so a failure with an empty text would look like a success to
            // the caller.
            return e.what();
        }
        return "";
    }

    // Finds the first record of a failed call by its full address, query included. Records without
    // the two keys read as "" and are passed over.
    std::optional<Json> handlerRecord(const std::string& url) const {
        for (const Json& r : logs->bufferedRecords()) {
            if (r.value("errorType", "") == "API" && r.value("endpoint", "") == url) return r;
        }
        return std::nullopt;
    }
    // The whole message must match, so the method, the address with its query and the status all
    // count.
    bool callLine(const std::string& text) const {
        for (const Json& r : logs->bufferedRecords()) {
            if (r.value("message", "") == text) return true;
        }
        return false;
    }

    // The reply for the routes of answerEverything(). Assign to *next to change it; a delay put on
    // it with after() stays until the next assignment.
    std::shared_ptr<Reply> next = std::make_shared<Reply>(Reply::json(200, Json::object()));
    // One entry per request that reached answerEverything(), in order of arrival; requests to
    // other routes leave no entry.
    std::vector<engine::Duration> attemptTimes;
    std::unique_ptr<GoAgentRestService> rest;

private:
    std::optional<std::string> previousTz_;
    // Keyed by method, a blank and the path, such as "GET /go-api/agent/slash-commands", so the
    // same path can answer differently for each method.
    std::map<std::string, std::shared_ptr<Reply>> routes_;
};

// Puts the id that was really sent in place of the marker, so the rest of the body can still be
// compared exactly.
std::string withDrawnId(const std::string& expected, const std::string& actual) {
    const std::string marker = "<request-id>";
    const auto at = expected.find(marker);
    if (at == std::string::npos) return expected;
    const auto key = actual.find("\"request_id\":\"");
    // The marker then stays in the expected text, so a body without an id fails the comparison
    // instead of passing unnoticed.
    if (key == std::string::npos) return expected;
    // 14 is the length of the searched text "request_id":" with its quotes, and 22 that of an id.
    // An id of another length shifts the text after it, and the comparison fails.
    const std::string id = actual.substr(key + 14, 22);
    return expected.substr(0, at) + id + expected.substr(at + marker.size());
}

TEST_F(ChatRestTest, EveryOperationAgainstTheBackend) {
    const std::string slashCatalogue = R"({"commands":[{"name":"help"}]})";
    // Bodies are compared as text, so the order of the keys matters as well as the values. Paths
    // with kSeg show that the id is sent as one segment.
    const std::vector<Row> rows{
        {"createSession", "POST", "/go-api/agent/sessions", {},
         R"({"agent_type":"plan","assessment_uid":"as1","assessment_category":"","files_scope":{"kind":"path","value":"/x"},"skip_worker_ready":false})",
         "createAgentSession", Reply::json(200, session()),
         [](GoAgentRestService& r) {
             // The absent event uid leaves no key in the body, while the empty category is sent as
             // "". The flag skip_worker_ready is sent as false although the options here do not
             // set it.
             return drop(r.createSession(AgentType::plan, std::nullopt,
                                         {.assessmentUid = "as1", .assessmentCategory = "",
                                          .filesScope = FilesScope{FilesScopeKind::path, "/x"}}));
         },
         Attempts::once},
        {"getSession", "GET", kBase, {}, std::nullopt, "getAgentSession", Reply::json(200, session()),
         [](GoAgentRestService& r) { return drop(r.getSession(kId)); }},
        {"sendMessage", "POST", kBase + "/messages", {},
         R"({"content":"hi","metadata":{"timezone":"Pacific/Auckland","k":1},"agent":"plan","request_id":"rq","image_urls":["u"]})",
         "sendAgentMessage", Reply::empty(200),
         [](GoAgentRestService& r) {
             // The caller's "Mars/Base" must give way to the zone of the process while its other
             // key, k, is kept. The given "rq" is used as the request id, so none is drawn.
             return drop(r.sendMessage(kId, "hi", "plan", std::vector<std::string>{"u"},
                                       Json::parse(R"({"timezone":"Mars/Base","k":1})"), "rq"));
         },
         Attempts::standard, 60s},
        {"getMessages", "GET", kBase + "/messages", {{"readonly", "true"}}, std::nullopt, "getAgentMessages",
         Reply::json(200, Json::parse(R"({"messages":[{"id":"m1"}]})")),
         [](GoAgentRestService& r) { return drop(r.getMessages(kId)); }},
        {"getMessageHistoryPage", "GET", kBase + "/messages/history",
         {{"page", "2"}, {"page_size", "20"}, {"role", "user"}, {"anchor_message_id", "m 1"}}, std::nullopt,
         "getAgentMessageHistoryPage", Reply::json(200, Json::object()),
         [](GoAgentRestService& r) {
             // The anchor comes before the page in the call but last in the query, and the
             // expected pairs are compared in order.
             return drop(r.getMessageHistoryPage(kId, "m 1", 2, 20, AgentMessageHistoryRole::user));
         }},
        {"getState", "GET", kBase + "/state", {{"readonly", "true"}, {"parent_session_id", "p 1"}}, std::nullopt,
         "getAgentState", Reply::json(200, Json::object({{"version", 3}})),
         [](GoAgentRestService& r) { return drop(r.getState(kId, "  p 1 ", true)); }, Attempts::once},
        {"executeCommand compact", "POST", kBase + "/command", {}, R"({"command":"compact","args":{"n":1}})",
         "executeSessionCommand", Reply::json(200, Json::object()),
         [](GoAgentRestService& r) { return drop(r.executeCommand(kId, "compact", Json::object({{"n", 1}}))); }},
        {"executeCommand prepare_folder", "POST", kBase + "/command", {},
         R"({"command":"agent_sessions.prepare_folder"})", "executeSessionCommand", Reply::json(200, Json::object()),
         [](GoAgentRestService& r) { return drop(r.executeCommand(kId, "agent_sessions.prepare_folder")); },
         Attempts::once, 65s},
        {"executeCommand git commit", "POST", kBase + "/command", {}, R"({"command":"workspace_git_commit_all"})",
         "executeSessionCommand", Reply::json(200, Json::object()),
         [](GoAgentRestService& r) { return drop(r.executeCommand(kId, "workspace_git_commit_all")); },
         Attempts::once, 960s},
        {"executeCommand browser_", "POST", kBase + "/command", {}, R"({"command":"browser_open"})",
         "executeSessionCommand", Reply::json(200, Json::object()),
         [](GoAgentRestService& r) { return drop(r.executeCommand(kId, "browser_open")); }, Attempts::once},
        {"executeCommand terminal_cmd", "POST", kBase + "/command", {}, R"({"command":"terminal_cmd"})",
         "executeSessionCommand", Reply::json(200, Json::object()),
         [](GoAgentRestService& r) { return drop(r.executeCommand(kId, "terminal_cmd")); }, Attempts::once},
        {"executeCommand silent", "POST", kBase + "/command", {}, R"({"command":"status"})", "executeSessionCommand",
         Reply::json(200, Json::object()),
         [](GoAgentRestService& r) { return drop(r.executeCommand(kId, "status", std::nullopt, true)); },
         Attempts::standard, 30s, /*logsCall=*/false},
        {"cancelOperation", "POST", kBase + "/command", {}, R"({"command":"cancel"})", "executeSessionCommand",
         Reply::json(200, Json::object()), [](GoAgentRestService& r) { return r.cancelOperation(kId); }},
        {"executeSlashCommand", "POST", kBase + "/slash-command", {},
         R"({"input":"/help x","timezone":"Pacific/Auckland"})", "executeSlashCommand",
         Reply::json(200, Json::object()),
         [](GoAgentRestService& r) { return drop(r.executeSlashCommand(kId, "/help x")); }, Attempts::token},
        {"answerQuestion", "POST", kBase + "/answer", {}, R"({"answer":"yes"})", "answerAgentQuestion",
         Reply::text(200, "not json"), [](GoAgentRestService& r) { return r.answerQuestion(kId, "yes"); },
         Attempts::token},
        {"resolvePermission", "POST", kBase + "/permission", {}, R"({"id":"p1","decision":"allow"})",
         "resolvePermission", Reply::empty(200),
         [](GoAgentRestService& r) { return r.resolvePermission(kId, "allow", "p1", ""); }, Attempts::token},
        {"rewindSession", "POST", kBase + "/rewind", {}, R"({"fromMessageId":"m1"})", "rewindAgentSession",
         Reply::empty(200), [](GoAgentRestService& r) { return r.rewindSession(kId, "m1"); }, Attempts::token},
        {"setAutoAnswer", "POST", kBase + "/auto-answer", {}, R"({"enabled":true})", "setAutoAnswer",
         Reply::empty(200), [](GoAgentRestService& r) { return r.setAutoAnswer(kId, true); }, Attempts::token, 30s,
         /*logsCall=*/false, Report::withoutDuration},
        {"listSessionsByAssessment", "GET", "/go-api/agent/sessions/by-assessment/" + kSeg, {}, std::nullopt,
         "listSessionsByAssessment", Reply::json(200, Json::parse(R"({"sessions":[{"session_id":"x"}]})")),
         [](GoAgentRestService& r) { return drop(r.listSessionsByAssessment(kId)); }},
        {"getBoardTasks", "GET", kBase + "/tasks", {}, std::nullopt, "getAgentBoardTasks",
         Reply::json(200, Json::parse(R"({"tasks":{}})")),
         [](GoAgentRestService& r) { return drop(r.getBoardTasks(kId)); }},
        {"listSlashCommands", "GET", "/go-api/agent/slash-commands", {}, std::nullopt, "listSlashCommands",
         Reply::text(200, slashCatalogue, "application/json"),
         [](GoAgentRestService& r) { return drop(r.listSlashCommands()); }, Attempts::standard, 30s,
         /*logsCall=*/false, Report::withoutDuration},
        {"getCompletion", "POST", kBase + "/completion", {}, R"({"prefix":"ab","suffix":"","context":"c"})",
         "POST " + kBase + "/completion", Reply::json(200, Json::object({{"completion", "cd"}})),
         [](GoAgentRestService& r) { return drop(r.getCompletion(kId, engine::AbortSignal(), "c", "ab", "")); },
         Attempts::once, 30s, false, Report::none, /*swallows=*/true},
        {"reportCompletionOutcome", "POST", kBase + "/completion/telemetry", {},
         R"({"outcome":"partial","prefixLength":2,"suffixLength":0,"completionLength":4,"acceptedLength":1,"latencyMs":80,"fromCache":false,"features":{"ms_per_char":-1.0}})",
         "reportCompletionOutcome", Reply::empty(204),
         [](GoAgentRestService& r) {
             // Fields left unset are still sent with their defaults: suffixLength as 0 and
             // fromCache as false. The feature value must keep its fraction, -1.0 and not -1.
             return r.reportCompletionOutcome(
                 kId, {.outcome = "partial", .prefixLength = 2, .completionLength = 4, .acceptedLength = 1,
                       .latencyMs = 80, .features = Json::object({{"ms_per_char", -1.0}})});
         },
         Attempts::token, 30s, false, Report::none, /*swallows=*/true},
        {"getChatSyncBootstrap", "GET", kBase + "/chat-sync/bootstrap",
         {{"messages_limit", "200"}, {"include_compaction", "true"}}, std::nullopt, "getChatSyncBootstrap",
         Reply::empty(200), [](GoAgentRestService& r) { return drop(r.getChatSyncBootstrap(kId, true)); },
         Attempts::standard, 30s, false, Report::none},
        {"getChatSyncChanges", "GET", kBase + "/chat-sync/changes", {{"after", "v2:7 x"}, {"limit", "200"}},
         std::nullopt, "getChatSyncChanges", Reply::json(200, Json::object()),
         [](GoAgentRestService& r) { return drop(r.getChatSyncChanges(kId, "v2:7 x")); }, Attempts::standard, 30s,
         false, Report::none},
        {"listTriggers", "GET", kBase + "/triggers", {{"limit", "200"}}, std::nullopt, "listAgentTriggers",
         Reply::json(200, Json::object({{"triggers", Json::array({trigger(), 5})}})),
         [](GoAgentRestService& r) { return drop(r.listTriggers(kId)); }},
        {"createTrigger", "POST", kBase + "/triggers", {},
         R"({"request_id":"<request-id>","type":"delay","delay":{"value":5,"unit":"minutes"},"message":{"content":"go"}})",
         "createAgentTrigger", Reply::json(200, trigger()),
         [](GoAgentRestService& r) {
             AgentTriggerMessage message;
             message.content = "go";
             // The id is drawn inside the call, so the row can only give a marker for it. The
             // delay {5, minutes} is sent as a nested object with value and unit.
             return drop(r.createTrigger(
                 kId, AgentTriggerCreateRequest::delayed({5, AgentTriggerDelayUnit::minutes}, message)));
         }},
        {"updateTrigger", "PATCH", kBase + "/triggers/" + kSeg, {}, R"({"action":"run_now"})",
         "updateAgentTrigger", Reply::json(200, trigger()),
         [](GoAgentRestService& r) {
             // The same awkward id serves as session and as trigger, so both path segments must be
             // escaped. Only the action is set, and only it appears in the body.
             return drop(r.updateTrigger(kId, kId, {.action = AgentTriggerUpdateAction::runNow}));
         },
         Attempts::token},
        {"deleteTrigger", "DELETE", kBase + "/triggers/" + kSeg, {}, std::nullopt, "deleteAgentTrigger",
         Reply::text(200, "<html>"), [](GoAgentRestService& r) { return r.deleteTrigger(kId, kId); }},
    };

    // Registered once for all rows; from here on only *next is changed.
    answerEverything();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        // Rows hold the plain query values, but the logs hold the encoded address. The pairs
        // readonly=true and parent_session_id="p 1" therefore become
        // "?readonly=true&parent_session_id=p%201".
        const std::string url = backend.baseUrl() + row.path + [&] {
            std::string q;
            for (const auto& [k, v] : row.query) q += (q.empty() ? "?" : "&") + k + "=" + percentEncode(v);
            return q;
        }();

        // The request as sent, its label and the call line.
        freshLogs();
        *next = row.reply;
        // The backend keeps the requests of earlier rows and runs, so the new one is found by
        // comparing counts.
        const std::size_t before = backend.requests().size();
        const std::size_t labelsBefore = labels.size();
        EXPECT_EQ(run(row.call), "");
        // Fatal, because the next lines read the last request: had none been sent, that would be
        // the one of an earlier row. It ends the whole test, not just this row.
        ASSERT_EQ(backend.requests().size(), before + 1);
        const LoggedRequest& sent = backend.requests().back();
        EXPECT_EQ(sent.method, row.method);
        EXPECT_EQ(sent.path, row.path);
        EXPECT_EQ(sent.query, row.query);
        if (row.body) EXPECT_EQ(sent.body, withDrawnId(*row.body, sent.body));
        ASSERT_EQ(labels.size(), labelsBefore + 1);
        EXPECT_EQ(labels.back(), row.label);
        // Either success code is accepted when a line is wanted. When none is wanted, both forms
        // must be missing, which also covers the row that is answered with 204.
        EXPECT_EQ(callLine(row.method + " " + url + " - SUCCESS (" + std::to_string(200) + ")") ||
                      callLine(row.method + " " + url + " - SUCCESS (204)"),
                  row.logsCall);

        // 503 every time: the attempts, and how the failure is reported.
        freshLogs();
        *next = Reply::json(503, Json::object({{"error", "busy"}}));
        const std::string busy = run(row.call);
        // Rows that swallow failures must come back without an exception; all others must give a
        // text.
        EXPECT_EQ(busy.empty(), row.swallows) << busy;
        if (!row.swallows) EXPECT_NE(busy.find("SERVER_ERROR"), std::string::npos) << busy;
        // The waits are 1s and then 2s, which puts the three arrivals at 0s, 1s and 3s. For the
        // other two kinds a 503 is final, so only the first arrival is left.
        const std::vector<engine::Duration> expectedTimes =
            row.attempts == Attempts::standard ? std::vector<engine::Duration>{0s, 1s, 3s}
                                               : std::vector<engine::Duration>{0s};
        EXPECT_EQ(attemptOffsets(), expectedTimes);
        const auto record = handlerRecord(url);
        EXPECT_EQ(record.has_value(), row.report != Report::none);
        if (record) EXPECT_EQ(record->contains("durationMs"), row.report == Report::withDuration);
        EXPECT_EQ(callLine(row.method + " " + url + " - FAILED (503)"), false) << "the HTTP layer threw first";

        // 401 every time: the token retries.
        *next = Reply::json(401, Json::object());
        run(row.call);
        // Here token behaves like standard: a refused token is tried again even where a busy
        // server is not. Only once stays at a single request.
        EXPECT_EQ(attemptTimes.size(), row.attempts == Attempts::once ? 1u : 3u);

        // The time-out of one attempt. No log flush ticks while virtual time runs far ahead.
        quietLogs();
        *next = row.reply;
        // One second under the limit, so the reply must still be taken; a 30s row gets its answer
        // after 29s.
        next->after(row.timeout - 1s);
        EXPECT_EQ(run(row.call), "");
        *next = row.reply;
        // The fresh copy of the reply drops the delay of the previous run before this one is set,
        // one second over the limit.
        next->after(row.timeout + 1s);
        const std::string late = run(row.call);
        // Rows that swallow failures return normally here too, so there is no text to look at.
        if (!row.swallows) EXPECT_NE(late.find("TIMEOUT"), std::string::npos) << late;
    }
}

TEST_F(ChatRestTest, SendMessageDrawsOneIdResendsTheSameBodyAndReadsAnEmptyReplyAsAccepted) {
    freshLogs();
    // The 503 forces a second attempt. Equal bodies in both show that the id is drawn before the
    // retries start, not once per attempt.
    backend.onSequence("POST", "/go-api/agent/sessions/s1/messages",
                       {Reply::json(503, Json::object()), Reply::empty(200)});
    // The text is 11 bytes of UTF-8, 7 characters and 8 UTF-16 units, so the logged contentLength
    // tells which of them was counted.
    const SendMessageResult result = settle(rest->sendMessage("s1", "h\xC3\xA9llo \xF0\x9F\x98\x80"));
    // An empty 200 gives a default-built result and no failure; the log line checked further on
    // shows its status as "accepted".
    EXPECT_EQ(result, SendMessageResult{});
    const auto sent = requests("POST", "/go-api/agent/sessions/s1/messages");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, sent[1].body);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body["metadata"].dump(), R"({"timezone":"Pacific/Auckland"})");
    const std::string id = body["request_id"].get<std::string>();
    EXPECT_EQ(id.size(), 22u);
    // The URL-safe Base64 alphabet without the padding sign "=".
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // Without images the key is left out, not sent as null or as an empty list.
    EXPECT_FALSE(body.contains("image_urls"));
    const auto sending = record("Sending message to agent");
    ASSERT_TRUE(sending);
    EXPECT_EQ((*sending)["contentLength"], "8");  // UTF-16 units: the emoji counts two
    const auto sentLog = record("Message sent to agent");
    ASSERT_TRUE(sentLog);
    EXPECT_EQ((*sentLog)["status"], "accepted");

    backend.on("POST", "/go-api/agent/sessions/s2/messages",
               Reply::json(200, Json::parse(R"({"status":"queued","admission_id":"a1","event_cursor":"v2:9",
                                                "projection_revisions":{"event":9}})")));
    const auto queued = settle(rest->sendMessage("s2", "x", std::nullopt, std::vector<std::string>{}));
    EXPECT_EQ(queued.admissionId, "a1");
    EXPECT_EQ(queued.eventCursor, "v2:9");
    backend.on("POST", "/go-api/agent/sessions/s3/messages", Reply::json(200, Json::object({{"wake", 1}})));
    // A wake that is a number is refused, not ignored, even though the request itself succeeded.
    EXPECT_THROW(settle(rest->sendMessage("s3", "x")), TypeError);
}

TEST_F(ChatRestTest, CreateTriggerKeepsItsRequestIdAcrossAttempts) {
    // A 502 is retried like a 503. The second create further down needs the route to go on
    // answering with a trigger after these two replies.
    backend.onSequence("POST", "/go-api/agent/sessions/s1/triggers",
                       {Reply::json(502, Json::object()), Reply::json(200, trigger())});
    AgentTriggerMessage message;
    message.content = "later";
    const auto created =
        settle(rest->createTrigger("s1", AgentTriggerCreateRequest::assessmentFileIndexFinished(message)));
    EXPECT_EQ(created.id, "t1");
    const auto sent = requests("POST", "/go-api/agent/sessions/s1/triggers");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(Json::parse(sent[0].body)["type"], "assessment_file_index_finished");
    // The delay belongs to the other kind of trigger, so its key must be missing here and not
    // null.
    EXPECT_FALSE(Json::parse(sent[0].body).contains("delay"));
    // Another call draws another id.
    settle(rest->createTrigger("s1", AgentTriggerCreateRequest::assessmentFileIndexFinished(message)));
    EXPECT_NE(Json::parse(requests("POST", "/go-api/agent/sessions/s1/triggers").back().body)["request_id"],
              Json::parse(sent[0].body)["request_id"]);
}

TEST_F(ChatRestTest, SharedStateReadsByKey) {
    // Counts the requests that reach the backend, failed ones included, and doubles as the version
    // in the reply, so two separate reads could not give equal versions.
    int served = 0;
    backend.on("GET", "/go-api/agent/sessions/:id/state", [&](const LoggedRequest& request) {
        ++served;
        if (request.params.at("id") == "broken") return Reply::json(404, Json::object());
        Reply reply = Reply::json(200, Json::object({{"version", served}}));
        // Keeps the first read open while the second ask is made; both are issued before anything
        // is settled.
        if (request.params.at("id") == "s0") reply.after(1s);
        return reply;
    });
    // Two asks before the first read ends share it.
    auto first = rest->getStateOnce("k0", "s0", "parent");
    auto joined = rest->getStateOnce("k0", "s0", "parent");
    EXPECT_EQ(settle(joined).version, settle(first).version);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(requests("GET", "/go-api/agent/sessions/s0/state").at(0).query,
              (Query{{"readonly", "true"}, {"parent_session_id", "parent"}}));

    // A failed read is handed out again, without a new request.
    EXPECT_NE(failureOf(rest->getStateOnce("bad", "broken", std::nullopt)).find("HTTP_404"), std::string::npos);
    EXPECT_NE(failureOf(rest->getStateOnce("bad", "broken", std::nullopt)).find("HTTP_404"), std::string::npos);
    // One request for "k0" and one for "bad": the second ask for "bad" was met from the stored
    // failure.
    EXPECT_EQ(served, 2);

    // 128 keys are held; the 129th evicts the first inserted.
    for (int i = 1; i < 127; ++i) settle(rest->getStateOnce("k" + std::to_string(i), "s", std::nullopt));
    EXPECT_EQ(rest->stateReadCount(), 128u);
    settle(rest->getStateOnce("k127", "s", std::nullopt));
    EXPECT_EQ(rest->stateReadCount(), 128u);
    // 1 for k0, 1 for bad, 126 for k1 to k126 and 1 for k127 make 129; the key that was evicted
    // costs nothing until it is asked for again.
    EXPECT_EQ(served, 129);
    EXPECT_THROW(settle(rest->getStateOnce("bad", "broken", std::nullopt)), ApiError);  // still held
    settle(rest->getStateOnce("k0", "s0", "parent"));                    // k0 was evicted: read again
    EXPECT_EQ(requests("GET", "/go-api/agent/sessions/s0/state").size(), 2u);
}

// A long transcript's state is read on a worker: the same records as on the loop, and a big
// reply that is no state fails to the caller as a small one does.
TEST_F(ChatRestTest, ABigStateReadsAsASmallOne) {
    Json messages = Json::array();
    // 1000 messages of at least 400 bytes make more than 400,000 bytes, well over the 262,144
    // asserted below. Shortening this text could drop the reply under that size, and the assertion
    // would stop the test.
    const std::string words(400, 'w');
    for (int i = 0; i < 1000; ++i) {
        messages.push_back(Json::object({{"id", "m" + std::to_string(i)}, {"role", i % 2 ? "user" : "assistant"},
                                         {"content", words + std::to_string(i)}}));
    }
    const Json big = Json::object({{"version", 7}, {"messages", messages}, {"agent_status", "working"}});
    ASSERT_GE(big.dump().size(), 256u * 1024u);
    answer("GET", "/go-api/agent/sessions/big/state", Reply::json(200, big));
    // Holds only message 999, so its first message must equal the last one of the big reply. An
    // odd index has the role "user", which is checked as well.
    answer("GET", "/go-api/agent/sessions/small/state",
           Reply::json(200, Json::object({{"version", 7}, {"messages", Json::array({messages[999]})},
                                          {"agent_status", "working"}})));
    const SessionStateBuffer read = settle(rest->getState("big"));
    ASSERT_EQ(read.messages.size(), 1000u);
    const SessionStateBuffer small = settle(rest->getState("small"));
    EXPECT_EQ(read.messages.back().id, small.messages.front().id);
    EXPECT_EQ(read.messages.back().content, small.messages.front().content);
    EXPECT_EQ(read.messages.back().role, "user");
    EXPECT_EQ(read.agentStatus, "working");

    // The bare list of messages is itself over the size, and the other route answers with a list
    // of one, so the same wrong shape is read at both sizes.
    answer("GET", "/go-api/agent/sessions/list/state", Reply::json(200, messages));
    answer("GET", "/go-api/agent/sessions/short/state", Reply::json(200, Json::array({messages[0]})));
    const std::string failure = failureOf(rest->getState("list"));
    // Rules out the text that stands for a success; otherwise two reads that both succeeded would
    // compare equal and pass.
    EXPECT_NE(failure, "<no failure>");
    EXPECT_EQ(failure, failureOf(rest->getState("short")));
}

TEST_F(ChatRestTest, CompletionGivesEmptyTextOnEveryFailureUnretriedAndUnreported) {
    freshLogs();
    struct Case {
        std::string name;
        Reply reply;
        bool abort = false;
        std::string expected;
    };
    // The 500 carries a completion text on purpose: the body of a failed reply must not be used.
    // The delayed case lies one second over the 30s limit.
    const std::vector<Case> cases{
        {"completion", Reply::json(200, Json::object({{"completion", " world"}})), false, " world"},
        {"server error", Reply::json(500, Json::object({{"completion", "no"}})), false, ""},
        {"no completion", Reply::json(200, Json::object({{"other", 1}})), false, ""},
        {"completion not text", Reply::json(200, Json::object({{"completion", 3}})), false, ""},
        {"empty reply", Reply::empty(200), false, ""},
        {"not JSON", Reply::text(200, "{"), false, ""},
        {"time-out", Reply::json(200, Json::object({{"completion", "late"}})).after(31s), false, ""},
        {"aborted", Reply::never(), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer("POST", "/go-api/agent/sessions/s1/completion", c.reply);
        // All cases share one path and its requests add up, so each case compares with the count
        // taken before it.
        const std::size_t before = requests("POST", "/go-api/agent/sessions/s1/completion").size();
        engine::AbortController abort;
        auto completion = rest->getCompletion("s1", abort.signal(), "ctx", "hello", "");
        if (c.abort) {
            // The abort has to wait until the request has arrived. Sent earlier, it could stop the
            // call before anything goes out, and the count after it would not hold.
            testing_support::pumpUntil([&] { return requests("POST", "/go-api/agent/sessions/s1/completion").size() > before; });
            abort.abort();
        }
        EXPECT_EQ(settle(completion), c.expected);
        EXPECT_EQ(requests("POST", "/go-api/agent/sessions/s1/completion").size(), before + 1);
    }
    EXPECT_FALSE(handlerRecord(backend.baseUrl() + "/go-api/agent/sessions/s1/completion"));
    EXPECT_TRUE(messages("error").empty());
}

TEST_F(ChatRestTest, TriggerPaging) {
    int page = 0;
    backend.on("GET", "/go-api/agent/sessions/s1/triggers", [&](const LoggedRequest&) {
        ++page;
        // Every page announces another one, so only the service's own limit can end the loop.
        return Reply::json(200, Json::object({{"triggers", Json::array({trigger()})},
                                               {"has_more", true},
                                               {"next_cursor", "c" + std::to_string(page)}}));
    });
    EXPECT_EQ(failureOf(rest->listTriggers("s1")), "Trigger pagination exceeded 100 pages.");
    const auto sent = requests("GET", "/go-api/agent/sessions/s1/triggers");
    ASSERT_EQ(sent.size(), 100u);
    EXPECT_EQ(sent[0].query, (Query{{"limit", "200"}}));
    // A request carries the cursor of the page before it: the first has none, the second has c1
    // and the hundredth has c99.
    EXPECT_EQ(sent[99].query, (Query{{"limit", "200"}, {"cursor", "c99"}}));

    // An empty page that announces more must not end the listing. The second page leaves has_more
    // out, which ends it, and its string item is dropped, so one trigger remains.
    backend.onSequence("GET", "/go-api/agent/sessions/s2/triggers",
                       {Reply::json(200, Json::parse(R"({"triggers":[],"has_more":true,"next_cursor":"n"})")),
                        Reply::json(200, Json::object({{"triggers", Json::array({trigger(), "x"})}}))});
    EXPECT_EQ(settle(rest->listTriggers("s2")).size(), 1u);
    // Without a cursor the next request would fetch the first page again, so the service has to
    // fail instead of looping.
    backend.on("GET", "/go-api/agent/sessions/s3/triggers", Reply::json(200, Json::object({{"has_more", true}})));
    EXPECT_EQ(failureOf(rest->listTriggers("s3")), "Trigger response declared another page without a cursor.");
}

TEST_F(ChatRestTest, ChangeFeedRefusalIsAResetWithItsReasonAndNoRecord) {
    freshLogs();
    struct Case {
        Reply reply;
        std::string text;
    };
    // The reason is taken only when it is a text; a missing body and the number 5 both fall back
    // to cursor_gap.
    const std::vector<Case> cases{
        {Reply::empty(410), "Chat sync reset required: cursor_gap"},
        {Reply::json(410, Json::object({{"reason", "generation_changed"}})),
         "Chat sync reset required: generation_changed"},
        {Reply::json(410, Json::object({{"reason", 5}})), "Chat sync reset required: cursor_gap"},
    };
    for (const auto& c : cases) {
        answer("GET", "/go-api/agent/sessions/s1/chat-sync/changes", c.reply);
        auto changes = rest->getChatSyncChanges("s1", "v2:3");
        EXPECT_EQ(failureOf(changes), c.text);
        // The same future is settled a second time to see the type of its failure. No new call is
        // made, so the three cases give three requests in all.
        EXPECT_THROW(settle(changes), ChatSyncResetRequiredException);
    }
    EXPECT_EQ(requests("GET", "/go-api/agent/sessions/s1/chat-sync/changes").size(), 3u);  // never retried
    answer("GET", "/go-api/agent/sessions/s1/chat-sync/changes", Reply::json(200, Json::array()));
    // A list in a successful reply is a fault of shape, not a reset, so it must not surface as the
    // reset exception.
    EXPECT_THROW(settle(rest->getChatSyncChanges("s1", "v2:3")), TypeError);
    EXPECT_TRUE(messages("error").empty());
    EXPECT_TRUE(messages("info").empty());
}

TEST_F(ChatRestTest, CreateSessionFailureWritesItsOwnLineBeforeTheReport) {
    freshLogs();
    // The request succeeds but expires_at is missing, so the failure arises while the reply is
    // read and not in the transfer.
    backend.on("POST", "/go-api/agent/sessions",
               Reply::json(200, Json::parse(R"({"session_id":"s","created_at":"2026-01-01T00:00:00Z"})")));
    EXPECT_ANY_THROW(settle(rest->createSession(AgentType::build, "ev1", {.assessmentCategory = "DAMAGE"})));
    const auto failed = record("Agent session creation failed");
    ASSERT_TRUE(failed);
    EXPECT_EQ((*failed)["level"], "error");
    EXPECT_EQ((*failed)["agentType"], "build");
    EXPECT_EQ((*failed)["assessmentCategory"], "DAMAGE");
    // Numbers are read back from the records as text, here the 30s limit in milliseconds.
    EXPECT_EQ((*failed)["timeoutMs"], "30000");
    // The reply has no delay, so virtual time does not move during the call.
    EXPECT_EQ((*failed)["durationMs"], "0");
    EXPECT_TRUE(handlerRecord(backend.baseUrl() + "/go-api/agent/sessions"));
    const auto creating = record("Creating agent session");
    ASSERT_TRUE(creating);
    EXPECT_EQ((*creating)["eventUid"], "ev1");
    // An option that was not set leaves no key in the record.
    EXPECT_FALSE(creating->contains("assessmentUid"));
}

TEST_F(ChatRestTest, ShapeRulesOfTheReplies) {
    struct Case {
        std::string name;
        std::string path;
        std::string body;
        std::function<engine::Future<void>(GoAgentRestService&)> call;
        std::string failure;  // "" when it succeeds
    };
    // Text that is no JSON gives a FormatException, and JSON of the wrong shape a TypeError. An
    // empty body differs by operation: a command gives a TypeError, a trigger update a
    // FormatException, and the trigger list reads it as no triggers.
    const std::vector<Case> cases{
        {"messages with a non-object", "/go-api/agent/sessions/s/messages", R"({"messages":[{"id":"a"},1]})",
         [](GoAgentRestService& r) { return drop(r.getMessages("s")); }, "TypeError"},
        {"messages null", "/go-api/agent/sessions/s/messages", R"({"messages":null})",
         [](GoAgentRestService& r) { return drop(r.getMessages("s")); }, ""},
        {"command with an empty body", "/go-api/agent/sessions/s/command", "",
         [](GoAgentRestService& r) { return drop(r.executeCommand("s", "clear")); }, "TypeError"},
        {"slash command with a list", "/go-api/agent/sessions/s/slash-command", "[]",
         [](GoAgentRestService& r) { return drop(r.executeSlashCommand("s", "/x")); }, "TypeError"},
        {"peer sessions item not an object", "/go-api/agent/sessions/by-assessment/u", R"({"sessions":[3]})",
         [](GoAgentRestService& r) { return drop(r.listSessionsByAssessment("u")); }, "TypeError"},
        {"session without expires_at", "/go-api/agent/sessions/s",
         R"({"session_id":"s","created_at":"2026-01-01T00:00:00Z"})",
         [](GoAgentRestService& r) { return drop(r.getSession("s")); }, "TypeError"},
        {"catalogue not an object", "/go-api/agent/slash-commands", "[]",
         [](GoAgentRestService& r) { return drop(r.listSlashCommands()); }, "TypeError"},
        {"catalogue item of a wrong type", "/go-api/agent/slash-commands", R"({"commands":[{"name":1}]})",
         [](GoAgentRestService& r) { return drop(r.listSlashCommands()); }, "TypeError"},
        {"permission reply not JSON", "/go-api/agent/sessions/s/permission", "ok",
         [](GoAgentRestService& r) { return r.resolvePermission("s", "deny", "p"); }, "FormatException"},
        {"update with an empty body", "/go-api/agent/sessions/s/triggers/t", "",
         [](GoAgentRestService& r) { return drop(r.updateTrigger("s", "t", {})); }, "FormatException"},
        // An empty body reads as an empty object; a JSON null is no object.
        {"trigger list empty", "/go-api/agent/sessions/s/triggers", "",
         [](GoAgentRestService& r) { return drop(r.listTriggers("s")); }, ""},
        {"trigger list null", "/go-api/agent/sessions/s/triggers", "null",
         [](GoAgentRestService& r) { return drop(r.listTriggers("s")); }, "TypeError"},
        {"bootstrap null", "/go-api/agent/sessions/s/chat-sync/bootstrap", "null",
         [](GoAgentRestService& r) { return drop(r.getChatSyncBootstrap("s", false)); }, "TypeError"},
        {"change page null", "/go-api/agent/sessions/s/chat-sync/changes", "null",
         [](GoAgentRestService& r) { return drop(r.getChatSyncChanges("s", "v2:1")); }, "TypeError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answering the path for all three methods spares each case from naming its own. Cases
        // that share a path replace the reply of the one before.
        for (const char* method : {"GET", "POST", "PATCH"}) answer(method, c.path, Reply::text(200, c.body, "application/json"));
        std::string failure;
        try {
            // The two named types are caught before the general clause, which would otherwise take
            // them if they derive from it. Any other failure leaves its own text, which matches no
            // expected name and so shows up in the message.
            settle(c.call(*rest));
        } catch (const TypeError&) {
            failure = "TypeError";
        } catch (const FormatException&) {
            failure = "FormatException";
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(ChatStreamUrls, EncodedSegmentsAndQueryValues) {
    // Config is shared by the whole process, so the address set here is wiped again at the end for
    // the tests that follow.
    Config::resetForTesting();
    auto settings = Config::deploymentSettings();
    settings.prodRestUrl = "https://rest.example";
    Config::setDeploymentSettings(settings);
    // Building an address sends nothing, so no client is needed.
    GoAgentRestService rest(nullptr);
    const std::string base = "https://rest.example/go-api/agent/sessions/";
    struct Case {
        std::string url, expected;
    };
    // The parent id is trimmed and then escaped, so "  p 1 " becomes p%201, and one made of blanks
    // is left out altogether. The stream names it parentSessionId, unlike the parent_session_id of
    // the state request.
    const std::vector<Case> cases{
        {rest.getStreamUrl("s1"), base + "s1/stream"},
        {rest.getStreamUrl("s1", "  p 1 ", true), base + "s1/stream?readonly=true&parentSessionId=p%201"},
        {rest.getStreamUrl("s1", "   "), base + "s1/stream"},
        {rest.getStreamUrl(kId, std::nullopt, true), base + kSeg + "/stream?readonly=true"},
        {rest.getAssessmentStreamUrl(kId), base + "by-assessment/" + kSeg + "/stream"},
        {rest.getChatSyncStreamUrl(kId), base + kSeg + "/stream?sync_version=2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.url, c.expected);
    // An empty id is refused, as it would otherwise give an address with an empty segment.
    EXPECT_THROW(rest.getStreamUrl(""), std::invalid_argument);
    EXPECT_EQ(GoAgentRestService::newRequestId().size(), 22u);
    Config::resetForTesting();
}

}  // namespace
