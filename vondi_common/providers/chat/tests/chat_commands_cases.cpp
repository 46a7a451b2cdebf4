// The session commands against the fake agent service, on a controller seeded
// with a session and a durable bootstrap.

#include "testing/fake_agent_service.h"
#include "vondi_common/providers/chat/go_agent_session_commands.h"
#include "vondi_common/providers/chat/tests/chat_sync_fixture.h"
#include "vondi_common/services/chat/error_message_formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vondi::chat_sync_testing {
namespace {

using testing_support::AgentFault;
using testing_support::AgentRoute;
using testing_support::FakeAgentService;

// Every test starts from the same point: session s1 exists on the fake agent with one user
// message, and the controller has bootstrapped from it. Tests then drive the controller and check
// up to three sides: the state it shows, the requests that reached the agent, and the log records
// it wrote.
class ChatCommandsTest : public ControllerTest {
protected:
    std::unique_ptr<FakeAgentService> agent;

    // The base set-up goes first because the agent is built on its backend. The session and its
    // message must exist before the bootstrap reads them. A failed assertion here makes gtest skip
    // the test body, so no test runs on a half-seeded controller.
    void SetUp() override {
        ControllerTest::SetUp();
        agent = std::make_unique<FakeAgentService>(backend);
        agent->addSession("s1");
        agent->appendMessage("s1", Json::object({{"role", "user"}, {"content", "earlier"}}));
        seedSession("s1");
        ASSERT_TRUE(settle(SyncProbe::bootstrap(*controller)));
    }
    // The base tears down first, so the agent is still alive while that happens.
    void TearDown() override {
        ControllerTest::TearDown();
        agent.reset();
    }

    // Parses the bodies of the s1 requests whose path matches the suffix, in the order requestsFor
    // lists them. Callers that take back() rely on at least one such request having been made.
    std::vector<Json> bodies(const std::string& suffix) const {
        std::vector<Json> out;
        for (const auto& r : agent->requestsFor("s1", suffix)) out.push_back(Json::parse(r.body));
        return out;
    }
    // Finds the first message whose id carries the outgoing prefix, or null when there is none.
    // The pointer leads into the current message list, so look it up again after anything that may
    // replace the state. A copy left by an earlier send would be found before a newer one.
    const ChatMessage* outgoing() const {
        for (const ChatMessage& m : *state().messages) {
            if (m.id.starts_with(kOutgoingMessageIdPrefix)) return &m;
        }
        return nullptr;
    }
    // Contents of the system messages in list order. The seeded message has the user role, so it
    // does not count.
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (const ChatMessage& m : *state().messages) {
            if (m.role == "system") out.push_back(m.content);
        }
        return out;
    }
};

TEST_F(ChatCommandsTest, AcceptedSendCompletesOnceTheTranscriptHoldsIt) {
    auto send = controller->sendMessage("hello there");
    // The outgoing copy shows at once.
    ASSERT_NE(outgoing(), nullptr);
    // Copied out now, because the outgoing message is gone once the send settles and the request
    // body is compared with this id further down.
    const std::string requestId = *sharedText(outgoing()->metadata, "request_id");
    EXPECT_EQ(outgoing()->id, "outgoing_" + requestId);
    EXPECT_EQ(requestId.size(), 36u);
    EXPECT_EQ(outgoing()->deliveryState(), "sending");
    settle(send);
    // The send's cursor was caught up before it completed: the server copy replaced the outgoing one.
    EXPECT_EQ(outgoing(), nullptr);
    EXPECT_EQ(messageIds(), agent->transcriptIds("s1"));
    const auto sent = bodies("/messages");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("request_id", ""), requestId);
    EXPECT_EQ(sent[0].value("content", ""), "hello there");
    // The log carries the length of the text: "hello there" is 5 + 1 + 5 = 11 characters.
    EXPECT_EQ(property("Sending message to agent", "contentLength"), "11");
    // Equal event revisions show that the controller caught up with the agent, beyond merely
    // having the right message ids.
    EXPECT_EQ(GoAgentSessionControllerTesting::chatRevisions(*controller).event,
              agent->session("s1")->revisions.event);
}

