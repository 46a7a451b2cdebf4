/*
 * Sets up a place with two start actions, each handing a request to onStart or doing nothing when
 * that callback is empty.
 */
#include "app/screens/inspections/start_view.h"

namespace quillory {

// The actions copy onStart because inputs is gone once construction ends.
StartView::StartView(StartViewInputs inputs)
    : InspectionPlace("start_view", "Start view" + std::string(inputs.target.assessment ? " · for assessment " + *inputs.target.assessment : " · standalone"),
          {{"start_view_start", "Start and capture", [onStart = inputs.onStart] {
              if (onStart) onStart(InspectionStartRequest{.captureNow = true});
          }},
           {"start_view_suggest", "Start with suggestions", [onStart = inputs.onStart] {
              if (onStart) onStart(InspectionStartRequest{});
          }}}) {}

}  // namespace quillory
