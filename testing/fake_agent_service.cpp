/*
 * Plays an agent chat service over HTTP and event streams on a FakeBackend, so a client can be
 * driven through sessions, messages, commands, triggers and scripted faults. Requests pass through
 * answer(), which applies a fault or the 404 for a missing session before a route handler runs. A
 * handler or a test changes a FakeAgentSession, moves the matching projection revision, then calls
 * recordChange(), which adds to the change feed, stores the session and may announce it.
 * Announcements and live events go through push() to the open streams and stay in the session's
 * event list for replay on reconnect. Event revisions number the feed's entries without gaps, and
 * cursors, paging and replay rest on that.
 */
#include "testing/fake_agent_service.h"

#include "engine/async/timer.h"
#include "testing/fake_store.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace testing_support {

using vondi::Json;

namespace {

// The collection path; the session routes, other() and requestsFor() build on it, so all of them
// agree on where an id starts.
const std::string kSessions = std::string(FakeAgentService::kBase) + "/sessions";

// "v2:<n>" trimmed; none for any other form.
std::optional<std::int64_t> agentCursorRevision(std::string_view text) {
    while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
    // Only ASCII whitespace around the whole text is forgiven. " v2:12 " gives 12, while "v2: 12"
    // fails because from_chars does not skip blanks.
    if (!text.starts_with("v2:")) return std::nullopt;
    text.remove_prefix(3);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole rest must be digits: "v2:" has none, "v2:5x" leaves a tail, and a number beyond 64
    // bits sets error. "v2:-1" parses, so the sign needs its own check. Zero is valid and means
    // before the first change.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The inverse of agentCursorRevision: what this writes is read back as the same revision.
std::string agentCursor(std::int64_t revision) { return "v2:" + std::to_string(revision); }

// A missing key, a value that is no string and an object that is no object all give "", so callers
// cannot tell absent from empty and treat both as not given.
std::string textOf(const Json& object, std::string_view key) {
    const Json* value = object.is_object() ? object.findMember(key) : nullptr;
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// An empty, malformed or non-object body becomes {}, so handlers can look up members without
// checks and a bad body is answered like an empty one rather than with an error.
Json bodyOf(const LoggedRequest& request) {
    if (request.body.empty()) return Json::object();
    try {
        Json body = Json::parse(request.body);
        return body.is_object() ? body : Json::object();
    } catch (...) {
        return Json::object();
    }
}

Json notFound(const std::string& what) { return Json::object({{"error", what + " not found"}}); }

}  // namespace

// A snapshot by value: changes, announcements and replies hold the numbers as they were at that
// moment. Counters must therefore be moved before this is called.
Json AgentRevisions::toJson() const {
    return Json::object({{"event", event},
                         {"transcript", transcript},
                         {"triggers", triggers},
                         {"admissions", admissions},
                         {"transcript_generation", transcriptGeneration}});
}

// alive_ is a token without content: routes and coroutines hold weak pointers to it, and it
// expires with this object. That lets them test for the fake's end without touching `this`.
FakeAgentService::FakeAgentService(FakeBackend& backend) : backend_(backend), alive_(std::make_shared<int>(0)) {
    // The backend may outlive the fake: its routes then answer 503.
    auto guarded = [this, alive = std::weak_ptr<int>(alive_)](AgentRoute route,
                                                              std::function<Reply(const LoggedRequest&, Special)> handler) {
        // The expiry test must come before answer(), the first use of `this`. The handler is
        // wrapped again so that answer() decides whether it runs, and with which special kind.
        return [this, alive, route, handler = std::move(handler)](const LoggedRequest& request) {
            if (alive.expired()) return Reply::json(503, Json::object({{"error", "agent service gone"}}));
            return answer(route, request, [&](Special kind) { return handler(request, kind); });
        };
    };
    // For handlers that behave the same under any special kind, which is dropped here. Changes and
    // stream are registered through guarded() directly because they act on it.
    auto on = [this, guarded](const char* method, const std::string& pattern, AgentRoute route,
                              Reply (FakeAgentService::*handler)(const LoggedRequest&)) {
        backend_.on(method, pattern,
                    guarded(route, [this, handler](const LoggedRequest& request, Special) { return (this->*handler)(request); }));
    };
    const std::string one = kSessions + "/:id";
    on("POST", kSessions, AgentRoute::createSession, &FakeAgentService::createSession);
    on("GET", one + "/state", AgentRoute::state, &FakeAgentService::state);
    on("GET", one + "/chat-sync/bootstrap", AgentRoute::bootstrap, &FakeAgentService::bootstrap);
    backend_.on("GET", one + "/chat-sync/changes",
                guarded(AgentRoute::changes, [this](const LoggedRequest& request, Special kind) {
                    // The feed knows one special kind, so it is reduced to a flag; any other kind
                    // gives the normal page.
                    return changes(request, kind == AgentFault::Kind::feedGap);
                }));
    backend_.on("GET", one + "/stream", guarded(AgentRoute::stream, [this](const LoggedRequest& request, Special kind) {
                    return stream(request, kind);
                }));
    on("POST", one + "/messages", AgentRoute::sendMessage, &FakeAgentService::sendMessage);
    on("POST", one + "/command", AgentRoute::command, &FakeAgentService::command);
    on("POST", one + "/slash-command", AgentRoute::slashCommand, &FakeAgentService::slashCommand);
    on("POST", one + "/completion", AgentRoute::other, &FakeAgentService::completion);
    backend_.on("GET", std::string(kBase) + "/slash-commands",
                guarded(AgentRoute::other, [this](const LoggedRequest&, Special) {
                    return Reply::json(200, Json::object({{"commands", slashCommands_}}));
                }));
    for (const char* method : {"GET", "POST"}) on(method, one + "/triggers", AgentRoute::triggers, &FakeAgentService::triggers);
    for (const char* method : {"PATCH", "DELETE"}) {
        on(method, one + "/triggers/:trigger", AgentRoute::triggers, &FakeAgentService::triggers);
    }
    on("GET", one, AgentRoute::getSession, &FakeAgentService::getSession);
    // The wildcard also covers the specific paths above, so it is registered after them. It also
    // takes paths under "by-assessment", which stands where a session id would.
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
        on(method, one + "/*", AgentRoute::other, &FakeAgentService::other);
    }
}

FakeAgentService::~FakeAgentService() = default;

// ---- sessions ----

FakeAgentSession& FakeAgentService::addSession(std::string id) {
    // Adding a known id returns the session as it is, with its transcript and settings untouched.
    // The on-create defaults apply to new sessions only, and order_ gets each id once, in order of
    // creation.
    auto [it, added] = sessions_.try_emplace(id);
    if (added) {
        it->second.id = id;
        it->second.workerConnected = workerOnCreate_;
        it->second.dispatchPolicy = dispatchOnCreate_;
        order_.push_back(id);
    }
    return it->second;
}

FakeAgentSession* FakeAgentService::session(const std::string& id) {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

const FakeAgentSession* FakeAgentService::session(const std::string& id) const {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

FakeAgentSession& FakeAgentService::onlySession() {
    // Sessions that were removed still count, since removeSession() only marks them.
    if (sessions_.size() != 1) throw std::logic_error("expected one agent session, have " + std::to_string(sessions_.size()));
    return sessions_.begin()->second;
}

std::vector<std::string> FakeAgentService::sessionIds() const { return order_; }

void FakeAgentService::setWorkerConnected(const std::string& id, bool connected) {
    if (auto* s = session(id)) s->workerConnected = connected;
}

// The session stays in the map marked gone: requests for it get 404, its id is not handed out
// again, and the mark is stored so that it is still gone after a reload. An unknown id is ignored.
void FakeAgentService::removeSession(const std::string& id) {
    auto* s = session(id);
    if (!s) return;
    s->gone = true;
    keep(*s);
    for (auto& stream : openStreams(id)) stream->close();
}

// ---- canned replies ----

std::string FakeAgentService::cannedReplyText(const std::string& asked) {
    std::string question(asked);
    // For a question of blanks only, the first search finds nothing and the erase empties the
    // string. The second search then gives npos, and npos + 1 wraps to 0, so erasing from 0 is
    // still valid.
    question.erase(0, question.find_first_not_of(" \t\r\n"));
    question.erase(question.find_last_not_of(" \t\r\n") + 1);
    if (question.size() > 200) question = question.substr(0, 200) + "…";
    return "You asked: \u201C" + question +
           "\u201D I read this assessment's records (one tool step). This is the local demo service, so "
           "this is a canned answer: nothing was analysed, and a real service would answer from the estate.";
}

// Plays one assistant turn in timed steps: status running, a tool part running and then completed,
// the text in small tokens, then the stored message, the complete event and status idle. The id
// and question are taken by value because the coroutine outlives the request that started it.
engine::Future<void> FakeAgentService::playCannedReply(std::string id, std::string asked) {
    const std::weak_ptr<int> alive = alive_;
    const std::string turn = std::to_string(nextCanned_++);
    // Must be asked after every delay, since the fake may have been destroyed or the session
    // removed meanwhile. It looks at the local weak pointer first and only then uses `this`. No
    // suspension lies between a check and the code it covers, so the answer holds until the next
    // delay.
    auto live = [&] {
        if (alive.expired()) return false;
        const FakeAgentSession* s = session(id);
        return s && !s->gone;
    };
    Json tool = Json::object({{"tool_call_id", "call-canned-" + turn},
                              {"name", "read_assessment"},
                              {"arguments", Json::object({{"question", asked}})}});
    // Captures `tool` by reference, so the output added later shows in the completed part. Both
    // forms carry the same part id for the turn, which marks them as one part that progresses.
    auto toolPart = [&](const char* status) {
        Json part = Json::object({{"id", "part-canned-tool-" + turn}, {"type", "tool"}, {"status", status}, {"tool", tool}});
        return part;
    };
    // The session runs while it answers, as a real one reports, so the panel shows it working.
    auto runtime = [&](const char* status) {
        // Only valid while the session exists, as it dereferences the lookup. The old status is
        // taken by the exchange, so the event names the state that was really left.
        FakeAgentSession& s = *session(id);
        const std::string old = std::exchange(s.status, status);
        emit(id, "status_changed", Json::object({{"old_status", old}, {"new_status", status}}));
    };
    runtime("running");
    co_await engine::delay(cannedStep_);
    if (!live()) co_return;
    emit(id, "part", Json::object({{"part", toolPart("running")}}));
    co_await engine::delay(cannedStep_);
    if (!live()) co_return;
    tool["output"] = "The assessment's records were read.";
    emit(id, "part", Json::object({{"part", toolPart("completed")}}));
    // A few words a step, so the stream is seen growing.
    const std::string text = cannedReplyText(asked);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        // Each chunk ends just after a space, so the chunks joined give the text exactly. For the
        // question "hi" the first chunk is "You asked: “hi” I " and the next starts at "read". The
        // last chunk ends at the text's end, where no space is found.
        for (int words = 0; words < 4 && end < text.size(); ++words) {
            const std::size_t space = text.find(' ', end);
            end = space == std::string::npos ? text.size() : space + 1;
        }
        co_await engine::delay(cannedStep_);
        if (!live()) co_return;
        streamToken(id, text.substr(at, end - at));
        at = end;
    }
    co_await engine::delay(cannedStep_);
    if (!live()) co_return;
    FakeAgentSession& s = *session(id);
    // The streamed text is dropped before the whole message is appended; otherwise the session
    // would hold the answer both as streaming text and as a transcript message when the change is
    // recorded.
    s.streamingText.clear();
    Json parts = Json::array({toolPart("completed"), Json::object({{"id", "part-canned-text-" + turn}, {"type", "text"}, {"text", text}})});
    appendMessage(id, Json::object({{"role", "assistant"}, {"content", text}, {"parts", std::move(parts)}}));
    emit(id, "complete", Json::object({{"finish_reason", "stop"}}));
    runtime("idle");
}

// ---- kept sessions ----

void FakeAgentService::keepSessionsIn(std::shared_ptr<FakeStore> store) {
    // Loads what keep() stored: agent type, create body, gone flag and transcript. Triggers,
    // admissions, live events and the change feed start afresh, so the event revision of a
    // restored session begins at 0 and matches its empty feed.
    store_ = std::move(store);
    for (const FakeRecord& record : store_->list("agent-session")) {
        FakeAgentSession& s = addSession(record.id);
        s.agentType = textOf(record.body, "agent_type").empty() ? s.agentType : textOf(record.body, "agent_type");
        s.createBody = record.body.value("create", Json::object());
        s.gone = record.body.value("gone", false);
        for (const Json& message : record.body.value("transcript", Json::array())) s.transcript.push_back(message);
        // Numbering goes on from the restored messages: with three of them, the next appended
        // message gets sequence 4.
        s.messageSequence = static_cast<std::int64_t>(s.transcript.size());
        s.revisions.transcript = s.messageSequence;
    }
    auto counter = [&](const char* name, int& into) {
        // Counters only move up, so ids already handed out here are not repeated when the store
        // holds a lower number. A name without a stored value leaves its counter alone.
        if (auto kept = store_->value(std::string("agent-") + name)) into = std::max(into, std::stoi(*kept));
    };
    counter("session", nextSession_);
    counter("message", nextMessage_);
    counter("admission", nextAdmission_);
}

// Writes the session together with the id counters in one transaction, so that a reload does not
// find a message whose id the counter would give out again. Without a store it does nothing, so
// callers need not ask.
void FakeAgentService::keep(const FakeAgentSession& s) {
    if (!store_) return;
    store_->transaction([&] {
        store_->put({.kind = "agent-session",
                     .id = s.id,
                     .body = Json::object({{"agent_type", s.agentType},
                                           {"create", s.createBody},
                                           {"gone", s.gone},
                                           {"transcript", Json(s.transcript)}})});
        // The keys must match the ones keepSessionsIn() builds from "agent-" and the counter's
        // name.
        store_->setValue("agent-session", std::to_string(nextSession_));
        store_->setValue("agent-message", std::to_string(nextMessage_));
        store_->setValue("agent-admission", std::to_string(nextAdmission_));
    });
}

// ---- the projection ----

std::string FakeAgentService::appendMessage(const std::string& id, Json message) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    if (!message.is_object()) message = Json::object();
    if (textOf(message, "id").empty()) message["id"] = "msg-" + std::to_string(nextMessage_++);
    if (!message.contains("role")) message["role"] = "assistant";
    if (!message.contains("content")) message["content"] = "";
    // The session's count advances even when the message brings its own sequence, so later
    // messages keep moving on.
    const std::int64_t sequence = ++s->messageSequence;
    if (!message.contains("sequence")) message["sequence"] = sequence;
    if (!message.contains("timeline_order")) {
        // Zero-padded to twelve digits so that comparing the texts orders them as numbers:
        // sequence 9 gives "000000000009", which sorts before "000000000010".
        char order[32];
        g_snprintf(order, sizeof order, "%012" G_GINT64_FORMAT, static_cast<gint64>(sequence));
        message["timeline_order"] = std::string(order);
    }
    if (!message.contains("created_at")) message["created_at"] = nowText();
    std::string messageId = textOf(message, "id");
    s->transcript.push_back(std::move(message));
    // Moved before recordChange(), which copies the revisions into the feed entry and the
    // announcement. The other way round, the entry would carry the old transcript revision.
    ++s->revisions.transcript;
    recordChange(*s, {"transcript"});
    return messageId;
}

void FakeAgentService::updateMessage(const std::string& id, Json message) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    const std::string messageId = textOf(message, "id");
    auto it = std::find_if(s->transcript.begin(), s->transcript.end(),
                           [&](const Json& m) { return textOf(m, "id") == messageId; });
    if (it == s->transcript.end()) throw std::logic_error("no message " + messageId);
    // Merges the top-level keys: those given replace the old values, others stay, including
    // sequence and timeline_order, so the message keeps its place.
    for (const auto& [key, value] : message.items()) (*it)[key] = value;
    ++s->revisions.transcript;
    recordChange(*s, {"transcript"});
}

