#pragma once

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/received_record.h"

namespace vondi {

// An insurance policy as a user carries it under "policies".
// Kept as received and written back unchanged.
class Policy : public ReceivedRecord {
public:
    Policy() = default;
    explicit Policy(std::string id) : ReceivedRecord(std::move(id)) {}

    // A non-object or a wrongly typed member raises TypeError, a malformed
    // time text FormatException.
    static PolicyPtr fromJson(const Json& json);
};

}  // namespace vondi
