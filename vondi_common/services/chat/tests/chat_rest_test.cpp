#include "vondi_common/services/chat/go_agent_rest_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/uploads/tests/client_fixture.h"
#include "vondi_common/utils/errors.h"

#include <chrono>
#include <cstdlib>
#include <functional>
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
const std::string kSeg = "a%2Fb%3Fc%23d%25e%20f%C3%BC";
const std::string kBase = "/go-api/agent/sessions/" + kSeg;
const char* kZone = "Pacific/Auckland";

using Query = std::vector<std::pair<std::string, std::string>>;
using Call = std::function<engine::Future<void>(GoAgentRestService&)>;

template <typename T>
engine::Future<void> drop(engine::Future<T> future) {
    co_await future;
}

enum class Attempts { standard, token, once };
enum class Report { withDuration, withoutDuration, none };

struct Row {
    std::string operation;
    std::string method;
    std::string path;  // as sent
    Query query{};
    std::optional<std::string> body{};  // exact; "<request-id>" stands for a drawn id
    std::string label{};
    Reply reply = Reply::json(200, Json::object());
    Call call{};
    Attempts attempts = Attempts::standard;
    engine::Duration timeout = 30s;
    bool logsCall = true;
    Report report = Report::withDuration;
    bool swallows = false;  // failures give a value, never an exception
};

Json session() {
    return Json::parse(R"({"session_id":"s1","created_at":"2026-01-01T00:00:00Z","expires_at":"2026-01-02T00:00:00Z"})");
}

Json trigger() {
    return Json::parse(R"({"id":"t1","type":"delay","state":"ACTIVE","message":{"content":"go"},
                          "created_at":"2026-01-01T00:00:00Z","updated_at":"2026-01-01T00:00:00Z"})");
}

class ChatRestTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        previousTz_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
        setenv("TZ", kZone, 1);
        for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
            backend.on(method, "/*", [this](const LoggedRequest&) {
                attemptTimes.push_back(clock->monotonicNow());
                return *next;
            });
        }
        rest = std::make_unique<GoAgentRestService>(http);
    }
    void TearDown() override {
        if (previousTz_) {
            setenv("TZ", previousTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        ClientTest::TearDown();
    }

    // A fresh logging service, so a row sees only its own records.
    void freshLogs() {
        logs = std::make_shared<AppLoggingService>();
        AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }

    // Records nothing and runs no flush timer.
    void quietLogs() {
        logs = std::make_shared<AppLoggingService>();
        AppLoggingService::replaceInstanceForTesting(logs);
    }

    std::vector<engine::Duration> attemptOffsets() const {
        std::vector<engine::Duration> out;
        for (auto t : attemptTimes) out.push_back(t - attemptTimes.front());
        return out;
    }

    // The failure's text, "" when the call succeeded.
    std::string run(const Call& call) {
        attemptTimes.clear();
        try {
            settle(call(*rest));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    std::optional<Json> handlerRecord(const std::string& url) const {
        for (const Json& r : logs->bufferedRecords()) {
            if (r.value("errorType", "") == "API" && r.value("endpoint", "") == url) return r;
        }
        return std::nullopt;
    }
    bool callLine(const std::string& text) const {
        for (const Json& r : logs->bufferedRecords()) {
            if (r.value("message", "") == text) return true;
        }
        return false;
    }

    std::shared_ptr<Reply> next = std::make_shared<Reply>(Reply::json(200, Json::object()));
    std::vector<engine::Duration> attemptTimes;
    std::unique_ptr<GoAgentRestService> rest;

private:
    std::optional<std::string> previousTz_;
};

std::string withDrawnId(const std::string& expected, const std::string& actual) {
    const std::string marker = "<request-id>";
    const auto at = expected.find(marker);
    if (at == std::string::npos) return expected;
    const auto key = actual.find("\"request_id\":\"");
    if (key == std::string::npos) return expected;
    const std::string id = actual.substr(key + 14, 22);
    return expected.substr(0, at) + id + expected.substr(at + marker.size());
}

TEST_F(ChatRestTest, EveryOperationAgainstTheBackend) {
    const std::string slashCatalogue = R"({"commands":[{"name":"help"}]})";
    const std::vector<Row> rows{
        {"createSession", "POST", "/go-api/agent/sessions", {},
         R"({"agent_type":"plan","assessment_uid":"as1","assessment_category":"","files_scope":{"kind":"path","value":"/x"},"skip_worker_ready":false})",
         "createAgentSession", Reply::json(200, session()),
         [](GoAgentRestService& r) {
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
             return drop(r.createTrigger(
                 kId, AgentTriggerCreateRequest::delayed({5, AgentTriggerDelayUnit::minutes}, message)));
         }},
        {"updateTrigger", "PATCH", kBase + "/triggers/" + kSeg, {}, R"({"action":"run_now"})",
         "updateAgentTrigger", Reply::json(200, trigger()),
         [](GoAgentRestService& r) {
             return drop(r.updateTrigger(kId, kId, {.action = AgentTriggerUpdateAction::runNow}));
         },
         Attempts::token},
        {"deleteTrigger", "DELETE", kBase + "/triggers/" + kSeg, {}, std::nullopt, "deleteAgentTrigger",
         Reply::text(200, "<html>"), [](GoAgentRestService& r) { return r.deleteTrigger(kId, kId); }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        const std::string url = backend.baseUrl() + row.path + [&] {
            std::string q;
            for (const auto& [k, v] : row.query) q += (q.empty() ? "?" : "&") + k + "=" + percentEncode(v);
            return q;
        }();

        // The request as sent, its label and the call line.
        freshLogs();
        *next = row.reply;
        const std::size_t before = backend.requests().size();
        const std::size_t labelsBefore = labels.size();
        EXPECT_EQ(run(row.call), "");
        ASSERT_EQ(backend.requests().size(), before + 1);
        const LoggedRequest& sent = backend.requests().back();
        EXPECT_EQ(sent.method, row.method);
        EXPECT_EQ(sent.path, row.path);
        EXPECT_EQ(sent.query, row.query);
        if (row.body) EXPECT_EQ(sent.body, withDrawnId(*row.body, sent.body));
        ASSERT_EQ(labels.size(), labelsBefore + 1);
        EXPECT_EQ(labels.back(), row.label);
        EXPECT_EQ(callLine(row.method + " " + url + " - SUCCESS (" + std::to_string(200) + ")") ||
                      callLine(row.method + " " + url + " - SUCCESS (204)"),
                  row.logsCall);

        // 503 every time: the attempts, and how the failure is reported.
        freshLogs();
        *next = Reply::json(503, Json::object({{"error", "busy"}}));
        const std::string busy = run(row.call);
        EXPECT_EQ(busy.empty(), row.swallows) << busy;
        if (!row.swallows) EXPECT_NE(busy.find("SERVER_ERROR"), std::string::npos) << busy;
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
        EXPECT_EQ(attemptTimes.size(), row.attempts == Attempts::once ? 1u : 3u);

        // The time-out of one attempt. No log flush ticks while virtual time runs far ahead.
        quietLogs();
        *next = row.reply;
        next->after(row.timeout - 1s);
        EXPECT_EQ(run(row.call), "");
        *next = row.reply;
        next->after(row.timeout + 1s);
        const std::string late = run(row.call);
        if (!row.swallows) EXPECT_NE(late.find("TIMEOUT"), std::string::npos) << late;
    }
}

}  // namespace
