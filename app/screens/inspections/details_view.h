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

struct DetailsViewInputs {
    vondi::InspectionRecord record;
    std::function<void()> onDone;
};

class DetailsView : public InspectionPlace {
public:
    explicit DetailsView(DetailsViewInputs inputs);
};

}  // namespace quillory
