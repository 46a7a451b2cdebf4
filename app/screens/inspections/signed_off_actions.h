#pragma once

// Stands in for the site-visit view of the same name until it is built.

#include "app/screens/inspections/inspection_place.h"
#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/inspection/inspection_controller.h"
#include "vondi_common/models/inspection_record.h"

#include <functional>
#include <optional>
#include <string>

namespace quillory {

struct SignedOffActionsInputs {
    InspectionTarget target;
    vondi::InspectionRecord record;
    // An assessment generated from the visit: the screen completes with it.
    std::function<void(InspectionRouteResult)> onGenerated;
};

class SignedOffActions : public InspectionPlace {
public:
    explicit SignedOffActions(SignedOffActionsInputs inputs);
};

}  // namespace quillory
