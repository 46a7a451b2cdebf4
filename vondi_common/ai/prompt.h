#pragma once

// A named prompt as the backend keeps it (text, model setting, temperature
// and token limits) and the model setting it names.

#include "engine/async/future.h"
#include "vondi_common/models/base_model.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

// Its JSON carries no times.
class ModelSetting : public BaseModel {
public:
    // The logical model name.
    std::string name;
    // Used when `name` is blank.
    std::string modelName;
    std::string modelType;
    std::optional<std::string> endpoint;
    std::optional<bool> useBedrock;
    std::optional<bool> useAzure;
    std::optional<std::string> region;
    std::optional<double> inputCostPerMillionTokens;
    std::optional<double> outputCostPerMillionTokens;
    std::optional<double> cachedInputCostPerMillionTokens;
    std::optional<double> cachedInputCreateCostPerMillionTokens;

    static ModelSetting fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;
};

class Prompt;
using PromptPtr = std::shared_ptr<Prompt>;

class Prompt : public BaseModel {
public:
    std::string name;
    std::optional<std::string> content;
    std::optional<ModelSetting> modelSetting;
    std::optional<double> temperature;
    std::optional<std::int64_t> thinkingBudget;
    std::optional<std::int64_t> maxTokens;

    static PromptPtr fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;

    // GET of the named prompt through the process-wide container's HTTP
    // client; raises on any failure (StateError without a container).
    static engine::Future<PromptPtr> getPrompt(std::string name);
};

}  // namespace vondi
