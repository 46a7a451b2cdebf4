/*
 * Puts the count of live observations in the title and wires one button to onDone.
 */
#include "app/screens/inspections/finish_view.h"

namespace quillory {

FinishView::FinishView(FinishViewInputs inputs)
    : InspectionPlace("finish_view", "Finish view · " + inspectionCount(inputs.record.liveEntries().size(), "observation"),
          {{"finish_view_done", "Keep going", inputs.onDone}}) {}

}  // namespace quillory