void FakeAgentService::clearTranscript(const std::string& id) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    s->transcript.clear();
    s->streamingText.clear();
    ++s->revisions.transcript;
    // A new generation tells that the transcript was replaced rather than extended; adding or
    // updating messages leaves this number alone. messageSequence is not reset, so messages after
    // a clear still get higher sequences than those before.
    ++s->revisions.transcriptGeneration;
    recordChange(*s, {"transcript"});
}

void FakeAgentService::addTrigger(const std::string& id, Json trigger) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    if (textOf(trigger, "id").empty()) trigger["id"] = "trg-" + std::to_string(nextTrigger_++);
    s->triggers.push_back(std::move(trigger));
    ++s->revisions.triggers;
    recordChange(*s, {"triggers"});
}

// Makes a change without altering any content. With `triggers` false the feed entry names no
// projection at all, and with `announce` false the open streams hear nothing, so the change is
// found only through the feed or a bootstrap.
void FakeAgentService::touch(const std::string& id, bool triggers, bool announce) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    if (triggers) ++s->revisions.triggers;
    recordChange(*s, triggers ? std::vector<std::string>{"triggers"} : std::vector<std::string>{}, announce);
}

void FakeAgentService::forgetChangesThrough(const std::string& id, std::int64_t revision) {
    // Only a mark that never moves back; the entries stay in the list because changes() uses the
    // revision as an index. After forgetting through 5, cursor v2:4 gets 410 while v2:5 is still
    // served.
    if (auto* s = session(id)) s->feedHorizon = std::max(s->feedHorizon, revision);
}

