#pragma once

// Chooses one of the signed-in user's assessments from a searchable list of
// all of them. The search filters the list held in memory: nothing typed is
// sent anywhere.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"

#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// Modal over the nearest dialog layer above context: the tapped assessment,
// or null when the dialog is closed (its close button, Escape, a tap outside).
engine::Future<vondi::AssessmentPtr> showAssessmentPickerDialog(Gtk::Widget& context, engine::Ref ref, std::string title);

// What a row shows: the name, or the id when the assessment has none.
std::string assessmentPickerLabel(const vondi::Assessment& assessment);

}  // namespace quillory
