#pragma once

// The material schedule and labour summary of an assessment, fetched again
// on every new value of its line-item tree (load, edit, merge, rollback).

#include "app/services/api/resource_schedule_api.h"
#include "engine/state/state.h"
#include "vondi_common/models/resource_schedule.h"

#include <string>

namespace quillory {

// Keyed by assessment id; disposed when unwatched.
extern const engine::FutureProviderFamily<MaterialSchedule, std::string> assessmentMaterialListProvider;
extern const engine::FutureProviderFamily<vondi::LabourSummary, std::string> assessmentLabourSummaryProvider;

}  // namespace quillory