// Every change goes through here. The event revision goes up by one and exactly one entry is
// added, which keeps entry k at revision k + 1 as changes() requires. Adding to the list
// elsewhere, or raising the revision alone, would break paging.
void FakeAgentService::recordChange(FakeAgentSession& s, std::vector<std::string> projections, bool announce) {
    ++s.revisions.event;
    ++s.stateVersion;
    s.changes.push_back(Json::object({{"change_id", "chg-" + std::to_string(s.revisions.event)},
                                      {"mutation_id", Json()},
                                      {"session_id", s.id},
                                      {"revisions", s.revisions.toJson()},
                                      {"changed_projections", Json(projections)},
                                      {"operations", Json::array()},
                                      {"created_at", nowText()}}));
    // Stored before the announcement, and also for silent changes.
    keep(s);
    if (!announce) return;
    AgentStreamEvent event;
    event.id = nextEventId_++;
    event.name = "chat.changed";
    event.data = Json::object({{"session_id", s.id},
                               {"event_cursor", agentCursor(s.revisions.event)},
                               {"projection_revisions", s.revisions.toJson()}});
    event.revision = s.revisions.event;
    // Kept as well as pushed, so a stream opened later with an older cursor is sent it again.
    s.events.push_back(event);
    push(s, event);
}

// ---- live events ----

