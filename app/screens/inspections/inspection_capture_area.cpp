#include "app/screens/inspections/inspection_capture_area.h"

namespace quillory {

InspectionCaptureArea::InspectionCaptureArea(InspectionCaptureAreaInputs inputs)
    : InspectionPlace("inspection_capture_area", "Capture area · " + inputs.sectionId.value_or("Needs a section"),
          {}) {}

}  // namespace quillory
