#pragma once

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/received_record.h"

namespace vondi {

// A comment message. Kept as received and written back unchanged.
class Message : public ReceivedRecord {
public:
    Message() = default;
    explicit Message(std::string id) : ReceivedRecord(std::move(id)) {}

    // "id" must be a text: a missing or null one raises TypeError, as does a non-object.
    static MessagePtr fromJson(const Json& json);
};

}  // namespace vondi
