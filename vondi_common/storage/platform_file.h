#pragma once

// A file the user picked or dropped, as the upload code reads it: its name,
// where it lives (when it came from disk), its length and its bytes, read
// only when asked for.

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

class PlatformFile {
public:
    virtual ~PlatformFile() = default;

    virtual const std::string& name() const = 0;
    // The path on disk; none for a file that exists only in memory.
    virtual const std::optional<std::string>& path() const = 0;
    // The text after the name's last "."; none when the name has no dot.
    std::optional<std::string> extension() const;

    virtual engine::Future<std::int64_t> length() const = 0;
    virtual engine::Future<Bytes> readAsBytes() const = 0;
    // The bytes to hand on without copying them (an upload); by default a read.
    virtual engine::Future<SharedBytes> readAsSharedBytes() const;
};

using PlatformFilePtr = std::shared_ptr<const PlatformFile>;

// A picked-file record over bytes already in memory (queued captures, dropped
// files), so they travel through the same upload code as picked ones.
class LocalPlatformFile : public PlatformFile {
public:
    // An empty path counts as none.
    static std::shared_ptr<LocalPlatformFile> fromBytes(Bytes bytes, std::string name,
                                                        std::optional<std::string> path = std::nullopt);

    LocalPlatformFile(Bytes bytes, std::string name, std::optional<std::string> path);

    const std::string& name() const override { return name_; }
    const std::optional<std::string>& path() const override { return path_; }
    engine::Future<std::int64_t> length() const override;
    engine::Future<Bytes> readAsBytes() const override;
    // The record's own bytes, not a copy.
    engine::Future<SharedBytes> readAsSharedBytes() const override;
    // "file://…" of the path when there is one, else a "data:" URI of the bytes.
    std::string uri() const;

private:
    // Shared between copies of the record; each read hands out a copy.
    std::shared_ptr<const Bytes> bytes_;
    std::string name_;
    std::optional<std::string> path_;
};

}  // namespace vondi
