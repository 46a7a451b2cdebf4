#include "app/services/providers/report_controller.h"

#include "app/services/api/reports_api.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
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

std::vector<vondi::ReportPtr> reportsOfRoles(const std::vector<vondi::UserRolePtr>& roles) {
    std::vector<vondi::ReportPtr> reports;
    for (const auto& role : roles) {
        if (role && role->report) reports.push_back(role->report);
    }
    return reports;
}

// What the state shows of a failure: an API error's message, anything else
// as the error handler words it.
std::string stateMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const vondi::ApiError& error) {
        return error.message();
    } catch (...) {
    }
    const auto mapped = vondi::ApiErrorHandler::handleException(failure);
    return mapped ? mapped->message() : vondi::errorText(failure);
}

// The message of a failure: an API error's own, else the failure's text.
std::string failureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const vondi::ApiError& error) {
        return error.message();
    } catch (...) {
    }
    return vondi::errorText(failure);
}

// The server no longer knows the report: the landed client codes a 404 "HTTP_404".
bool reportAlreadyGone(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const vondi::ApiError& error) {
        if (error.code() == "404" || error.code() == "HTTP_404") return true;
        std::string lower = error.message();
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower.find("report not found") != std::string::npos;
    } catch (...) {
    }
    return false;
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

void ReportController::storeList(std::vector<vondi::ReportPtr> reports) {
    if (!mounted()) return;
    orderReportsByUpdate(reports);
    vondi::ReportState next = state();
    next.filteredReports = reports;
    next.reports = std::move(reports);
    next.error.reset();
    setState(std::move(next));
}

engine::Future<void> ReportController::loadReports() {
    auto self = shared_from_this();
    ++runningLoads_;
    const std::uint64_t load = ++newestFullLoad_;
    setLoading(true, std::nullopt);
    std::exception_ptr failure;
    std::vector<vondi::ReportPtr> fetched;
    try {
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        fetched = reportsOfRoles(co_await ReportsApi(std::move(client)).listCurrentUserReportRoles());
    } catch (...) {
        failure = std::current_exception();
    }
    --runningLoads_;
    // Refresh pressed twice: the older reply must not replace the newer list.
    const bool newest = newestFullLoad_ == load;
    if (failure) {
        vondi::logError("ReportProvider: Error loading reports: " + vondi::errorText(failure));
        if (newest) {
            setLoading(runningLoads_ > 0, stateMessage(failure));
        } else {
            setLoadingFlag(runningLoads_ > 0);
        }
        co_return;
    }
    if (!newest) {
        setLoadingFlag(runningLoads_ > 0);
        co_return;
    }
    if (!mounted()) co_return;
    const auto count = fetched.size();
    orderReportsByUpdate(fetched);
    vondi::ReportState next = state();
    next.filteredReports = fetched;
    next.reports = std::move(fetched);
    next.isLoading = runningLoads_ > 0;
    next.error.reset();
    next.currentOffset = 0;
    next.hasMore = static_cast<std::int64_t>(count) == vondi::ReportState::pageSize;
    setState(std::move(next));
    vondi::logInfo("ReportProvider: Loaded " + std::to_string(count) + " reports");
}

engine::Future<void> ReportController::loadReportsForAssessment(std::string assessmentId) {
    auto self = shared_from_this();
    ++runningLoads_;
    const std::uint64_t load = ++loadsStarted_;
    newestLoad_[assessmentId] = load;
    setLoading(true, std::nullopt);
    std::exception_ptr failure;
    std::string stack;
    std::vector<vondi::ReportPtr> fetched;
    try {
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        fetched = co_await ReportsApi(std::move(client)).listAssessmentReports(assessmentId);
    } catch (...) {
        failure = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    --runningLoads_;
    // A newer load of the assessment was asked for meanwhile: its answer counts.
    const bool newest = newestLoad_[assessmentId] == load;
    if (failure) {
        vondi::logError("ReportProvider: Error loading reports for assessment: " + vondi::errorText(failure) + "\n" +
                        stack);
        if (newest) {
            setLoading(runningLoads_ > 0, stateMessage(failure));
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
        next.error.reset();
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
        setErrorText(failureMessage(failure));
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

engine::Future<bool> ReportController::deleteReport(vondi::ReportPtr report) {
    auto self = shared_from_this();
    const std::string id = report ? report->id : std::string();
    const auto dropIt = [&] {
        if (!mounted()) return;
        std::vector<vondi::ReportPtr> kept = state().reports;
        std::erase_if(kept, [&](const vondi::ReportPtr& r) { return r && r->id == id; });
        storeList(std::move(kept));
    };
    std::exception_ptr failure;
    try {
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        co_await ReportsApi(std::move(client)).deleteReport(id);
        dropIt();
        if (report && report->assessment && mounted()) co_await loadReportsForAssessment(report->assessment->id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    const std::string message = failureMessage(failure);
    vondi::logError("ReportProvider: Error deleting report " + id + ": " + message);
    if (reportAlreadyGone(failure)) {
        dropIt();
        co_return true;
    }
    setErrorText(message);
    co_return false;
}

void ReportController::applyReportUpdate(const vondi::ReportPtr& report) {
    if (!report || !mounted()) return;
    std::vector<vondi::ReportPtr> reports = state().reports;
    const auto found = std::find_if(reports.begin(), reports.end(),
                                    [&](const vondi::ReportPtr& r) { return r && r->id == report->id; });
    if (found == reports.end()) return;
    *found = report;
    storeList(std::move(reports));
}

engine::Future<std::vector<vondi::ReportPtr>> TeamReportsNotifier::build() { return load(); }

engine::Future<std::vector<vondi::ReportPtr>> TeamReportsNotifier::load() {
    auto self = shared_from_this();
    const engine::Ref ref = this->ref();
    std::exception_ptr failure;
    std::string stack;
    try {
        if (!co_await ref.read(vondi::authControllerProvider.future())) co_return std::vector<vondi::ReportPtr>{};
        vondi::logInfo("\U0001F50D Loading team reports");
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        auto reports = reportsOfRoles(co_await ReportsApi(std::move(client)).listTeamReportRoles());
        vondi::logInfo("\u2705 Loaded " + std::to_string(reports.size()) + " team reports");
        co_return reports;
    } catch (...) {
        failure = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    vondi::logError("\u274C Error loading team reports: " + vondi::errorText(failure) + ", " + stack);
    co_return std::vector<vondi::ReportPtr>{};
}

engine::Future<void> TeamReportsNotifier::refresh() {
    auto self = shared_from_this();
    setState(engine::AsyncValue<std::vector<vondi::ReportPtr>>::loading());
    auto reports = co_await load();
    if (mounted()) setData(std::move(reports));
}

const engine::AsyncNotifierProvider<TeamReportsNotifier> teamReportsProvider =
    engine::asyncNotifierProvider<TeamReportsNotifier>("teamReportsProvider").autoDispose().userScoped();

namespace {

engine::Future<std::vector<ReportStyle>> loadSystemStyles(
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client) {
    auto styles = co_await ReportsApi(co_await std::move(client)).listReportStyles();
    std::erase_if(styles, [](const ReportStyle& style) { return style.source != "system"; });
    co_return styles;
}

}  // namespace

const engine::FutureProvider<std::vector<ReportStyle>> systemReportStylesProvider =
    engine::futureProvider("systemReportStylesProvider", [](engine::Ref& ref) {
        return loadSystemStyles(ref.watch(vondi::httpClientProvider.future()));
    })
        .autoDispose()
        .userScoped();

}  // namespace quillory
