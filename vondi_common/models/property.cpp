#include "vondi_common/models/property.h"

namespace vondi {

PropertyPtr Property::fromJson(const Json& json) {
    auto record = std::make_shared<Property>();
    record->readReceived(json, IdRule::optionalText, true);
    return record;
}

}  // namespace vondi
