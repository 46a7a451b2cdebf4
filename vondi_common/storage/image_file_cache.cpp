#include "vondi_common/storage/image_file_cache.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/storage/file_cache_service.h"

namespace vondi {

namespace {
// A signed address names its object without the signature: every signature
// of one object shares the entry, and none is written to the disk.
std::string keyFor(const std::string& url) { return "image:" + signedUrlObject(url); }
}  // namespace

engine::Future<std::optional<std::string>> FileCacheImageBytes::get(const std::string& url) {
    auto reading = FileCacheService::get(keyFor(url));
    auto bytes = co_await std::move(reading);
    if (!bytes) co_return std::nullopt;
    co_return std::string(bytes->begin(), bytes->end());
}

void FileCacheImageBytes::put(const std::string& url, const std::string& bytes) {
    // The cache never fails a put; nobody waits for it.
    engine::unawaited(FileCacheService::put(keyFor(url), Bytes(bytes.begin(), bytes.end())));
}

}  // namespace vondi
