#include "app/screens/assessments/tender/widgets/pdf_document_source.h"

#include "engine/async/timer.h"
#include "engine/ui/pdf/pdf_document.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/storage/signed_url_cache.h"

#include <chrono>
#include <unordered_map>

namespace quillory {

const vondi::S3Object* pdfStoredObjectOf(const vondi::AssessmentFile& file) {
    if (file.previewFile) return &*file.previewFile;
    if (file.file) return &*file.file;
    return nullptr;
}

std::string pdfSourceNameForFile(const vondi::AssessmentFile& file) {
    const vondi::S3Object* object = pdfStoredObjectOf(file);
    return "assessment-file:" + file.id + ":" + (object ? object->key : std::string());
}

bool PdfAssessmentDocumentRef::rangesFor(std::optional<std::int64_t> size) { return !size || *size >= kRangeThreshold; }

PdfAssessmentDocumentRef::PdfAssessmentDocumentRef(std::string key, vondi::S3Object object, std::string fileId,
                                                   std::string url)
    : DocumentRef(std::move(key)),
      object_(std::move(object)),
      fileId_(std::move(fileId)),
      url_(std::move(url)),
      useRanges_(rangesFor(object_.size)) {}

engine::Future<std::shared_ptr<engine::ui::pdf::Document>> PdfAssessmentDocumentRef::loadDocument(
    engine::ui::pdf::ReadProgress progress, engine::AbortSignal signal) {
    return engine::ui::pdf::Document::openUrl(url_, useRanges_, std::move(progress), std::move(signal));
}

engine::Future<void> PdfAssessmentDocumentRef::retryWithoutRanges() {
    object_.invalidatePreviewUrl(fileId_);
    const vondi::SignedReadUrl signed_ = co_await object_.previewUrl({.assessmentFileId = fileId_});
    url_ = signed_.url;
    useRanges_ = false;
    if (auto shared = engine::ui::pdf::SharedDocument::find(key())) co_await shared->reload(true);
}

engine::Future<std::shared_ptr<engine::ui::pdf::DocumentRef>> pdfDocumentRefForFile(const vondi::AssessmentFile& file,
                                                                                  const vondi::S3Object& object) {
    const std::string name = pdfSourceNameForFile(file);
    if (auto bytes = object.cachedBytes(); bytes && !bytes->empty()) {
        auto held = std::make_shared<const std::string>(bytes->begin(), bytes->end());
        co_return std::make_shared<engine::ui::pdf::BytesDocumentRef>(name, std::move(held));
    }
    const std::string fileId = file.id;
    const vondi::S3Object copy = object;
    const vondi::SignedReadUrl signed_ = co_await copy.previewUrl({.assessmentFileId = fileId});
    co_return std::make_shared<PdfAssessmentDocumentRef>(name, copy, fileId, signed_.url);
}

namespace {

std::unordered_map<std::string, engine::Completer<void>>& mainViewerReady() {
    static auto* signals = new std::unordered_map<std::string, engine::Completer<void>>();
    return *signals;
}

engine::Completer<void> readySignalOf(const vondi::AssessmentFile& file) {
    return mainViewerReady()[pdfSourceNameForFile(file)];
}

}  // namespace

void markMainPdfReady(const vondi::AssessmentFile& file) {
    auto signal = readySignalOf(file);
    if (!signal.isCompleted()) signal.complete();
}

engine::Future<void> waitForMainPdfReady(const vondi::AssessmentFile& file) {
    auto ready = readySignalOf(file).future();
    if (ready.isDone()) co_return;
    engine::Completer<void> either;
    ready.onComplete([either] {
        if (!either.isCompleted()) either.complete();
    });
    engine::Timer limit(std::chrono::seconds(5), [either] {
        if (!either.isCompleted()) either.complete();
    });
    co_await either.future();
}

}  // namespace quillory
