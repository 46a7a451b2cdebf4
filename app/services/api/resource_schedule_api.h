#pragma once

// The material schedule and the labour summary of an assessment.

#include "engine/async/future.h"
#include "vondi_common/models/resource_schedule.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

struct MaterialSchedule {
    std::vector<vondi::MaterialListGroup> groups;
    double materialCost = 0;
    // The finding objects unchanged.
    std::vector<vondi::Json> findings;
    std::vector<vondi::MaterialMerchant> merchants;

    static MaterialSchedule fromJson(const vondi::Json& json);
};

class ResourceScheduleApi {
public:
    explicit ResourceScheduleApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<MaterialSchedule> material(std::string assessmentId) const;
    engine::Future<vondi::LabourSummary> labour(std::string assessmentId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
