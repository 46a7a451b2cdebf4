#pragma once

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/received_record.h"

namespace vondi {

// An assessment as the records of this package embed it ("assessment",
// "relatedAssessment") and as the user's assessment list decodes it.
// Kept as received and written back unchanged.
class Assessment : public ReceivedRecord {
public:
    Assessment() = default;
    explicit Assessment(std::string id) : ReceivedRecord(std::move(id)) {}

    // A non-object or a wrongly typed member raises TypeError, a malformed
    // time text FormatException.
    static AssessmentPtr fromJson(const Json& json);
};

}  // namespace vondi
