/*
 * Builds a live session controller for each test and gives tests a way into its private state. The
 * probe reads and writes private members and calls private methods directly; the test base creates
 * the controller through its provider and keeps it alive until teardown. A test first calls
 * seedSession, which puts a session into the state and installs a REST client, and then sets
 * durable values or starts syncs through the probe. Results are read back from the public state,
 * the probe and the log records.
 */
#pragma once

// A session controller in a container over a loopback backend, seeded through
// its private members with a session, a REST client and durable-sync values,
// so the sync and the commands run without the start sequence.

#include "vondi_common/providers/chat/go_agent_session_controller_testing.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <memory>
#include <string>
#include <utility>

namespace vondi {

// The tag only selects a specialization of the probe template. Other tests can add their own under
// a different tag without a clash of definitions.
struct ChatSyncProbeTag;
template <>
struct GoAgentSessionControllerProbe<ChatSyncProbeTag> {
    using C = GoAgentSessionController;
    static void setRest(C& c, std::shared_ptr<GoAgentRestService> rest) { c.restService_ = std::move(rest); }
    static void setSse(C& c, std::shared_ptr<GoAgentSseService> sse) { c.sseService_ = std::move(sse); }
    // The target is set to the applied event, so nothing is outstanding afterwards. With event 10,
    // a request for "v2:12" is then two events ahead.
    static void setApplied(C& c, std::optional<std::string> cursor, ChatSyncRevisions revisions) {
        c.chatEventCursor_ = std::move(cursor);
        c.chatRevisions_ = revisions;
        c.chatTargetEventRevision_ = revisions.event;
    }
    static void setDurable(C& c, bool active) { c.durableChatActive_ = active; }
    static std::int64_t target(const C& c) { return c.chatTargetEventRevision_; }
    static bool transcriptBootstrapped(const C& c) { return c.transcriptBootstrapped_; }
    // A run counts as going on for as long as the controller holds its future, so this also checks
    // that the future is cleared at the end.
    static bool syncRunning(const C& c) { return c.durableSyncFuture_.has_value(); }
    static void applyLocalChatClear(C& c) { c.applyLocalChatClear(); }
    static engine::Future<void> requestSync(C& c, std::string cursor) {
        return c.requestDurableChatSync(std::move(cursor));
    }
    static engine::Future<bool> bootstrap(C& c) { return c.bootstrapDurableChat(); }
    static void scheduleLegacyFallback(C& c) { c.scheduleLegacyBootstrapFallback(); }
    static bool legacyFallbackPending(const C& c) { return c.legacyBootstrapTimer_.isActive(); }
    static std::optional<engine::Duration> cancelSuppressedUntil(const C& c) { return c.cancelSuppressedUntil_; }
    static bool answered(const C& c, const std::string& id) { return c.answeredQuestionIds_.count(id) > 0; }
    static void bumpGeneration(C& c) { ++c.generation_; }
};
using SyncProbe = GoAgentSessionControllerProbe<ChatSyncProbeTag>;

namespace chat_sync_testing {

// Both the listener and the read in SetUp must use the same key to reach the same controller.
inline constexpr const char* kSessionKey = "assessment:a1";

class ControllerTest : public client_testing::ClientTest {
protected:
    std::shared_ptr<GoAgentSessionController> controller;
    // Holds a listener on the provider for the whole test, so that the provider stays in use
    // between the calls a test makes.
    engine::Subscription keepAlive;

    // The base comes first because it supplies the container. The listener is attached before the
    // notifier is read, and the cast is unchecked, so the provider must really yield this
    // controller type.
    void SetUp() override {
        ClientTest::SetUp();
        keepAlive = container->listen(goAgentSessionControllerProvider(kSessionKey), [](const auto&) {});
        controller = std::static_pointer_cast<GoAgentSessionController>(
            container->read(goAgentSessionControllerProvider(kSessionKey).notifier()));
    }
    // The listener and the test's own reference are let go before the base tears down what they
    // depend on.
    void TearDown() override {
        keepAlive.cancel();
        controller.reset();
        ClientTest::TearDown();
    }

    // A session "id" the state holds, connected with a worker, and its REST client.
    void seedSession(const std::string& id, bool connected = true) {
        // Calling this again switches the controller to another session with a new REST client.
        // The cursor, the revisions and the durable flag are not set here, so a test that moves
        // from s1 to s5 still starts at event 10.
        AgentSession session;
        session.sessionId = id;
        session.workerConnected = connected;
        GoAgentSessionStateChanges changes;
        changes.session = session;
        changes.isConnected = connected;
        changes.workerConnected = connected;
        controller->copyState(changes);
        SyncProbe::setRest(*controller, std::make_shared<GoAgentRestService>(http));
    }
    const GoAgentSessionState& state() const { return controller->state(); }
    std::vector<std::string> messageIds() const {
        std::vector<std::string> ids;
        for (const ChatMessage& m : *state().messages) ids.push_back(m.id);
        return ids;
    }
    // A log record's property as text ("" when absent).
    std::string property(const std::string& message, const std::string& key) const {
        // Looks for the plain key first and then for the same key with "prop_" in front. Text is
        // returned as it is and other values as JSON, so a count stored as the number 3 or as the
        // text "3" compares equal to "3". A missing record gives its own marker, which keeps it
        // apart from a record without the property.
        auto found = record(message);
        if (!found) return "<no record>";
        const Json* value = found->findMember(key);
        if (!value) value = found->findMember("prop_" + key);
        return value && value->is_string() ? value->get<std::string>() : (value ? value->dump() : "");
    }
};

}  // namespace chat_sync_testing
}  // namespace vondi
