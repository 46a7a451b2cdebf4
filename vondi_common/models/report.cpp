#include "vondi_common/models/report.h"

namespace vondi {

ReportPtr Report::fromJson(const Json& json) {
    auto record = std::make_shared<Report>();
    record->readReceived(json, IdRule::optionalText, true);
    return record;
}

}  // namespace vondi
