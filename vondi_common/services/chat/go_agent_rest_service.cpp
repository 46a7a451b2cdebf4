/*
 * Turns typed calls into HTTP requests to the agent service and decodes the replies. Most methods
 * fill a CallPlan with URL, body, attempt rule and failure text, then hand it to perform or
 * performQuietly with a callback that builds the result. Those callbacks hold copies of what they
 * need, because the method returns its future before the reply is in. The two completion calls use
 * the HTTP client directly and swallow their failures, while the stream methods only build URLs.
 * The state shared between calls is the client and the short list of state reads kept by
 * getStateOnce.
 */
#include "vondi_common/services/chat/go_agent_rest_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/services/chat/chat_rest_calls.h"
#include "vondi_common/services/chat/request_id.h"
#include "vondi_common/services/chat/text_units.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/time_zone.h"

#include <chrono>
#include <exception>
#include <functional>

namespace vondi {

using namespace std::chrono_literals;
using chat_rest::Attempts;
using chat_rest::CallPlan;
using chat_rest::elapsedMillisText;
using chat_rest::perform;

namespace {

// Puts the common prefix before the given segments: "s1" with {"triggers", "t1"} gives agent,
// sessions, s1, triggers, t1. The segments go to apiUrl separately, not joined here.
std::vector<std::string> sessionPath(const std::string& sessionId, std::initializer_list<std::string> rest = {}) {
    std::vector<std::string> segments{"agent", "sessions", sessionId};
    segments.insert(segments.end(), rest);
    return segments;
}

// The parent session id trimmed; none when blank.
std::optional<std::string> givenParent(const std::optional<std::string>& parentSessionId) {
    // "  p1 " gives "p1", while "   " gives none, so the callers leave the query parameter out
    // instead of sending a blank one.
    if (!parentSessionId) return std::nullopt;
    const std::string_view parent = trimWhitespace(*parentSessionId);
    if (parent.empty()) return std::nullopt;
    return std::string(parent);
}

// Log entries carry this length in place of the text, so messages, answers and slash input are not
// written to the log by these methods.
std::string lengthText(const std::string& text) { return std::to_string(chat_text::utf16Length(text)); }

// Awaits the call to the end, so a failure still reaches the caller; only the bool is dropped. The
// future is taken by value and so lives in the coroutine's own frame while it is suspended.
engine::Future<void> discardResult(engine::Future<bool> call) { co_await call; }

// Commands that must not be repeated, and the two that run long.
CallPlan commandPlan(const std::string& command) {
    // Sets only the timeout and the attempt rule; a command that matches no branch, such as
    // "cancel", keeps CallPlan's defaults. executeCommand must start from this plan and add to it,
    // since a fresh plan would lose these settings.
    CallPlan plan;
    if (command == "agent_sessions.prepare_folder") {
        plan.timeout = 65s;
        plan.attempts = Attempts::once;
    } else if (command == "workspace_git_commit_all") {
        // 960 seconds are 16 minutes; the limit covers this one command, not the other workspace
        // commands.
        plan.timeout = 960s;
        plan.attempts = Attempts::once;
    } else if (command == "terminal_input" || command == "terminal_cmd" || command.starts_with("browser_")) {
        // Matched by prefix, so any command whose name begins with "browser_" gets a single
        // attempt without being listed here. The timeout stays at the default.
        plan.attempts = Attempts::once;
    }
    return plan;
}

// Runs the check before copying, so a reply that requireObject rejects by throwing never becomes a
// result.
Json requiredObject(const Json& json) {
    requireObject(json);
    return json;
}

// The failure as its text form, the client's own included.
std::string failureText(std::exception_ptr failure) {
    // Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not be
    // null, because rethrow_exception has no defined behaviour for that.
    try {
        // The handlers are tried in order, so ApiException has to come before std::exception for
        // its toString text to be used instead of what().
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// An absent value leaves the key out altogether rather than writing null. An empty string counts
// as given and is written.
void putIfGiven(Json& json, const char* key, const std::optional<std::string>& value) {
    if (value) json[key] = *value;
}

// One decoded page of listTriggers. When hasMore is true, nextCursor holds a non-empty text; the
// decoder there throws otherwise, so the loop can rely on it.
struct TriggerPage {
    std::vector<AgentSessionTrigger> triggers;
    bool hasMore = false;
    std::optional<std::string> nextCursor;
};

}  // namespace

// Ownership of the client is shared: each call is handed the pointer, so a request under way does
// not depend on this object alone to keep the client alive.
GoAgentRestService::GoAgentRestService(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

// sendMessage draws its id here when the caller gives none, and createTrigger does so for each
// call. A caller that wants to repeat a message under the same id can draw one first and pass it
// in.
std::string GoAgentRestService::newRequestId() { return newChatRequestId(); }

// Builds three separate JSON objects: the request body, the log entry before the call and the
// properties logged on failure. A new option has to be added to each one that should show it.
engine::Future<AgentSession> GoAgentRestService::createSession(AgentType agentType, std::optional<std::string> eventUid,
                                                              CreateSessionOptions options) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl({"agent", "sessions"});
    plan.operationName = "createAgentSession";
    // The body carries no request id, unlike those of sendMessage and createTrigger, so a second
    // attempt could not be recognised by an id as a repeat of the first.
    plan.attempts = Attempts::once;
    plan.failurePrefix = "Failed to create session: ";
    // An owned copy of the wire text, because both callbacks below capture it and run after this
    // method has returned.
    const std::string agent(agentType.wireValue());

    Json body = Json::object({{"agent_type", agent}});
    putIfGiven(body, "assessment_uid", options.assessmentUid);
    putIfGiven(body, "event_uid", eventUid);
    putIfGiven(body, "assessment_category", options.assessmentCategory);
    putIfGiven(body, "record_file_uid", options.recordFileUid);
    putIfGiven(body, "report_uid", options.reportUid);
    putIfGiven(body, "template_uid", options.templateUid);
    if (options.filesScope) body["files_scope"] = options.filesScope->toJson();
    // Sent in every request, true or false, whereas the optional keys above appear only when a
    // value was given.
    body["skip_worker_ready"] = options.skipWorkerReady;
    plan.body = std::move(body);

    // The log uses camel-case keys where the body uses snake case. The template and the files
    // scope go into the body but not into this entry.
    Json before = Json::object({{"agentType", agent}});
    putIfGiven(before, "assessmentUid", options.assessmentUid);
    putIfGiven(before, "eventUid", eventUid);
    putIfGiven(before, "assessmentCategory", options.assessmentCategory);
    putIfGiven(before, "recordFileUid", options.recordFileUid);
    putIfGiven(before, "reportUid", options.reportUid);
    before["endpoint"] = plan.url;
    logInfo("Creating agent session", before);

    // The URL is copied into the callback, since the callback is stored in the plan it comes from
    // and that plan is moved into perform. A reference to plan.url would not survive the move.
    plan.beforeReport = [endpoint = plan.url, agent, category = options.assessmentCategory](
                            std::exception_ptr failure, engine::Duration took) {
        Json properties = Json::object({{"endpoint", endpoint}, {"agentType", agent}});
        putIfGiven(properties, "assessmentCategory", category);
        properties["durationMs"] = elapsedMillisText(took);
        // Fixed text that is not read from the plan, so a timeout set on this plan would have to
        // be repeated here.
        properties["timeoutMs"] = "30000";
        properties["error"] = failureText(failure);
        logError("Agent session creation failed", properties);
    };
    // The session is decoded before the success entry is written, so a reply that fails to decode
    // is not logged as a created session.
    return perform<AgentSession>(http_, std::move(plan), [agent](const Json& json, engine::Duration took) {
        AgentSession session = AgentSession::fromJson(json);
        logInfo("Agent session created successfully", Json::object({{"sessionId", session.sessionId},
                                                                    {"agentType", agent},
                                                                    {"duration", elapsedMillisText(took)}}));
        return session;
    });
}

// Sets neither method nor attempts, so both come from CallPlan's defaults, as in the other reads
// of this class that leave them out.
engine::Future<AgentSession> GoAgentRestService::getSession(std::string sessionId) {
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId));
    plan.operationName = "getAgentSession";
    plan.failurePrefix = "Failed to get session: ";
    return perform<AgentSession>(http_, std::move(plan),
                                 [](const Json& json, engine::Duration) { return AgentSession::fromJson(json); });
}

// Sends one user message with its metadata. The optional agent, images and request id each have
// their own rule for being absent, applied while the body is built.
engine::Future<SendMessageResult> GoAgentRestService::sendMessage(std::string sessionId, std::string content,
                                                                  std::optional<std::string> agent,
                                                                  std::optional<std::vector<std::string>> imageUrls,
                                                                  std::optional<Json> metadata,
                                                                  std::optional<std::string> requestId) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"messages"}));
    plan.operationName = "sendAgentMessage";
    plan.timeout = 60s;
    plan.failurePrefix = "Failed to send message: ";

    // Works on a copy of the caller's metadata; a value that is missing or is not an object, such
    // as a list, is replaced by an empty object so that keys can be set on it.
    Json meta = metadata && metadata->is_object() ? *metadata : Json::object();
    // Written after the copy, so it replaces a "timezone" the caller supplied: {"a": 1,
    // "timezone": "UTC"} keeps a and gets the resolved zone.
    meta["timezone"] = resolveIanaTimezone();
    Json body = Json::object();
    body["content"] = content;
    body["metadata"] = std::move(meta);
    if (agent) body["agent"] = *agent;
    // Drawn once per call: every attempt carries it, so the service can drop a repeat.
    body["request_id"] = requestId ? *requestId : newRequestId();
    // An empty list is treated like none, and the key is left out.
    if (imageUrls && !imageUrls->empty()) body["image_urls"] = Json(*imageUrls);
    plan.body = std::move(body);

    Json before = Json::object({{"sessionId", sessionId}, {"contentLength", lengthText(content)}});
    if (agent) before["agentType"] = *agent;
    logInfo("Sending message to agent", before);

    return perform<SendMessageResult>(http_, std::move(plan), [sessionId](const Json& json, engine::Duration took) {
        SendMessageResult result = SendMessageResult::fromJson(json);
        // Used for the log entry alone, with "accepted" standing in when the reply names no
        // status. The returned result comes from fromJson and does not get this default.
        const auto status = json.is_object() ? optionalText(json, "status") : std::nullopt;
        logInfo("Message sent to agent", Json::object({{"sessionId", sessionId},
                                                       {"status", status.value_or("accepted")},
                                                       {"duration", elapsedMillisText(took)}}));
        return result;
    });
}

