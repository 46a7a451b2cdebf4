#pragma once

// A scripted agent service on a FakeBackend: sessions, the durable chat
// projection (transcript, admissions, triggers, each with a revision, and an
// event revision counting every change), the bootstrap and the change feed,
// the session event stream with replay after "Last-Event-ID", state replies
// and the session commands. Faults apply to the next N calls of a route.
//
//   FakeBackend backend;
//   FakeAgentService agent(backend);
//   ... the client creates a session, bootstraps, connects ...
//   agent.streamToken(id, "Hel");  agent.finishTurn(id);
//   EXPECT_EQ(ids(controllerMessages), agent.transcriptIds(id));

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "testing/fake_backend.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class FakeStore;

// The calls a fault can aim at.
enum class AgentRoute {
    createSession,  // POST /sessions
    getSession,     // GET /sessions/<id>
    state,          // GET .../state
    bootstrap,      // GET .../chat-sync/bootstrap
    changes,        // GET .../chat-sync/changes
    stream,         // GET .../stream
    sendMessage,    // POST .../messages
    command,        // POST .../command
    slashCommand,   // POST .../slash-command
    triggers,       // GET, POST .../triggers and PATCH, DELETE .../triggers/<id>
    other,          // answer, permission, rewind, auto-answer, messages, history pages, tasks, completion and its telemetry
};

struct AgentFault {
    enum class Kind {
        status,      // answer `status` with {"error": body}
        delay,       // the normal answer, `delay` later on the engine clock
        hold,        // the normal answer, held until releaseHeld()
        drop,        // the connection closes without an answer
        brokenStream,  // stream: "connected" and the replay, then a transport error
        closeEvent,  // stream: "connected" and the replay, then a "close" event and the end
        feedGap,     // changes: the page leaves out its second change (or its only one)
    };
    AgentRoute route = AgentRoute::other;
    Kind kind = Kind::status;
    // How many of the next calls of the route it hits.
    int count = 1;
    int status = 500;
    std::string body = "fault";
    engine::Duration delay{0};
};

// One event the stream carried, with the event revision it belongs to.
struct AgentStreamEvent {
    std::int64_t id = 0;  // the "id:" line
    std::string name;
    vondi::Json data;
    // chat.changed: the revision it announces; other events: the revision in force.
    std::int64_t revision = 0;
};

struct AgentRevisions {
    std::int64_t event = 0;
    std::int64_t transcript = 0;
    std::int64_t triggers = 0;
    std::int64_t admissions = 0;
    std::int64_t transcriptGeneration = 0;
    vondi::Json toJson() const;
    bool operator==(const AgentRevisions&) const = default;
};

struct FakeAgentSession {
    std::string id;
    std::string agentType = "build";
    std::string status = "idle";  // runtime status
    bool workerConnected = true;
    std::optional<std::string> dispatchPolicy;
    // The create request's body.
    vondi::Json createBody = vondi::Json::object();
    bool gone = false;

    // The durable projection.
    std::vector<vondi::Json> transcript;
    std::vector<vondi::Json> admissions;
    std::vector<vondi::Json> triggers;
    AgentRevisions revisions;
    // One entry per change, in event revision order (revisions after it).
    std::vector<vondi::Json> changes;
    // Changes at or below this event revision are no longer served (410).
    std::int64_t feedHorizon = 0;
    std::int64_t stateVersion = 0;
    std::int64_t messageSequence = 0;

    // The text of the turn being streamed; token offsets count its UTF-8 bytes.
    std::string streamingText;
    // Keys merged into every state reply (tests set what they need).
    vondi::Json stateExtras = vondi::Json::object();
    std::vector<AgentStreamEvent> events;
    std::vector<std::string> commands;
    std::vector<std::string> slashInputs;
};

class FakeAgentService {
public:
    // Registers the routes under "/go-api/agent" on backend (first, so they
    // win over routes the test adds later for the same paths).
    explicit FakeAgentService(FakeBackend& backend);
    ~FakeAgentService();
    FakeAgentService(const FakeAgentService&) = delete;
    FakeAgentService& operator=(const FakeAgentService&) = delete;

