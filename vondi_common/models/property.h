#pragma once

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/received_record.h"

namespace vondi {

// A property as a role record embeds it under "property".
// Kept as received and written back unchanged.
class Property : public ReceivedRecord {
public:
    Property() = default;
    explicit Property(std::string id) : ReceivedRecord(std::move(id)) {}

    // A non-object or a wrongly typed member raises TypeError, a malformed
    // time text FormatException.
    static PropertyPtr fromJson(const Json& json);
};

}  // namespace vondi