engine::Future<std::vector<AgentMessage>> GoAgentRestService::getMessages(std::string sessionId) {
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId, {"messages"}), {{"readonly", "true"}});
    plan.operationName = "getAgentMessages";
    plan.failurePrefix = "Failed to get messages: ";
    return perform<std::vector<AgentMessage>>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        // Checked before the lookup, because the list is read as a member of the reply.
        requireObject(json);
        return readObjectList(json, "messages", &AgentMessage::fromJson);
    });
}

// Asks for one page of the history. The page size is sent as given, with no range check here; a
// missing page or anchor leaves its parameter out.
engine::Future<AgentMessageHistoryPage> GoAgentRestService::getMessageHistoryPage(
    std::string sessionId, std::optional<std::string> anchorMessageId, std::optional<std::int64_t> page,
    std::int64_t pageSize, AgentMessageHistoryRole role) {
    QueryParameters query;
    if (page) query.emplace_back("page", std::to_string(*page));
    query.emplace_back("page_size", std::to_string(pageSize));
    // Only the user role is sent as a filter. Any other value of role sends no parameter, so a
    // role added to the enum needs its own line here.
    if (role == AgentMessageHistoryRole::user) query.emplace_back("role", "user");
    if (anchorMessageId) query.emplace_back("anchor_message_id", *anchorMessageId);
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId, {"messages", "history"}), query);
    plan.operationName = "getAgentMessageHistoryPage";
    plan.failurePrefix = "Failed to get message history: ";
    return perform<AgentMessageHistoryPage>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        return AgentMessageHistoryPage::fromJson(json);
    });
}

