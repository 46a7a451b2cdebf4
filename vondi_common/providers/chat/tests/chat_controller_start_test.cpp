#include "engine/async/clock.h"
#include "testing/fake_agent_service.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_controller_testing.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chat_controller_start_testing {

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::StreamChunk;
using Phase = GoAgentSessionPhase;
using Probe = GoAgentSessionControllerTesting;

constexpr const char* kKey = "assessment:a1";

// What the adapter's fingerprint function reads and what its hook counts.
struct FingerprintScript {
    std::optional<Json> value;
    int computed = 0;
    int changes = 0;
};

class TestAdapter final : public ChatDomainAdapter {
public:
    TestAdapter(std::string key, ChatSessionParams params, std::shared_ptr<FingerprintScript> script = nullptr)
        : key_(std::move(key)), params_(std::move(params)), script_(std::move(script)) {}
    std::string sessionKey() const override { return key_; }
    ChatSessionParams sessionParams() const override { return params_; }
    ChatFingerprintFunction fingerprint() const override {
        if (!script_) return {};
        auto script = script_;
        return [script](const engine::Ref&) {
            ++script->computed;
            return engine::makeReadyFuture(script->value.value_or(Json()));
        };
    }
    void onFingerprintChanged(const engine::Ref&) const override {
        if (script_) ++script_->changes;
    }

private:
    std::string key_;
    ChatSessionParams params_;
    std::shared_ptr<FingerprintScript> script_;
};

Json sessionJson(const std::string& id, std::int64_t messageCount = 0, bool worker = false,
                 std::optional<std::string> policy = std::nullopt) {
    Json json = Json::object({{"session_id", id},
                              {"created_at", "2026-01-01T00:00:00Z"},
                              {"expires_at", "2026-01-02T00:00:00Z"},
                              {"agent_type", "build"},
                              {"status", "idle"},
                              {"message_count", messageCount},
                              {"worker_connected", worker}});
    if (policy) json["dispatch_policy"] = *policy;
    return json;
}

std::string streamPath(const std::string& id) { return "/go-api/agent/sessions/" + id + "/stream"; }

Reply openStream() {
    return Reply::eventStream({{engine::Duration(0), "event: connected\ndata: {}\n\n"}}, false);
}

// The parts a controller test shares, over either fixture's backend, clock and container.
struct ControllerHarness {
    testing_support::FakeBackend& backend;
    engine::VirtualClock& clock;
    std::shared_ptr<engine::ProviderContainer>& container;

    std::shared_ptr<GoAgentSessionController> controller(const std::string& key = kKey) {
        return container->read(goAgentSessionControllerProvider(key).notifier());
    }
    const GoAgentSessionState& state(const std::string& key = kKey) {
        return container->read(goAgentSessionControllerProvider(key));
    }
    void registerAdapter(std::shared_ptr<ChatDomainAdapter> adapter) {
        container->read(chatAdapterRegistryProvider)->registerAdapter(adapter->sessionKey(), std::move(adapter));
    }
    // Virtual time moves on by d, firing timers on the way and giving the
    // loopback exchanges they start real time to finish. With settled, each
    // step first waits (in real time) until it holds: the exchange a timer
    // started has come back, however slow the machine.
    void runFor(engine::Duration d, const std::function<bool()>& settled = nullptr) {
        const engine::Duration end = clock.monotonicNow() + d;
        for (;;) {
            if (settled) {
                if (!waitFor(settled)) ADD_FAILURE() << "loopback work did not settle";
            } else {
                pumpUntil([] { return false; }, std::chrono::milliseconds(15));
            }
            auto due = clock.nextDue();
            if (due && *due <= end) {
                clock.advance(std::max(engine::Duration(0), *due - clock.monotonicNow()));
                continue;
            }
            clock.advance(end - clock.monotonicNow());
            pumpUntil([] { return false; }, std::chrono::milliseconds(15));
            return;
        }
    }
    bool waitFor(const std::function<bool()>& condition) { return pumpUntil(condition, std::chrono::seconds(5)); }
    // A start or reconnect is loopback work only: wait for it in real time.
    // settle() moves the clock whenever a reply is slow, which fires the
    // timers the start arms (worker poll, stream retry, fallback) early.
    void finish(const engine::Future<void>& future) { testing_support::runUntilComplete(future); }
    std::string failureOf(const engine::Future<void>& future) { return testing_support::failureText(future); }
    // The paths of the requests, in order, that start with prefix.
    std::vector<std::string> pathsUnder(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const LoggedRequest& r : backend.requests()) {
            if (r.path.rfind(prefix, 0) == 0) out.push_back(r.method + " " + r.path);
        }
        return out;
    }
};

class ChatControllerStart : public client_testing::ClientTest {
protected:
    ControllerHarness h{backend, *clock, container};
    std::vector<Phase> phases;
    engine::Subscription phaseWatch;

    void watchPhases(const std::string& key = kKey) {
        phaseWatch = container->listen(goAgentSessionControllerProvider(key), [this](const GoAgentSessionState& s) {
            if (phases.empty() || phases.back() != s.phase) phases.push_back(s.phase);
        });
    }
    void serveSession(const Json& session) {
        backend.on("POST", "/go-api/agent/sessions", Reply::json(200, session));
        backend.on("GET", streamPath(session["session_id"].get<std::string>()), openStream());
    }
    std::shared_ptr<TestAdapter> adapterWith(ChatSessionParams params = {}, const std::string& key = kKey,
                                             std::shared_ptr<FingerprintScript> script = nullptr) {
        auto adapter = std::make_shared<TestAdapter>(key, std::move(params), std::move(script));
        h.registerAdapter(adapter);
        return adapter;
    }
    std::size_t countRecords(const std::string& message) const {
        std::size_t n = 0;
        for (const Json& r : logs->bufferedRecords()) n += r.value("message", "") == message;
        return n;
    }
};

