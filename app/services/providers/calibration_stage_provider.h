#pragma once

// How far the user's pricing calibration has got: the account menu and the
// drawer's settings entry mark a calibration not yet started.

#include "engine/state/providers.h"

namespace quillory {

// unknown while its sources load.
enum class CalibrationStage { notStarted, inProgress, calibrated, unknown };

// "CalibrationStage.notStarted", …
const char* toString(CalibrationStage stage);

// Stays unknown until the calibration sources exist to derive it from; tests
// override it.
extern const engine::Provider<CalibrationStage> calibrationStageProvider;

}  // namespace quillory
