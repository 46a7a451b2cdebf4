/*
 * Turns a conversation into one chat-completion request and hands it to a chat transport for the
 * reply text. getChatResponse takes the service's own transport or the process-wide one, builds
 * the request, checks that a process-wide container exists, then waits for the shared HTTP client
 * and the transport. Failures raised after that check leave as OpenAIServiceError, whatever their
 * first type; a missing container keeps its own error.
 */
#include "vondi_common/ai/ai_service.h"

#include "engine/state/container.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace vondi {

namespace {

// A real number as the configuration's text shows it: 1.0, 0.7, 0.25.
std::string realText(double value) {
    // Whole numbers need the forced decimal, since to_chars writes 1.0 as "1". Below 1e15 there
    // are at most 15 digits before the point, which fit the 32 bytes; larger and non-finite values
    // take the to_chars path.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        return buffer;
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// Returned by reference so that setInstance can replace the pointer in place; a call that has
// already copied the old one keeps it alive.
std::shared_ptr<ChatTransport>& processTransport() {
    static std::shared_ptr<ChatTransport> transport;
    return transport;
}

}  // namespace

std::string AIServiceConfig::toString() const {
    return "AIServiceConfig(provider: " + provider + ", model: " + model + ", temp: " + realText(temperature) + ")";
}

// The base class is initialised first, so the text is built from message and code before they are
// moved into the members. Without a status it ends in "Status: null)".
OpenAIServiceError::OpenAIServiceError(std::string message, std::string code, std::optional<int> status)
    : std::runtime_error("OpenAIServiceError: " + message + " (Code: " + code +
                         ", Status: " + (status ? std::to_string(*status) : std::string("null")) + ")"),
      message_(std::move(message)),
      code_(std::move(code)),
      status_(status) {}

std::shared_ptr<ChatTransport> ChatTransport::instance() { return processTransport(); }
void ChatTransport::setInstance(std::shared_ptr<ChatTransport> transport) { processTransport() = std::move(transport); }

OpenAIChatService::OpenAIChatService(std::string model, double temperature, std::shared_ptr<ChatTransport> transport)
    : model_(std::move(model)), temperature_(temperature), transport_(std::move(transport)) {}

Json OpenAIChatService::buildMessages(const std::vector<AIMessage>& history, const std::string& systemPrompt,
                                      const std::string& userMessage) {
    Json messages = Json::array();
    const std::string_view system = trimWhitespace(systemPrompt);
    if (!system.empty()) messages.push_back(Json::object({{"role", "system"}, {"content", std::string(system)}}));
    // Ten entries give first = 2, so entries 2 to 9 go out. The size test guards the unsigned
    // subtraction, which would wrap round for a shorter history.
    const std::size_t first = history.size() > maxHistoryMessages ? history.size() - maxHistoryMessages : 0;
    for (std::size_t i = first; i < history.size(); ++i) {
        messages.push_back(Json::object({{"role", history[i].role}, {"content", history[i].content}}));
    }
    const std::string_view user = trimWhitespace(userMessage);
    if (!user.empty()) messages.push_back(Json::object({{"role", "user"}, {"content", std::string(user)}}));
    return messages;
}

engine::Future<AIResponse> OpenAIChatService::getChatResponse(std::vector<AIMessage> history,
                                                              std::string systemPrompt, std::string userMessage) {
    // Copied before the first wait: the caller may drop the service meanwhile.
    std::shared_ptr<ChatTransport> transport = transport_ ? transport_ : ChatTransport::instance();
    Json request = Json::object();
    request["model"] = model_;
    request["messages"] = buildMessages(history, systemPrompt, userMessage);
    request["temperature"] = temperature_;
    // No process-wide container is a set-up fault, not a failed request: its
    // state error reaches the caller as it is.
    engine::requireGlobalProviderContainer();

    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a missing transport reaches the caller as NETWORK_ERROR,
        // unlike a missing container.
        if (!transport) throw StateError("No chat transport is configured");
        std::shared_ptr<HttpClientWrapper> client = co_await readSharedHttpClient();
        std::string text = co_await transport->send(std::move(client), std::move(request));
        co_return AIResponse{std::move(text)};
    } catch (const OpenAIServiceError&) {
        // A transport's own service error keeps its code and status; the handler below would
        // replace both.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    logError("\u274c OpenAI API error: " + errorText(failure));
    throw OpenAIServiceError("Failed to get AI response: " + errorText(failure), "NETWORK_ERROR");
}

}  // namespace vondi
