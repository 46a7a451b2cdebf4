#pragma once

// Stands in for the section list until it is built: a row per active section
// and one for the entries that need a section.

#include "app/screens/inspections/inspection_place.h"
#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/inspection/inspection_controller.h"
#include "vondi_common/models/inspection_record.h"

#include <functional>
#include <optional>
#include <string>

namespace quillory {

struct SectionListInputs {
    InspectionTarget target;
    vondi::InspectionRecord record;
    std::optional<std::string> selectedSectionId;
    // None: the entries that need a section.
    std::function<void(std::optional<std::string>)> onSelect;
    std::function<void()> onDetails;
};

class SectionList : public InspectionPlace {
public:
    explicit SectionList(SectionListInputs inputs);
};

}  // namespace quillory
