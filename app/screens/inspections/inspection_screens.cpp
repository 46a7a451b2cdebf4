#include "app/screens/inspections/inspection_screens.h"

namespace quillory {

InspectionsScreen::InspectionsScreen() : vondi::PageFrame("InspectionsScreen", {}) {}

InspectionScreen::InspectionScreen(InspectionTarget target)
    : vondi::PageFrame("InspectionScreen",
                {{"recordId", vondi::frameText(target.recordId)}, {"assessmentId", vondi::frameText(target.assessmentId)}}) {}

}  // namespace quillory
