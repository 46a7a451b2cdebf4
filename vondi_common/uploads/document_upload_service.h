#pragma once

// Picking and uploading a document as a PDF stored object.

#include "engine/async/future.h"

#include <memory>

namespace vondi {

class PlatformFile;
class S3Object;

class DocumentUploadService {
public:
    // The single-file PDF picker's choice, or null when nothing was picked.
    // A picker failure is raised as "Failed to pick PDF file: <error>".
    static engine::Future<std::shared_ptr<const PlatformFile>> pickPdfFile();
    // Whether the file's extension is "pdf" (any case).
    static bool isPdfFile(const PlatformFile& file);
    // Stored as "application/pdf", content-addressed: an object with the same
    // digest is reused. Any failure is raised as "Error uploading PDF: <cause>".
    static engine::Future<S3Object> uploadPdf(std::shared_ptr<const PlatformFile> file);
};

}  // namespace vondi