void FakeAgentService::emit(const std::string& id, const std::string& name, Json data) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    if (!data.is_object()) data = Json::object();
    if (!data.contains("session_id")) data["session_id"] = id;
    AgentStreamEvent event;
    event.id = nextEventId_++;
    event.name = name;
    event.data = std::move(data);
    event.revision = s->revisions.event;
    s->events.push_back(event);
    push(*s, event);
}

void FakeAgentService::streamToken(const std::string& id, const std::string& text) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    // Taken before appending, so it says where this piece starts, counted in bytes. After "Hello"
    // at 0, " world" is sent with offset 5.
    const auto offset = static_cast<std::int64_t>(s->streamingText.size());
    s->streamingText += text;
    emit(id, "token", Json::object({{"content", text}, {"stream_offset", offset}}));
}

// Leaves streamingText alone, so the offset may leave a gap or overlap and the state route does
// not show the text. Use it to send tokens that disagree with the session's own text.
void FakeAgentService::streamTokenAt(const std::string& id, const std::string& text, std::int64_t offset) {
    emit(id, "token", Json::object({{"content", text}, {"stream_offset", offset}}));
}

// Turns the streamed text into one assistant message and then sends complete, so the message's
// change comes before the end of the turn. Without streamed text no message is made and "" is
// returned, but complete is still sent.
std::string FakeAgentService::finishTurn(const std::string& id, const std::string& finishReason) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    std::string messageId;
    if (!s->streamingText.empty()) {
        std::string text = std::move(s->streamingText);
        s->streamingText.clear();
        messageId = appendMessage(id, Json::object({{"role", "assistant"}, {"content", text}}));
    }
    emit(id, "complete", Json::object({{"finish_reason", finishReason}}));
    return messageId;
}

void FakeAgentService::sendTranscriptSnapshot(const std::string& id) {
    auto* s = session(id);
    if (!s) throw std::logic_error("no agent session " + id);
    emit(id, "transcript.snapshot",
         Json::object({{"state_version", s->stateVersion}, {"messages", Json(s->transcript)}, {"complete", true}}));
}

void FakeAgentService::sendClose(const std::string& id) {
    // The event goes out first, because push() reaches open streams only and the loop below closes
    // them.
    emit(id, "close", Json::object());
    for (auto& stream : openStreams(id)) stream->close();
}

void FakeAgentService::breakStreams(const std::string& id) {
    for (auto& stream : openStreams(id)) stream->breakOff();
}

// Matches the backend's streams to the sessions that asked for them. stream() queues the session
// id while its reply is still being made, and the backend's stream object is picked up here later,
// both in the same order. It stops when no session is waiting, so streams not yet looked at stay
// for the next call.
void FakeAgentService::adoptNewStreams() {
    const auto& all = backend_.streams();
    while (streamsSeen_ < all.size() && !pendingStreams_.empty()) {
        const std::shared_ptr<EventStream>& stream = all[streamsSeen_++];
        // Another service's stream on the same backend (notifications, say).
        if (!stream->path().starts_with(kBase)) continue;
        streams_.emplace_back(pendingStreams_.front().sessionId, stream);
        pendingStreams_.pop_front();
    }
}

std::vector<std::shared_ptr<EventStream>> FakeAgentService::openStreams(const std::string& id) const {
    // Adopts first, so a stream opened since the last call is included. The cast is needed because
    // const queries call this too; only the matching of streams is updated.
    const_cast<FakeAgentService*>(this)->adoptNewStreams();
    std::vector<std::shared_ptr<EventStream>> open;
    for (const auto& [sessionId, stream] : streams_) {
        if (sessionId == id && stream->isOpen()) open.push_back(stream);
    }
    return open;
}

std::size_t FakeAgentService::connectedStreamCount(const std::string& id) const {
    std::size_t count = 0;
    // A stream can still be open on this side after the client has hung up; such a stream is in
    // openStreams() but is not counted here.
    for (const auto& stream : openStreams(id)) count += stream->peerClosed() ? 0 : 1;
    return count;
}

void FakeAgentService::push(FakeAgentSession& s, const AgentStreamEvent& event) {
    const std::string text = frame(event);
    for (auto& stream : openStreams(s.id)) stream->push(text);
}

// Writes the event-stream text form, in which the blank line ends the event. Events made inside
// stream(), such as connected, take no number from nextEventId_ and are not in the replay list.
std::string FakeAgentService::frame(const AgentStreamEvent& event) {
    std::string text;
    if (event.id > 0) text += "id: " + std::to_string(event.id) + "\n";
    text += "event: " + event.name + "\ndata: " + event.data.dump() + "\n\n";
    return text;
}

// ---- faults ----

void FakeAgentService::addFault(AgentFault fault) {
    // A fault with no uses left is not queued, so takeFault() can rely on a count of at least 1.
    if (fault.count > 0) faults_.push_back(std::move(fault));
}

