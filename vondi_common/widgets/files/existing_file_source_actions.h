#pragma once

// The guided upload's ways to add files the account already holds: from the
// user's other assessments and from their records. Until their pickers are
// built each says so in a dialog and attaches nothing.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/file_upload_surface.h"

#include <functional>
#include <string>
#include <vector>

namespace vondi {

using AttachExistingFiles = std::function<void(std::vector<AssessmentFilePtr> files)>;

// "From Assessments", then "From Records". attachedIds are the files already
// attached (the pickers mark them); attach receives a non-empty choice while
// the view is still shown.
std::vector<FilesSourceAction> existingFileSourceActions(std::vector<std::string> attachedIds,
                                                         AttachExistingFiles attach);

}  // namespace vondi
