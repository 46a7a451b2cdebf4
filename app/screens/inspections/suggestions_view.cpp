/*
 * Builds an inspection place whose heading gives the number of active sections and whose single
 * Done button reports that no section was chosen.
 */
#include "app/screens/inspections/suggestions_view.h"

namespace quillory {

SuggestionsView::SuggestionsView(SuggestionsViewInputs inputs)
    : InspectionPlace("suggestions_view", "Suggestions view · " + inspectionCount(inputs.record.activeSections().size(), "section"),
          {{"suggestions_view_done", "Done", [onDone = inputs.onDone] {
              // Calling an empty std::function throws, so the check makes Done do nothing when no
              // callback was given.
              if (onDone) onDone(std::nullopt);
          }}}) {}

}  // namespace quillory
