#include "vondi_common/models/message.h"

namespace vondi {

MessagePtr Message::fromJson(const Json& json) {
    auto record = std::make_shared<Message>();
    record->readReceived(json, IdRule::requiredText, false);
    return record;
}

}  // namespace vondi