// Reads the state of one session. A blank parent id counts as none, and the read-only flag is sent
// only when true, never as "false".
engine::Future<SessionStateBuffer> GoAgentRestService::getState(std::string sessionId,
                                                                std::optional<std::string> parentSessionId,
                                                                bool readonly) {
    QueryParameters query;
    if (readonly) query.emplace_back("readonly", "true");
    if (auto parent = givenParent(parentSessionId)) query.emplace_back("parent_session_id", *parent);
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId, {"state"}), query);
    plan.operationName = "getAgentState";
    plan.attempts = Attempts::once;
    plan.failurePrefix = "Failed to get state: ";
    // Asks for decoding away from the event loop, so the decoding callback must stay independent
    // of this object. It captures nothing and works on the reply alone.
    plan.decodeOffLoop = true;
    return perform<SessionStateBuffer>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        return SessionStateBuffer::fromJson(json);
    });
}

// Shares one read among callers that give the same key. The future is stored before it completes,
// so a second caller gets the running read instead of starting another. The list is searched and
// changed without a lock here, so calls from several threads must not overlap.
engine::Future<SessionStateBuffer> GoAgentRestService::getStateOnce(const std::string& key,
                                                                    const std::string& sessionId,
                                                                    const std::optional<std::string>& parentSessionId) {
    // The key alone decides a match. The session and parent ids are not compared, so a caller that
    // wants a separate read for another parent must put that into the key.
    for (const auto& [held, read] : stateReads_) {
        if (held == key) return read;
    }
    // Makes room before adding, so the list never grows past stateReadCapacity through this
    // method. New reads go to the back, so the front is the oldest; a hit does not move an entry.
    if (stateReads_.size() >= stateReadCapacity) stateReads_.pop_front();
    engine::Future<SessionStateBuffer> read = getState(sessionId, parentSessionId, /*readonly=*/true);
    // The list keeps one handle of the read and the caller gets the other, so dropping the entry
    // later does not take the caller's handle away.
    stateReads_.emplace_back(key, read);
    return read;
}