// --- Start ---

TEST_F(ChatControllerStart, NewSessionCreatesThenStreamsThroughThePhasesInOrder) {
    serveSession(sessionJson("s1"));
    ChatSessionParams params;
    params.assessmentUid = "a1";
    adapterWith(params);
    watchPhases();
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::streamConnected; }));

    const auto posts = requests("POST", "/go-api/agent/sessions");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = Json::parse(posts[0].body);
    EXPECT_EQ(body["agent_type"], "build");
    EXPECT_EQ(body["assessment_uid"], "a1");
    EXPECT_FALSE(body.contains("event_uid"));
    // Protocol 1 (no durable bootstrap here): the plain stream URL, after the creation.
    const auto streams = requests("GET", streamPath("s1"));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_FALSE(streams[0].queryValue("sync_version").has_value());
    std::vector<std::string> order;
    for (const auto& r : backend.requests()) {
        if (r.path == "/go-api/agent/sessions" || r.path == streamPath("s1")) order.push_back(r.method);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"POST", "GET"}));

    EXPECT_EQ(phases, (std::vector<Phase>{Phase::idle, Phase::creatingSession, Phase::sessionCreated,
                                          Phase::connectingStream, Phase::streamConnected}));
    EXPECT_EQ(h.state().session->sessionId, "s1");
    EXPECT_TRUE(h.state().isConnected);
    EXPECT_TRUE(record("Session created").has_value());
    EXPECT_EQ((*record("Initializing Go agent session"))["sessionKey"], kKey);
}

TEST_F(ChatControllerStart, SkipWorkerReadyFollowsTheCategory) {
    struct Case {
        std::optional<std::string> category;
        bool skip;
    };
    const Case cases[] = {{std::nullopt, false}, {"files", false},         {"record", false},
                          {"report", true},      {"template-extraction", true}, {"rate-extraction", false}};
    backend.on("POST", "/go-api/agent/sessions", Reply::json(200, sessionJson("s1")));
    backend.on("GET", streamPath("s1"), openStream());
    int i = 0;
    for (const Case& c : cases) {
        const std::string key = "k" + std::to_string(i++);
        ChatSessionParams params;
        params.assessmentCategory = c.category;
        adapterWith(params, key);
        h.finish(h.controller(key)->initSession());
        const auto posts = requests("POST", "/go-api/agent/sessions");
        ASSERT_EQ(posts.size(), static_cast<std::size_t>(i));
        EXPECT_EQ(Json::parse(posts.back().body)["skip_worker_ready"], c.skip) << c.category.value_or("none");
        // Frees the client's connection to the loopback host for the next case's stream.
        h.controller(key)->disconnect();
    }
}

TEST_F(ChatControllerStart, ConcurrentStartsShareOneCreationAndOneStream) {
    serveSession(sessionJson("s1", 0, true));
    adapterWith();
    auto first = h.controller()->initSession();
    auto second = h.controller()->initSession();
    h.finish(first);
    h.finish(second);
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    h.runFor(engine::seconds(1));
    EXPECT_EQ(requests("POST", "/go-api/agent/sessions").size(), 1u);
    EXPECT_EQ(requests("GET", streamPath("s1")).size(), 1u);
    EXPECT_TRUE(record("initSession: Waiting for in-progress session creation...").has_value());
}

TEST_F(ChatControllerStart, WithoutAnAdapterTheStartFailsAndSendsNothing) {
    watchPhases();
    const std::string failure = h.failureOf(h.controller()->initSession());
    EXPECT_EQ(failure, std::string("GoAgentSessionController: no adapter registered for \"") + kKey +
                           "\". Call ChatAdapterRegistry.register() before initSession().");
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(h.state().phase, Phase::idle);
    EXPECT_TRUE(phases.empty());
}

TEST_F(ChatControllerStart, AFailedCreationSetsTheErrorAndPassesItOn) {
    backend.on("POST", "/go-api/agent/sessions", Reply::json(500, Json::object({{"error", "boom"}})));
    adapterWith();
    const std::string failure = h.failureOf(h.controller()->initSession());
    EXPECT_NE(failure, "<no failure>");
    ASSERT_TRUE(h.state().error.has_value());
    EXPECT_TRUE(record("Failed to initialize session").has_value());
    EXPECT_FALSE(h.state().session.has_value());
}

TEST_F(ChatControllerStart, AFirstConnectThatFailsIsRaisedAndTheStreamsOwnRetryClearsTheError) {
    backend.on("POST", "/go-api/agent/sessions", Reply::json(200, sessionJson("s1", 0, true)));
    backend.onSequence("GET", streamPath("s1"), {Reply::json(500, Json::object({{"error", "busy"}})), openStream()});
    adapterWith();
    EXPECT_NE(h.failureOf(h.controller()->initSession()), "<no failure>");
    ASSERT_TRUE(h.state().error.has_value());
    h.runFor(engine::seconds(3));
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    EXPECT_FALSE(h.state().error.has_value());
    EXPECT_EQ(requests("POST", "/go-api/agent/sessions").size(), 1u);
}

// --- Worker-status poll ---

