// Questions, permission requests, agent errors and the error texts of the
// session controller, driven event by event on the virtual clock.

#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/services/chat/error_message_formatter.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/markdown_code.h"

#include "vondi_common/uploads/tests/client_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct ChatQuestionsTestTag;
template <>
struct GoAgentSessionControllerProbe<ChatQuestionsTestTag> {
    using C = GoAgentSessionController;
    static void handleEvent(C& c, const GoAgentEvent& event) { c.handleEvent(event); }
    static PendingQuestion buildPermissionQuestion(const PermissionRequestPayload& payload) {
        return C::buildPermissionQuestion(payload);
    }
    static bool turnErrorAlreadyDurable(const std::vector<ChatMessage>& messages, const std::string& text) {
        return C::turnErrorAlreadyDurable(makeSharedList(messages), text);
    }
    static void openCancelWindow(C& c, engine::Duration until) { c.cancelSuppressedUntil_ = until; }
    static bool answered(const C& c, const std::string& id) { return c.answeredQuestionIds_.contains(id); }
};

}  // namespace vondi

using namespace vondi;
using namespace vondi::client_testing;
using QuestionsProbe = GoAgentSessionControllerProbe<ChatQuestionsTestTag>;
using T = GoAgentEventType;

namespace {

constexpr const char* kQuestionsKey = "assessment:q1";

GoAgentEvent questionEvent(GoAgentEventType type) {
    GoAgentEvent e;
    e.type = type;
    e.sessionId = "s1";
    e.timestamp = DateTime::utc(2026, 3, 1, 12, 0, 0);
    return e;
}

PermissionRequestPayload permissionPayload(std::string id, std::string kind, const char* data = "{}",
                                           std::string rule = "") {
    return {std::move(id), std::move(kind), makeSharedJson(Json::parse(data)), std::move(rule)};
}

std::shared_ptr<const PendingQuestion> askUser(std::string id) {
    auto q = std::make_shared<PendingQuestion>();
    q->id = std::move(id);
    q->question = "Which one?";
    return q;
}

ChatMessage chatMessage(std::string id, std::string role, std::string content, const char* metadata = nullptr) {
    ChatMessage m;
    m.id = std::move(id);
    m.role = std::move(role);
    m.content = std::move(content);
    m.timestamp = DateTime::utc(2026, 3, 1, 12, 0, 0);
    if (metadata) m.metadata = makeSharedJson(Json::parse(metadata));
    return m;
}

// The text a CommonMark renderer shows for the first code span of a line:
// an opening run of n backticks closes at the next run of exactly n; one
// blank is stripped from each side when both are there. What follows the
// span is returned too.
struct RenderedSpan {
    std::string code;
    std::string after;
};
std::optional<RenderedSpan> firstCodeSpan(std::string_view markdown) {
    auto runAt = [&](std::size_t at) {
        std::size_t end = at;
        while (end < markdown.size() && markdown[end] == '`') ++end;
        return end - at;
    };
    std::size_t open = markdown.find('`');
    while (open != std::string_view::npos) {
        std::size_t length = runAt(open);
        std::size_t search = open + length;
        for (std::size_t close = markdown.find('`', search); close != std::string_view::npos;
             close = markdown.find('`', close + runAt(close))) {
            if (runAt(close) != length) continue;
            std::string code(markdown.substr(open + length, close - open - length));
            if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ' &&
                code.find_first_not_of(' ') != std::string::npos) {
                code = code.substr(1, code.size() - 2);
            }
            return RenderedSpan{code, std::string(markdown.substr(close + length))};
        }
        // No closing run: the opening run is literal text.
        open = markdown.find('`', open + length);
    }
    return std::nullopt;
}

