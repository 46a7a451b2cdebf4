/*
 * Resolves a prompt name to a ready chat service through three caches: prompts by name,
 * configurations by name and id, services by prompt name. AIServiceFactory looks for a service
 * first; failing that, the builder fetches and validates the prompt, derives its configuration and
 * creates the service. Code that waits notes the epoch before the wait and stores its result only
 * if the epoch is unchanged after it.
 */
#include "vondi_common/ai/prompt_config_service.h"

#include "engine/state/container.h"
#include "engine/state/ref.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <cstdint>
#include <exception>
#include <map>
#include <utility>

namespace vondi {

namespace {

// Process-wide, touched only on the UI loop. The epoch moves on with every
// clearing, so a fetch begun before it stores nothing after it.
struct AiCaches {
    std::map<std::string, PromptPtr> prompts;
    std::map<std::string, AIServiceConfig> configs;
    std::map<std::string, std::shared_ptr<AIServiceInterface>> services;
    std::uint64_t epoch = 0;
    bool hooked = false;
};

AiCaches& aiCaches() {
    static AiCaches caches;
    // The hook is registered with the first use of the caches. The flag is set before registering
    // because the hook itself comes back through aiCaches.
    if (!caches.hooked) {
        caches.hooked = true;
        engine::addGlobalContainerReplacedHook([] { AIServiceFactory::clearCaches(); });
    }
    return caches;
}

// The setting's logical name when it is not blank, else its model name; trimmed.
std::string logicalModelName(const ModelSetting& setting) {
    // A name of "  " with modelName "  gpt-x  " gives "gpt-x"; two blanks give an empty string,
    // which the callers treat as a missing model.
    const std::string_view name = trimWhitespace(setting.name);
    return std::string(!name.empty() ? name : trimWhitespace(setting.modelName));
}

}  // namespace

engine::Future<PromptPtr> PromptConfigService::getPrompt(std::string name) {
    AiCaches& caches = aiCaches();
    if (auto it = caches.prompts.find(name); it != caches.prompts.end()) co_return it->second;
    // Taken before the wait and compared after it. A fetch begun at epoch 4 and finished at epoch
    // 5 still gives its caller the prompt, but leaves the cache alone.
    const std::uint64_t epoch = caches.epoch;
    std::exception_ptr failure;
    try {
        PromptPtr prompt = co_await Prompt::getPrompt(name);
        if (!prompt) {
            logWarning("Prompt not found: " + name);
        } else if (caches.epoch == epoch) {
            caches.prompts[name] = prompt;
        }
        co_return prompt;
    } catch (...) {
        failure = std::current_exception();
    }
    logError("Failed to fetch prompt " + name + ": " + errorText(failure));
    co_return nullptr;
}

bool PromptConfigService::validatePromptForAI(const Prompt& prompt) {
    if (!prompt.modelSetting) {
        logError("Prompt validation failed: missing modelSetting");
        return false;
    }
    if (!logicalModelName(*prompt.modelSetting).empty()) return true;
    logError("Prompt validation failed: missing logical model name");
    return false;
}

AIServiceConfig PromptConfigService::buildServiceConfig(const Prompt& prompt) {
    AiCaches& caches = aiCaches();
    // The id is part of the key so that prompts sharing a name stay apart, as a_p1 and a_p9. A
    // later prompt with the same name and id gets the stored configuration, even with another
    // temperature, until the caches are cleared.
    const std::string key = prompt.name + "_" + prompt.id;
    if (auto it = caches.configs.find(key); it != caches.configs.end()) return it->second;
    if (!prompt.modelSetting) {
        throw ArgumentError("Prompt \"" + prompt.name + "\" must have a modelSetting configured");
    }
    std::string model = logicalModelName(*prompt.modelSetting);
    if (model.empty()) {
        throw ArgumentError("Prompt \"" + prompt.name + "\" modelSetting must have a logical model name");
    }
    AIServiceConfig config;
    config.model = std::move(model);
    config.temperature = prompt.temperature.value_or(1.0);
    caches.configs[key] = config;
    return config;
}

std::string PromptConfigService::usageTaskTypeForPrompt(const std::string& promptName) {
    const std::string name = lowerAscii(trimWhitespace(promptName));
    // Order decides when a name holds several of the words: "measurement-image" is
    // IMAGE_MEASUREMENT, and "image rewrite" is TEXT_REWRITE. Names with none of them, blank ones
    // included, are AGENT_CHAT.
    if (name.find("measurement") != std::string::npos) return "IMAGE_MEASUREMENT";
    if (name.find("rewrite") != std::string::npos) return "TEXT_REWRITE";
    if (name.find("image") != std::string::npos) return "IMAGE_PROCESS";
    return "AGENT_CHAT";
}

engine::Future<std::shared_ptr<AIServiceInterface>> AIServiceConfigBuilder::buildFromPromptName(
    std::string name, engine::Ref caller) {
    PromptPtr prompt = co_await PromptConfigService::getPrompt(name);
    // getPrompt gives null for any failure, so a lost connection is reported as "not found" as
    // well; the logged error has the cause.
    if (!prompt) throw ArgumentError("Prompt not found: " + name);
    co_return co_await buildFromPrompt(std::move(prompt), caller);
}

engine::Future<std::shared_ptr<AIServiceInterface>> AIServiceConfigBuilder::buildFromPrompt(PromptPtr prompt,
                                                                                            engine::Ref) {
    // Validation runs first, so a prompt without a usable model raises this one message and not
    // those of buildServiceConfig.
    if (!prompt || !PromptConfigService::validatePromptForAI(*prompt)) {
        throw ArgumentError("Invalid prompt configuration: " + (prompt ? prompt->name : std::string()));
    }
    AIServiceConfig config = PromptConfigService::buildServiceConfig(*prompt);
    // No transport is passed, so a cached service follows later changes of the process-wide
    // transport.
    co_return std::make_shared<OpenAIChatService>(config.model, config.temperature);
}

engine::Future<std::shared_ptr<AIServiceInterface>> AIServiceFactory::createFromPromptName(std::string name,
                                                                                           engine::Ref caller) {
    AiCaches& caches = aiCaches();
    const std::string key = "promptName_" + name;
    if (auto it = caches.services.find(key); it != caches.services.end()) co_return it->second;
    const std::uint64_t epoch = caches.epoch;
    std::shared_ptr<AIServiceInterface> service = co_await AIServiceConfigBuilder::buildFromPromptName(name, caller);
    if (caches.epoch == epoch) caches.services[key] = service;
    co_return service;
}

void AIServiceFactory::clearCaches() {
    AiCaches& caches = aiCaches();
    caches.prompts.clear();
    caches.configs.clear();
    caches.services.clear();
    // Fetches already under way still hold the old number; without this step they would put old
    // prompts and services into the emptied maps.
    ++caches.epoch;
}

}  // namespace vondi