TEST_F(ChatControllerStart, WorkerPollReadsEveryThreeSecondsAndStopsOnAWorker) {
    serveSession(sessionJson("s1"));
    backend.onSequence("GET", "/go-api/agent/sessions/s1",
                       {Reply::json(200, sessionJson("s1")), Reply::json(200, sessionJson("s1", 0, true))});
    adapterWith();
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::streamConnected; }));
    EXPECT_TRUE(Probe::workerPollRunning(*h.controller()));

    h.runFor(engine::milliseconds(2900));
    EXPECT_EQ(requests("GET", "/go-api/agent/sessions/s1").size(), 0u);
    h.runFor(engine::milliseconds(200));
    // The read travels over loopback in real time: wait for its answer, not for the clock.
    ASSERT_TRUE(h.waitFor([&] { return Probe::workerPollCount(*h.controller()) == 1; }));
    EXPECT_EQ(requests("GET", "/go-api/agent/sessions/s1").size(), 1u);
    EXPECT_EQ(h.state().phase, Phase::streamConnected);

    h.runFor(engine::seconds(3));
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    EXPECT_EQ(requests("GET", "/go-api/agent/sessions/s1").size(), 2u);
    EXPECT_TRUE(h.state().workerConnected);
    EXPECT_FALSE(Probe::workerPollRunning(*h.controller()));
    EXPECT_EQ(Probe::workerPollCount(*h.controller()), 0);
    h.runFor(engine::seconds(9));
    EXPECT_EQ(requests("GET", "/go-api/agent/sessions/s1").size(), 2u);
}

TEST_F(ChatControllerStart, FiveMissesStopThePollAndOnlyOwnWorkerSessionsGoOffline) {
    struct Case {
        std::optional<std::string> policy;
        Phase finalPhase;
    };
    const Case cases[] = {{std::nullopt, Phase::streamConnected},
                          {"shared", Phase::streamConnected},
                          {"byo_required", Phase::workerOffline}};
    std::optional<std::string> policy;
    std::string id;
    backend.on("POST", "/go-api/agent/sessions",
               [&](const LoggedRequest&) { return Reply::json(200, sessionJson(id, 0, false, policy)); });
    backend.on("GET", "/go-api/agent/sessions/:id/stream", [](const LoggedRequest&) { return openStream(); });
    backend.on("GET", "/go-api/agent/sessions/:id", [&](const LoggedRequest& r) {
        return Reply::json(200, sessionJson(r.params.at("id"), 0, false, policy));
    });
    int i = 0;
    for (const Case& c : cases) {
        id = "s" + std::to_string(i);
        policy = c.policy;
        const std::string key = "k" + std::to_string(i++);
        adapterWith({}, key);
        h.finish(h.controller(key)->initSession());
        ASSERT_TRUE(h.waitFor([&] { return h.state(key).phase == Phase::streamConnected; }));
        h.runFor(engine::seconds(12) + engine::milliseconds(100));
        // Each read's answer comes over loopback in real time.
        ASSERT_TRUE(h.waitFor([&] { return Probe::workerPollCount(*h.controller(key)) == 4; }));
        EXPECT_EQ(h.state(key).phase, Phase::streamConnected) << "four misses";
        h.runFor(engine::seconds(3));
        ASSERT_TRUE(h.waitFor([&] { return !Probe::workerPollRunning(*h.controller(key)); }));
        EXPECT_EQ(requests("GET", "/go-api/agent/sessions/" + id).size(), 5u);
        EXPECT_EQ(h.state(key).phase, c.finalPhase) << c.policy.value_or("none");
        EXPECT_FALSE(Probe::workerPollRunning(*h.controller(key)));
        h.runFor(engine::seconds(6));
        EXPECT_EQ(requests("GET", "/go-api/agent/sessions/" + id).size(), 5u);
        h.controller(key)->disconnect();
    }
}

TEST_F(ChatControllerStart, AFailedWorkerReadIsLoggedAndThePollGoesOn) {
    serveSession(sessionJson("s1"));
    backend.onSequence("GET", "/go-api/agent/sessions/s1",
                       {Reply::json(404, Json::object({{"error", "nope"}})), Reply::json(200, sessionJson("s1", 0, true))});
    adapterWith();
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::streamConnected; }));
    h.runFor(engine::milliseconds(3100));
    ASSERT_TRUE(h.waitFor([&] {
        return std::any_of(logs->bufferedRecords().begin(), logs->bufferedRecords().end(), [](const Json& r) {
            return r.value("message", "").rfind("Failed to refresh worker status: ", 0) == 0;
        });
    }));
    EXPECT_EQ(Probe::workerPollCount(*h.controller()), 0);
    EXPECT_TRUE(Probe::workerPollRunning(*h.controller()));
    h.runFor(engine::seconds(3));
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
}

// --- Fingerprint poll and runtime status ---

TEST_F(ChatControllerStart, FingerprintBaselineThenOneChangePerNewValueOnlyWhileBusy) {
    auto script = std::make_shared<FingerprintScript>();
    script->value = Json::object({{"rev", 1}});
    adapterWith({}, kKey, script);
    auto c = h.controller();
    GoAgentSessionStateChanges idle;
    idle.runtimeStatus = SessionRuntimeStatus::idle;
    c->copyState(idle);
    Probe::startFingerprintPoll(*c);
    ASSERT_TRUE(Probe::fingerprintPollRunning(*c));

    h.runFor(engine::seconds(20));
    EXPECT_EQ(script->computed, 0) << "an idle tick does nothing";

    GoAgentSessionStateChanges running;
    running.runtimeStatus = SessionRuntimeStatus::running;
    c->copyState(running);
    h.runFor(engine::seconds(20));
    EXPECT_EQ(script->computed, 1);
    EXPECT_EQ(script->changes, 0) << "the first poll only records a baseline";
    h.runFor(engine::seconds(20));
    EXPECT_EQ(script->changes, 0);

    script->value = Json::object({{"rev", 2}});
    h.runFor(engine::seconds(20));
    EXPECT_EQ(script->changes, 1);
    auto changed = record("Fingerprint changed, triggering refresh");
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ((*changed)["prev"], R"({"rev":1})");
    EXPECT_EQ((*changed)["next"], R"({"rev":2})");
    h.runFor(engine::seconds(20));
    EXPECT_EQ(script->changes, 1);

    // Going idle: ticks stop acting, and the one forced poll still sees a change.
    c->copyState(idle);
    script->value = Json::object({{"rev", 3}});
    h.runFor(engine::seconds(40));
    EXPECT_EQ(script->changes, 1);
    Probe::pollFingerprintOnceAfterIdle(*c);
    h.runFor(engine::milliseconds(10));
    EXPECT_EQ(script->changes, 2);
    EXPECT_EQ(*Probe::lastFingerprint(*c), Json::object({{"rev", 3}}));
}

