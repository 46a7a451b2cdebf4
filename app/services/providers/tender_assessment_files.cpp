// Uploads, attaches, indexing and deletion of the tender workspace's files.
// Placeholders until the real operations land.

#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/utils/errors.h"

namespace quillory {

namespace {
engine::Future<void> notBuiltYet(const char* operation) {
    throw vondi::StateError(std::string(operation) + " is not available yet");
    co_return;
}
}  // namespace

engine::Future<void> TenderAssessmentController::uploadFiles(std::vector<std::shared_ptr<const vondi::PlatformFile>>) {
    return notBuiltYet("uploadFiles");
}
engine::Future<void> TenderAssessmentController::uploadXFiles(std::vector<DroppedFile>) {
    return notBuiltYet("uploadXFiles");
}
engine::Future<void> TenderAssessmentController::attachExistingFiles(std::vector<vondi::AssessmentFilePtr>) {
    return notBuiltYet("attachExistingFiles");
}
engine::Future<void> TenderAssessmentController::indexFile(std::string) { return notBuiltYet("indexFile"); }
engine::Future<void> TenderAssessmentController::retryIndexFile(vondi::AssessmentFilePtr) {
    return notBuiltYet("retryIndexFile");
}
engine::Future<void> TenderAssessmentController::deleteFile(vondi::AssessmentFilePtr) {
    return notBuiltYet("deleteFile");
}

}  // namespace quillory
