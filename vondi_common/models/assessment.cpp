#include "vondi_common/models/assessment.h"

namespace vondi {

AssessmentPtr Assessment::fromJson(const Json& json) {
    auto record = std::make_shared<Assessment>();
    record->readReceived(json, IdRule::optionalText, true);
    return record;
}

}  // namespace vondi
