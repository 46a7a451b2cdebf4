#pragma once

// The loaded reports of the signed-in user, kept newest first, and each
// assessment's share of them.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/report.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// What a new report is created with; empty texts are left out of the request.
struct NewReportRequest {
    // "MARKDOWN", "HTML", "PDF", "DOCX" or "XLSX".
    std::string contentFormat;
    std::optional<std::string> name{};
    std::optional<vondi::Json> hideItems{};
    std::string status = "NOT_STARTED";
    std::optional<std::string> reportStyle{};
    std::optional<std::string> renderTemplate{};
    std::optional<std::string> templateId{};
    std::optional<std::string> brandLogoId{};
    std::optional<vondi::Json> metadata{};
};

class ReportController : public engine::Notifier<vondi::ReportState> {
public:
    // Replaces the assessment's reports with the server's list. A failure's
    // text stays in the state and the failure passes on.
    engine::Future<void> loadReportsForAssessment(std::string assessmentId);
    // The new report, or null on failure (its text then in the state). A
    // failing reload afterwards is only logged.
    engine::Future<vondi::ReportPtr> createReport(vondi::AssessmentPtr assessment, NewReportRequest request);

protected:
    vondi::ReportState build() override { return {}; }

private:
    void setLoading(bool loading, std::optional<std::string> error);
    // Each keeps the other field; nothing once the provider is gone.
    void setLoadingFlag(bool loading);
    void setErrorText(std::string error);
    // Loads of any assessment still running: the flag stays while one does.
    int runningLoads_ = 0;
    // Per assessment, the newest load started: only its list is kept.
    std::map<std::string, std::uint64_t> newestLoad_;
    std::uint64_t loadsStarted_ = 0;
};

// Newest update first; a report without an update time counts as 1970.
void orderReportsByUpdate(std::vector<vondi::ReportPtr>& reports);

// The request body createReport posts.
vondi::Json newReportFields(const NewReportRequest& request);

extern const engine::NotifierProvider<ReportController> reportControllerProvider;

// The controller's reports linked to the assessment, in its order; released
// when nothing watches it.
extern const engine::ProviderFamily<std::vector<vondi::ReportPtr>, std::string> reportsByAssessmentProvider;

}  // namespace quillory
