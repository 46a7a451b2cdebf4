#pragma once

// How a drawing file of an assessment is named and opened in the PDF engine,
// and the gate through which the page navigator waits for the main viewer.

#include "engine/async/future.h"
#include "engine/ui/pdf/document_ref.h"
#include "vondi_common/models/s3_object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class AssessmentFile;
}

namespace quillory {

// The file's preview object when it has one, else its file; none without either.
const vondi::S3Object* pdfStoredObjectOf(const vondi::AssessmentFile& file);

// "assessment-file:" + file id + ":" + the stored object's key (empty without one).
std::string pdfSourceNameForFile(const vondi::AssessmentFile& file);

// A signed preview address of the stored object, loaded by ranges for large or unsized objects.
class PdfAssessmentDocumentRef : public engine::ui::pdf::DocumentRef {
public:
    static constexpr std::int64_t kRangeThreshold = 8'388'608;
    // Unknown sizes and objects of 8 MiB or more load by range requests.
    static bool rangesFor(std::optional<std::int64_t> size);

    PdfAssessmentDocumentRef(std::string key, vondi::S3Object object, std::string fileId, std::string url);

    engine::Future<std::shared_ptr<engine::ui::pdf::Document>> loadDocument(engine::ui::pdf::ReadProgress progress,
                                                                           engine::AbortSignal signal = {}) override;
    // A fresh signed address, ranges off, and the shared document of this key reloaded in place.
    engine::Future<void> retryWithoutRanges();

    const vondi::S3Object& storedObject() const { return object_; }
    const std::string& fileId() const { return fileId_; }
    const std::string& url() const { return url_; }
    bool useRanges() const { return useRanges_; }

private:
    vondi::S3Object object_;
    std::string fileId_;
    std::string url_;
    bool useRanges_;
};

// Bytes already in memory, else a signed preview address for the file.
engine::Future<std::shared_ptr<engine::ui::pdf::DocumentRef>> pdfDocumentRefForFile(const vondi::AssessmentFile& file,
                                                                                  const vondi::S3Object& object);

// The main viewer of the file has opened its document.
void markMainPdfReady(const vondi::AssessmentFile& file);
// Returns once the main viewer of the file is ready, or after 5 seconds at most.
engine::Future<void> waitForMainPdfReady(const vondi::AssessmentFile& file);

}  // namespace quillory
