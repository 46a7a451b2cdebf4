#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

// One measurement of AI use: token counts, duration, temperature, cost, task
// and model. deletedAt is neither read nor written.
class Usage : public BaseModel {
public:
    std::optional<std::int64_t> cacheCreationInputTokens;
    std::optional<std::int64_t> cacheReadInputTokens;
    std::optional<std::int64_t> inputTokens;
    std::optional<std::int64_t> outputTokens;
    std::optional<std::int64_t> maxTokens;
    std::optional<std::int64_t> thinkingBudget;
    std::optional<double> duration;
    std::optional<double> temperature;
    std::optional<double> cost;
    std::optional<std::string> taskType;
    std::optional<std::string> modelName;
    std::optional<std::string> reasoning;

    using BaseModel::BaseModel;

    // "id" must be a text; token counts must be whole numbers.
    static Usage fromJson(const Json& json);
    Json toJson() const override;
    // All fifteen keys, unset ones as null.
    AnyMap toMap() const override;
};

}  // namespace vondi