// Sends a named command and returns the whole reply object. Silent turns off the plan's call
// logging and both log entries here; a failure still reaches the caller through the future.
engine::Future<Json> GoAgentRestService::executeCommand(std::string sessionId, std::string command,
                                                        std::optional<Json> args, bool silent) {
    // Must come first: the lines below add to the timeout and attempt rule chosen for the command.
    CallPlan plan = commandPlan(command);
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"command"}));
    plan.operationName = "executeSessionCommand";
    plan.failurePrefix = "Failed to execute command: ";
    plan.logCall = !silent;
    Json body = Json::object({{"command", command}});
    // Arguments that were not given leave the key out, while a given JSON null is sent as null.
    if (args) body["args"] = *args;
    plan.body = std::move(body);
    if (!silent) logInfo("Executing session command", Json::object({{"sessionId", sessionId}, {"command", command}}));
    return perform<Json>(http_, std::move(plan), [sessionId, command, silent](const Json& json, engine::Duration took) {
        // The reply is checked before the log entry, so a reply that is rejected is not logged as
        // executed.
        Json reply = requiredObject(json);
        if (!silent) {
            logInfo("Command executed", Json::object({{"sessionId", sessionId},
                                                      {"command", command},
                                                      {"duration", elapsedMillisText(took)}}));
        }
        return reply;
    });
}

// Goes through executeCommand, so it shares its logging and failure text. The reply object is
// dropped, but a failure is thrown to whoever awaits this call.
engine::Future<void> GoAgentRestService::cancelOperation(std::string sessionId) {
    co_await executeCommand(std::move(sessionId), "cancel");
}

// Sends the raw input line together with the time zone, which sits directly in the body here and
// not under metadata as in sendMessage.
engine::Future<Json> GoAgentRestService::executeSlashCommand(std::string sessionId, std::string input) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"slash-command"}));
    plan.operationName = "executeSlashCommand";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to execute slash command: ";
    plan.body = Json::object({{"input", input}, {"timezone", resolveIanaTimezone()}});
    logInfo("Executing slash command", Json::object({{"sessionId", sessionId}, {"inputLength", lengthText(input)}}));
    return perform<Json>(http_, std::move(plan), [](const Json& json, engine::Duration) { return requiredObject(json); });
}

