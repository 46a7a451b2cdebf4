/*
 * Titles the place with the record's assessment count and offers one action, which hands
 * onGenerated the first assessment's id, or an empty id when there are none.
 */
#include "app/screens/inspections/signed_off_actions.h"

namespace quillory {

SignedOffActions::SignedOffActions(SignedOffActionsInputs inputs)
    : InspectionPlace("signed_off_actions", "Signed-off actions · " + inspectionCount(inputs.record.assessments.size(), "assessment"),
          {{"signed_off_generate", "Generate assessment", [onGenerated = inputs.onGenerated, record = inputs.record] {
              if (!onGenerated) return;
              onGenerated({.assessmentId = record.assessments.empty() ? std::string() : record.assessments.front().id});
          }}}) {}

}  // namespace quillory
