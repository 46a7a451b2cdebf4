#include "app/services/providers/snapshot_controller.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <utility>

namespace quillory {

const engine::NotifierProvider<SnapshotController> snapshotControllerProvider =
    engine::notifierProvider<SnapshotController>("snapshotControllerProvider");

namespace {

// "data".<key> of the reply when it is a non-empty text.
std::optional<std::string> replyDataText(const vondi::HttpResponse& reply, std::string_view key) {
    vondi::Json body = reply.json();
    if (!body.is_object()) return std::nullopt;
    const vondi::Json* data = body.findMember("data");
    if (!data || !data->is_object()) return std::nullopt;
    const vondi::Json* value = data->findMember(key);
    if (!value || !value->is_string() || value->get<std::string>().empty()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

void SnapshotController::begin(bool SnapshotState::*flag) {
    SnapshotState next = state();
    next.*flag = true;
    next.error.reset();
    setState(std::move(next));
}

void SnapshotController::finish(bool SnapshotState::*flag, std::optional<std::string> error) {
    if (!mounted()) return;
    SnapshotState next = state();
    next.*flag = false;
    next.error = std::move(error);
    setState(std::move(next));
}

engine::Future<std::string> SnapshotController::createSnapshot(std::string assessmentId) {
    return postForId(vondi::apiUrl({"assessments", assessmentId, "snapshot"}), "createAssessmentSnapshot",
                     &SnapshotState::isCreating,
                     {"snapshotUID", "Snapshot creation returned no UID", "SNAPSHOT_CREATION_ERROR"},
                     "SnapshotController.createSnapshot");
}

engine::Future<std::string> SnapshotController::restoreFromSnapshot(std::string assessmentId, std::string snapshotId) {
    return postForId(vondi::apiUrl({"assessments", assessmentId, "restore", snapshotId}), "restoreAssessmentSnapshot",
                     &SnapshotState::isRestoring, {"backupSnapshotUID", "Restore returned no backup UID", "RESTORE_ERROR"},
                     "SnapshotController.restoreFromSnapshot");
}

engine::Future<std::string> SnapshotController::postForId(std::string url, std::string operationName,
                                                          bool SnapshotState::*flag, ReplyId expected,
                                                          std::string context) {
    auto self = shared_from_this();
    begin(flag);
    std::exception_ptr failure;
    std::string id;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await ref().read(vondi::httpClientProvider.future());
        auto reply = co_await http->post(url, {.operationName = operationName});
        auto found = replyDataText(reply, expected.key);
        if (!found) throw vondi::ApiError(expected.missingMessage, expected.missingCode);
        id = std::move(*found);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::CentralizedErrorHandler::instance().handleException(failure, context);
        finish(flag, vondi::errorText(failure));
        std::rethrow_exception(failure);
    }
    finish(flag, std::nullopt);
    co_return id;
}

}  // namespace quillory
