#pragma once

// Per report: the anchored edit pinned while its prompt goes to the agent,
// and the counter the report's canvas reloads on.

#include "app/services/report_renderer/anchored_edit.h"
#include "engine/state/providers.h"

#include <memory>
#include <string>

namespace quillory {

// Held by pointer, so a pin is cleared only by the send of that same edit.
using PinnedReportEdit = std::shared_ptr<const ReportAnchoredEdit>;

// None at the start.
extern const engine::StateProviderFamily<PinnedReportEdit, std::string> reportEditScopeProvider;
// Starts at 0; each bump reloads the report's canvas.
extern const engine::StateProviderFamily<int, std::string> reportCanvasRefreshProvider;

using ReportEditScope = engine::StateController<PinnedReportEdit, std::string>;

// Clears the report's pin only when it is still `edit`.
void clearPinnedReportEditIfSame(ReportEditScope& scope, const PinnedReportEdit& edit);

}  // namespace quillory
