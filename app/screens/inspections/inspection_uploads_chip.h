#pragma once

// Stands in for the site-visit view of the same name until it is built.

#include "app/screens/inspections/inspection_place.h"
#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/inspection/inspection_controller.h"

#include <functional>
#include <optional>
#include <string>

namespace quillory {

struct InspectionUploadsChipInputs {
    InspectionTarget target;
};

class InspectionUploadsChip : public InspectionPlace {
public:
    explicit InspectionUploadsChip(InspectionUploadsChipInputs inputs);
};

}  // namespace quillory
