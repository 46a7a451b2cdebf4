#pragma once

// A persistent byte cache on local disk for downloaded stored objects, kept in
// three boxes of the box store: the bytes (lazy, read on demand), the sizes
// and the last access times (both held in memory). The total is limited to
// 500 MiB and each entry to 8 MiB; the least recently accessed entries go
// first. A second running instance finds the boxes locked and runs without it.

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

class FileCacheService {
public:
    static constexpr std::int64_t defaultMaxBytes = 524288000;
    static constexpr std::int64_t maxEntryBytes = 8388608;
    static constexpr const char* bytesBoxName = "s3_file_cache";
    static constexpr const char* sizeBoxName = "s3_file_cache_meta";
    static constexpr const char* accessBoxName = "s3_file_cache_access";
    static constexpr const char* lockedWarning =
        "File cache is locked by another running instance; continuing with the file cache disabled";

    FileCacheService() = delete;

    // Opens the cache in the store directory (the default directory when
    // absent) unless another instance holds it. Fails with BoxStoreException
    // when a box cannot be opened. A directory that is not private to this
    // user is refused: logged, and the cache stays closed. Until it is done,
    // get and put wait for it and the other calls wait for its boxes, so no
    // caller sees the cache closed while it is opening.
    static engine::Future<void> init(std::optional<std::string> directory = std::nullopt);

    // Stores the bytes when open and within the limits; never fails.
    static engine::Future<void> put(std::string key, Bytes bytes);
    // The cached bytes, or none (closed, missing, or the read failed).
    static engine::Future<std::optional<Bytes>> get(std::string key);

    // Number of cached entries; 0 while closed.
    static std::int64_t count();
    // Sum of the stored sizes in bytes.
    static std::int64_t totalBytes();
    // Whether all three boxes are open.
    static bool isOpen();

    // $XDG_CACHE_HOME (else ~/.cache) + "/quillory/file_cache".
    static std::string defaultDirectory();

    // Closes the boxes and forgets the state (tests).
    static void resetForTesting();
    // A smaller total limit, applied after the next init (tests).
    static void setMaxBytesForTesting(std::optional<std::int64_t> maxBytes);
};

// Whether another process holds the lock file "<directory>/<boxName>.lock".
bool isBoxLockHeld(const std::string& directory, const std::string& boxName);

}  // namespace vondi