TEST_F(ChatControllerStart, RuntimeStatusChangesAndTurnSummariesAreLogged) {
    adapterWith();
    auto c = h.controller();
    const auto set = [&](SessionRuntimeStatus s) {
        GoAgentSessionStateChanges changes;
        changes.runtimeStatus = s;
        c->copyState(changes);
    };
    set(SessionRuntimeStatus::idle);
    set(SessionRuntimeStatus::running);
    h.runFor(engine::milliseconds(1234));
    set(SessionRuntimeStatus::queued);  // still occupied: no summary
    EXPECT_EQ(countRecords("Agent turn SSE event summary"), 0u);
    set(SessionRuntimeStatus::queued);  // no change: nothing
    set(SessionRuntimeStatus::idle);
    EXPECT_EQ(countRecords("Agent runtime status changed"), 4u);
    ASSERT_EQ(countRecords("Agent turn SSE event summary"), 1u);
    const Json summary = (*record("Agent turn SSE event summary"));
    EXPECT_EQ(summary["occupiedMs"], "1234");
    EXPECT_EQ(summary["endStatus"], "idle");
    EXPECT_EQ(summary["sessionId"], "unknown");
    const Json change = (*record("Agent runtime status changed"));
    EXPECT_EQ(change["from"], "unknown");
    EXPECT_EQ(change["to"], "idle");
    EXPECT_EQ(change["lastEvent"], "none");
}

TEST_F(ChatControllerStart, CancelWindowReadsRunningAsIdleUntilAnotherStatusOrTheDeadline) {
    auto c = h.controller();
    using S = SessionRuntimeStatus;
    const engine::Duration now = clock->monotonicNow();
    struct Step {
        std::optional<engine::Duration> windowBefore;  // set before the step when given
        S in;
        S out;
        bool windowAfter;
    };
    const Step steps[] = {
        {std::nullopt, S::running, S::running, false},
        {now + engine::seconds(5), S::running, S::idle, true},
        {std::nullopt, S::running, S::idle, true},
        {std::nullopt, S::idle, S::idle, false},  // another status ends the window
        {std::nullopt, S::running, S::running, false},
        {now, S::running, S::running, false},  // the deadline itself is past the window
    };
    int i = 0;
    for (const Step& step : steps) {
        if (step.windowBefore) Probe::setCancelSuppressedUntil(*c, step.windowBefore);
        EXPECT_EQ(Probe::gateRuntimeStatus(*c, step.in), step.out) << "step " << i;
        EXPECT_EQ(Probe::cancelSuppressedUntil(*c).has_value(), step.windowAfter) << "step " << i;
        ++i;
    }
}

// --- Session gone, heartbeats, reconnects ---

TEST_F(ChatControllerStart, ASessionGoneOnReconnectIsRecreatedFromTheRememberedParameters) {
    backend.onSequence("POST", "/go-api/agent/sessions",
                       {Reply::json(200, sessionJson("s1")), Reply::json(200, sessionJson("s2", 0, true))});
    backend.onSequence("GET", streamPath("s1"), {openStream(), Reply::json(404, Json::object({{"error", "gone"}}))});
    backend.on("GET", streamPath("s2"), openStream());
    ChatSessionParams params;
    params.assessmentUid = "a1";
    params.assessmentCategory = "report";
    auto adapter = adapterWith(params);
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::streamConnected; }));
    // The adapter now asks for something else: the lost session comes back as it was made.
    ChatSessionParams other;
    other.assessmentUid = "zzz";
    adapterWith(other);

    backend.streams()[0]->breakOff();
    // The loss arrives over loopback; the retry is timed from it.
    ASSERT_TRUE(h.waitFor([&] { return !h.state().isConnected; }));
    h.runFor(engine::seconds(5));
    ASSERT_TRUE(h.waitFor([&] { return h.state().session && h.state().session->sessionId == "s2"; }));
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    const auto posts = requests("POST", "/go-api/agent/sessions");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(Json::parse(posts[1].body)["assessment_uid"], "a1");
    EXPECT_EQ(Json::parse(posts[1].body)["skip_worker_ready"], true);
    EXPECT_EQ(requests("GET", streamPath("s2")).size(), 1u);
    EXPECT_TRUE(record("SSE session no longer exists, recreating session").has_value());
    EXPECT_TRUE(record("Session recreated successfully").has_value());
}

