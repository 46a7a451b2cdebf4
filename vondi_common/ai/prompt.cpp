/*
 * Converts prompts and their model settings between JSON and objects, and fetches a prompt by
 * name. getPrompt waits for the shared HTTP client, requests the prompt's URL and passes the reply
 * to Prompt::fromJson, which hands the nested setting to ModelSetting::fromJson. Readers and
 * writers use the same key names, so a key renamed in a fromJson must change in the matching
 * toJson and toMap too.
 */
#include "vondi_common/ai/prompt.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"

#include <utility>

namespace vondi {

// The id and the model names go through the required readers, everything from endpoint on through
// the optional ones. A blank name is left as it stands here; the fallback to modelName happens
// when a service configuration is built.
ModelSetting ModelSetting::fromJson(const Json& json) {
    requireObject(json);
    ModelSetting setting;
    setting.id = requiredText(json, "id");
    setting.name = requiredText(json, "name");
    setting.modelName = requiredText(json, "modelName");
    setting.modelType = requiredText(json, "modelType");
    setting.endpoint = optionalText(json, "endpoint");
    setting.useBedrock = optionalBool(json, "useBedrock");
    setting.useAzure = optionalBool(json, "useAzure");
    setting.region = optionalText(json, "region");
    // The costs stay optional so that an absent price is not mistaken for a price of 0.
    setting.inputCostPerMillionTokens = optionalDouble(json, "inputCostPerMillionTokens");
    setting.outputCostPerMillionTokens = optionalDouble(json, "outputCostPerMillionTokens");
    setting.cachedInputCostPerMillionTokens = optionalDouble(json, "cachedInputCostPerMillionTokens");
    setting.cachedInputCreateCostPerMillionTokens = optionalDouble(json, "cachedInputCreateCostPerMillionTokens");
    return setting;
}

Json ModelSetting::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["modelName"] = modelName;
    json["modelType"] = modelType;
    putIfSet(json, "endpoint", endpoint);
    putIfSet(json, "useBedrock", useBedrock);
    putIfSet(json, "useAzure", useAzure);
    putIfSet(json, "region", region);
    putIfSet(json, "inputCostPerMillionTokens", inputCostPerMillionTokens);
    putIfSet(json, "outputCostPerMillionTokens", outputCostPerMillionTokens);
    putIfSet(json, "cachedInputCostPerMillionTokens", cachedInputCostPerMillionTokens);
    putIfSet(json, "cachedInputCreateCostPerMillionTokens", cachedInputCreateCostPerMillionTokens);
    return json;
}

AnyMap ModelSetting::toMap() const {
    return AnyMap{
        {"id", id},
        {"name", name},
        {"modelName", modelName},
        {"modelType", modelType},
        {"endpoint", endpoint},
        {"useBedrock", useBedrock},
        {"useAzure", useAzure},
        {"region", region},
        {"inputCostPerMillionTokens", inputCostPerMillionTokens},
        {"outputCostPerMillionTokens", outputCostPerMillionTokens},
        {"cachedInputCostPerMillionTokens", cachedInputCostPerMillionTokens},
        {"cachedInputCreateCostPerMillionTokens", cachedInputCreateCostPerMillionTokens},
    };
}

PromptPtr Prompt::fromJson(const Json& json) {
    requireObject(json);
    auto prompt = std::make_shared<Prompt>();
    prompt->id = requiredText(json, "id");
    prompt->name = requiredText(json, "name");
    prompt->content = optionalText(json, "content");
    // A prompt without a setting still loads; it is refused later, when a service is to be built
    // from it.
    if (const Json* setting = presentMember(json, "modelSetting")) {
        // ModelSetting::fromJson checks for an object as well, but this check can name the member.
        if (!setting->is_object()) throwWrongType(*setting, "Map<String, dynamic>", "modelSetting");
        prompt->modelSetting = ModelSetting::fromJson(*setting);
    }
    // Kept optional because 0.0 is a real setting: a prompt with temperature 0.0 is configured
    // with 0.0, one without a temperature with 1.0.
    prompt->temperature = optionalDouble(json, "temperature");
    prompt->thinkingBudget = optionalInt(json, "thinkingBudget");
    prompt->maxTokens = optionalInt(json, "maxTokens");
    prompt->createdAt = optionalDateTime(json, "createdAt");
    prompt->updatedAt = optionalDateTime(json, "updatedAt");
    prompt->deletedAt = optionalDateTime(json, "deletedAt");
    return prompt;
}

Json Prompt::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    putIfSet(json, "content", content);
    if (modelSetting) json["modelSetting"] = modelSetting->toJson();
    putIfSet(json, "temperature", temperature);
    putIfSet(json, "thinkingBudget", thinkingBudget);
    putIfSet(json, "maxTokens", maxTokens);
    putFormattedTime(json, "createdAt", createdAt);
    putFormattedTime(json, "updatedAt", updatedAt);
    putFormattedTime(json, "deletedAt", deletedAt);
    return json;
}

// Here the setting goes in as the typed object and the times unformatted, where toJson nests JSON
// and formats the times.
AnyMap Prompt::toMap() const {
    return AnyMap{
        {"id", id},
        {"name", name},
        {"content", content},
        {"modelSetting", modelSetting},
        {"temperature", temperature},
        {"thinkingBudget", thinkingBudget},
        {"maxTokens", maxTokens},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"deletedAt", deletedAt},
    };
}

// The name is taken by value because the coroutine uses it after its first wait, when the caller's
// string may be gone. Errors are not caught here; PromptConfigService::getPrompt turns them into a
// null prompt.
engine::Future<PromptPtr> Prompt::getPrompt(std::string name) {
    std::shared_ptr<HttpClientWrapper> client = co_await readSharedHttpClient();
    GetOptions options;
    options.operationName = "getPrompt";
    // The name is its own path segment: "claim summary" is requested as prompts/claim%20summary.
    HttpResponse reply = co_await client->get(apiUrl({"prompts", name}), std::move(options));
    co_return fromJson(reply.json());
}

}  // namespace vondi
