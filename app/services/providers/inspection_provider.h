#pragma once

// The holder of one open site visit, per target, while a screen watches it.

#include "app/services/inspection/inspection_controller.h"
#include "app/services/inspection/inspection_providers.h"
#include "engine/state/state.h"

namespace quillory {

extern const engine::NotifierFamily<InspectionController> inspectionProvider;

}  // namespace quillory
