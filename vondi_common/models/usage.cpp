#include "vondi_common/models/usage.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

Usage Usage::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    Usage usage(requiredText(json, "id"));
    usage.cacheCreationInputTokens = optionalInt(json, "cacheCreationInputTokens");
    usage.cacheReadInputTokens = optionalInt(json, "cacheReadInputTokens");
    usage.inputTokens = optionalInt(json, "inputTokens");
    usage.outputTokens = optionalInt(json, "outputTokens");
    usage.maxTokens = optionalInt(json, "maxTokens");
    usage.thinkingBudget = optionalInt(json, "thinkingBudget");
    // Whole numbers are taken too: a server may write a real of zero fraction as an integer.
    usage.duration = optionalDouble(json, "duration");
    usage.temperature = optionalDouble(json, "temperature");
    usage.cost = optionalDouble(json, "cost");
    usage.taskType = optionalText(json, "taskType");
    usage.modelName = optionalText(json, "modelName");
    usage.reasoning = optionalText(json, "reasoning");
    usage.createdAt = optionalDateTime(json, "createdAt");
    usage.updatedAt = optionalDateTime(json, "updatedAt");
    return usage;
}

Json Usage::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    auto put = [&json](const char* key, const auto& value) {
        if (value) json[key] = *value;
    };
    put("cacheCreationInputTokens", cacheCreationInputTokens);
    put("cacheReadInputTokens", cacheReadInputTokens);
    put("inputTokens", inputTokens);
    put("outputTokens", outputTokens);
    put("maxTokens", maxTokens);
    put("thinkingBudget", thinkingBudget);
    put("duration", duration);
    put("cost", cost);
    put("temperature", temperature);
    put("taskType", taskType);
    put("modelName", modelName);
    put("createdAt", formatDateTime(createdAt));
    put("updatedAt", formatDateTime(updatedAt));
    put("reasoning", reasoning);
    return json;
}

AnyMap Usage::toMap() const {
    return AnyMap{
        {"id", id},
        {"cacheCreationInputTokens", cacheCreationInputTokens},
        {"cacheReadInputTokens", cacheReadInputTokens},
        {"inputTokens", inputTokens},
        {"outputTokens", outputTokens},
        {"maxTokens", maxTokens},
        {"cost", cost},
        {"thinkingBudget", thinkingBudget},
        {"duration", duration},
        {"temperature", temperature},
        {"taskType", taskType},
        {"modelName", modelName},
        {"reasoning", reasoning},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
    };
}

}  // namespace vondi