// Success is the whole result: the bool exists because perform needs a result type, and
// discardResult turns it into void.
engine::Future<void> GoAgentRestService::answerQuestion(std::string sessionId, std::string answer) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"answer"}));
    plan.operationName = "answerAgentQuestion";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to answer question: ";
    plan.body = Json::object({{"answer", answer}});
    // The callback ignores the reply, so the body is not decoded and its content cannot make an
    // accepted answer fail.
    plan.decodeBody = false;
    logInfo("Answering agent question", Json::object({{"sessionId", sessionId}, {"answerLength", lengthText(answer)}}));
    return discardResult(perform<bool>(http_, std::move(plan), [sessionId](const Json&, engine::Duration took) {
        logInfo("Question answered",
                Json::object({{"sessionId", sessionId}, {"duration", elapsedMillisText(took)}}));
        return true;
    }));
}

// Sends the decision for one permission request, named by permissionId. The decision text is
// passed on unchecked.
engine::Future<void> GoAgentRestService::resolvePermission(std::string sessionId, std::string decision,
                                                           std::string permissionId, std::optional<std::string> rule) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"permission"}));
    plan.operationName = "resolvePermission";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to resolve permission: ";
    Json body = Json::object({{"id", permissionId}, {"decision", decision}});
    // An empty rule is treated like none, so the service never receives "rule" as an empty text
    // from here.
    if (rule && !rule->empty()) body["rule"] = *rule;
    plan.body = std::move(body);
    logInfo("Resolving permission request",
            Json::object({{"sessionId", sessionId}, {"permissionId", permissionId}, {"decision", decision}}));
    return discardResult(
        perform<bool>(http_, std::move(plan), [permissionId, decision](const Json&, engine::Duration took) {
            logInfo("Permission resolved", Json::object({{"permissionId", permissionId},
                                                         {"decision", decision},
                                                         {"duration", elapsedMillisText(took)}}));
            return true;
        }));
}

// Names the message to rewind from and returns nothing of the reply. A caller that shows the
// transcript has to read it again or follow the stream to see the result.
engine::Future<void> GoAgentRestService::rewindSession(std::string sessionId, std::string fromMessageId) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"rewind"}));
    plan.operationName = "rewindAgentSession";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to rewind session: ";
    // This body key is camel case, unlike the snake-case keys of most other bodies in this class.
    plan.body = Json::object({{"fromMessageId", fromMessageId}});
    logInfo("Rewinding agent session", Json::object({{"sessionId", sessionId}, {"messageId", fromMessageId}}));
    return discardResult(
        perform<bool>(http_, std::move(plan), [sessionId, fromMessageId](const Json&, engine::Duration took) {
            logInfo("Agent session rewound", Json::object({{"sessionId", sessionId},
                                                           {"messageId", fromMessageId},
                                                           {"duration", elapsedMillisText(took)}}));
            return true;
        }));
}

engine::Future<void> GoAgentRestService::setAutoAnswer(std::string sessionId, bool enabled) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"auto-answer"}));
    plan.operationName = "setAutoAnswer";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to set auto-answer: ";
    plan.body = Json::object({{"enabled", enabled}});
    // With the call log and the duration report switched off in the plan, the entry in the
    // callback is the one this method writes itself, and only after success.
    plan.logCall = false;
    plan.reportDuration = false;
    return discardResult(perform<bool>(http_, std::move(plan), [sessionId, enabled](const Json&, engine::Duration) {
        logInfo(std::string("Auto-answer set to ") + (enabled ? "true" : "false"),
                Json::object({{"sessionId", sessionId}}));
        return true;
    }));
}

engine::Future<std::vector<PeerSession>> GoAgentRestService::listSessionsByAssessment(std::string assessmentUid) {
    CallPlan plan;
    // Built by hand because "by-assessment" stands where sessionPath would put a session id.
    plan.url = apiUrl({"agent", "sessions", "by-assessment", assessmentUid});
    plan.operationName = "listSessionsByAssessment";
    plan.failurePrefix = "Failed to list peer sessions: ";
    return perform<std::vector<PeerSession>>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        requireObject(json);
        return readObjectList(json, "sessions", &PeerSession::fromJson);
    });
}

