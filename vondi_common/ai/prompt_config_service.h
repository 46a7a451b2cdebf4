#pragma once

// Named prompts, fetched once per environment, and the chat-service
// configurations built from them. The caches are emptied whenever the
// process-wide container is replaced (an environment switch), so one
// environment's prompt is never used in another.

#include "engine/async/future.h"
#include "vondi_common/ai/ai_service.h"
#include "vondi_common/ai/prompt.h"

#include <memory>
#include <string>

namespace engine {
class Ref;
}

namespace vondi {

class PromptConfigService {
public:
    // The cached prompt, else a fetch; none after a failure (logged), which
    // caches nothing. Never raises.
    static engine::Future<PromptPtr> getPrompt(std::string name);
    static bool validatePromptForAI(const Prompt& prompt);
    // Cached by name and id. ArgumentError when the prompt cannot be configured.
    static AIServiceConfig buildServiceConfig(const Prompt& prompt);
    // "IMAGE_MEASUREMENT", "TEXT_REWRITE", "IMAGE_PROCESS" or "AGENT_CHAT".
    static std::string usageTaskTypeForPrompt(const std::string& promptName);
};

class AIServiceConfigBuilder {
public:
    // ArgumentError "Prompt not found: <name>" when there is none. The
    // caller's reference is not kept: the service reads what it needs from
    // the process-wide container when it is called.
    static engine::Future<std::shared_ptr<AIServiceInterface>> buildFromPromptName(std::string name,
                                                                                    engine::Ref caller);
    // ArgumentError "Invalid prompt configuration: <name>".
    static engine::Future<std::shared_ptr<AIServiceInterface>> buildFromPrompt(PromptPtr prompt,
                                                                                engine::Ref caller);
};

class AIServiceFactory {
public:
    // One service per prompt name, built on first use; a failure caches nothing.
    static engine::Future<std::shared_ptr<AIServiceInterface>> createFromPromptName(std::string name,
                                                                                     engine::Ref caller);
    // Empties the prompt, configuration and service caches.
    static void clearCaches();
};

}  // namespace vondi
