#include "vondi_common/services/chat/go_agent_rest_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/services/chat/chat_rest_calls.h"
#include "vondi_common/services/chat/request_id.h"
#include "vondi_common/services/chat/text_units.h"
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

std::vector<std::string> sessionPath(const std::string& sessionId, std::initializer_list<std::string> rest = {}) {
    std::vector<std::string> segments{"agent", "sessions", sessionId};
    segments.insert(segments.end(), rest);
    return segments;
}

std::string lengthText(const std::string& text) { return std::to_string(chat_text::utf16Length(text)); }

engine::Future<void> discardResult(engine::Future<bool> call) { co_await call; }

// Commands that must not be repeated, and the two that run long.
CallPlan commandPlan(const std::string& command) {
    CallPlan plan;
    if (command == "agent_sessions.prepare_folder") {
        plan.timeout = 65s;
        plan.attempts = Attempts::once;
    } else if (command == "workspace_git_commit_all") {
        plan.timeout = 960s;
        plan.attempts = Attempts::once;
    } else if (command == "terminal_input" || command == "terminal_cmd" || command.starts_with("browser_")) {
        plan.attempts = Attempts::once;
    }
    return plan;
}

Json requiredObject(const Json& json) {
    requireObject(json);
    return json;
}

}  // namespace

GoAgentRestService::GoAgentRestService(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

std::string GoAgentRestService::newRequestId() { return newChatRequestId(); }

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

    Json meta = metadata && metadata->is_object() ? *metadata : Json::object();
    meta["timezone"] = resolveIanaTimezone();
    Json body = Json::object();
    body["content"] = content;
    body["metadata"] = std::move(meta);
    if (agent) body["agent"] = *agent;
    // Drawn once per call: every attempt carries it, so the service can drop a repeat.
    body["request_id"] = requestId ? *requestId : newRequestId();
    if (imageUrls && !imageUrls->empty()) body["image_urls"] = Json(*imageUrls);
    plan.body = std::move(body);

    Json before = Json::object({{"sessionId", sessionId}, {"contentLength", lengthText(content)}});
    if (agent) before["agentType"] = *agent;
    logInfo("Sending message to agent", before);

    return perform<SendMessageResult>(http_, std::move(plan), [sessionId](const Json& json, engine::Duration took) {
        SendMessageResult result = SendMessageResult::fromJson(json);
        const auto status = json.is_object() ? optionalText(json, "status") : std::nullopt;
        logInfo("Message sent to agent", Json::object({{"sessionId", sessionId},
                                                       {"status", status.value_or("accepted")},
                                                       {"duration", elapsedMillisText(took)}}));
        return result;
    });
}

engine::Future<Json> GoAgentRestService::executeCommand(std::string sessionId, std::string command,
                                                        std::optional<Json> args, bool silent) {
    CallPlan plan = commandPlan(command);
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"command"}));
    plan.operationName = "executeSessionCommand";
    plan.failurePrefix = "Failed to execute command: ";
    plan.logCall = !silent;
    Json body = Json::object({{"command", command}});
    if (args) body["args"] = *args;
    plan.body = std::move(body);
    if (!silent) logInfo("Executing session command", Json::object({{"sessionId", sessionId}, {"command", command}}));
    return perform<Json>(http_, std::move(plan), [sessionId, command, silent](const Json& json, engine::Duration took) {
        Json reply = requiredObject(json);
        if (!silent) {
            logInfo("Command executed", Json::object({{"sessionId", sessionId},
                                                      {"command", command},
                                                      {"duration", elapsedMillisText(took)}}));
        }
        return reply;
    });
}

engine::Future<void> GoAgentRestService::cancelOperation(std::string sessionId) {
    co_await executeCommand(std::move(sessionId), "cancel");
}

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

engine::Future<void> GoAgentRestService::answerQuestion(std::string sessionId, std::string answer) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"answer"}));
    plan.operationName = "answerAgentQuestion";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to answer question: ";
    plan.body = Json::object({{"answer", answer}});
    plan.decodeBody = false;
    logInfo("Answering agent question", Json::object({{"sessionId", sessionId}, {"answerLength", lengthText(answer)}}));
    return discardResult(perform<bool>(http_, std::move(plan), [sessionId](const Json&, engine::Duration took) {
        logInfo("Question answered",
                Json::object({{"sessionId", sessionId}, {"duration", elapsedMillisText(took)}}));
        return true;
    }));
}

engine::Future<void> GoAgentRestService::resolvePermission(std::string sessionId, std::string decision,
                                                           std::string permissionId, std::optional<std::string> rule) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"permission"}));
    plan.operationName = "resolvePermission";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to resolve permission: ";
    Json body = Json::object({{"id", permissionId}, {"decision", decision}});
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