// Reads the board leniently: odd content in the list gives fewer tasks instead of an error, but
// the reply itself must still pass as an object.
engine::Future<std::vector<GoAgentBoardTask>> GoAgentRestService::getBoardTasks(std::string sessionId) {
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId, {"tasks"}));
    plan.operationName = "getAgentBoardTasks";
    plan.failurePrefix = "Failed to get board tasks: ";
    return perform<std::vector<GoAgentBoardTask>>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        requireObject(json);
        std::vector<GoAgentBoardTask> tasks;
        const Json* list = json.findMember("tasks");
        // A missing "tasks" key and a value that is not a list both give an empty result, so the
        // caller cannot tell them from an empty board.
        if (!list || !list->is_array()) return tasks;
        for (const Json& item : *list) {
            // Elements that are not objects are passed over: a list of one object, 3 and null
            // gives one task. An exception from fromJson is not caught here and fails the whole
            // read.
            if (item.is_object()) tasks.push_back(GoAgentBoardTask::fromJson(item));
        }
        return tasks;
    });
}

// Takes no session, as the path lies outside "sessions". Logging of the call and its duration is
// switched off in the plan.
engine::Future<std::vector<AgentSlashCommandEntry>> GoAgentRestService::listSlashCommands() {
    CallPlan plan;
    plan.url = apiUrl({"agent", "slash-commands"});
    plan.operationName = "listSlashCommands";
    plan.failurePrefix = "Failed to load slash commands: ";
    plan.logCall = false;
    plan.reportDuration = false;
    return perform<std::vector<AgentSlashCommandEntry>>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        requireObject(json);
        return readObjectListSkipping(json, "commands", &AgentSlashCommandEntry::fromJson);
    });
}

// Fetches the text to suggest between prefix and suffix. Every failure, an abort included, ends as
// an empty string, so the caller cannot tell it from a reply with nothing to suggest.
engine::Future<std::string> GoAgentRestService::getCompletion(std::string sessionId, AbortTrigger abort,
                                                              std::string context, std::string prefix,
                                                              std::string suffix) {
    // A local copy of the pointer lives in the coroutine's frame and keeps the client alive across
    // the wait, even if the service object goes away. Nothing below touches the object again.
    auto http = http_;
    try {
        const std::string url = apiUrl(sessionPath(sessionId, {"completion"}));
        Json body = Json::object({{"prefix", prefix}, {"suffix", suffix}, {"context", context}});
        HttpResponse reply = co_await http->postAbortable(url, std::move(abort), body.dump());
        // Only 200 to 299 count as success; a 304 or a 500 gives the empty string without its body
        // being parsed.
        if (reply.statusCode < 200 || reply.statusCode > 299) co_return std::string();
        Json json = reply.json();
        // A reply that is not an object, or whose "completion" is missing or not a string, falls
        // through to the empty result at the end.
        const Json* completion = json.is_object() ? json.findMember("completion") : nullptr;
        if (completion && completion->is_string()) co_return completion->get<std::string>();
    } catch (...) {
        // Ghost text is optional: any failure shows none.
    }
    co_return std::string();
}

// Sends one report about a suggestion and completes normally whether or not it arrived. Building
// the URL and the body lies inside the try as well, so errors there are swallowed too.
engine::Future<void> GoAgentRestService::reportCompletionOutcome(std::string sessionId, CompletionOutcomeReport report) {
    // Held for the length of the call, as in getCompletion, because the coroutine may outlive the
    // service object.
    auto http = http_;
    try {
        const std::string url = apiUrl(sessionPath(sessionId, {"completion", "telemetry"}));
        Json body = Json::object({{"outcome", report.outcome}});
        if (report.reason) body["reason"] = *report.reason;
        body["prefixLength"] = report.prefixLength;
        body["suffixLength"] = report.suffixLength;
        body["completionLength"] = report.completionLength;
        body["acceptedLength"] = report.acceptedLength;
        body["latencyMs"] = report.latencyMs;
        body["fromCache"] = report.fromCache;
        // Features are sent only when they are an object with at least one key; null, a list or an
        // empty object leaves the key out.
        if (report.features.is_object() && !report.features.empty()) body["features"] = report.features;
        PostOptions options;
        options.body = std::move(body);
        options.operationName = "reportCompletionOutcome";
        options.retryConfig = chat_rest::retryConfigFor(Attempts::token);
        co_await http->post(url, std::move(options));
    } catch (...) {
        // Telemetry never disturbs the composer.
    }
}

