/*
 * Gives the calibration stages their text form and offers a provider that watches nothing and
 * answers unknown each time it is built.
 */
#include "app/services/providers/calibration_stage_provider.h"

namespace quillory {

const char* toString(CalibrationStage stage) {
    switch (stage) {
    case CalibrationStage::notStarted: return "CalibrationStage.notStarted";
    case CalibrationStage::inProgress: return "CalibrationStage.inProgress";
    case CalibrationStage::calibrated: return "CalibrationStage.calibrated";
    case CalibrationStage::unknown: return "CalibrationStage.unknown";
    }
    // Reached only by a value outside the enum, since the switch covers all four stages.
    return "CalibrationStage.unknown";
}

const engine::Provider<CalibrationStage> calibrationStageProvider =
    engine::provider("calibrationStageProvider", [](engine::Ref&) { return CalibrationStage::unknown; });

}  // namespace quillory
