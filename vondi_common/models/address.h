#pragma once

#include "vondi_common/models/received_record.h"

namespace vondi {

// An address as the address search returns it; "id" must be a text.
// Kept as received and written back unchanged.
class Address : public ReceivedRecord {
public:
    Address() = default;
    explicit Address(std::string id) : ReceivedRecord(std::move(id)) {}

    // A non-object or a wrongly typed member raises TypeError, a malformed
    // time text FormatException.
    static Address fromJson(const Json& json);
};

}  // namespace vondi
