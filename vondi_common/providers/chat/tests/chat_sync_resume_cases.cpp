// A session started against the fake agent service losing its stream mid-turn,
// and a new container resuming it: the transcript ends equal to the fake's.

#include "testing/fake_agent_service.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/tests/chat_sync_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vondi::chat_sync_testing {
namespace {

using testing_support::AgentFault;
using testing_support::AgentRoute;
using testing_support::FakeAgentService;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;

class ResumeAdapter final : public ChatDomainAdapter {
public:
    std::string sessionKey() const override { return kSessionKey; }
    ChatSessionParams sessionParams() const override { return {.assessmentUid = "a1"}; }
};

class ChatSyncResumeTest : public client_testing::ClientTest {
protected:
    std::unique_ptr<FakeAgentService> agent;
    std::shared_ptr<GoAgentSessionController> controller;
    engine::Subscription keepAlive;

    void SetUp() override {
        ClientTest::SetUp();
        agent = std::make_unique<FakeAgentService>(backend);
        agent->setReuseSessionsOnCreate(true);
        start();
    }
    void TearDown() override {
        stop();
        ClientTest::TearDown();
        agent.reset();
    }
    void start() {
        container->read(chatAdapterRegistryProvider)->registerAdapter(kSessionKey, std::make_shared<ResumeAdapter>());
        keepAlive = container->listen(goAgentSessionControllerProvider(kSessionKey), [](const auto&) {});
        controller = container->read(goAgentSessionControllerProvider(kSessionKey).notifier());
        // Loopback work only: waited for in real time. settle() would move the
        // clock whenever a reply is slow and fire the stream's timers early.
        runUntilComplete(controller->initSession());
        ASSERT_TRUE(pumpUntil([&] { return controller->state().isConnected; }, std::chrono::seconds(5)));
    }
    void stop() {
        keepAlive.cancel();
        controller.reset();
    }
    std::string id() const { return agent->sessionIds().front(); }
    std::string fakeCursor() const { return "v2:" + std::to_string(agent->session(id())->revisions.event); }
    // What the stream's "chat.changed" asks for, requested here too so the
    // sync runs whatever the dispatch does; a request already covered joins.
    void catchUp() { runUntilComplete(SyncProbe::requestSync(*controller, fakeCursor())); }
    void runFor(engine::Duration d) {
        const engine::Duration end = clock->monotonicNow() + d;
        while (clock->monotonicNow() < end) {
            pumpUntil([] { return false; }, std::chrono::milliseconds(5));
            clock->advance(std::min<engine::Duration>(engine::milliseconds(50), end - clock->monotonicNow()));
        }
        pumpUntil([] { return false; }, std::chrono::milliseconds(10));
    }
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        for (const ChatMessage& m : *controller->state().messages) ids.push_back(m.id);
        return ids;
    }
    std::size_t streamsOpened() const { return agent->requestsFor(id(), "/stream").size(); }

    // Mid-turn: tokens, a message sent and its change, then the stream breaks;
    // the turn finishes while it is down. Returns when the stream is back.
    void breakMidTurnAndResume(bool pageHeld) {
        agent->streamToken(id(), "Hello ");
        runUntilComplete(controller->sendMessage("and the roof?"));
        agent->streamToken(id(), "wor");
        catchUp();
        const std::string acknowledged = fakeCursor();
        if (pageHeld) {
            agent->touch(id());
            agent->addFault({.route = AgentRoute::changes, .kind = AgentFault::Kind::hold});
            auto held = SyncProbe::requestSync(*controller, fakeCursor());
            ASSERT_TRUE(pumpUntil([&] { return agent->heldCount() == 1; }));
            agent->breakStreams(id());
            ASSERT_TRUE(agent->releaseHeld());
            runUntilComplete(held);
        } else {
            agent->breakStreams(id());
        }
        // The cut lands once the queued chunks are written; what the fake
        // pushes before that still reaches the client and gets acknowledged.
        ASSERT_TRUE(pumpUntil([&] { return agent->openStreams(id()).empty(); }));
        const std::string resumeFrom = pageHeld ? fakeCursor() : acknowledged;
        const std::size_t before = streamsOpened();
        agent->streamToken(id(), "ld");
        agent->finishTurn(id());
        // The backoff is timed from the loss the client sees, which arrives over loopback.
        ASSERT_TRUE(pumpUntil([&] { return !controller->state().isConnected; }, std::chrono::seconds(5)));
        const engine::Duration brokeAt = clock->monotonicNow();
        runFor(engine::milliseconds(1950));
        EXPECT_EQ(streamsOpened(), before) << "reconnected before the backoff";
        // Nothing was applied while the stream was down.
        EXPECT_EQ("v2:" + std::to_string(GoAgentSessionControllerTesting::chatRevisions(*controller).event),
                  resumeFrom);
        runFor(engine::milliseconds(600));
        // The retry's request travels in real time.
        pumpUntil([&] { return streamsOpened() > before; }, std::chrono::seconds(5));
        ASSERT_EQ(streamsOpened(), before + 1);
        EXPECT_LE(clock->monotonicNow() - brokeAt, engine::milliseconds(2550));
        EXPECT_EQ(agent->requestsFor(id(), "/stream").back().header("Last-Event-ID"), resumeFrom);
        ASSERT_TRUE(pumpUntil([&] { return controller->state().isConnected; }, std::chrono::seconds(5)));
        catchUp();
    }
    void expectTranscriptEqualsTheFakes() {
        EXPECT_EQ(shownIds(), agent->transcriptIds(id()));
        const std::vector<std::string> ids = shownIds();
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
        for (const ChatMessage& m : *controller->state().messages) {
            EXPECT_FALSE(m.id.starts_with(kOutgoingMessageIdPrefix)) << "outgoing copy left";
        }
        EXPECT_EQ(controller->state().streamingMessage, "");
        EXPECT_EQ(GoAgentSessionControllerTesting::chatRevisions(*controller).event,
                  agent->session(id())->revisions.event);
    }
};

TEST_F(ChatSyncResumeTest, DroppedStreamResumesFromTheAcknowledgedCursor) {
    breakMidTurnAndResume(/*pageHeld=*/false);
    expectTranscriptEqualsTheFakes();
}

TEST_F(ChatSyncResumeTest, DroppedStreamDuringAHeldChangePage) {
    breakMidTurnAndResume(/*pageHeld=*/true);
    expectTranscriptEqualsTheFakes();
}

TEST_F(ChatSyncResumeTest, RestartResumesTheSameSessionWithoutDoubles) {
    agent->streamToken(id(), "Working");
    runUntilComplete(controller->sendMessage("admitted before the restart"));
    const std::string sessionId = id();
    // Disposed mid-turn.
    stop();
    endContainer();
    startContainer();
    agent->finishTurn(sessionId);
    start();
    EXPECT_EQ(agent->sessionIds().size(), 1u);
    EXPECT_EQ(controller->state().session->sessionId, sessionId);
    catchUp();
    expectTranscriptEqualsTheFakes();
    const auto& shown = *controller->state().messages;
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const ChatMessage& m) { return m.content == "admitted before the restart"; }),
              1);
}

}  // namespace
}  // namespace vondi::chat_sync_testing
