#include "app/screens/inspections/inspection_screens.h"

namespace quillory {

InspectionsScreen::InspectionsScreen() : vondi::PageFrame("InspectionsScreen", {}) {}

}  // namespace quillory