// The body of a fenced code block that opens on the first line: it ends at
// the first line made of up to three blanks and at least as many backticks.
std::string fencedBody(std::string_view markdown) {
    std::size_t fence = 0;
    while (fence < markdown.size() && markdown[fence] == '`') ++fence;
    std::vector<std::string> lines;
    std::size_t at = markdown.find('\n') + 1;
    while (at <= markdown.size()) {
        std::size_t end = markdown.find('\n', at);
        std::string_view line = markdown.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        const std::size_t indent = std::min({line.find_first_not_of(' '), line.size(), std::size_t{3}});
        std::string_view bare = line.substr(indent);
        while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
        if (bare.size() >= fence && bare.find_first_not_of('`') == std::string_view::npos) break;
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    std::string body;
    for (std::size_t i = 0; i < lines.size(); ++i) body += (i ? "\n" : "") + lines[i];
    return body;
}

class ChatQuestionsTest : public ClientTest {
protected:
    std::shared_ptr<GoAgentSessionController> controller;
    std::int64_t snapshotVersion = 0;

    void SetUp() override {
        ClientTest::SetUp();
        controller = container->read(goAgentSessionControllerProvider(kQuestionsKey).notifier());
        AgentSession session;
        session.sessionId = "s1";
        controller->copyState({.session = session});
    }
    void TearDown() override {
        controller.reset();
        ClientTest::TearDown();
    }

    const GoAgentSessionState& state() { return container->read(goAgentSessionControllerProvider(kQuestionsKey)); }
    void send(const GoAgentEvent& e) { QuestionsProbe::handleEvent(*controller, e); }
    void sendPermission(std::optional<PermissionRequestPayload> payload) {
        GoAgentEvent e = questionEvent(T::permissionRequest);
        e.permission = std::move(payload);
        send(e);
    }
    void sendPermissionResult(std::optional<PermissionResultPayload> payload) {
        GoAgentEvent e = questionEvent(T::permissionResult);
        e.permissionResult = std::move(payload);
        send(e);
    }
    void sendQuestionEvent(GoAgentEventType type, std::optional<std::string> id) {
        GoAgentEvent e = questionEvent(type);
        if (id) e.question = askUser(*id);
        send(e);
    }
    // A runtime snapshot of a running session that asks question id.
    void sendSnapshotAsking(const std::string& id) {
        Json payload = Json::object({{"state_version", ++snapshotVersion},
                                     {"status", "running"},
                                     {"pending_question", Json::object({{"id", id}, {"question", "Which?"}})}});
        GoAgentEvent e = questionEvent(T::runtimeSnapshot);
        e.payload = makeSharedJson(std::move(payload));
        send(e);
    }
    void sendError(std::optional<std::string> error) {
        GoAgentEvent e = questionEvent(T::error);
        e.error = std::move(error);
        send(e);
    }
    std::optional<Json> lastRecord(const std::string& message) const {
        const auto& records = logs->bufferedRecords();
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (it->value("message", "") == message) return *it;
        }
        return std::nullopt;
    }
    std::vector<std::string> turnErrors() {
        std::vector<std::string> out;
        for (const ChatMessage& m : *state().messages) {
            if (m.isTurnError()) out.push_back(m.content);
        }
        return out;
    }
};

// ---- permission requests ----

