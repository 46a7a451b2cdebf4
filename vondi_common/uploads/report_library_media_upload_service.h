#pragma once

// Images of a report library, stored under keys of their own: every upload
// makes a new object and record, even for bytes already stored.

#include "engine/async/future.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vondi {

class PlatformFile;
class S3Object;

class ReportLibraryMediaUploadService {
public:
    static constexpr std::int64_t kMaxMediaBytes = 26'214'400;

    // Refuses a type other than jpg, jpeg, png, gif or webp ("Invalid file
    // type. Allowed types: …"), a file above 25 MiB ("File size exceeds 25MB
    // limit"), and an owner id that is not one path piece (empty, ".", ".."
    // or holding "/"), before anything is sent. Stored under
    // "report-library-media/<owner id>/media-<epoch ms>-<name>".
    static engine::Future<S3Object> upload(std::shared_ptr<const PlatformFile> file, std::string ownerId);
};

}  // namespace vondi
