#pragma once

// How far the user's rate calibration has got, and what it is derived from:
// the published report, the number of rates and rules and the rate-book
// files. The account menu, the drawer's settings entry and the dashboard's
// onboarding card read it.

#include "engine/state/state.h"
#include "vondi_common/memory/memory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class AssessmentFile;
}

namespace quillory {

// In declaration order; unknown while its sources load.
enum class CalibrationStage { unknown, notStarted, inProgress, calibrated };

// "CalibrationStage.notStarted", …
const char* toString(CalibrationStage stage);

// Whether the dashboard's onboarding card is snoozed. Auto-disposed, as are
// the others here.
extern const engine::FutureProvider<bool> calibrationOnboardingSnoozedProvider;
// The board memories of the rate extraction; a failure is logged and passed on.
extern const engine::FutureProvider<std::vector<vondi::Memory>> calibrationBoardMemoriesProvider;
// The published report: the first board memory "CALIBRATION_REPORT" with content.
extern const engine::FutureProvider<std::optional<vondi::Memory>> calibrationReportProvider;
// Products in the user's own rate book; 0 when signed out.
extern const engine::FutureProvider<std::int64_t> calibrationRateCountProvider;
// The user's (or the company's) memories that are rules.
extern const engine::FutureProvider<std::int64_t> calibrationRuleCountProvider;
extern const engine::Provider<CalibrationStage> calibrationStageProvider;

// Hides the onboarding card for seven days from now.
void snoozeCalibrationOnboardingCard(const engine::Ref& ref);

// The stage of the four inputs; a reloading input counts with its earlier value.
CalibrationStage calibrationStageOf(
    const engine::AsyncValue<std::optional<vondi::Memory>>& report, const engine::AsyncValue<std::int64_t>& rates,
    const engine::AsyncValue<std::int64_t>& rules,
    const engine::AsyncValue<std::vector<std::shared_ptr<vondi::AssessmentFile>>>& rateBookFiles);

}  // namespace quillory
