#pragma once

// Uploading a picked document as a PDF stored object.

#include "engine/async/future.h"

#include <memory>

namespace vondi {

class PlatformFile;
class S3Object;

class DocumentUploadService {
public:
    // Stored as "application/pdf", content-addressed: an object with the same
    // digest is reused. Any failure is raised as "Error uploading PDF: <cause>".
    static engine::Future<S3Object> uploadPdf(std::shared_ptr<const PlatformFile> file);
};

}  // namespace vondi
