#pragma once

// Stands in for the site-visit view of the same name until it is built.

#include "app/screens/inspections/capture/entry_capture_actions.h"
#include "app/screens/inspections/inspection_place.h"
#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/state/ref.h"
#include "vondi_common/models/inspection_record.h"

#include <functional>
#include <optional>
#include <string>

namespace quillory {

struct SectionViewInputs {
    vondi::InspectionRecord record;
    // None: the entries that need a section.
    std::optional<std::string> sectionId;
    std::function<void()> onFinish;
    // With a target, the section's observations show as entry cards.
    std::optional<InspectionTarget> target{};
    engine::Ref ref{};
    EntryCaptureActions captureActions{};
};

class SectionView : public InspectionPlace {
public:
    explicit SectionView(SectionViewInputs inputs);
};

}  // namespace quillory