TEST_F(ChatControllerStart, HeartbeatsKeepTheStreamAndSilenceReconnectsTheSameSession) {
    serveSession(sessionJson("s1", 0, true));
    adapterWith();
    watchPhases();
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    for (int i = 0; i < 6; ++i) {
        h.runFor(engine::seconds(10));
        const std::int64_t sentAt = clock->wallNowMicros();
        backend.streams()[0]->push("event: heartbeat\ndata: {}\n\n");
        ASSERT_TRUE(h.waitFor([&] {
            return h.state().lastSseEventTime && h.state().lastSseEventTime->microsecondsSinceEpoch() == sentAt;
        })) << "heartbeat " << i;
    }
    h.runFor(engine::milliseconds(100));
    EXPECT_EQ(requests("GET", streamPath("s1")).size(), 1u) << "heartbeats keep the stream";

    GoAgentSessionStateChanges running;
    running.runtimeStatus = SessionRuntimeStatus::running;
    h.controller()->copyState(running);
    phases.clear();
    h.runFor(engine::seconds(25));
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::reconnecting || phases.size() > 1; }));
    EXPECT_EQ(phases.front(), Phase::reconnecting);
    EXPECT_EQ(h.state().runtimeStatus, SessionRuntimeStatus::unknown);
    ASSERT_TRUE(record("Agent turn SSE event summary").has_value());
    EXPECT_EQ((*record("Agent turn SSE event summary"))["endStatus"], "unknown");
    h.runFor(engine::seconds(3));
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    EXPECT_EQ(h.state().session->sessionId, "s1");
    EXPECT_EQ(requests("POST", "/go-api/agent/sessions").size(), 1u);
    EXPECT_EQ(requests("GET", streamPath("s1")).size(), 2u);
}

TEST_F(ChatControllerStart, AUserDisconnectStaysDownUntilReconnect) {
    serveSession(sessionJson("s1", 0, true));
    adapterWith();
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    h.controller()->disconnect();
    h.runFor(engine::seconds(60));
    EXPECT_EQ(h.state().phase, Phase::disconnected);
    EXPECT_FALSE(h.state().isConnected);
    EXPECT_EQ(requests("GET", streamPath("s1")).size(), 1u);

    backend.on("GET", "/go-api/agent/sessions/s1", Reply::json(200, sessionJson("s1", 0, true)));
    h.finish(h.controller()->reconnect());
    // The disconnect forgot the worker: the poll finds it again.
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::streamConnected; }));
    h.runFor(engine::milliseconds(3100));
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    EXPECT_EQ(requests("GET", streamPath("s1")).size(), 2u);
    // Later losses reconnect by themselves again.
    backend.streams().back()->breakOff();
    ASSERT_TRUE(h.waitFor([&] { return !h.state().isConnected; }));
    h.runFor(engine::seconds(5));
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    EXPECT_EQ(requests("GET", streamPath("s1")).size(), 3u);
}

TEST_F(ChatControllerStart, ReconnectWithoutASessionIsAStateErrorAndStaleCheckDoesNothing) {
    adapterWith();
    EXPECT_EQ(failureOf(h.controller()->reconnect()), "No session to reconnect to.");
    settle(h.controller()->reconnectStreamIfStale());
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(ChatControllerStart, AServerThatClosesEveryStreamIsAskedAgainOnlyAfterABackoff) {
    backend.on("POST", "/go-api/agent/sessions", Reply::json(200, sessionJson("s1", 0, true)));
    backend.on("GET", "/go-api/agent/sessions/s1/chat-sync/bootstrap", Reply::json(200, Json::object()));
    std::vector<engine::Duration> times;
    backend.on("GET", streamPath("s1"), [&](const LoggedRequest&) {
        times.push_back(clock->monotonicNow());
        return Reply::eventStream(
            {{engine::Duration(0), "event: connected\ndata: {}\n\nevent: close\ndata: {}\n\n"}}, true);
    });
    adapterWith();
    h.finish(h.controller()->initSession());
    // The immediate retry is real loopback work: let it arrive before the clock jumps on.
    ASSERT_TRUE(h.waitFor([&] { return times.size() >= 2; }));
    // Each retry's stream comes and closes over loopback before the next backoff is armed.
    h.runFor(engine::minutes(10), [&] { return Probe::reconnectBackoffPending(*h.controller()); });
    // The first stream and one immediate retry, then 2, 4, 8, 16 and 30 s
    // (each with up to a quarter on top) apart: about twenty, not a loop.
    ASSERT_GE(times.size(), 18u);
    EXPECT_LE(times.size(), 30u);
    EXPECT_LT(times[1] - times[0], engine::seconds(1)) << "the first reconnect is immediate";
    for (std::size_t i = 2; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], engine::seconds(2)) << i;
        EXPECT_LE(times[i] - times[i - 1], engine::milliseconds(37500)) << i;
    }
    EXPECT_GE(times.back() - times[times.size() - 2], engine::seconds(30));
}

// --- Disposal while requests are held ---

TEST_F(ChatControllerStart, DisposingTheContainerWhileARequestIsHeldAppliesNothing) {
    struct Case {
        const char* held;
    };
    // "session read": the worker poll's read; "reattach read": a start over a
    // session that is down reads the session first.
    const Case cases[] = {{"create"}, {"stream"}, {"session read"}, {"reattach read"}};
    std::string held;
    backend.on("POST", "/go-api/agent/sessions", [&](const LoggedRequest& r) {
        const std::string id = Json::parse(r.body).value("assessment_uid", "");
        return held == "create" ? Reply::never() : Reply::json(200, sessionJson(id, 0, false));
    });
    backend.on("GET", "/go-api/agent/sessions/:id/stream",
               [&](const LoggedRequest&) { return held == "stream" ? Reply::never() : openStream(); });
    backend.on("GET", "/go-api/agent/sessions/:id", Reply::never());
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        endContainer();
        startContainer();
        held = c.held;
        const std::string id = "d" + std::to_string(i);
        const std::string key = "dispose" + std::to_string(i++);
        ChatSessionParams params;
        params.assessmentUid = id;
        adapterWith(params, key);
        auto started = h.controller(key)->initSession();
        if (held == "session read") {
            ASSERT_TRUE(h.waitFor([&] { return h.state(key).phase == Phase::streamConnected; }));
            h.runFor(engine::milliseconds(3100));
        }
        if (held == "reattach read") {
            ASSERT_TRUE(h.waitFor([&] { return h.state(key).phase == Phase::streamConnected; }));
            h.finish(started);
            h.controller(key)->disconnect();
            started = h.controller(key)->initSession();
        }
        ASSERT_TRUE(h.waitFor([&] { return backend.pendingCount() == 1; }));
        auto weak = std::weak_ptr<GoAgentSessionController>(h.controller(key));
        endContainer();
        backend.releasePending(Reply::json(200, sessionJson(id, 0, true)));
        h.runFor(engine::seconds(40));
        EXPECT_TRUE(started.isDone());
        if (started.hasError()) started.ignoreError();
        EXPECT_TRUE(weak.expired()) << "nothing keeps the controller after its work ended";
    }
    startContainer();
}

