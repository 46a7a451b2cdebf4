#include "vondi_common/models/policy.h"

namespace vondi {

PolicyPtr Policy::fromJson(const Json& json) {
    auto record = std::make_shared<Policy>();
    record->readReceived(json, IdRule::optionalText, true);
    return record;
}

}  // namespace vondi
