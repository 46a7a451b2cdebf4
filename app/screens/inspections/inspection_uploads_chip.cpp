#include "app/screens/inspections/inspection_uploads_chip.h"

namespace quillory {

InspectionUploadsChip::InspectionUploadsChip(InspectionUploadsChipInputs)
    : InspectionPlace("inspection_uploads_chip", "Waiting uploads",
          {}) {}

}  // namespace quillory