// --- Providers ---

TEST_F(ChatControllerStart, EachSessionProviderNotifiesOnlyForItsOwnField) {
    auto c = h.controller();
    struct Counts {
        int id = 0, status = 0, question = 0, messages = 0, streaming = 0;
    } n;
    auto l1 = container->listen(goAgentSessionIdProvider(kKey), [&](const auto&) { ++n.id; });
    auto l2 = container->listen(goAgentStatusProvider(kKey), [&](const auto&) { ++n.status; });
    auto l3 = container->listen(goAgentPendingQuestionProvider(kKey), [&](const auto&) { ++n.question; });
    auto l4 = container->listen(goAgentMessagesProvider(kKey), [&](const auto&) { ++n.messages; });
    auto l5 = container->listen(goAgentStreamingMessageProvider(kKey), [&](const auto&) { ++n.streaming; });

    struct Case {
        const char* name;
        std::function<void(GoAgentSessionStateChanges&)> change;
        Counts expected;  // totals after the change
    };
    auto session = AgentSession::fromJson(sessionJson("s1"));
    const Case cases[] = {
        {"agent status", [](auto& ch) { ch.agentStatus = AgentStatus::thinking; }, {0, 1, 0, 0, 0}},
        {"same agent status", [](auto& ch) { ch.agentStatus = AgentStatus::thinking; }, {0, 1, 0, 0, 0}},
        {"session", [&](auto& ch) { ch.session = session; }, {1, 1, 0, 0, 0}},
        {"same session id", [&](auto& ch) { ch.session = session; }, {1, 1, 0, 0, 0}},
        {"question", [](auto& ch) { ch.pendingQuestion = std::make_shared<const PendingQuestion>(); }, {1, 1, 1, 0, 0}},
        {"new equal message list", [](auto& ch) { ch.messages = makeSharedList<ChatMessage>({}); }, {1, 1, 1, 1, 0}},
        {"streaming text", [](auto& ch) { ch.streamingMessage = "hel"; }, {1, 1, 1, 1, 1}},
        {"same streaming text", [](auto& ch) { ch.streamingMessage = "hel"; }, {1, 1, 1, 1, 1}},
        {"runtime status only", [](auto& ch) { ch.runtimeStatus = SessionRuntimeStatus::running; }, {1, 1, 1, 1, 1}},
    };
    for (const Case& k : cases) {
        GoAgentSessionStateChanges changes;
        k.change(changes);
        c->copyState(changes);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(n.id, k.expected.id) << k.name;
        EXPECT_EQ(n.status, k.expected.status) << k.name;
        EXPECT_EQ(n.question, k.expected.question) << k.name;
        EXPECT_EQ(n.messages, k.expected.messages) << k.name;
        EXPECT_EQ(n.streaming, k.expected.streaming) << k.name;
    }
    EXPECT_EQ(container->read(goAgentSessionIdProvider(kKey)), std::optional<std::string>("s1"));
    EXPECT_EQ(container->read(goAgentStreamingMessageProvider(kKey)), "hel");
}

TEST_F(ChatControllerStart, TheControllerKeepsItsStateWhileNobodyWatches) {
    {
        auto watch = container->listen(goAgentMessagesProvider(kKey), [](const auto&) {});
        GoAgentSessionStateChanges changes;
        changes.streamingMessage = "kept";
        h.controller()->copyState(changes);
    }
    testing_support::pumpUntilIdle();
    EXPECT_EQ(h.state().streamingMessage, "kept");
}

// --- On the fake agent service ---

class ChatControllerOnFakeService : public ChatControllerStart {
protected:
    testing_support::FakeAgentService agent{backend};

