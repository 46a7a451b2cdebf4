#pragma once

// What an observation's card does beyond capture: moving it to a section
// (picked from a sheet, or a new one added on the way), playing a clip,
// showing a photo and asking again for a failed transcript. Writes go through
// the visit's session, which offers the undo.

#include "app/services/inspection/inspection_controller.h"
#include "engine/async/future.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Gtk {
class Widget;
}
namespace engine {
class Ref;
}
namespace vondi {
class AssessmentFile;
class AssessmentImage;
struct RecordEntry;
struct RecordSection;
}  // namespace vondi

namespace quillory {

// What the move sheet gave: an existing section, or the title of a new one.
using MoveChoice = std::variant<vondi::RecordSection, std::string>;

// Lets the user pick another active section (or name a new one) and refiles
// the entry there; nothing without a record, or when the sheet is closed.
engine::Future<void> moveEntryToSection(Gtk::Widget& context, const engine::Ref& ref, InspectionTarget target,
                                        vondi::RecordEntry entry);

// The clip's player with its transcript in a dialog over context; "Audio file
// is missing" as the session's notice without a stored object, and the
// failure's text when no address can be had for it. Run in the task scope of
// the view context is (or is in), so it never resumes once that is gone.
engine::Future<void> playEntryClip(Gtk::Widget& context, std::shared_ptr<InspectionController> controller,
                                   vondi::AssessmentFile clip);

// The photo in a dialog; "Image file is missing" without a stored image.
engine::Future<void> showEntryPhoto(Gtk::Widget& context, std::shared_ptr<InspectionController> controller,
                                    vondi::AssessmentImage photo);

// Asks the backend to transcribe the clip again, then reloads the visit; under
// the session's perform, so a failure becomes its error.
engine::Future<bool> retryEntryTranscript(const engine::Ref& ref, std::shared_ptr<InspectionController> controller,
                                          std::string entryId, vondi::AssessmentFile clip);

// The texts of the clip's transcript segments; none when it has no transcript
// or the transcript does not decode (logged).
std::vector<std::string> clipTranscriptLines(const vondi::AssessmentFile& clip);

}  // namespace quillory