engine::Future<void> GoAgentRestService::rewindSession(std::string sessionId, std::string fromMessageId) {
    CallPlan plan;
    plan.method = "POST";
    plan.url = apiUrl(sessionPath(sessionId, {"rewind"}));
    plan.operationName = "rewindAgentSession";
    plan.attempts = Attempts::token;
    plan.failurePrefix = "Failed to rewind session: ";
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
    plan.logCall = false;
    plan.reportDuration = false;
    return discardResult(perform<bool>(http_, std::move(plan), [sessionId, enabled](const Json&, engine::Duration) {
        logInfo(std::string("Auto-answer set to ") + (enabled ? "true" : "false"),
                Json::object({{"sessionId", sessionId}}));
        return true;
    }));
}

engine::Future<std::vector<GoAgentBoardTask>> GoAgentRestService::getBoardTasks(std::string sessionId) {
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId, {"tasks"}));
    plan.operationName = "getAgentBoardTasks";
    plan.failurePrefix = "Failed to get board tasks: ";
    return perform<std::vector<GoAgentBoardTask>>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        requireObject(json);
        std::vector<GoAgentBoardTask> tasks;
        const Json* list = json.findMember("tasks");
        if (!list || !list->is_array()) return tasks;
        for (const Json& item : *list) {
            if (item.is_object()) tasks.push_back(GoAgentBoardTask::fromJson(item));
        }
        return tasks;
    });
}

engine::Future<std::vector<AgentSlashCommandSpec>> GoAgentRestService::listSlashCommands() {
    CallPlan plan;
    plan.url = apiUrl({"agent", "slash-commands"});
    plan.operationName = "listSlashCommands";
    plan.failurePrefix = "Failed to load slash commands: ";
    plan.logCall = false;
    plan.reportDuration = false;
    return perform<std::vector<AgentSlashCommandSpec>>(http_, std::move(plan), [](const Json& json, engine::Duration) {
        requireObject(json);
        return readObjectListSkipping(json, "commands", &AgentSlashCommandSpec::fromJson);
    });
}

engine::Future<std::string> GoAgentRestService::getCompletion(std::string sessionId, AbortTrigger abort,
                                                              std::string context, std::string prefix,
                                                              std::string suffix) {
    auto http = http_;
    try {
        const std::string url = apiUrl(sessionPath(sessionId, {"completion"}));
        Json body = Json::object({{"prefix", prefix}, {"suffix", suffix}, {"context", context}});
        HttpResponse reply = co_await http->postAbortable(url, std::move(abort), body.dump());
        if (reply.statusCode < 200 || reply.statusCode > 299) co_return std::string();
        Json json = reply.json();
        const Json* completion = json.is_object() ? json.findMember("completion") : nullptr;
        if (completion && completion->is_string()) co_return completion->get<std::string>();
    } catch (...) {
        // Ghost text is optional: any failure shows none.
    }
    co_return std::string();
}

engine::Future<void> GoAgentRestService::reportCompletionOutcome(std::string sessionId, CompletionOutcomeReport report) {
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

engine::Future<ChatSyncChangePage> GoAgentRestService::getChatSyncChanges(std::string sessionId, std::string cursor) {
    CallPlan plan;
    plan.url = apiUrl(sessionPath(sessionId, {"chat-sync", "changes"}), {{"after", cursor}, {"limit", "200"}});
    plan.operationName = "getChatSyncChanges";
    plan.failurePrefix = "Failed to replay durable chat changes: ";
    return chat_rest::performQuietly<ChatSyncChangePage>(
        http_, std::move(plan), [](const Json& json) { return ChatSyncChangePage::fromJson(json); },
        [](const ApiError& error) -> std::exception_ptr {
            if (error.code() != "HTTP_410") return nullptr;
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

std::string GoAgentRestService::getStreamUrl(const std::string& sessionId,
                                             const std::optional<std::string>& parentSessionId, bool readonly) const {
    QueryParameters query;
    if (readonly) query.emplace_back("readonly", "true");
    if (parentSessionId) {
        const std::string_view parent = trimWhitespace(*parentSessionId);
        if (!parent.empty()) query.emplace_back("parentSessionId", std::string(parent));
    }
    return apiUrl(sessionPath(sessionId, {"stream"}), query);
}

std::string GoAgentRestService::getAssessmentStreamUrl(const std::string& assessmentUid) const {
    return apiUrl({"agent", "sessions", "by-assessment", assessmentUid, "stream"});
}

std::string GoAgentRestService::getChatSyncStreamUrl(const std::string& sessionId) const {
    return apiUrl(sessionPath(sessionId, {"stream"}), {{"sync_version", "2"}});
}

}  // namespace vondi
