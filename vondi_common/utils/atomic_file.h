#pragma once

// Replaces a file as a whole: the bytes go to a temporary file beside the
// target, are synced and renamed over it, so a reader sees either the old
// file or the new one, never a part.

#include <cstddef>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

namespace vondi {

struct AtomicWriteOptions {
    // Mode of a new file, before the umask.
    unsigned mode = 0600;
    // Replacing a regular file keeps its permissions.
    bool keepExistingMode = false;
    // The target's name in the temporary name; empty uses the whole name.
    std::string tempNameHead;
    // Syncs the folder after the rename, which makes the rename itself durable.
    bool syncDirectory = false;
    // A target that is a symbolic link (or a chain of them) is written through
    // to the file it names, which keeps the link; off, the link is replaced.
    bool writeThroughLinks = false;
};

// what() names the step and the file it acted on: the folder when creating
// the temporary file, the temporary file when writing, syncing and closing,
// the target when replacing.
class AtomicWriteError : public std::runtime_error {
public:
    enum class Step { create, write, sync, close, replace };

    AtomicWriteError(Step step, const std::filesystem::path& path, int error);

    Step step() const { return step_; }
    int error() const { return error_; }

private:
    Step step_;
    int error_;
};

// Leaves no temporary file behind on failure. Throws AtomicWriteError.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                         const AtomicWriteOptions& options = {});

}  // namespace vondi