    // ---- sessions ----
    // A create names a new session "sess-<n>"; with reuse on, a create whose
    // context (every body key but "skip_worker_ready") matches an existing
    // session answers with that session.
    void setReuseSessionsOnCreate(bool reuse) { reuseOnCreate_ = reuse; }
    // Defaults for sessions created from now on.
    void setWorkerConnectedOnCreate(bool connected) { workerOnCreate_ = connected; }
    void setDispatchPolicyOnCreate(std::optional<std::string> policy) { dispatchOnCreate_ = std::move(policy); }
    // 2 for the durable protocol (default); anything else keeps clients on compatibility sync.
    void setProtocolVersion(int version) { protocolVersion_ = version; }
    // Sent-message replies without "admission_id" and/or "event_cursor".
    void setSendReplyOmits(bool admissionId, bool eventCursor) {
        omitAdmissionId_ = admissionId;
        omitEventCursor_ = eventCursor;
    }
    // The reply of a session command ("compact", "reasoning", ...), instead of the default.
    void setCommandReply(std::string command, vondi::Json reply) { commandReplies_[std::move(command)] = std::move(reply); }
    void setSlashReply(vondi::Json reply) { slashReply_ = std::move(reply); }
    // Replies by input, for inputs setSlashReply does not answer (a non-object
    // from the script falls through to the default).
    void setSlashReplies(std::function<vondi::Json(const std::string& input)> script) { slashScript_ = std::move(script); }
    // The command catalogue served at GET /slash-commands (a list of command objects).
    void setSlashCommands(vondi::Json commands) { slashCommands_ = std::move(commands); }
    // Completions for POST .../completion: the answer for (prefix, suffix), sent
    // `delay` later on the engine clock. Without one the reply is "".
    using CompletionScript = std::function<std::string(const std::string& prefix, const std::string& suffix)>;
    void setCompletions(CompletionScript script, engine::Duration delay = engine::Duration(0)) {
        completions_ = std::move(script);
        completionDelay_ = delay;
    }
    // A fixed 200 reply for "METHOD /suffix" of every session among the other
    // calls (answer, permission, rewind, auto-answer, history, tasks).
    void setReply(const std::string& method, const std::string& suffix, vondi::Json reply) {
        replies_[method + " " + suffix] = std::move(reply);
    }
    // Answers every message sent from now on with a short reply of its own,
    // one step each `step` on the engine clock: a tool step that reads the
    // session's context, then the words of an answer naming what was asked,
    // streamed as tokens, then the finished turn (an assistant message with
    // the tool part and the text).
    void setCannedReplies(bool on, engine::Duration step = std::chrono::milliseconds(150)) {
        cannedReplies_ = on;
        cannedStep_ = step;
    }
    // The words of the canned reply to a message.
    static std::string cannedReplyText(const std::string& asked);
    // Keeps the sessions (their context and transcript) in store: those it
    // holds already are served again, and every later change is written too.
    void keepSessionsIn(std::shared_ptr<FakeStore> store);

    // Adds a session directly (not through a request).
    FakeAgentSession& addSession(std::string id);
    FakeAgentSession* session(const std::string& id);
    const FakeAgentSession* session(const std::string& id) const;
    FakeAgentSession& onlySession();
    std::vector<std::string> sessionIds() const;
    void setWorkerConnected(const std::string& id, bool connected);
    // Later calls for the session answer 404; open streams end.
    void removeSession(const std::string& id);

    // ---- the projection (each change bumps the event revision and announces it) ----
    // Appends a transcript message (id, role, content, sequence and
    // timeline_order filled when missing); returns its id.
    std::string appendMessage(const std::string& id, vondi::Json message);
    // Replaces the message with the same id.
    void updateMessage(const std::string& id, vondi::Json message);
    // A new transcript generation with no messages.
    void clearTranscript(const std::string& id);
    void addTrigger(const std::string& id, vondi::Json trigger);
    // A change that moves only the event revision (or, with triggers, also
    // the triggers revision), announced or not.
    void touch(const std::string& id, bool triggers = false, bool announce = true);
    // Changes at or below the revision answer 410 from now on.
    void forgetChangesThrough(const std::string& id, std::int64_t revision);

    // ---- live events ----
    // Records the event and pushes it to the session's open streams.
    void emit(const std::string& id, const std::string& name, vondi::Json data);
    // "token" with the text's UTF-8 byte offset in the turn; the turn's text grows.
    void streamToken(const std::string& id, const std::string& text);
    // "token" at a given offset, the turn's text unchanged (replays, overlaps, gaps).
    void streamTokenAt(const std::string& id, const std::string& text, std::int64_t offset);
    // The streamed text becomes an assistant message; then "complete".
    std::string finishTurn(const std::string& id, const std::string& finishReason = "stop");
    void heartbeat(const std::string& id) { emit(id, "heartbeat", vondi::Json::object()); }
    // "transcript.snapshot" of the whole transcript.
    void sendTranscriptSnapshot(const std::string& id);
    // A "close" event on the open streams, then their end.
    void sendClose(const std::string& id);
    // Cuts the open streams of the session (the client reads an end).
    void breakStreams(const std::string& id);
    // Open streams of the session. Agent streams are matched to sessions in
    // the order they open; streams of other paths on the backend are passed over.
    std::vector<std::shared_ptr<EventStream>> openStreams(const std::string& id) const;
    // Open streams of the session whose client is still connected.
    std::size_t connectedStreamCount(const std::string& id) const;