// Takes one use of the oldest fault for this route and leaves other routes' faults in place. With
// a fault of count 2 followed by one of count 1, the first two requests get the former and the
// third the latter. The copy is made before the erase, which invalidates the iterator.
std::optional<AgentFault> FakeAgentService::takeFault(AgentRoute route) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->route != route) continue;
        AgentFault fault = *it;
        fault.count = 1;
        if (--it->count <= 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

// Pairs the oldest held reply with the backend's oldest waiting request, so both queues must be in
// the same order. False means that nothing was held here, or that the backend reported no release.
bool FakeAgentService::releaseHeld() {
    if (held_.empty()) return false;
    Reply reply = std::move(held_.front().reply);
    held_.pop_front();
    return backend_.releaseOldestPending(std::move(reply));
}

Reply FakeAgentService::answer(AgentRoute route, const LoggedRequest& request,
                               const std::function<Reply(Special)>& normal) {
    // Taken before the session is looked up, so a request that ends in 404 still uses up one
    // fault.
    auto fault = takeFault(route);
    // A session that is gone answers 404 whatever was scripted.
    if (route != AgentRoute::createSession) {
        auto it = request.params.find("id");
        if (it != request.params.end() && it->second != "by-assessment") {
            const auto* s = session(it->second);
            // Handlers rely on this: they dereference session() for the id in the path without a
            // check. "by-assessment" is let through because it names no session.
            if (!s || s->gone) return Reply::json(404, notFound("session"));
        }
    }
    if (!fault) return normal(std::nullopt);
    switch (fault->kind) {
    case AgentFault::Kind::status:
        // The handler is not run, so a request answered by a scripted status has no effect on the
        // session. The same is true of a dropped one.
        return Reply::json(fault->status, Json::object({{"error", fault->body}}));
    case AgentFault::Kind::delay:
        return normal(std::nullopt).after(fault->delay);
    case AgentFault::Kind::hold:
        // The handler runs now and only its reply waits. A held message is therefore already in
        // the transcript and announced on the streams before the client gets its answer, and the
        // reply shows the state at arrival.
        held_.push_back({normal(std::nullopt)});
        return Reply::never();
    case AgentFault::Kind::drop:
        return Reply::drop();
    case AgentFault::Kind::brokenStream:
    case AgentFault::Kind::closeEvent:
    case AgentFault::Kind::feedGap:
        break;
    }
    // The route's own kinds; another route ignores them.
    return normal(fault->kind);
}

// ---- routes ----

Json FakeAgentService::sessionJson(const FakeAgentSession& s) const {
    // One reading of the clock serves all three times. They are made for each reply and not
    // stored, so they say nothing about when the session was created.
    const std::string now = nowText();
    Json json = Json::object({{"session_id", s.id},
                              {"agent_type", s.agentType},
                              {"status", s.status},
                              {"message_count", static_cast<std::int64_t>(s.transcript.size())},
                              {"created_at", now},
                              {"updated_at", now},
                              {"expires_at", now},
                              {"worker_connected", s.workerConnected}});
    if (s.dispatchPolicy) json["dispatch_policy"] = *s.dispatchPolicy;
    return json;
}

Json FakeAgentService::stateJson(const FakeAgentSession& s) const {
    Json json = Json::object({{"version", s.stateVersion},
                              {"messages", Json(s.transcript)},
                              {"status", s.status},
                              {"agent_status", s.streamingText.empty() ? "idle" : "streaming"},
                              {"agent_type", s.agentType},
                              {"streaming_text", s.streamingText},
                              {"streaming_text_offset", static_cast<std::int64_t>(s.streamingText.size())}});
    // Applied last, so an extra can replace any of the fields above as well as add new ones.
    if (s.stateExtras.is_object()) {
        for (const auto& [key, value] : s.stateExtras.items()) json[key] = value;
    }
    return json;
}

Reply FakeAgentService::createSession(const LoggedRequest& request) {
    Json body = bodyOf(request);
    // Two requests are for the same session when their bodies agree apart from skip_worker_ready.
    // The oldest such session that is not gone is returned and takes over the new body, with no
    // change recorded.
    Json context = body;
    context.erase("skip_worker_ready");
    if (reuseOnCreate_) {
        for (const auto& id : order_) {
            auto& s = sessions_.at(id);
            Json known = s.createBody;
            known.erase("skip_worker_ready");
            if (!s.gone && known == context) {
                s.createBody = body;
                return Reply::json(200, sessionJson(s));
            }
        }
    }
    std::string id;
    // Skips ids already in use, such as "sess-1" added by a test before the counter reached it.
    do {
        id = "sess-" + std::to_string(nextSession_++);
    } while (sessions_.contains(id));
    auto& s = addSession(id);
    s.createBody = body;
    if (auto type = textOf(body, "agent_type"); !type.empty()) s.agentType = type;
    keep(s);
    return Reply::json(200, sessionJson(s));
}

Reply FakeAgentService::getSession(const LoggedRequest& request) {
    return Reply::json(200, sessionJson(*session(request.params.at("id"))));
}

Reply FakeAgentService::state(const LoggedRequest& request) {
    return Reply::json(200, stateJson(*session(request.params.at("id"))));
}

Reply FakeAgentService::bootstrap(const LoggedRequest& request) {
    const auto& s = *session(request.params.at("id"));
    std::size_t limit = 200;
    if (auto text = request.queryValue("messages_limit")) {
        std::size_t parsed = 0;
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
        // Text that is not entirely a number leaves the default of 200. Zero is accepted here,
        // unlike in changes(), and gives no messages.
        if (error == std::errc() && end == text->data() + text->size()) limit = parsed;
    }
    const bool withCompaction = request.queryValue("include_compaction") == "true";
    std::vector<Json> shown;
    for (const auto& message : s.transcript) {
        const Json* compact = message.findMember("is_compact_summary");
        if (!withCompaction && compact && compact->is_boolean() && compact->get<bool>()) continue;
        shown.push_back(message);
    }
    const bool complete = shown.size() <= limit;
    // Keeps the newest messages. With 250 shown and a limit of 200, the first 50 go and
    // older_cursor names the oldest one left, the 51st. With a limit of 0 the list ends up empty,
    // which is why the cursor below checks for that before using front().
    if (!complete) shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(limit));
    Json transcript = Json::object({{"revision", s.revisions.transcript},
                                    {"generation", s.revisions.transcriptGeneration},
                                    {"messages", Json(shown)},
                                    {"older_cursor", complete || shown.empty() ? Json() : Json("m:" + textOf(shown.front(), "id"))},
                                    {"complete", complete}});
    return Reply::json(200, Json::object({{"protocol_version", protocolVersion_},
                                          {"event_cursor", agentCursor(s.revisions.event)},
                                          {"projection_revisions", s.revisions.toJson()},
                                          {"transcript", std::move(transcript)}}));
}

