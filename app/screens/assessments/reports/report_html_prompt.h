#pragma once

// What an anchored edit of an HTML report sends to the report's agent
// session: the prompt's document label and the message metadata.

#include "app/services/report_renderer/anchored_edit.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <string>

namespace quillory {

inline constexpr const char* reportAnchoredEditSubtype = "report_anchored_edit";

// "report <id>", or `report "<trimmed name>" (<id>)` when the name has more than blanks.
std::string reportDocumentLabel(const vondi::Report& report);

// "report_id", "assessment_id" (only for a linked assessment with an id) and
// "tool_constraints", in that order.
vondi::Json reportAnchoredEditMetadata(const vondi::Report& report, const ReportAnchoredEdit& edit);

// The session the report's edits go to: "report:<id>".
std::string reportSessionKey(const std::string& reportId);

}  // namespace quillory