TEST_F(ChatCommandsTest, AcceptedStateWithAndWithoutAdmissionId) {
    for (bool omitAdmission : {false, true}) {
        SCOPED_TRACE(omitAdmission);
        // The first flag leaves the admission id out of the reply, the second the cursor.
        agent->setSendReplyOmits(omitAdmission, false);
        SyncProbe::setDurable(*controller, false);  // the copy stays, so its state shows
        settle(controller->sendMessage("x"));
        ASSERT_NE(outgoing(), nullptr);
        EXPECT_EQ(outgoing()->deliveryState(), "accepted");
        EXPECT_EQ(outgoing()->admissionId().has_value(), !omitAdmission);
        // Without this reset the second pass would find the first pass's copy, which has an
        // admission id, and fail where none is expected.
        controller->updateMessages(makeSharedList<ChatMessage>({}));
    }
}

TEST_F(ChatCommandsTest, SendWithoutCursorBootstraps) {
    agent->setSendReplyOmits(false, true);
    // Set-up has already bootstrapped, so the test compares against a baseline and expects exactly
    // one request more.
    const std::size_t before = agent->requestsFor("s1", "/chat-sync/bootstrap").size();
    settle(controller->sendMessage("x"));
    EXPECT_EQ(agent->requestsFor("s1", "/chat-sync/bootstrap").size(), before + 1);
    // With no cursor to catch up to, the send takes a whole bootstrap and asks for no changes.
    EXPECT_TRUE(agent->requestsFor("s1", "/chat-sync/changes").empty());
    EXPECT_EQ(messageIds(), agent->transcriptIds("s1"));
}

TEST_F(ChatCommandsTest, SendFailuresMarkTheCopyFailedAndShowANotice) {
    struct Case {
        const char* name;
        bool connected;
        bool worker;
        std::string error;
    };
    const Case cases[] = {
        {"stream down", false, true, "Could not reach the assistant. Check your connection and try again."},
        {"no worker", true, false, "Session connected, but no worker is available yet."},
    };
    auto sse = std::make_shared<GoAgentSseService>(http);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the failed copy and the notice of the previous case, so that outgoing() and
        // notices() below see this case alone.
        controller->updateMessages(makeSharedList<ChatMessage>({}));
        SyncProbe::setSse(*controller, sse);
        controller->copyState({.isConnected = c.connected, .workerConnected = c.worker});
        // The reconnect finds the stream refused; the worker read finds none.
        if (!c.connected) agent->addFault({.route = AgentRoute::stream, .count = 20, .status = 503});
        // The worker is set on the agent as well as in the state, since the send reads it from the
        // agent again before giving up.
        agent->setWorkerConnected("s1", c.worker);
        auto send = controller->sendMessage("hi");
        EXPECT_EQ(failureOf(send), c.error);
        ASSERT_NE(outgoing(), nullptr);
        EXPECT_EQ(outgoing()->deliveryState(), "failed");
        // The notice holds the formatted text, while the state's error keeps the raw one.
        EXPECT_EQ(notices(), std::vector<std::string>{ErrorMessageFormatter::format(c.error)});
        EXPECT_EQ(state().error, c.error);
        // Both cases stop before the message is posted. The request list spans the passes, so the
        // second check covers the first case too.
        EXPECT_TRUE(agent->requestsFor("s1", "/messages").empty());
    }
    EXPECT_EQ(property("Send blocked: session event stream is not connected", "transportConnected"), "false");
    // Detached from the controller before it is disposed, so the controller does not keep a
    // disposed service.
    SyncProbe::setSse(*controller, nullptr);
    sse->dispose();
}

TEST_F(ChatCommandsTest, TransportFailureIsItsOwnType) {
    SyncProbe::setSse(*controller, std::make_shared<GoAgentSseService>(http));
    controller->copyState({.isConnected = false});
    agent->addFault({.route = AgentRoute::stream, .count = 20, .status = 503});
    // The other failure checks compare text; this one pins the exception type, which callers can
    // catch apart from other send errors.
    EXPECT_THROW(settle(controller->sendMessage("hi")), AgentTransportUnavailableException);
}