Reply FakeAgentService::changes(const LoggedRequest& request, bool gap) {
    const auto* s = session(request.params.at("id"));
    if (!s || s->gone) return Reply::json(404, notFound("session"));
    const auto after = agentCursorRevision(request.queryValue("after").value_or(""));
    // 410 tells the client that it cannot continue from its cursor: the cursor is missing or
    // malformed, ahead of the session, or before the forgotten part. A cursor equal to the current
    // revision is fine and gives an empty page.
    if (!after || *after > s->revisions.event || *after < s->feedHorizon) {
        return Reply::json(410, Json::object({{"reason", "cursor_gap"}}));
    }
    std::size_t limit = 200;
    if (auto text = request.queryValue("limit")) {
        std::size_t parsed = 0;
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
        if (error == std::errc() && end == text->data() + text->size() && parsed > 0) limit = parsed;
    }
    // Change k (from 0) has event revision k + 1.
    const auto first = static_cast<std::size_t>(*after);
    const std::size_t last = std::min(s->changes.size(), first + limit);
    std::vector<Json> page(s->changes.begin() + static_cast<std::ptrdiff_t>(first),
                           s->changes.begin() + static_cast<std::ptrdiff_t>(last));
    const bool hasMore = last < s->changes.size();
    // The revisions as of the page's last change, not as of now; current_revisions holds the
    // latest. Both this and the next cursor are worked out before the gap below is made.
    const Json projection = page.empty() ? s->revisions.toJson() : page.back().at("revisions");
    const std::int64_t next = page.empty() ? *after : static_cast<std::int64_t>(last);
    // Removes the second change, or the only one, while the cursor still covers the full page. The
    // client sees revisions jump, for example from 4 to 6, with nothing else to tell it that one
    // is missing.
    if (gap && !page.empty()) page.erase(page.begin() + (page.size() > 1 ? 1 : 0));
    return Reply::json(200, Json::object({{"changes", Json(page)},
                                          {"projection_revisions", projection},
                                          {"current_revisions", s->revisions.toJson()},
                                          {"next_cursor", agentCursor(next)},
                                          {"has_more", hasMore}}));
}

Reply FakeAgentService::stream(const LoggedRequest& request, Special fault) {
    const auto* s = session(request.params.at("id"));
    if (!s || s->gone) return Reply::json(404, notFound("session"));
    std::vector<StreamChunk> chunks;
    AgentStreamEvent connected;
    connected.name = "connected";
    connected.data = Json::object({{"session_id", s->id},
                                   {"status", s->status},
                                   {"agent_type", s->agentType},
                                   {"message_count", static_cast<std::int64_t>(s->transcript.size())},
                                   {"state_version", s->stateVersion},
                                   {"worker_connected", s->workerConnected}});
    chunks.push_back({engine::Duration(0), frame(connected)});
    // Replay needs a "v2:<n>" cursor in the header. Without one, or with any other form such as a
    // plain event number, the stream starts with connected alone.
    if (auto cursor = agentCursorRevision(request.header("Last-Event-ID").value_or(""))) {
        for (const auto& event : s->events) {
            if (event.name == "heartbeat") continue;
            // A change at the cursor is already known and is left out. Other events share the
            // revision of the change before them, so those at the cursor may have come after it
            // and are sent again. For v2:5 that means tokens at 5 and chat.changed from 6 on;
            // tokens the client already had can repeat.
            const bool after = event.name == "chat.changed" ? event.revision > *cursor : event.revision >= *cursor;
            if (after) chunks.push_back({engine::Duration(0), frame(event)});
        }
    }
    StreamOpening opening{s->id, {}};
    // Brings the list up to date before noting which sessions have a connected stream. The stream
    // being opened now is not among them, so the record shows what was still connected when the
    // client opened this one.
    adoptNewStreams();
    for (const auto& [sessionId, open] : streams_) {
        if (open->isOpen() && !open->peerClosed()) opening.openSessions.push_back(sessionId);
    }
    streamOpenings_.push_back(std::move(opening));
    // Queued only once a stream reply is certain; an entry left by a 404 would make
    // adoptNewStreams() give the next stream to the wrong session.
    pendingStreams_.push_back({s->id});
    if (fault == AgentFault::Kind::brokenStream) return Reply::brokenEventStream(std::move(chunks));
    if (fault == AgentFault::Kind::closeEvent) {
        AgentStreamEvent close;
        close.name = "close";
        close.data = Json::object({{"session_id", s->id}});
        chunks.push_back({engine::Duration(0), frame(close)});
        // The close event comes after any replayed events, and the flag ends the stream once the
        // chunks are sent.
        return Reply::eventStream(std::move(chunks), true);
    }
    return Reply::eventStream(std::move(chunks), false);
}

