#pragma once

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/received_record.h"

namespace vondi {

// A report as a role record embeds it under "report".
// Kept as received and written back unchanged.
class Report : public ReceivedRecord {
public:
    Report() = default;
    explicit Report(std::string id) : ReceivedRecord(std::move(id)) {}

    // A non-object or a wrongly typed member raises TypeError, a malformed
    // time text FormatException.
    static ReportPtr fromJson(const Json& json);
};

}  // namespace vondi
