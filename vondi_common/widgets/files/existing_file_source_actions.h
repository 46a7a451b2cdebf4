#pragma once

// Ways to add files the account already holds: from the user's other
// assessments and from their records, each through its picker.

#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/files_view_types.h"

#include <functional>
#include <string>
#include <vector>

namespace vondi {

using AttachExistingFiles = std::function<void(std::vector<AssessmentFilePtr> files)>;

// "From Assessments", then "From Records". The pickers leave excludedIds
// out; onFiles receives a non-empty choice, and only while the view the
// action ran in is still there. ref reads the user's files.
std::vector<FilesSourceAction> existingFileSourceActions(engine::Ref ref, std::vector<std::string> excludedIds,
                                                         AttachExistingFiles onFiles);

}  // namespace vondi