// Admits the message and answers with the cursor of that change. A request_id is stored and echoed
// but not compared with earlier ones, so sending the same one twice adds two messages.
Reply FakeAgentService::sendMessage(const LoggedRequest& request) {
    auto& s = *session(request.params.at("id"));
    Json body = bodyOf(request);
    const std::string admission = "adm-" + std::to_string(nextAdmission_++);
    Json message = Json::object({{"role", "user"},
                                 {"content", textOf(body, "content")},
                                 {"request_id", textOf(body, "request_id")},
                                 {"admission_id", admission}});
    if (const Json* metadata = body.findMember("metadata"); metadata && metadata->is_object()) {
        message["metadata"] = *metadata;
    }
    s.admissions.push_back(Json::object({{"admission_id", admission}, {"request_id", textOf(body, "request_id")}}));
    ++s.revisions.admissions;
    // One change admits the message and adds it to the transcript.
    if (!message.contains("id")) message["id"] = "msg-" + std::to_string(nextMessage_++);
    // Repeats the steps of appendMessage() instead of calling it, since that would record a change
    // of its own and split the admission from the transcript.
    const std::int64_t sequence = ++s.messageSequence;
    message["sequence"] = sequence;
    char order[32];
    g_snprintf(order, sizeof order, "%012" G_GINT64_FORMAT, static_cast<gint64>(sequence));
    message["timeline_order"] = std::string(order);
    message["created_at"] = nowText();
    s.transcript.push_back(message);
    ++s.revisions.transcript;
    // Must come before the reply is built, so that its cursor and revisions include this message.
    recordChange(s, {"admissions", "transcript"});
    if (cannedReplies_) engine::unawaited(playCannedReply(s.id, textOf(body, "content")));
    Json reply = Json::object({{"status", "accepted"}, {"request_id", textOf(body, "request_id")}});
    if (!omitAdmissionId_) reply["admission_id"] = admission;
    if (!omitEventCursor_) reply["event_cursor"] = agentCursor(s.revisions.event);
    reply["projection_revisions"] = s.revisions.toJson();
    return Reply::json(200, reply);
}

Reply FakeAgentService::command(const LoggedRequest& request) {
    auto& s = *session(request.params.at("id"));
    Json body = bodyOf(request);
    const std::string name = textOf(body, "command");
    s.commands.push_back(name);
    // A scripted reply replaces the command's effect too: with one set for "clear", the transcript
    // stays. The name is logged either way.
    if (auto it = commandReplies_.find(name); it != commandReplies_.end()) return Reply::json(200, it->second);
    if (name == "clear") {
        clearTranscript(s.id);
        return Reply::json(200, Json::object({{"success", true}, {"message", "Chat cleared"}}));
    }
    // Drops the partial text without recording a change or sending an event, so streams are not
    // told; the bare success below is the reply.
    if (name == "cancel") s.streamingText.clear();
    if (name == "status") return Reply::json(200, Json::object({{"success", true}, {"data", stateJson(s)}}));
    return Reply::json(200, Json::object({{"success", true}}));
}

Reply FakeAgentService::slashCommand(const LoggedRequest& request) {
    auto& s = *session(request.params.at("id"));
    const std::string input = textOf(bodyOf(request), "input");
    s.slashInputs.push_back(input);
    // The first word, lower-cased: "/reset" and "/clear" clear the chat.
    std::string line(input);
    line.erase(0, line.find_first_not_of(" \t\r\n"));
    std::string word = line.substr(0, line.find_first_of(" \t\r\n"));
    for (auto& c : word) c = static_cast<char>(g_ascii_tolower(c));
    // Happens before any scripted reply is chosen, so unlike in command() the chat is cleared even
    // when the reply is scripted. "  /Reset now" counts as "/reset".
    if (word == "/reset" || word == "/clear") clearTranscript(s.id);
    // The fixed reply wins over the script, and a script that returns no object falls through to
    // the plain success.
    if (slashReply_.is_object()) return Reply::json(200, slashReply_);
    if (slashScript_) {
        Json scripted = slashScript_(input);
        if (scripted.is_object()) return Reply::json(200, scripted);
    }
    return Reply::json(200, Json::object({{"success", true}}));
}

Reply FakeAgentService::completion(const LoggedRequest& request) {
    // Without a script, as any other call (a fixed reply, or a bare success).
    if (!completions_) return other(request);
    const Json body = bodyOf(request);
    const std::string text = completions_ ? completions_(textOf(body, "prefix"), textOf(body, "suffix")) : std::string();
    Reply reply = Reply::json(200, Json::object({{"completion", text}}));
    if (completionDelay_.count() > 0) reply.after(completionDelay_);
    return reply;
}

// Serves the trigger list and single triggers, told apart by method. POST, PATCH and DELETE each
// make one change; an unknown trigger answers 404 before any revision moves.
Reply FakeAgentService::triggers(const LoggedRequest& request) {
    auto& s = *session(request.params.at("id"));
    if (request.method == "GET") {
        return Reply::json(200, Json::object({{"triggers", Json(s.triggers)}, {"has_more", false}, {"next_cursor", Json()}}));
    }
    if (request.method == "POST") {
        Json body = bodyOf(request);
        const std::string now = nowText();
        Json trigger = Json::object({{"id", "trg-" + std::to_string(nextTrigger_++)},
                                     {"type", textOf(body, "type").empty() ? "delay" : textOf(body, "type")},
                                     {"state", "ACTIVE"},
                                     {"message", body.value("message", Json::object())},
                                     {"created_at", now},
                                     {"updated_at", now}});
        if (const Json* uid = body.findMember("assessment_uid")) trigger["assessment_uid"] = *uid;
        s.triggers.push_back(trigger);
        ++s.revisions.triggers;
        recordChange(s, {"triggers"});
        return Reply::json(200, trigger);
    }
    const std::string triggerId = request.params.at("trigger");
    auto it = std::find_if(s.triggers.begin(), s.triggers.end(), [&](const Json& t) { return textOf(t, "id") == triggerId; });
    if (it == s.triggers.end()) return Reply::json(404, notFound("trigger"));
    // Copied first because DELETE erases the element, after which the iterator must not be used.
    Json changed = *it;
    if (request.method == "DELETE") {
        s.triggers.erase(it);
    } else {
        // The body is kept in a variable: items() of a temporary would dangle.
        const Json body = bodyOf(request);
        for (const auto& [key, value] : body.items()) (*it)[key] = value;
        // Pause and resume move the trigger's state, as the service's do.
        const std::string action = textOf(body, "action");
        // Applied after the merge, so pause or resume wins over a "state" in the same body. Any
        // other action leaves the state as merged.
        if (action == "pause") (*it)["state"] = "PAUSED";
        if (action == "resume") (*it)["state"] = "ACTIVE";
        (*it)["updated_at"] = nowText();
        changed = *it;
    }
    ++s.revisions.triggers;
    recordChange(s, {"triggers"});
    return request.method == "DELETE" ? Reply::empty(204) : Reply::json(200, changed);
}

