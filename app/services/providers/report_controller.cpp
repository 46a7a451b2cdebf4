#include "app/services/providers/report_controller.h"

#include "app/services/api/reports_api.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace quillory {

namespace {

std::int64_t updateMillis(const vondi::ReportPtr& report) {
    if (!report || !report->updatedAt) return 0;
    return report->updatedAt->millisecondsSinceEpoch();
}

bool linkedTo(const vondi::ReportPtr& report, const std::string& assessmentId) {
    return report && report->assessment && report->assessment->id == assessmentId;
}

void putText(vondi::Json& fields, const char* key, const std::optional<std::string>& value) {
    if (value && !value->empty()) fields[key] = *value;
}

}  // namespace

const engine::NotifierProvider<ReportController> reportControllerProvider =
    engine::notifierProvider<ReportController>("reportControllerProvider").userScoped();

const engine::ProviderFamily<std::vector<vondi::ReportPtr>, std::string> reportsByAssessmentProvider =
    engine::providerFamily<std::string>("reportsByAssessmentProvider",
                                        [](engine::Ref& ref, const std::string& assessmentId) {
                                            const vondi::ReportState state = ref.watch(reportControllerProvider);
                                            std::vector<vondi::ReportPtr> out;
                                            for (const auto& report : state.reports) {
                                                if (linkedTo(report, assessmentId)) out.push_back(report);
                                            }
                                            return out;
                                        })
        .autoDispose()
        .userScoped();

void orderReportsByUpdate(std::vector<vondi::ReportPtr>& reports) {
    std::stable_sort(reports.begin(), reports.end(), [](const vondi::ReportPtr& a, const vondi::ReportPtr& b) {
        return updateMillis(a) > updateMillis(b);
    });
}

vondi::Json newReportFields(const NewReportRequest& request) {
    vondi::Json fields = vondi::Json::object();
    putText(fields, "name", request.name);
    fields["contentFormat"] = request.contentFormat;
    fields["status"] = request.status;
    if (request.hideItems) fields["hideItems"] = *request.hideItems;
    putText(fields, "reportStyle", request.reportStyle);
    putText(fields, "renderTemplate", request.renderTemplate);
    putText(fields, "templateId", request.templateId);
    putText(fields, "brandLogoId", request.brandLogoId);
    if (request.metadata) fields["metadata"] = *request.metadata;
    return fields;
}

void ReportController::setLoading(bool loading, std::optional<std::string> error) {
    if (!mounted()) return;
    vondi::ReportState next = state();
    next.isLoading = loading;
    next.error = std::move(error);
    setState(std::move(next));
}

void ReportController::setLoadingFlag(bool loading) {
    if (mounted()) setLoading(loading, state().error);
}

void ReportController::setErrorText(std::string error) {
    if (mounted()) setLoading(state().isLoading, std::move(error));
}

engine::Future<void> ReportController::loadReportsForAssessment(std::string assessmentId) {
    auto self = shared_from_this();
    ++runningLoads_;
    const std::uint64_t load = ++loadsStarted_;
    newestLoad_[assessmentId] = load;
    setLoading(true, std::nullopt);
    std::exception_ptr failure;
    std::vector<vondi::ReportPtr> fetched;
    try {
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        fetched = co_await ReportsApi(std::move(client)).listAssessmentReports(assessmentId);
    } catch (...) {
        failure = std::current_exception();
    }
    --runningLoads_;
    // A newer load of the assessment was asked for meanwhile: its answer counts.
    const bool newest = newestLoad_[assessmentId] == load;
    if (failure) {
        const std::string text = vondi::errorText(failure);
        vondi::logError("ReportProvider: Error loading reports for assessment: " + text);
        if (newest) {
            setLoading(runningLoads_ > 0, text);
        } else {
            setLoadingFlag(runningLoads_ > 0);
        }
        std::rethrow_exception(failure);
    }
    if (!newest) {
        setLoadingFlag(runningLoads_ > 0);
    } else if (mounted()) {
        vondi::ReportState next = state();
        std::erase_if(next.reports, [&](const vondi::ReportPtr& r) { return linkedTo(r, assessmentId); });
        const auto count = fetched.size();
        next.reports.insert(next.reports.end(), fetched.begin(), fetched.end());
        orderReportsByUpdate(next.reports);
        next.filteredReports = next.reports;
        next.isLoading = runningLoads_ > 0;
        setState(std::move(next));
        vondi::logInfo("ReportProvider: Refreshed " + std::to_string(count) + " reports for assessment " +
                       assessmentId);
    }
    co_return;
}

engine::Future<vondi::ReportPtr> ReportController::createReport(vondi::AssessmentPtr assessment,
                                                                NewReportRequest request) {
    auto self = shared_from_this();
    std::optional<std::string> assessmentId;
    if (assessment) assessmentId = assessment->id;
    std::exception_ptr failure;
    vondi::ReportPtr created;
    try {
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        created = co_await ReportsApi(std::move(client)).createReport(newReportFields(request), assessmentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setErrorText(vondi::errorText(failure));
        co_return nullptr;
    }
    if (assessmentId && mounted()) {
        try {
            co_await loadReportsForAssessment(*assessmentId);
        } catch (...) {
            vondi::logWarning("ReportProvider: created report " + (created ? created->id : std::string()) +
                              ", but failed to refresh assessment reports: " +
                              vondi::errorText(std::current_exception()));
        }
    }
    co_return created;
}

}  // namespace quillory