// Reads the starting state of the durable chat, limited to 200 messages. getChatSyncChanges then
// reads what came after a cursor.
engine::Future<ChatSyncBootstrap> GoAgentRestService::getChatSyncBootstrap(std::string sessionId,
                                                                          bool includeCompaction) {
    QueryParameters query{{"messages_limit", "200"}};
    if (includeCompaction) query.emplace_back("include_compaction", "true");
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId, {"chat-sync", "bootstrap"}), query);
    plan.operationName = "getChatSyncBootstrap";
    plan.failurePrefix = "Failed to bootstrap durable chat: ";
    return chat_rest::performQuietly<ChatSyncBootstrap>(
        http_, std::move(plan), [](const Json& json) { return ChatSyncBootstrap::fromJson(json); });
}

// Reads the changes after the given cursor, at most 200 per call as requested. A cursor the
// service no longer accepts is reported as ChatSyncResetRequiredException, which callers must
// handle apart from other failures.
engine::Future<ChatSyncChangePage> GoAgentRestService::getChatSyncChanges(std::string sessionId, std::string cursor) {
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId, {"chat-sync", "changes"}), {{"after", cursor}, {"limit", "200"}});
    plan.operationName = "getChatSyncChanges";
    plan.failurePrefix = "Failed to replay durable chat changes: ";
    return chat_rest::performQuietly<ChatSyncChangePage>(
        http_, std::move(plan), [](const Json& json) { return ChatSyncChangePage::fromJson(json); },
        [](const ApiError& error) -> std::exception_ptr {
            // Only status 410 is turned into a reset; for any other code the function returns null
            // and so offers no exception of its own.
            if (error.code() != "HTTP_410") return nullptr;
            // The reason used unless the error body supplies a better one: {"reason": "expired"}
            // gives "expired", while {"reason": 5}, a missing key or a body that is not an object
            // keeps "cursor_gap".
            std::string reason = "cursor_gap";
            const Json body = parseErrorBody(error.causeText());
            if (body.is_object()) {
                if (const Json* given = body.findMember("reason"); given && given->is_string()) {
                    reason = given->get<std::string>();
                }
            }
            return std::make_exception_ptr(ChatSyncResetRequiredException(reason));
        });
}

// Follows the cursors page by page, one request after the other, and returns the triggers in the
// order received. A failure on any page fails the whole call, and the pages already read are lost.
engine::Future<std::vector<AgentSessionTrigger>> GoAgentRestService::listTriggers(std::string sessionId) {
    // The loop waits many times, and this copy keeps the client usable throughout without going
    // back to the object.
    auto http = http_;
    // Bounds a service that always announces another page. With 200 triggers asked for per page,
    // up to 20,000 can be gathered if the limit is honoured.
    constexpr int maxPages = 100;
    std::vector<AgentSessionTrigger> all;
    std::optional<std::string> cursor;
    std::string url;
    for (int page = 0; page < maxPages; ++page) {
        QueryParameters query{{"limit", "200"}};
        // The first request carries no cursor; each later one carries the cursor of the page
        // before it.
        if (cursor && !cursor->empty()) query.emplace_back("cursor", *cursor);
        CallPlan plan;
        // Also kept outside the loop, so the error report at the end can name the last page
        // requested.
        plan.url = url = apiUrl(sessionPath(sessionId, {"triggers"}), query);
        plan.operationName = "listAgentTriggers";
        plan.failurePrefix = "Failed to list triggers: ";
        plan.emptyBodyIsObject = true;
        TriggerPage got = co_await perform<TriggerPage>(http, std::move(plan), [](const Json& json, engine::Duration) {
            requireObject(json);
            TriggerPage result;
            result.triggers = readObjectListSkipping(json, "triggers", &AgentSessionTrigger::fromJson);
            result.hasMore = optionalBool(json, "has_more").value_or(false);
            result.nextCursor = optionalText(json, "next_cursor");
            // Without this check the next request would leave the cursor out and fetch the first
            // page again, adding the same triggers until the page limit was reached.
            if (result.hasMore && (!result.nextCursor || result.nextCursor->empty())) {
                throw FormatException("Trigger response declared another page without a cursor.");
            }
            return result;
        });
        for (auto& trigger : got.triggers) all.push_back(std::move(trigger));
        // The one successful way out. A hundredth page that announces no further page still
        // returns here, so exactly 100 pages are allowed.
        if (!got.hasMore) co_return all;
        cursor = std::move(got.nextCursor);
    }
    // Reached only when page 100 still announces another page. The partial list is not returned.
    const StateError exceeded("Trigger pagination exceeded 100 pages.");
    // Reported by hand, because the requests themselves succeeded and none of them had a failure
    // to report.
    CentralizedErrorHandler::instance().handleApiError(url, std::make_exception_ptr(exceeded));
    throw exceeded;
}