    // A fresh container; with admin, the signed-in user is a maker administrator.
    void restartContainer(bool admin = false) {
        endContainer();
        engine::ProviderContainerOptions options;
        options.overrides.push_back(httpClientProvider.overrideWithValue(http));
        if (admin) options.overrides.push_back(vondiAdminStatusProvider.overrideWithValue(true));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        settle(container->read(vondiAdminStatusProvider.future()));
    }
    // Starts the controller of key for assessment uid and waits for the stream.
    std::string startOn(const std::string& key, const std::string& uid) {
        ChatSessionParams params;
        params.assessmentUid = uid;
        adapterWith(params, key);
        // Not settle(): moving the clock while the loopback works would run
        // timers the start arms before the test looks at them.
        auto started = h.controller(key)->initSession();
        EXPECT_TRUE(h.waitFor([&] { return started.isDone() && h.state(key).isConnected; }));
        if (started.hasError()) ADD_FAILURE() << failureOf(started);
        return h.state(key).session ? h.state(key).session->sessionId : std::string();
    }
    std::vector<std::string> callsSince(std::size_t from) const {
        const auto all = agent.callLog();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
};

TEST_F(ChatControllerOnFakeService, StartReadsTheStateOnlyForAnExistingTranscriptThenBootstrapsAndStreamsFromItsCursor) {
    struct Case {
        const char* name;
        bool existingTranscript;
        bool admin;
    };
    const Case cases[] = {{"new session", false, false},
                          {"new session, administrator", false, true},
                          {"existing transcript", true, false},
                          {"existing transcript, administrator", true, true}};
    agent.setReuseSessionsOnCreate(true);
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uid = "a" + std::to_string(i++);
        if (c.existingTranscript) {
            // An earlier start made the session; the agent wrote to it since.
            restartContainer();
            const std::string made = startOn(kKey, uid);
            agent.appendMessage(made, Json::object({{"role", "assistant"}, {"content", "earlier"}}));
        }
        restartContainer(c.admin);
        const std::size_t from = agent.callLog().size();
        const std::string id = startOn(kKey, uid);
        ASSERT_FALSE(id.empty());
        std::vector<std::string> expected = {"POST /sessions"};
        if (c.existingTranscript) expected.push_back("GET " + id + "/state");
        expected.push_back("GET " + id + "/chat-sync/bootstrap");
        expected.push_back("GET " + id + "/stream");
        EXPECT_EQ(callsSince(from), expected);

        const auto bootstraps = agent.requestsFor(id, "/chat-sync/bootstrap");
        ASSERT_FALSE(bootstraps.empty());
        EXPECT_EQ(bootstraps.back().queryValue("messages_limit"), std::optional<std::string>("200"));
        EXPECT_EQ(bootstraps.back().queryValue("include_compaction"),
                  c.admin ? std::optional<std::string>("true") : std::nullopt);
        const auto streams = agent.requestsFor(id, "/stream");
        ASSERT_FALSE(streams.empty());
        EXPECT_EQ(streams.back().queryValue("sync_version"), std::optional<std::string>("2"));
        const std::string cursor = "v2:" + std::to_string(agent.session(id)->revisions.event);
        EXPECT_EQ(streams.back().header("Last-Event-ID"), std::optional<std::string>(cursor));
        EXPECT_EQ(h.state().messages->size(), c.existingTranscript ? 1u : 0u);
    }
}

TEST_F(ChatControllerOnFakeService, ProtocolOneStreamsThePlainUrlAndFetchesTheStateASecondAfterConnected) {
    struct Case {
        const char* name;
        bool snapshotFirst;
        std::size_t stateFetches;
    };
    const Case cases[] = {{"no transcript snapshot", false, 1}, {"a transcript snapshot first", true, 0}};
    agent.setProtocolVersion(1);
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartContainer();
        const std::string id = startOn(kKey, "p" + std::to_string(i++));
        ASSERT_FALSE(id.empty());
        const auto streams = agent.requestsFor(id, "/stream");
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_FALSE(streams[0].queryValue("sync_version").has_value());
        EXPECT_FALSE(streams[0].header("Last-Event-ID").has_value());
        // "connected" was handled: the fallback is armed.
        ASSERT_TRUE(h.waitFor([&] { return Probe::legacyFallbackPending(*h.controller()); }));
        EXPECT_FALSE(Probe::transcriptBootstrapped(*h.controller()));
        if (c.snapshotFirst) {
            agent.sendTranscriptSnapshot(id);
            ASSERT_TRUE(h.waitFor([&] { return Probe::transcriptBootstrapped(*h.controller()); }));
        }
        h.runFor(engine::milliseconds(990));
        EXPECT_EQ(agent.requestsFor(id, "/state").size(), 0u) << "before the second is up";
        h.runFor(engine::milliseconds(20));
        h.waitFor([&] { return agent.requestsFor(id, "/state").size() >= c.stateFetches; });
        h.runFor(engine::seconds(5));
        EXPECT_EQ(agent.requestsFor(id, "/state").size(), c.stateFetches);
    }
}

TEST_F(ChatControllerOnFakeService, ARecreatedSessionBootstrapsItsOwnTranscriptAndStreamsFromItsCursor) {
    const std::string old = startOn(kKey, "a1");
    for (int i = 0; i < 3; ++i) agent.appendMessage(old, Json::object({{"role", "assistant"}, {"content", "old"}}));
    ASSERT_TRUE(h.waitFor([&] { return Probe::chatRevisions(*h.controller()).event == 3; }));

    agent.removeSession(old);
    // The closed stream arrives over loopback; the retry that finds the
    // session gone is timed from it.
    ASSERT_TRUE(h.waitFor([&] { return !h.state().isConnected; }));
    h.runFor(engine::seconds(5));
    ASSERT_TRUE(h.waitFor([&] { return h.state().isConnected && h.state().session->sessionId != old; }));
    const std::string fresh = h.state().session->sessionId;
    // The old session's revisions say nothing about the new one.
    EXPECT_TRUE(Probe::durableChatActive(*h.controller()));
    EXPECT_EQ(Probe::chatEventCursor(*h.controller()), std::optional<std::string>("v2:0"));
    const auto streams = agent.requestsFor(fresh, "/stream");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].queryValue("sync_version"), std::optional<std::string>("2"));
    EXPECT_EQ(streams[0].header("Last-Event-ID"), std::optional<std::string>("v2:0"));

    const std::string reply = agent.appendMessage(fresh, Json::object({{"role", "assistant"}, {"content", "new"}}));
    ASSERT_TRUE(h.waitFor([&] {
        const auto& shown = *h.state().messages;
        return std::any_of(shown.begin(), shown.end(), [&](const ChatMessage& m) { return m.id == reply; });
    }));
}

