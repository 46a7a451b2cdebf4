#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

// An insurance policy, as properties and accounts hold it.
class Policy : public BaseModel {
public:
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::vector<S3Object> documents;

    using BaseModel::BaseModel;

    // "id" must be text. Wrong JSON types raise TypeError, a malformed time
    // FormatException.
    static PolicyPtr fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;
};

}  // namespace vondi