engine::Future<AgentSessionTrigger> GoAgentRestService::createTrigger(std::string sessionId,
                                                                      AgentTriggerCreateRequest request) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"triggers"}));
    plan.operationName = "createAgentTrigger";
    // The default rule, not the POST default: the request id makes a repeat harmless.
    plan.attempts = Attempts::standard;
    plan.failurePrefix = "Failed to create trigger: ";
    // The body is built once before the call, so the id drawn here stays the same on every
    // attempt.
    plan.body = request.toJson(newRequestId());
    plan.emptyBodyIsObject = true;
    return perform<AgentSessionTrigger>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        return AgentSessionTrigger::fromJson(json);
    });
}

// Changes one trigger, named by both its session and its own id. The request's JSON gets no
// request id here, unlike in createTrigger, and the attempt rule differs as well.
engine::Future<AgentSessionTrigger> GoAgentRestService::updateTrigger(std::string sessionId, std::string triggerId,
                                                                      AgentTriggerUpdateRequest request) {
    CallPlan plan;
    plan.method = "PATCH";
    plan.url = apiUrl(sessionPath(sessionId, {"triggers", triggerId}));
    plan.operationName = "updateAgentTrigger";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to update trigger: ";
    plan.body = request.toJson();
    plan.emptyBodyIsObject = true;
    return perform<AgentSessionTrigger>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        return AgentSessionTrigger::fromJson(json);
    });
}

// Completes without a value once the request has succeeded. Its failure text speaks of cancelling,
// so a search for a logged message should look for that word.
engine::Future<void> GoAgentRestService::deleteTrigger(std::string sessionId, std::string triggerId) {
    CallPlan plan;
    plan.method = "DELETE";
    plan.url = apiUrl(sessionPath(sessionId, {"triggers", triggerId}));
    plan.operationName = "deleteAgentTrigger";
    plan.failurePrefix = "Failed to cancel trigger: ";
    // The reply is not decoded, so a successful answer without a body is enough.
    plan.decodeBody = false;
    return discardResult(perform<bool>(http_, std::move(plan), [](const Json&, engine::Duration) { return true; }));
}

// Only builds the address and opens nothing. A blank parent is left out as in getState, but the
// parameter is named parentSessionId here and parent_session_id there; each must keep its own
// spelling.
std::string GoAgentRestService::getStreamUrl(const std::string& sessionId,
                                             const std::optional<std::string>& parentSessionId, bool readonly) const {
    QueryParameters query;
    if (readonly) query.emplace_back("readonly", "true");
    if (auto parent = givenParent(parentSessionId)) query.emplace_back("parentSessionId", *parent);
    return apiUrl(sessionPath(sessionId, {"stream"}), query);
}

// Addresses the stream of a whole assessment, under the same path that listSessionsByAssessment
// reads, with "stream" added.
std::string GoAgentRestService::getAssessmentStreamUrl(const std::string& assessmentUid) const {
    return apiUrl({"agent", "sessions", "by-assessment", assessmentUid, "stream"});
}

// Uses the same path as getStreamUrl, so the sync_version parameter is what sets this stream
// apart. Neither a parent nor the read-only flag can be passed.
std::string GoAgentRestService::getChatSyncStreamUrl(const std::string& sessionId) const {
    return apiUrl(sessionPath(sessionId, {"stream"}), {{"sync_version", "2"}});
}

}  // namespace vondi
