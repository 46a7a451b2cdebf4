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

struct SuggestionsViewInputs {
    vondi::InspectionRecord record;
    // The section to open, or none.
    std::function<void(std::optional<std::string>)> onDone;
};

class SuggestionsView : public InspectionPlace {
public:
    explicit SuggestionsView(SuggestionsViewInputs inputs);
};

}  // namespace quillory
