/*
 * Titles the place with the record's title, or "Site visit" when empty, and adds a Done entry.
 */
#include "app/screens/inspections/details_view.h"

namespace quillory {

DetailsView::DetailsView(DetailsViewInputs inputs)
    : InspectionPlace("details_view", "Details view · " + (inputs.record.title.empty() ? std::string("Site visit") : inputs.record.title),
          {{"details_view_done", "Done", inputs.onDone}}) {}

}  // namespace quillory