TEST_F(ChatCommandsTest, AgentOnlySendAddsNoCopyButStillReportsFailure) {
    OutgoingMessageOptions options;
    // This subtype keeps the message out of the visible chat, yet it still travels to the agent in
    // the metadata.
    options.messageSubtype = "hidden_continue";
    settle(controller->sendMessage("go on", options));
    EXPECT_EQ(outgoing(), nullptr);
    EXPECT_EQ(bodies("/messages").back()["metadata"].value("message_subtype", ""), "hidden_continue");

    agent->addFault({.route = AgentRoute::sendMessage, .status = 400, .body = "refused"});
    EXPECT_NE(failureOf(controller->sendMessage("go on", options)), "<no failure>");
    EXPECT_EQ(outgoing(), nullptr);
    // One notice after two sends: the accepted one added none, and the refused one is reported
    // although it has no copy to mark as failed.
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(ChatCommandsTest, SendFinishingAfterAClearLeavesTheStateAlone) {
    // Status 0 stands for a send that succeeds after 100 ms, 400 for one that is refused. Both
    // must end after the clear.
    for (int status : {0, 400}) {
        SCOPED_TRACE(status);
        agent->addFault({.route = AgentRoute::sendMessage,
                         .kind = status ? AgentFault::Kind::status : AgentFault::Kind::delay,
                         .status = status,
                         .delay = engine::milliseconds(100)});
        // Started but not yet settled, so the clear on the next line lands while the send is in
        // flight.
        auto send = controller->sendMessage("late");
        SyncProbe::applyLocalChatClear(*controller);  // the chat was cleared meanwhile
        const auto afterClear = state().messages;
        const std::string failure = failureOf(send);
        // The caller still learns the outcome, failure for 400 and none for 0, even though the
        // state shows neither.
        EXPECT_EQ(failure == "<no failure>", status == 0);
        EXPECT_EQ(state().messages, afterClear);
        EXPECT_FALSE(state().error.has_value());
    }
}

TEST_F(ChatCommandsTest, AttachmentsTravelAsUidsExceptInlineImages) {
    OutgoingMessageOptions options;
    options.attachments = {ChatAttachment{.uid = "img-1", .isImage = true, .imageDataUrl = "data:image/png;base64,AA"},
                           ChatAttachment{.uid = "file-9", .name = "plan.pdf"},
                           ChatAttachment{.uid = "img-2", .isImage = true, .imageDataUrl = "data:image/png;base64,BB"}};
    // Keeps the outgoing copy in place, so its attachments can be checked after the send.
    SyncProbe::setDurable(*controller, false);
    settle(controller->sendMessage("see attached", options));
    ASSERT_NE(outgoing(), nullptr);
    EXPECT_EQ(outgoing()->attachments->size(), 3u);
    const Json body = bodies("/messages").back();
    // Of the three attachments, the two images with inline data are left out and just file-9 is
    // listed. The local copy and the logged count still have all three.
    EXPECT_EQ(body["metadata"]["attachment_uids"].dump(), R"(["file-9"])");
    EXPECT_EQ(property("Sending message to agent", "attachmentCount"), "3");

    // Caller metadata, even empty, is taken as it is.
    OutgoingMessageOptions empty;
    // An empty object differs from unset metadata: it counts as given, so nothing is added to it.
    empty.metadata = Json::object();
    const AgentTriggerMessage built = controller->buildOutgoingMessage("x", empty);
    EXPECT_EQ(built.metadata.dump(), "{}");
    EXPECT_EQ(built.agent, "build");
}

TEST_F(ChatCommandsTest, SendBeforeASessionFailsAtOnce) {
    controller->setState(GoAgentSessionState{});
    EXPECT_EQ(failureOf(controller->sendMessage("hi")), "Session not ready. Call initSession first.");
    // The check comes before the outgoing copy is made, so a failed send leaves no message behind.
    EXPECT_TRUE(state().messages->empty());
}

TEST_F(ChatCommandsTest, ClearCompactAndSlashCommands) {
    // Clear: success empties the transcript; a refusal and a failure set the error.
    controller->addSystemMessage("n");
    settle(controller->clearSession());
    EXPECT_TRUE(state().messages->empty());
    // A refusal without a message gets the default text; the next one brings "busy", which is
    // shown as it is.
    agent->setCommandReply("clear", Json::object({{"success", false}}));
    settle(controller->clearSession());
    EXPECT_EQ(state().error, "Failed to clear chat");
    agent->setCommandReply("clear", Json::object({{"success", false}, {"message", "busy"}}));
    settle(controller->clearSession());
    EXPECT_EQ(state().error, "busy");
    agent->addFault({.route = AgentRoute::command, .status = 400, .body = "nope"});
    // The refused request does not throw out of settle: clearSession reports through the state's
    // error, with a prefix before the cause.
    settle(controller->clearSession());
    ASSERT_TRUE(state().error);
    EXPECT_TRUE(state().error->starts_with("Failed to clear chat: "));

    struct Compact {
        Json reply;
        bool success;
        const char* message;
        // Whether a system notice is expected. It appears on success unless the reply's data says
        // compacted, as in the first row, and a refusal adds none.
        bool notice;
    };
    const Compact compacts[] = {
        {Json::object({{"success", true}, {"data", Json::object({{"compacted", true}})}}), true, "Nothing to compact.", false},
        {Json::object({{"success", true}}), true, "Nothing to compact.", true},
        {Json::object({{"success", true}, {"message", "Already small"}}), true, "Already small", true},
        {Json::object({{"success", false}}), false, "Compaction failed", false},
    };
    for (const Compact& c : compacts) {
        SCOPED_TRACE(c.reply.dump());
        controller->updateMessages(makeSharedList<ChatMessage>({}));
        agent->setCommandReply("compact", c.reply);
        const GoAgentCompactionResult result = settle(controller->compactSession());
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(notices(), c.notice ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    agent->addFault({.route = AgentRoute::command, .status = 400, .body = "nope"});
    // A failed request also comes back as a result with success false, and the same text lands in
    // the state's error.
    const GoAgentCompactionResult failed = settle(controller->compactSession());
    EXPECT_FALSE(failed.success);
    EXPECT_TRUE(failed.message.starts_with("Compaction response unavailable: "));
    EXPECT_EQ(state().error, failed.message);

    struct Slash {
        const char* line;
        bool clears;
    };
    // Leading blanks and letter case are ignored and the whole first word must match: "  /RESET x"
    // clears, while "/resetting" merely begins alike and does not.
    for (const Slash& s : {Slash{"  /RESET x", true}, Slash{"/resetting", false}, Slash{"/help", false}}) {
        SCOPED_TRACE(s.line);
        controller->addSystemMessage("kept unless cleared");
        const Json reply = settle(controller->executeSlashCommand(s.line));
        EXPECT_EQ(reply.value("success", false), true);
        EXPECT_EQ(state().messages->empty(), s.clears);
    }
    // The agent receives the line as typed, blanks and capitals included; the normalising serves
    // just the local decision to clear.
    EXPECT_EQ(agent->session("s1")->slashInputs.front(), "  /RESET x");

    // No command is named here, only arguments; the body then carries "reasoning" as the command
    // and the object as its args.
    settle(controller->executeSessionCommand(Json::object({{"level", "high"}})));
    const Json reasoning = bodies("/command").back();
    EXPECT_EQ(reasoning.value("command", ""), "reasoning");
    EXPECT_EQ(reasoning["args"].dump(), R"({"level":"high"})");
}

TEST_F(ChatCommandsTest, CancelShowsIdleAtOnceAndOpensTheWindow) {
    // While idle, cancelling ends early: a log record is written and no command reaches the agent.
    controller->copyState({.runtimeStatus = SessionRuntimeStatus::idle});
    settle(controller->cancelAgent());
    EXPECT_EQ(record("Agent is not processing, nothing to cancel").has_value(), true);
    EXPECT_TRUE(agent->session("s1")->commands.empty());

    controller->copyState({.runtimeStatus = SessionRuntimeStatus::queued, .streamingMessage = "part", .isStreaming = true});
    auto cancel = controller->cancelAgent();
    // Checked before the request has run, so the idle state and the emptied stream do not depend
    // on the agent's reply.
    EXPECT_EQ(state().runtimeStatus, SessionRuntimeStatus::idle);
    EXPECT_FALSE(state().isStreaming);
    EXPECT_EQ(state().streamingMessage, "");
    // In real time: the window's deadline is read against the clock.
    testing_support::runUntilComplete(cancel);
    EXPECT_EQ(agent->session("s1")->commands, std::vector<std::string>{"cancel"});
    // The exact comparison needs the clock to read the same here as when the deadline was set, so
    // nothing that moves it may come between.
    EXPECT_EQ(SyncProbe::cancelSuppressedUntil(*controller), clock->monotonicNow() + engine::seconds(5));

    // The first cancel left the state idle, which would end this one early, so it is set to
    // running again.
    controller->copyState({.runtimeStatus = SessionRuntimeStatus::running});
    agent->addFault({.route = AgentRoute::command, .status = 400, .body = "nope"});
    settle(controller->cancelAgent());
    // The window opened by the earlier cancel must be gone: a refused cancel leaves nothing to
    // suppress.
    EXPECT_FALSE(SyncProbe::cancelSuppressedUntil(*controller).has_value());
    ASSERT_TRUE(state().error);
    EXPECT_TRUE(state().error->starts_with("Failed to cancel: "));
}

TEST_F(ChatCommandsTest, AnswersAreNeverLogged) {
    EXPECT_EQ(failureOf(controller->answerQuestion("x")), "No pending question to answer.");
    auto question = std::make_shared<PendingQuestion>();
    question->id = "q-1";
    question->question = "Which level?";
    controller->copyState({.pendingQuestion = question});
    const std::string answer = "the secret third floor";
    settle(controller->answerQuestion(answer));
    EXPECT_FALSE(state().pendingQuestion);
    EXPECT_EQ(state().agentStatus, AgentStatus::sending);
    EXPECT_TRUE(SyncProbe::answered(*controller, "q-1"));
    EXPECT_EQ(property("Answering agent question", "answerLength"), std::to_string(answer.size()));
    EXPECT_EQ(bodies("/answer").back().value("answer", ""), answer);
    // Searches for a part of the answer, so a record quoting just a piece of it would fail the
    // test too.
    EXPECT_FALSE(anyRecordHolds("secret third floor"));

    controller->copyState({.pendingQuestion = question});
    agent->addFault({.route = AgentRoute::other, .status = 400, .body = "late"});
    EXPECT_NE(failureOf(controller->answerQuestion("again")), "<no failure>");
    // The question goes away even when the agent refuses the answer; the failure reaches both the
    // caller and the state's error.
    EXPECT_FALSE(state().pendingQuestion);
    EXPECT_TRUE(state().error.has_value());
}

TEST_F(ChatCommandsTest, PermissionLabelsBecomeDecisionsWithTheRuleOnlyForAlwaysAllow) {
    struct Case {
        const char* label;
        const char* decision;
        bool rule;
    };
    const Case cases[] = {{"Approve", "approve", false},
                          {"Deny", "deny", false},
                          {"Always allow", "allow_always", true},
                          {"Sure", "deny", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A rule is passed for every label, so its absence from a body shows that the controller
        // dropped it. An unknown label such as "Sure" becomes a denial.
        settle(controller->resolvePermission(c.label, "perm-1", std::string("Bash(ls:*)")));
        const Json body = bodies("/permission").back();
        EXPECT_EQ(body.value("decision", ""), c.decision);
        EXPECT_EQ(body.value("id", ""), "perm-1");
        EXPECT_EQ(body.contains("rule"), c.rule);
    }
    // The session is still there; losing the connection alone is enough to block the decision.
    controller->copyState({.isConnected = false});
    EXPECT_EQ(failureOf(controller->resolvePermission("Approve", "perm-1", std::nullopt)),
              "Session not ready to resolve permission.");
}

TEST_F(ChatCommandsTest, AutoAnswerRevertsWhenTheServerRefuses) {
    settle(controller->toggleAutoAnswer());
    EXPECT_TRUE(state().autoAnswer);
    EXPECT_EQ(bodies("/auto-answer").back().dump(), R"({"enabled":true})");

    // Listening starts after the first toggle, so the list holds just the second one: false when
    // switched off, then true when the refusal puts it back.
    std::vector<bool> seen;
    auto listening = container->listen(goAgentSessionControllerProvider(kSessionKey),
                                       [&](const GoAgentSessionState& s) { seen.push_back(s.autoAnswer); });
    agent->addFault({.route = AgentRoute::other, .status = 400, .body = "no"});
    // Settles without throwing; the refusal shows up in the reverted flag and an error record.
    settle(controller->toggleAutoAnswer());
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));  // shown briefly, then back
    EXPECT_TRUE(state().autoAnswer);
    ASSERT_FALSE(messages("error").empty());
    EXPECT_TRUE(messages("error").back().starts_with("Failed to set auto-answer: "));
}

TEST_F(ChatCommandsTest, RewindLeavesTheTranscriptToTheSync) {
    const auto before = state().messages;
    settle(controller->rewindSession("msg-1"));
    // A successful rewind does not touch the messages itself; any change to them has to arrive
    // through the sync.
    EXPECT_EQ(state().messages, before);
    EXPECT_EQ(property("Session rewound", "messageId"), "msg-1");
    agent->addFault({.route = AgentRoute::other, .status = 400, .body = "no"});
    // Unlike a refused clear, a refused rewind throws to the caller as well as setting the state's
    // error.
    EXPECT_NE(failureOf(controller->rewindSession("msg-1")), "<no failure>");
    ASSERT_TRUE(state().error);
    EXPECT_TRUE(state().error->starts_with("Failed to rewind: "));
}

}  // namespace
}  // namespace vondi::chat_sync_testing
