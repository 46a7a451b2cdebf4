#pragma once

// The chat service handed out for a prompt's configuration. The request has
// the form of a chat-completion request; how it reaches a model is the chat
// transport's business. No model-provider key lives in the program: a
// transport sends through the one HTTP client with the user's token.

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;

// One history entry.
struct AIMessage {
    std::string role;
    std::string content;
};

// A chat reply; an empty text counts as no answer.
struct AIResponse {
    std::string text;
};

struct AIServiceConfig {
    std::string provider = "v1";
    // The logical model name.
    std::string model;
    double temperature = 1.0;

    // "AIServiceConfig(provider: v1, model: <model>, temp: <temperature>)"
    std::string toString() const;
};

class OpenAIServiceError : public std::runtime_error {
public:
    OpenAIServiceError(std::string message, std::string code, std::optional<int> status = std::nullopt);

    const std::string& message() const { return message_; }
    const std::string& code() const { return code_; }
    const std::optional<int>& status() const { return status_; }

private:
    std::string message_;
    std::string code_;
    std::optional<int> status_;
};

class AIServiceInterface {
public:
    virtual ~AIServiceInterface() = default;
    // Raises OpenAIServiceError.
    virtual engine::Future<AIResponse> getChatResponse(std::vector<AIMessage> history, std::string systemPrompt,
                                                       std::string userMessage) = 0;
};

// Carries one chat request and gives the reply text.
class ChatTransport {
public:
    virtual ~ChatTransport() = default;
    virtual engine::Future<std::string> send(std::shared_ptr<HttpClientWrapper> client, Json request) = 0;

    // The process-wide transport; none until start-up sets one.
    static std::shared_ptr<ChatTransport> instance();
    static void setInstance(std::shared_ptr<ChatTransport> transport);
};

class OpenAIChatService : public AIServiceInterface {
public:
    static constexpr std::size_t maxHistoryMessages = 8;

    // Without a transport of its own it uses ChatTransport::instance() at call time.
    OpenAIChatService(std::string model, double temperature, std::shared_ptr<ChatTransport> transport = nullptr);

    const std::string& model() const { return model_; }
    double temperature() const { return temperature_; }

    // The HTTP client is read from the process-wide container at call time,
    // so the service outlives any screen or container it was made for.
    // Without that container it fails with the container's StateError.
    engine::Future<AIResponse> getChatResponse(std::vector<AIMessage> history, std::string systemPrompt,
                                               std::string userMessage) override;

    // System prompt (when not blank), the last 8 history entries, the user message (when not blank).
    static Json buildMessages(const std::vector<AIMessage>& history, const std::string& systemPrompt,
                              const std::string& userMessage);

private:
    std::string model_;
    double temperature_;
    std::shared_ptr<ChatTransport> transport_;
};

}  // namespace vondi