TEST_F(ChatControllerOnFakeService, DisposingTheContainerWhileASyncRequestIsHeldAppliesNothing) {
    struct Case {
        const char* held;
        testing_support::AgentRoute route;
    };
    using testing_support::AgentRoute;
    const Case cases[] = {{"bootstrap", AgentRoute::bootstrap},
                          {"change page", AgentRoute::changes},
                          {"state fetch", AgentRoute::state}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        restartContainer();
        const std::string key = "held" + std::to_string(i);
        ChatSessionParams params;
        params.assessmentUid = "h" + std::to_string(i++);
        adapterWith(params, key);
        // The state is fetched by the compatibility fallback a second after "connected".
        agent.setProtocolVersion(c.route == AgentRoute::state ? 1 : 2);
        if (c.route != AgentRoute::changes) {
            agent.addFault({.route = c.route, .kind = testing_support::AgentFault::Kind::hold});
        }
        auto started = h.controller(key)->initSession();
        if (c.route == AgentRoute::state) {
            // The fallback is timed from "connected", which arrives over loopback.
            ASSERT_TRUE(h.waitFor([&] { return Probe::legacyFallbackPending(*h.controller(key)); }));
            h.runFor(engine::milliseconds(1100));
        }
        if (c.route == AgentRoute::changes) {
            h.finish(started);
            ASSERT_TRUE(h.waitFor([&] { return h.state(key).isConnected; }));
            agent.addFault({.route = c.route, .kind = testing_support::AgentFault::Kind::hold});
            agent.touch(h.state(key).session->sessionId);
        }
        ASSERT_TRUE(h.waitFor([&] { return agent.heldCount() == 1; }));
        auto weak = std::weak_ptr<GoAgentSessionController>(h.controller(key));
        endContainer();
        const std::size_t calls = agent.callLog().size();
        ASSERT_TRUE(agent.releaseHeld());
        h.runFor(engine::seconds(40));
        EXPECT_TRUE(started.isDone());
        if (started.hasError()) started.ignoreError();
        EXPECT_EQ(agent.callLog().size(), calls) << "nothing follows the released reply";
        EXPECT_TRUE(weak.expired()) << "nothing keeps the controller after its work ended";
        startContainer();
    }
    agent.setProtocolVersion(2);
}

TEST_F(ChatControllerOnFakeService, StartsThenBacksOffWhenEveryStreamIsClosed) {
    agent.setProtocolVersion(1);
    ChatSessionParams params;
    params.assessmentUid = "a1";
    adapterWith(params);
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    const std::string id = agent.onlySession().id;
    EXPECT_EQ(h.state().session->sessionId, id);
    EXPECT_EQ(agent.onlySession().createBody["assessment_uid"], "a1");
    ASSERT_FALSE(agent.callLog().empty());
    EXPECT_EQ(agent.callLog().front(), "POST /sessions");
    EXPECT_EQ(agent.requestsFor(id, "/stream").size(), 1u);

    agent.addFault({.route = testing_support::AgentRoute::stream,
                    .kind = testing_support::AgentFault::Kind::closeEvent,
                    .count = 1000});
    agent.sendClose(id);
    ASSERT_TRUE(h.waitFor([&] { return !h.state().isConnected; }));
    h.runFor(engine::minutes(10), [&] { return Probe::reconnectBackoffPending(*h.controller()); });
    const std::size_t streams = agent.requestsFor(id, "/stream").size();
    EXPECT_GE(streams, 18u);
    EXPECT_LE(streams, 30u);
    EXPECT_EQ(agent.sessionIds().size(), 1u);
}

// --- A change of the signed-in user ---

class ChatControllerUserChange : public session_testing::SessionTest {
protected:
    ControllerHarness h{backend, *clock, container};
};

TEST_F(ChatControllerUserChange, AnotherUserNeverSeesOrReachesThePreviousUsersSession) {
    knowUser("user-ann", "ann@example.com");
    knowUser("user-bob", "bob@example.com");
    backend.onSequence("POST", "/go-api/agent/sessions",
                       {Reply::json(200, sessionJson("s-ann", 0, true)), Reply::json(200, sessionJson("s-bob", 0, true))});
    backend.on("GET", streamPath("s-ann"), openStream());
    backend.on("GET", streamPath("s-bob"), openStream());
    signIn(account("cognito-ann", "ann@example.com"));
    // Not a files chat: every controller starts again for the next user.
    h.registerAdapter(std::make_shared<TestAdapter>(kKey, ChatSessionParams{}));
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    GoAgentSessionStateChanges transcript;
    ChatMessage message;
    message.id = "m1";
    message.content = "Ann's secret";
    transcript.messages = makeSharedList<ChatMessage>({message});
    h.controller()->copyState(transcript);
    const std::size_t before = backend.requests().size();

    identity->signIn(account("cognito-bob", "bob@example.com"));
    ASSERT_TRUE(h.waitFor([&] {
        const UserPtr* user = container->read(authControllerProvider).valueOrNull();
        return user && *user && (*user)->id == "user-bob";
    }));
    EXPECT_FALSE(h.state().session.has_value());
    EXPECT_TRUE(h.state().messages->empty());
    EXPECT_EQ(h.state().phase, Phase::idle);

    h.runFor(engine::seconds(60));
    h.finish(h.controller()->initSession());
    ASSERT_TRUE(h.waitFor([&] { return h.state().phase == Phase::ready; }));
    EXPECT_EQ(h.state().session->sessionId, "s-bob");
    for (std::size_t i = before; i < backend.requests().size(); ++i) {
        EXPECT_EQ(backend.requests()[i].path.find("s-ann"), std::string::npos) << backend.requests()[i].path;
    }
}

}  // namespace chat_controller_start_testing
