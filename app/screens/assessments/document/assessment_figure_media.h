#pragma once

// The media of document figures that show an assessment's pages and photos.

#include "engine/async/future.h"
#include "vondi_common/remote_ui/remote_ui_figure_media.h"

#include <optional>
#include <string>

namespace engine {
class Ref;
}

namespace quillory {

// "assessment-page:<id>" reads the page, "assessment-image:<id>" and a bare id
// the photo; none for a blank id, a missing record or one without a stored
// image. Other failures of the reads propagate.
engine::Future<std::optional<vondi::RemoteUiFigureMedia>> resolveAssessmentFigureMedia(engine::Ref& ref,
                                                                                       std::string reference);

}  // namespace quillory
