#pragma once

// The cloud storage client that the legacy object store reads and writes the
// configured bucket through. Configured at start-up for the selected
// environment; its default bucket is the configured bucket. Tests install a
// fake one; without one installed every call fails with StorageClientMissing.

#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondi {

// A bucket other than the client's default.
struct StorageBucket {
    std::string name;
    std::string region;

    bool operator==(const StorageBucket&) const = default;
};

// A presigned address and the moment it stops working: its own expiry, or
// the earlier end of the credentials it was signed with.
struct PresignedUrl {
    std::string url;
    std::int64_t expiresAtMicros = 0;
};

class StorageClientMissing : public std::runtime_error {
public:
    StorageClientMissing() : std::runtime_error("No storage client configured") {}
};

class StorageClient {
public:
    virtual ~StorageClient() = default;

    // Uploads bytes with that content type to path in the default bucket.
    virtual engine::Future<void> uploadData(std::string path, std::vector<std::uint8_t> bytes,
                                            std::string contentType) = 0;
    // Uploads the file at filePath to path in the default bucket, read from
    // disk as it is hashed and sent (never held whole in memory). Stops with
    // engine::AbortedError when abort fires. The default fails: a client
    // that cannot send from a file says so.
    virtual engine::Future<void> uploadFile(std::string path, std::string filePath, std::string contentType,
                                            engine::AbortSignal abort);
    // Downloads path from the named bucket, or the default one when none.
    virtual engine::Future<std::vector<std::uint8_t>> downloadData(std::string path,
                                                                   std::optional<StorageBucket> bucket) = 0;
    // A presigned GET URL valid for expiresIn; existence is not checked.
    virtual engine::Future<std::string> presignedGetUrl(std::string path, std::optional<StorageBucket> bucket,
                                                        engine::Duration expiresIn) = 0;
    // The same address with the time it dies. The default knows of no
    // credentials: the address lives for expiresIn from engine::Clock's now.
    virtual engine::Future<PresignedUrl> presignedGet(std::string path, std::optional<StorageBucket> bucket,
                                                      engine::Duration expiresIn);

    // The process-wide client; without one installed, a client whose every
    // call fails with StorageClientMissing.
    static std::shared_ptr<StorageClient> instance();
    // Installs client (null restores the failing default).
    static void setInstance(std::shared_ptr<StorageClient> client);
};

}  // namespace vondi
