// Exports of an assessment to an outside system, the queued runs they
// become, and what an assessment was exported to.
#include "vondi_common/services/integrations_call.h"
#include "vondi_common/services/integrations_service.h"

#include "engine/async/timer.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/models/json_read.h"

#include <chrono>
#include <exception>
#include <utility>

namespace vondi {

namespace {

// A 409 whose body names the running export becomes the refusal; anything
// else comes through as it was.
engine::Future<HttpResponse> postExport(std::shared_ptr<HttpClientWrapper> http, std::string integrationId,
                                        std::string url, Json body, std::string operationName) {
    HeaderList headers;
    // The header is a request, not a guarantee, which is why runExport handles an immediate 200 as
    // well as a queued 202 for the same integration.
    if (exportIsQueued(integrationId)) headers.emplace_back("Prefer", "respond-async");
    try {
        co_return co_await http->post(
            std::move(url), {.body = std::move(body), .headers = std::move(headers), .operationName = std::move(operationName)});
    } catch (const ApiError& error) {
        // Both tests are needed: a 409 without a run id in its body is some other conflict and is
        // rethrown unchanged. The id serves only as the sign of a running export; the exception
        // carries just the message.
        if (error.code() == "HTTP_409" && integrationImportActiveRunId(error.causeText())) {
            throw IntegrationExportActiveException(error.message());
        }
        throw;
    }
}

}  // namespace

// Shares runExport with the instance variant; the absent instance id selects the shorter URL and
// the matching log texts and operation name.
engine::Future<ExportResponsePtr> IntegrationsService::exportAssessment(std::string integrationId,
                                                                        ExportRequestPtr request) {
    return runExport(std::move(integrationId), std::nullopt, std::move(request));
}

engine::Future<ExportResponsePtr> IntegrationsService::exportWithInstance(std::string integrationId,
                                                                          std::string instanceId,
                                                                          ExportRequestPtr request) {
    return runExport(std::move(integrationId), std::move(instanceId), std::move(request));
}

// Posts the export and settles it in one of three ways: 200 carries the result, 202 carries a run
// id that is polled to its end, and another status is refused. The caller gets the same kind of
// response whether or not the export was queued.
engine::Future<ExportResponsePtr> IntegrationsService::runExport(std::string integrationId,
                                                                 std::optional<std::string> instanceId,
                                                                 ExportRequestPtr request) {
    const engine::Duration started = integrationCallNow();
    // A reference into the request, which stays valid across suspensions because the coroutine
    // holds its own ExportRequestPtr. The request must not be null.
    const std::string& assessmentId = request->assessmentId;
    const std::string url =
        instanceId ? apiUrl({"integrations", integrationId, "instances", *instanceId, "export", assessmentId})
                   : apiUrl({"integrations", integrationId, "export", assessmentId});
    // Common base of the log records below. Each record copies it, so a property added to one,
    // such as "runId", does not show up in another.
    Json ids = Json::object({{"integrationId", integrationId}, {"assessmentId", assessmentId}});
    Json before = ids;
    if (instanceId) before["instanceId"] = *instanceId;
    before["endpoint"] = url;
    logInfo(instanceId ? "Exporting assessment via integration instance" : "Exporting assessment via integration",
            before);
    std::exception_ptr failure;
    try {
        HttpResponse reply = co_await postExport(http_, integrationId, url, request->toJson(),
                                                 instanceId ? "exportWithInstance" : "exportAssessment");
        const engine::Duration took = integrationCallNow() - started;
        // A 202 counts as a successful API call although the export itself may still fail later;
        // that outcome comes from the run.
        LogUtils::logApiCall(url, "POST", took, reply.statusCode == 200 || reply.statusCode == 202, reply.statusCode);
        if (reply.statusCode == 202) {
            // Must be present, since the run can only be followed by this id.
            const std::string runId = requiredText(integrationReplyObject(reply), "runId");
            Json queued = ids;
            queued["runId"] = runId;
            logInfo("Assessment export queued", queued);
            // Awaited inside the try, so a run that fails later is reported below like a failed
            // request, with a duration that includes the whole wait.
            co_return co_await awaitExportRun(integrationId, runId);
        }
        if (reply.statusCode == 200) {
            ExportResponsePtr result = exportResponseFromJson(integrationId, integrationReplyObject(reply));
            Json after = ids;
            if (instanceId) after["instanceId"] = *instanceId;
            after["duration"] = millisText(took);
            // A 200 says that the request was answered; whether the export worked is the result's
            // own flag. A false is returned to the caller, not thrown.
            after["success"] = result->success ? "true" : "false";
            logInfo(instanceId ? "Assessment exported via instance successfully" : "Assessment exported successfully",
                    after);
            co_return result;
        }
        auto refused = std::make_exception_ptr(
            IntegrationsServiceException("Failed to export assessment: " + reply.body, reply.statusCode));
        CentralizedErrorHandler::instance().handleApiError(
            url, refused, {.statusCode = reply.statusCode, .responseBody = reply.body, .duration = took});
        std::rethrow_exception(refused);
    } catch (const IntegrationExportActiveException&) {
        // An export already running is passed to the caller without going to the error handler.
        // This clause has to stand before the catch-all, which would otherwise take it.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    CentralizedErrorHandler::instance().handleApiError(url, failure, {.duration = integrationCallNow() - started});
    std::rethrow_exception(failure);
}

// Asks for the run's state until it is COMPLETED or FAILED. A status other than these two means
// "still going", so the loop ends only on one of them or when a request throws. It uses members
// after each suspension, so the service must outlive the run.
engine::Future<ExportResponsePtr> IntegrationsService::awaitExportRun(std::string integrationId, std::string runId) {
    while (true) {
        const IntegrationExportRun run = co_await integrationExportRun(integrationId, runId);
        // A run completed without a stored response is read as an empty object, so the parser
        // decides what that means.
        if (run.status == "COMPLETED") co_return exportResponseFromJson(integrationId, run.response.value_or(Json::object()));
        if (run.status == "FAILED") {
            // A run that failed without a status counts as 500.
            const int status = static_cast<int>(run.errorStatus.value_or(500));
            // Rebuilds the error that a direct reply with this status would have stood for: a run
            // with errorStatus 422 asks for the error of 422, with the run's error text. If the
            // status maps to no error, the general EXPORT_FAILED below is thrown instead.
            if (auto error = HttpClientWrapper::errorForStatus(status, run.error.value_or(""))) error->raise();
            throw ApiError("Export failed", "EXPORT_FAILED");
        }
        // Comes after the status test, so a run already finished at the first look is returned
        // without a delay.
        co_await engine::delay(exportPollInterval);
    }
}

// A bare call, so a failed look at the run is not reported here; when runExport is waiting on it,
// its catch-all does the reporting.
engine::Future<IntegrationExportRun> IntegrationsService::integrationExportRun(std::string integrationId,
                                                                             std::string runId) {
    Json reply = co_await bareIntegrationCall(http_, "GET", apiUrl({"integrations", integrationId, "export-runs", runId}),
                                              "integrationExportRun", std::nullopt);
    co_return IntegrationExportRun::fromJson(reply);
}

// A failure goes straight to the caller, without a log record or a report from this call.
engine::Future<std::vector<AssessmentExportLink>> IntegrationsService::assessmentExportLinks(std::string assessmentId) {
    Json reply = co_await bareIntegrationCall(http_, "GET", apiUrl({"integrations", "export-links", assessmentId}),
                                              "assessmentExportLinks", std::nullopt);
    co_return assessmentExportLinksFromReply(reply);
}

engine::Future<FergusExportLink> IntegrationsService::fergusExportLink(std::string assessmentId,
                                                                       std::optional<std::string> instanceId) {
    QueryParameters query;
    // The instance goes into the query here, whereas exportWithInstance puts it into the path.
    addIntegrationInstance(query, instanceId);
    Json reply = co_await bareIntegrationCall(
        http_, "GET", apiUrl({"integrations", "fergus", "export-link", assessmentId}, query), "fergusExportLink",
        std::nullopt);
    co_return FergusExportLink::fromJson(reply);
}

}  // namespace vondi
