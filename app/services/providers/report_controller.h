#pragma once

// The loaded reports of the signed-in user, kept newest first, and each
// assessment's share of them; the team's reports and the system report styles.

#include "app/services/report_renderer/render_payloads.h"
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
    // The user's first page of reports. Never fails: a failure's text stays
    // in the state with the lists as they were. Of overlapping loads only the
    // latest started stores its list.
    engine::Future<void> loadReports();
    // Replaces the assessment's reports with the server's list. A failure's
    // text stays in the state and the failure passes on.
    engine::Future<void> loadReportsForAssessment(std::string assessmentId);
    // The new report, or null on failure (its text then in the state). A
    // failing reload afterwards is only logged.
    engine::Future<vondi::ReportPtr> createReport(vondi::AssessmentPtr assessment, NewReportRequest request);
    // True once the report is gone, also when the server no longer knew it;
    // false on failure (its text then in the state).
    engine::Future<bool> deleteReport(vondi::ReportPtr report);
    // Puts a report received elsewhere in place of the one with its id; a
    // report not in the list is not added.
    void applyReportUpdate(const vondi::ReportPtr& report);

protected:
    vondi::ReportState build() override { return {}; }

private:
    // Sorts the list and stores it as both lists, clearing the error.
    void storeList(std::vector<vondi::ReportPtr> reports);
    void setLoading(bool loading, std::optional<std::string> error);
    // Each keeps the other field; nothing once the provider is gone.
    void setLoadingFlag(bool loading);
    void setErrorText(std::string error);
    // Loads of any assessment still running: the flag stays while one does.
    int runningLoads_ = 0;
    // Per assessment, the newest load started: only its list is kept.
    std::map<std::string, std::uint64_t> newestLoad_;
    std::uint64_t loadsStarted_ = 0;
    // The latest full load started: only its reply is stored.
    std::uint64_t newestFullLoad_ = 0;
};

// Newest update first; a report without an update time counts as 1970.
void orderReportsByUpdate(std::vector<vondi::ReportPtr>& reports);

// The request body createReport posts.
vondi::Json newReportFields(const NewReportRequest& request);

extern const engine::NotifierProvider<ReportController> reportControllerProvider;

// The controller's reports linked to the assessment, in its order; released
// when nothing watches it.
extern const engine::ProviderFamily<std::vector<vondi::ReportPtr>, std::string> reportsByAssessmentProvider;

// The company's reports in the server's order; empty when signed out or when
// the load fails. Released when nothing watches it.
class TeamReportsNotifier : public engine::AsyncNotifier<std::vector<vondi::ReportPtr>> {
public:
    engine::Future<void> refresh();

protected:
    engine::Future<std::vector<vondi::ReportPtr>> build() override;

private:
    engine::Future<std::vector<vondi::ReportPtr>> load();
};

extern const engine::AsyncNotifierProvider<TeamReportsNotifier> teamReportsProvider;

// The server's report styles whose source is "system", in its order.
extern const engine::FutureProvider<std::vector<ReportStyle>> systemReportStylesProvider;

}  // namespace quillory