    // ---- faults ----
    void addFault(AgentFault fault);
    // Answers the oldest held call with the answer computed when it arrived.
    // False when nothing is held.
    bool releaseHeld();
    std::size_t heldCount() const { return held_.size(); }

    // ---- what the client did ----
    // Transcript ids of the session, in order.
    std::vector<std::string> transcriptIds(const std::string& id) const;
    // Requests to the agent routes of the session (path suffix after the session id, e.g. "/state").
    std::vector<LoggedRequest> requestsFor(const std::string& id, const std::string& suffix) const;
    // Every agent request, in order, as "METHOD path-suffix" ("POST /sessions", "GET sess-1/state").
    std::vector<std::string> callLog() const;
    // Each stream the service answered, in order: its session and the
    // sessions whose agent streams were still connected as it arrived.
    struct StreamOpening {
        std::string sessionId;
        std::vector<std::string> openSessions;
    };
    const std::vector<StreamOpening>& streamOpenings() const { return streamOpenings_; }

    static constexpr const char* kBase = "/go-api/agent";

private:
    struct PendingStream {
        std::string sessionId;
    };
    struct Held {
        Reply reply;
    };

    // A fault kind only some routes know (broken stream, close event, feed gap).
    using Special = std::optional<AgentFault::Kind>;
    Reply answer(AgentRoute route, const LoggedRequest& request, const std::function<Reply(Special)>& normal);
    std::optional<AgentFault> takeFault(AgentRoute route);
    Reply createSession(const LoggedRequest& request);
    Reply getSession(const LoggedRequest& request);
    Reply state(const LoggedRequest& request);
    Reply bootstrap(const LoggedRequest& request);
    Reply changes(const LoggedRequest& request, bool gap);
    Reply stream(const LoggedRequest& request, Special fault);
    Reply sendMessage(const LoggedRequest& request);
    Reply command(const LoggedRequest& request);
    Reply slashCommand(const LoggedRequest& request);
    Reply completion(const LoggedRequest& request);
    Reply triggers(const LoggedRequest& request);
    Reply other(const LoggedRequest& request);
    Reply historyPage(const FakeAgentSession& session, const LoggedRequest& request);

    vondi::Json sessionJson(const FakeAgentSession& session) const;
    vondi::Json stateJson(const FakeAgentSession& session) const;
    // Records a change with the session's revisions and announces it.
    void recordChange(FakeAgentSession& session, std::vector<std::string> projections, bool announce = true);
    void push(FakeAgentSession& session, const AgentStreamEvent& event);
    void adoptNewStreams();
    engine::Future<void> playCannedReply(std::string id, std::string asked);
    void keep(const FakeAgentSession& session);
    static std::string frame(const AgentStreamEvent& event);
    std::string nowText() const;

    FakeBackend& backend_;
    std::shared_ptr<int> alive_;
    std::map<std::string, FakeAgentSession> sessions_;
    std::vector<std::string> order_;
    int nextSession_ = 1;
    int nextMessage_ = 1;
    int nextAdmission_ = 1;
    int nextTrigger_ = 1;
    std::int64_t nextEventId_ = 1;
    bool reuseOnCreate_ = false;
    bool workerOnCreate_ = true;
    std::optional<std::string> dispatchOnCreate_;
    int protocolVersion_ = 2;
    bool omitAdmissionId_ = false;
    bool omitEventCursor_ = false;
    std::map<std::string, vondi::Json> commandReplies_;
    vondi::Json slashReply_;
    vondi::Json slashCommands_ = vondi::Json::array();
    std::function<vondi::Json(const std::string&)> slashScript_;
    CompletionScript completions_;
    engine::Duration completionDelay_{0};
    std::map<std::string, vondi::Json> replies_;
    std::deque<AgentFault> faults_;
    std::deque<Held> held_;
    // Stream replies answered but not yet seen opening, oldest first.
    std::deque<PendingStream> pendingStreams_;
    std::size_t streamsSeen_ = 0;
    std::vector<std::pair<std::string, std::shared_ptr<EventStream>>> streams_;
    std::vector<StreamOpening> streamOpenings_;
    bool cannedReplies_ = false;
    engine::Duration cannedStep_{0};
    int nextCanned_ = 1;
    std::shared_ptr<FakeStore> store_;
};

}  // namespace testing_support
