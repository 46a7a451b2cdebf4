#pragma once

// Stand-ins for the line-item tree, its version counter and the resource
// schedules, under the names the to-do and quote holders invalidate. They load
// nothing; the real holders replace this file.

#include "app/services/api/resource_schedule_api.h"
#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/resource_schedule.h"

#include <string>
#include <vector>

namespace quillory {

extern const engine::FutureProviderFamily<std::vector<vondi::LineItemPtr>, std::string> assessmentLineItemsProvider;
extern const engine::CounterProvider lineItemsVersionProvider;
extern const engine::FutureProviderFamily<MaterialSchedule, std::string> assessmentMaterialListProvider;
extern const engine::FutureProviderFamily<vondi::LabourSummary, std::string> assessmentLabourSummaryProvider;

}  // namespace quillory
