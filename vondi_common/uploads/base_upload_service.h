#pragma once

// The upload steps the upload services share: the content type of an
// extension, the SHA-256 of the bytes, and reading a picked file.

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"

#include <memory>
#include <string>
#include <string_view>

namespace vondi {

class PlatformFile;

class BaseUploadService {
public:
    // The MIME type of an extension (without the dot, any case);
    // "application/octet-stream" for one not known.
    static std::string getContentType(std::string_view extension);
    // 64 lower-case hex digits.
    static std::string computeSha256Hex(const Bytes& bytes);
    // The hash computed on a worker thread, so a large file does not stall the loop.
    static engine::Future<std::string> computeSha256HexOffLoop(std::shared_ptr<const Bytes> bytes);
    static engine::Future<Bytes> readFileBytes(const PlatformFile& file);
};

}  // namespace vondi
