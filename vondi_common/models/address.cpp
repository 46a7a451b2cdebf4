#include "vondi_common/models/address.h"

namespace vondi {

Address Address::fromJson(const Json& json) {
    Address record;
    record.readReceived(json, IdRule::requiredText, true);
    return record;
}

}  // namespace vondi