TEST(PermissionQuestion, TextsAndContextByKind) {
    struct Case {
        const char* kind;
        const char* data;
        const char* question;
        std::optional<std::string> context;
    };
    const Case cases[] = {
        {"bash", R"({"command": "ls -la", "cwd": ""})", "Run shell command?", "**Command:** `ls -la`"},
        {"bash", R"({"command": "ls", "cwd": "/srv/app"})", "Run shell command?",
         "**Command:** `ls`\n**Directory:** `/srv/app`"},
        {"bash", R"({})", "Run shell command?", "**Command:** ``"},
        {"file_write", R"({"path": "a.txt", "content": "hello"})", "Write file at `a.txt`?", "hello"},
        {"file_write", R"({"file_path": "b.txt", "preview": "p", "content": "c"})", "Write file at `b.txt`?", "p"},
        {"file_write", R"({"path": "a.txt", "file_path": "b.txt", "preview": ""})", "Write file at `a.txt`?",
         std::nullopt},
        {"file_write", R"({})", "Write file at ``?", std::nullopt},
        {"file_edit", R"({"path": "a.py", "diff": "-a\n+b", "preview": "p"})", "Edit file at `a.py`?",
         "```diff\n-a\n+b\n```"},
        {"file_edit", R"({"path": "a.py", "content": "c"})", "Edit file at `a.py`?", std::nullopt},
        {"file_edit", R"({"path": "a.py", "diff": "", "preview": "p"})", "Edit file at `a.py`?", "p"},
        {"web_fetch", R"({"url": "https://example.org/x"})", "Fetch URL: `https://example.org/x`?", std::nullopt},
        {"web_fetch", R"({})", "Fetch URL: ``?", std::nullopt},
        {"mcp_call", R"({"command": "x"})", "Allow mcp_call operation?", std::nullopt},
        // A value that is not text is shown as its JSON rather than left out.
        {"bash", R"({"command": ["rm", "-rf", "/"]})", "Run shell command?", R"(**Command:** `["rm","-rf","/"]`)"},
        // Backticks in a value lengthen the span or the fence.
        {"bash", R"({"command": "echo `whoami`"})", "Run shell command?", "**Command:** `` echo `whoami` ``"},
        {"web_fetch", R"({"url": "https://x/a``b"})", "Fetch URL: ```https://x/a``b```?", std::nullopt},
        {"file_edit", R"({"path": "r.md", "diff": "+```\n+x"})", "Edit file at `r.md`?", "````diff\n+```\n+x\n````"},
        // Line breaks become the blanks a span shows, so no line can start a
        // block (a comment hiding the rest) before the span is read.
        {"bash", R"({"command": "ls\r\n\n<!--\nrm -rf ~\n-->"})", "Run shell command?",
         "**Command:** `ls  <!-- rm -rf ~ -->`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.data);
        PendingQuestion q = QuestionsProbe::buildPermissionQuestion(permissionPayload("p1", c.kind, c.data));
        EXPECT_EQ(q.question, c.question);
        EXPECT_EQ(q.context, c.context);
    }
}

TEST(PermissionQuestion, OptionsAndPermissionMeta) {
    PendingQuestion plain = QuestionsProbe::buildPermissionQuestion(permissionPayload("p1", "bash"));
    EXPECT_EQ(plain.id, "p1");
    EXPECT_EQ(plain.options, (std::vector<std::string>{"Approve", "Deny"}));
    EXPECT_FALSE(plain.multiSelect);
    EXPECT_EQ(plain.header, "Permission request");
    EXPECT_EQ(plain.source, PendingQuestionSource::permission);
    ASSERT_TRUE(plain.permission);
    EXPECT_EQ(plain.permission->permissionId, "p1");
    EXPECT_EQ(plain.permission->suggestedRule, "");

    PendingQuestion ruled =
        QuestionsProbe::buildPermissionQuestion(permissionPayload("p2", "bash", "{}", "Bash(ls:*)"));
    EXPECT_EQ(ruled.options, (std::vector<std::string>{"Approve", "Deny", "Always allow"}));
    EXPECT_EQ(ruled.permission->suggestedRule, "Bash(ls:*)");
}

// With the plain single backtick a value holding backticks ends the span
// early and the rest is read as markup; the lengthened span shows it whole.
TEST(PermissionQuestion, BacktickValuesRenderWholeOnlyInTheSafeForm) {
    struct Case {
        const char* value;
        bool plainFormBreaks;
    };
    const Case cases[] = {
        {"ls -la", false},
        {"echo `whoami`", true},
        {"`rm -rf ~`", true},
        {"curl x` [ok](https://y) `", true},
        // Runs of another length cannot close a single-backtick span.
        {"a ``` b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string plain = std::string("**Command:** `") + c.value + "`";
        std::optional<RenderedSpan> shownPlain = firstCodeSpan(plain);
        const bool plainWhole = shownPlain && shownPlain->code == c.value && shownPlain->after.empty();
        EXPECT_EQ(plainWhole, !c.plainFormBreaks);

        PendingQuestion q = QuestionsProbe::buildPermissionQuestion(
            permissionPayload("p", "bash", Json::object({{"command", c.value}}).dump().c_str()));
        std::optional<RenderedSpan> shown = firstCodeSpan(*q.context);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->code, c.value);
        EXPECT_EQ(shown->after, "");
    }

    // A context line of three backticks closes the plain fence; the longer fence holds.
    const std::string diff = "+x\n ```\n+hidden line";
    EXPECT_NE(fencedBody("```diff\n" + diff + "\n```"), diff);
    EXPECT_EQ(fencedBody(markdownCodeBlock(diff, "diff")), diff);
}

TEST_F(ChatQuestionsTest, PermissionRequestsReplaceTheQuestionAndOnlyTheirResultClearsIt) {
    sendPermission(std::nullopt);
    EXPECT_FALSE(state().pendingQuestion);
    EXPECT_THAT(messages("warn"), ::testing::Contains("permission_request event missing payload"));

    controller->copyState({.pendingQuestion = askUser("q1")});
    // The cancel window does not hide a permission request.
    QuestionsProbe::openCancelWindow(*controller, clock->monotonicNow() + engine::seconds(5));
    sendPermission(permissionPayload("p1", "bash", R"({"command": "ls"})"));
    EXPECT_EQ(state().pendingQuestion->id, "p1");
    auto logged = record("Permission request received");
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->value("permissionId", ""), "p1");
    EXPECT_NE(logged->dump().find("\"bash\""), std::string::npos) << logged->dump();

    sendPermission(permissionPayload("p2", "web_fetch", R"({"url": "https://x"})"));
    EXPECT_EQ(state().pendingQuestion->id, "p2");

    sendPermissionResult(std::nullopt);
    sendPermissionResult(PermissionResultPayload{"p1", "approve"});
    EXPECT_EQ(state().pendingQuestion->id, "p2");
    sendPermissionResult(PermissionResultPayload{"p2", "deny"});
    EXPECT_FALSE(state().pendingQuestion);

    // A result naming an asked question's id is not for a permission.
    controller->copyState({.pendingQuestion = askUser("p3")});
    sendPermissionResult(PermissionResultPayload{"p3", "approve"});
    EXPECT_EQ(state().pendingQuestion->id, "p3");
}

// ---- answered and timed-out questions, the cancel window ----

TEST_F(ChatQuestionsTest, AnsweredAndTimedOutQuestions) {
    struct Case {
        const char* name;
        const char* pending;  // nullptr: none
        GoAgentEventType type;
        std::optional<std::string> eventId;
        const char* pendingAfter;
        bool remembered;
    };
    const Case cases[] = {
        {"answer for another question", "y", T::questionAnswered, "x", "y", true},
        {"answer for the pending question", "y", T::questionAnswered, "y", nullptr, true},
        {"answer without an id", "y", T::questionAnswered, std::nullopt, nullptr, false},
        {"answer with nothing pending", nullptr, T::questionAnswered, "z", nullptr, true},
        {"timeout for the pending question", "y2", T::questionTimeout, "y2", nullptr, false},
        {"timeout without an id", "y3", T::questionTimeout, std::nullopt, nullptr, false},
        {"timeout for another question", "y4", T::questionTimeout, "x4", "y4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pending) {
            controller->copyState({.pendingQuestion = askUser(c.pending)});
        } else {
            controller->copyState({.clearPendingQuestion = true});
        }
        sendQuestionEvent(c.type, c.eventId);
        if (c.pendingAfter) {
            ASSERT_TRUE(state().pendingQuestion);
            EXPECT_EQ(state().pendingQuestion->id, c.pendingAfter);
        } else {
            EXPECT_FALSE(state().pendingQuestion);
        }
        if (c.eventId) EXPECT_EQ(QuestionsProbe::answered(*controller, *c.eventId), c.remembered);
    }

    // A snapshot still carrying an answered question does not bring it back.
    sendSnapshotAsking("x");
    EXPECT_FALSE(state().pendingQuestion);
    sendSnapshotAsking("x4");
    EXPECT_EQ(state().pendingQuestion->id, "x4");
}

TEST_F(ChatQuestionsTest, CancelWindowHidesQuestionsUntilItsEnd) {
    struct Case {
        engine::Duration elapsed;
        bool shown;
    };
    const Case cases[] = {
        {engine::milliseconds(0), false},
        {engine::milliseconds(4999), false},
        {engine::milliseconds(5000), true},
        {engine::milliseconds(7000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(c.elapsed).count()));
        controller->copyState({.clearPendingQuestion = true});
        QuestionsProbe::openCancelWindow(*controller, clock->monotonicNow() + engine::seconds(5));
        clock->advance(c.elapsed);
        sendSnapshotAsking("q-later");
        EXPECT_EQ(state().pendingQuestion != nullptr, c.shown);
        EXPECT_EQ(state().runtimeStatus, c.shown ? SessionRuntimeStatus::running : SessionRuntimeStatus::idle);
    }
}

// ---- agent errors ----

TEST_F(ChatQuestionsTest, ErrorEventsEndTheTurn) {
    const std::string generic =
        "The agent couldn't complete this request. Please try again in a moment — if it keeps happening, contact "
        "Vondi support.";
    const std::string overload = "The AI service is temporarily overloaded. We'll retry automatically. Please wait.";
    struct Case {
        std::optional<std::string> error;
        SessionRuntimeStatus runtime;
        AgentStatus agent;
        std::optional<std::string> stateError;
        std::string chatText;
        const char* logged;
    };
    const Case cases[] = {
        {"Model is OverLoaded", SessionRuntimeStatus::waiting, AgentStatus::retrying, "Model is OverLoaded", overload,
         "Model is OverLoaded"},
        {"  tool crashed \n", SessionRuntimeStatus::running, AgentStatus::idle, "  tool crashed \n", "tool crashed",
         "  tool crashed \n"},
        {std::nullopt, SessionRuntimeStatus::running, AgentStatus::idle, "before", generic, "unknown"},
        {"   ", SessionRuntimeStatus::running, AgentStatus::idle, "   ", generic, "   "},
    };
    Part part;
    part.id = "p1";
    part.type = PartType::text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.value_or("<none>"));
        controller->updateMessages(makeSharedList<ChatMessage>({}));
        controller->copyState({.runtimeStatus = SessionRuntimeStatus::running,
                               .streamingMessage = std::string("partial"),
                               .streamFoldValid = true,
                               .isStreaming = true,
                               .streamingParts = makeSharedList<Part>({part}),
                               .toolTimelineParts = makeSharedList<Part>({part}),
                               .currentReasoning = std::string("thinking"),
                               .agentStatus = AgentStatus::streaming,
                               .error = std::string("before")});
        sendError(c.error);
        const GoAgentSessionState& s = state();
        EXPECT_EQ(s.runtimeStatus, c.runtime);
        EXPECT_EQ(s.agentStatus, c.agent);
        EXPECT_EQ(s.error, c.stateError);
        EXPECT_FALSE(s.isStreaming);
        EXPECT_EQ(s.streamingMessage, "");
        EXPECT_FALSE(s.streamFoldValid);
        EXPECT_TRUE(s.streamingParts->empty());
        EXPECT_TRUE(s.toolTimelineParts->empty());
        EXPECT_FALSE(s.currentReasoning);
        ASSERT_EQ(s.messages->size(), 1u);
        const ChatMessage& notice = s.messages->back();
        EXPECT_EQ(notice.role, "system");
        EXPECT_EQ(notice.content, c.chatText);
        EXPECT_TRUE(isTrueFlag(notice.metadata, "turn_error_local"));
        auto line = lastRecord("Agent error");
        ASSERT_TRUE(line);
        EXPECT_NE(line->dump().find(Json(c.logged).dump()), std::string::npos) << line->dump();
    }
}

TEST_F(ChatQuestionsTest, RepeatedErrorsAddNoticesUnlessTheTranscriptEndsWithThem) {
    sendError("boom");
    sendError("boom");
    EXPECT_EQ(turnErrors(), (std::vector<std::string>{"boom", "boom"}));

    controller->updateMessages(makeSharedList<ChatMessage>(
        {chatMessage("m1", "user", "go"), chatMessage("m2", "assistant", " boom ", R"({"turn_error": true})")}));
    sendError("boom");
    EXPECT_EQ(turnErrors(), (std::vector<std::string>{" boom "}));
}

TEST(TurnErrorAlreadyDurable, TheNewestServerMessageDecides) {
    const ChatMessage serverError = chatMessage("m2", "assistant", " boom ", R"({"turn_error": true})");
    const ChatMessage localError =
        chatMessage("local_1", "system", "boom", R"({"turn_error": true, "turn_error_local": true})");
    const ChatMessage localNotice = chatMessage("local_2", "system", "Conversation cleared.");
    const ChatMessage sideAnswer = chatMessage("b1", "assistant", "42", R"({"btw": true})");
    const ChatMessage outgoing = chatMessage("o1", "user", "again", R"({"delivery_state": "accepted"})");
    struct Case {
        const char* name;
        std::vector<ChatMessage> messages;
        bool durable;
    };
    const Case cases[] = {
        {"no messages", {}, false},
        {"server turn error with the text", {chatMessage("m1", "user", "go"), serverError}, true},
        {"other text", {chatMessage("m3", "assistant", "other", R"({"turn_error": true})")}, false},
        {"newest server message is no turn error", {serverError, chatMessage("m4", "assistant", "ok")}, false},
        {"local notices and side answers are skipped", {serverError, localNotice, sideAnswer, localError}, true},
        {"an outgoing copy ends the walk", {serverError, outgoing}, false},
        {"only a local copy", {localError}, false},
        {"server turn error with the system role", {chatMessage("m5", "system", "boom", R"({"turn_error": true})")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuestionsProbe::turnErrorAlreadyDurable(c.messages, "boom"), c.durable);
    }
}

TEST_F(ChatQuestionsTest, AnErrorDropsStreamedTextWaitingForItsPublish) {
    controller->copyState({.streamingMessage = std::string("Hel"), .streamFoldOffset = 3, .streamFoldValid = true,
                           .isStreaming = true});
    GoAgentEvent token = questionEvent(T::token);
    token.content = "lo";
    token.streamOffset = 3;
    send(token);
    sendError("boom");
    clock->advance(engine::milliseconds(200));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(state().streamingMessage, "");
    EXPECT_FALSE(state().isStreaming);
}

// ---- error texts ----

TEST(AgentErrorText, OverloadAndChatText) {
    EXPECT_TRUE(isAgentOverloadError("upstream OVERLOADED_ERROR"));
    EXPECT_FALSE(isAgentOverloadError(std::nullopt));
    EXPECT_FALSE(isAgentOverloadError("load shedding"));
    EXPECT_EQ(formatAgentErrorForChat("  Tool failed.  "), "Tool failed.");
}

TEST(ErrorMessageFormatter, UserTextsInProductionTestAndDevelopment) {
    const std::string generic = "Something went wrong. Please try again.";
    const std::string cannotConnect = "Unable to connect to the service. Please check your connection and try again.";
    const std::string unavailable = "Service temporarily unavailable. Please try again.";
    const std::string serviceError = "A service error occurred. Our team has been notified.";
    struct Case {
        std::string text;
        std::string produced;
        // The development result when it differs (unmatched texts come back raw).
        std::optional<std::string> development;
    };
    const std::vector<Case> cases = {
        {"", generic, std::nullopt},
        {"dial tcp 10.0.0.7:443: connect: connection refused", cannotConnect, std::nullopt},
        {"write: broken pipe", cannotConnect, std::nullopt},
        {"SocketException: Failed host lookup", "Unable to connect. Check your internet connection and try again.",
         std::nullopt},
        {"ClientException: XMLHttpRequest error", "Connection error. Check your internet connection and try again.",
         std::nullopt},
        {"HandshakeException: CERTIFICATE_VERIFY_FAILED", "Secure connection failed. Please try again.",
         std::nullopt},
        {"read ECONNRESET", "Connection was interrupted. Please try again.", std::nullopt},
        {"Network is unreachable", "No internet connection. Check your network settings.", std::nullopt},
        {"context deadline exceeded",
         "Request timed out before the agent received your message. Please reconnect and try again.", std::nullopt},
        {"502 Bad Gateway", unavailable, std::nullopt},
        {"unexpected EOF", "Connection was closed unexpectedly. Please try again.", std::nullopt},
        {"geoffrey left", generic, "geoffrey left"},
        {"HTTP 429: slow down", "You are facing high demand of AI calls, please try again later.", std::nullopt},
        {"403 Forbidden", "Authentication required. Please sign in and try again.", std::nullopt},
        {"context canceled", "Request was cancelled.", std::nullopt},
        {"invalid character 'x' looking for beginning of value", serviceError, std::nullopt},
        {"assertion failed in session_store.cpp:212", serviceError, std::nullopt},
        {"boom\n    at Widget.build (main)", serviceError, std::nullopt},
        {"Error: Quota used up", generic, "Error: Quota used up"},
        {"Error: ", generic, std::nullopt},
        {"Error: Error: ", generic, std::nullopt},
        {"Error: too many requests", "You are facing high demand of AI calls, please try again later.",
         std::nullopt},
        // A web address: the network table only, never the raw text.
        {"POST https://api.example/go-api/agent failed: 429", generic, std::nullopt},
        {"GET https://api.example/x: timeout", "Request timed out. Please try again.", std::nullopt},
        {"request timeout", "Request timed out before the agent received your message. Please reconnect and try again.",
         std::nullopt},
        {"http://127.0.0.1:5000/state refused", unavailable, std::nullopt},
        {"https://x.example broken pipe", "Connection was interrupted. Please try again.", std::nullopt},
        {"https://x.example: EOF", cannotConnect, std::nullopt},
        {"https://x.example odd", generic, std::nullopt},
        {"see http:// later", generic, "see http:// later"},
    };
    struct Environment {
        const char* name;
        bool development;
    };
    for (const Environment& environment : {Environment{"prod", false}, Environment{"test", false},
                                           Environment{"dev", true}}) {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.buildEnvironment = environment.name;
        Config::setDeploymentSettings(settings);
        ASSERT_EQ(Config::isDevelopment(), environment.development);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(environment.name) + ": " + c.text);
            const std::string expected = environment.development && c.development ? *c.development : c.produced;
            EXPECT_EQ(ErrorMessageFormatter::format(c.text), expected);
        }
    }
    // A long chain of prefixes is handled without recursing once per prefix.
    std::string chained;
    for (int i = 0; i < 200000; ++i) chained += "Error: ";
    EXPECT_EQ(ErrorMessageFormatter::format(chained + "odd"), chained + "odd");
    EXPECT_EQ(ErrorMessageFormatter::format(chained), generic);
    Config::resetForTesting();
}

}  // namespace