Reply FakeAgentService::other(const LoggedRequest& request) {
    const std::string& id = request.params.at("id");
    const std::string prefix = kSessions + "/" + id;
    // The part after the session, such as "/messages". The min keeps substr from throwing if the
    // path is shorter than the prefix.
    const std::string suffix = request.path.substr(std::min(request.path.size(), prefix.size()));
    // Scripted replies are keyed by method, a space and the suffix, as in "GET /tasks". They are
    // looked up first, so they override the built-in answers, including the one for
    // "by-assessment".
    if (auto it = replies_.find(request.method + " " + suffix); it != replies_.end()) return Reply::json(200, it->second);
    // Must return before the lookup below, which has no session under this name to dereference.
    if (id == "by-assessment") return Reply::json(200, Json::object({{"sessions", Json::array()}}));
    const auto& s = *session(id);
    if (request.method == "GET" && suffix == "/messages") {
        return Reply::json(200, Json::object({{"messages", Json(s.transcript)}}));
    }
    if (request.method == "GET" && suffix == "/tasks") return Reply::json(200, Json::object({{"tasks", Json::array()}}));
    if (request.method == "GET" && suffix == "/messages/history") return historyPage(s, request);
    return Reply::json(200, Json::object({{"success", true}}));
}

// A page of the transcript, or of its user messages with "role" "user": the
// page named, else the one holding the anchor, else the last.
Reply FakeAgentService::historyPage(const FakeAgentSession& s, const LoggedRequest& request) {
    const bool users = request.queryValue("role").value_or("") == "user";
    std::vector<Json> kept;
    for (const Json& m : s.transcript) {
        const std::string role = textOf(m, "role");
        // Without the role filter, user and assistant messages are kept and others, such as system
        // ones, are left out, so total_count can be below the transcript's length.
        if (users ? role == "user" : (role == "user" || role == "assistant")) kept.push_back(m);
    }
    const auto number = [&](std::string_view name, std::int64_t fallback) {
        const auto text = request.queryValue(name);
        if (!text || text->empty()) return fallback;
        // stoll throws on text without a number and on overflow, and the fallback covers both. A
        // number with a tail, such as "12x", is read as 12.
        try {
            return static_cast<std::int64_t>(std::stoll(*text));
        } catch (...) {
            return fallback;
        }
    };
    const std::int64_t size = std::max<std::int64_t>(1, number("page_size", 50));
    const auto count = static_cast<std::int64_t>(kept.size());
    // Rounds up: 120 messages at 50 a page make (120 + 49) / 50 = 3 pages. An empty history still
    // has one page, so the page number is never below 1.
    const std::int64_t pages = std::max<std::int64_t>(1, (count + size - 1) / size);
    std::int64_t page = number("page", 0);
    if (page < 1) {
        page = pages;
        if (const auto anchor = request.queryValue("anchor_message_id")) {
            for (std::int64_t i = 0; i < count; ++i) {
                // Index 73 at 50 a page is on page 73 / 50 + 1 = 2. An anchor that is not among
                // the kept messages leaves the last page chosen.
                if (textOf(kept[static_cast<std::size_t>(i)], "id") == *anchor) page = i / size + 1;
            }
        }
    }
    // A page past the end becomes the last one, so the reply's "page" can differ from the one
    // asked for.
    page = std::min(page, pages);
    Json messages = Json::array();
    for (std::int64_t i = (page - 1) * size; i < std::min(count, page * size); ++i) {
        messages.push_back(kept[static_cast<std::size_t>(i)]);
    }
    return Reply::json(200, Json::object({{"messages", messages}, {"page", page}, {"page_size", size},
                                          {"total_count", count}, {"total_pages", pages}}));
}

// ---- what the client did ----

std::vector<std::string> FakeAgentService::transcriptIds(const std::string& id) const {
    std::vector<std::string> ids;
    if (const auto* s = session(id)) {
        for (const auto& message : s->transcript) ids.push_back(textOf(message, "id"));
    }
    return ids;
}

std::vector<LoggedRequest> FakeAgentService::requestsFor(const std::string& id, const std::string& suffix) const {
    return backend_.requestsTo(kSessions + "/" + id + suffix);
}

// The backend's requests in its own order, shortened for comparison: a message to sess-1 reads
// "POST sess-1/messages", while creating a session has no id to strip to and reads "POST
// /sessions". Requests outside this service's base are left out.
std::vector<std::string> FakeAgentService::callLog() const {
    std::vector<std::string> calls;
    const std::string base = std::string(kBase);
    for (const auto& request : backend_.requests()) {
        if (!request.path.starts_with(base)) continue;
        std::string rest = request.path.substr(base.size());
        if (rest.starts_with("/sessions/")) rest = rest.substr(std::string("/sessions/").size());
        calls.push_back(request.method + " " + rest);
    }
    return calls;
}

std::string FakeAgentService::nowText() const {
    // Uses the engine's clock, so the times follow whichever clock is current there.
    const std::int64_t micros = engine::Clock::current().wallNowMicros();
    GDateTime* time = g_date_time_new_from_unix_utc(micros / 1000000);
    // Whole seconds go in first and the rest is added: 1,500,000 µs is second 1 plus 500,000 µs.
    // g_date_time_add returns a new object, so both must be released, and the text is freed
    // separately.
    GDateTime* exact = g_date_time_add(time, micros % 1000000);
    gchar* text = g_date_time_format_iso8601(exact);
    std::string result = text ? text : "2026-01-01T00:00:00Z";
    g_free(text);
    g_date_time_unref(exact);
    g_date_time_unref(time);
    return result;
}

}  // namespace testing_support
