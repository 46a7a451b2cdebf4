#include "app/services/providers/report_edit_scope.h"

namespace quillory {

const engine::StateProviderFamily<PinnedReportEdit, std::string> reportEditScopeProvider =
    engine::stateProviderFamily<std::string, PinnedReportEdit>(
        "reportEditScopeProvider", [](engine::Ref&, const std::string&) { return PinnedReportEdit(); })
        .userScoped();

const engine::StateProviderFamily<int, std::string> reportCanvasRefreshProvider =
    engine::stateProviderFamily<std::string, int>("reportCanvasRefreshProvider",
                                                  [](engine::Ref&, const std::string&) { return 0; })
        .userScoped();

void clearPinnedReportEditIfSame(ReportEditScope& scope, const PinnedReportEdit& edit) {
    scope.update([&](const PinnedReportEdit& pinned) {
        return pinned == edit ? PinnedReportEdit() : pinned;
    });
}

}  // namespace quillory
