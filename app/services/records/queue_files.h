#pragma once

// File work shared by the offline queues (recordings and site-visit
// captures). Everything here is synchronous and touches no application
// state, so a store may run it on a worker thread; log lines are collected
// in a QueueLog and written on the main loop (emitQueueLog).

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Who queued an item: the signed-in user's id and the backend environment
// ("dev", "test", "prod"…). Items are only ever sent for their owner.
struct QueueOwner {
    std::string userId;
    std::string environment;

    bool operator==(const QueueOwner&) const = default;

    // {"userId", "environment"}.
    vondi::Json toJson() const;
    // None unless an object with two non-empty texts.
    static std::optional<QueueOwner> fromJson(const vondi::Json& value);
};

// The log tags of the two queues.
inline constexpr const char* kPendingRecordingsTag = "[PendingRecordings]";
inline constexpr const char* kPendingCapturesTag = "[PendingCaptures]";

// The sidecar key that holds the owner.
inline constexpr const char* kQueueOwnerKey = "owner";

// A name read back from disk or a sidecar that may be used inside a queue
// folder: non-empty UTF-8, without "/", "\" or NUL, and not "." or "..".
bool isPlainName(std::string_view name);

// A failure of the queue's own file work; what() names the step and the file.
class QueueFileError : public std::runtime_error {
public:
    QueueFileError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
    // The errno behind it, 0 when none.
    int error() const { return error_; }

private:
    int error_;
};

// The lock file of every store operation ("<folder>/.lock") and the one a
// drain pass tries ("<folder>/.drain.lock").
inline constexpr const char* kStoreLockName = ".lock";
inline constexpr const char* kDrainLockName = ".drain.lock";

// An exclusive flock on a lock file, held for the object's life. Two
// processes (or two holders in one process) never hold the same lock.
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Waits for "<folder>/<name>" (created 0600, never through a link).
    // Throws QueueFileError.
    static FolderLock acquire(const std::string& folder, const char* name = kStoreLockName);
    // None when another holder has it. Throws QueueFileError for other failures.
    static std::optional<FolderLock> tryAcquire(const std::string& folder, const char* name = kDrainLockName);

    bool held() const { return fd_ >= 0; }
    void release();

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Creates the folder and its missing parents (0700). Throws QueueFileError.
void ensureQueueFolder(const std::string& folder);

// Writes text to "<folder>/<name>.tmp" (0600, not through a link), syncs it,
// renames it over "<folder>/<name>" and syncs the folder. A reader sees the
// old or the new file, never a part. Throws QueueFileError.
void writeSidecarFile(const std::string& folder, const std::string& name, std::string_view text);

// Copies source to "<folder>/<name>.part" (0600, not through a link), syncs
// it, renames it to "<folder>/<name>" and syncs the folder. A failure removes
// the ".part" file. Throws QueueFileError.
void copyIntoFolder(const std::string& source, const std::string& folder, const std::string& name);

// Renames inside one file system and syncs the destination's folder. Throws
// QueueFileError whose error() is the rename's errno.
void renameDurably(const std::string& from, const std::string& to);

// Syncs a folder so that renames and removals in it survive a crash.
void syncFolder(const std::string& folder);

// Reads a regular file of at most maxBytes, not through a link. Throws
// QueueFileError (also when larger).
std::string readQueueFile(const std::string& path, std::size_t maxBytes);

// One regular file of a queue folder (links and folders left out).
struct QueueFileInfo {
    std::string name;
    std::int64_t size = 0;
    // Modification time in whole seconds since the epoch; none when unreadable.
    std::optional<std::int64_t> modifiedEpoch;
};

// The folder's regular files, without recursion; empty when it is missing.
std::vector<QueueFileInfo> listQueueFolder(const std::string& folder);

// Whether a file of that time is at least 300 s older than now.
bool isStaleQueueFile(const std::optional<std::int64_t>& modifiedEpoch, std::int64_t nowEpoch);

struct QueueLogLine {
    enum class Level { info, warning, error };
    Level level = Level::info;
    std::string text;
};
using QueueLog = std::vector<QueueLogLine>;

// Writes the collected lines through the application's logging (main loop only).
void emitQueueLog(const QueueLog& log);

// Deletes a file when it exists; a failure is noted as the warning
// "<tag> Failed to delete <path> (non-fatal): <error>".
void deleteQuietly(const std::string& path, std::string_view tag, QueueLog& log);

// A whole-second number of a sidecar: integers as they are, reals truncated;
// a value beyond the 64-bit range (or not finite) reads as 0.
std::int64_t sidecarInteger(const vondi::Json& value);

// Test support: a hook called at named steps of the store operations, so a
// test can stop a child process at each one, or make a step fail by
// answering an errno (steps that can fail say so). Unset in the program,
// where queueStep answers 0.
using QueueStepHook = std::function<int(std::string_view step)>;
void setQueueStepHook(QueueStepHook hook);
int queueStep(std::string_view step);

}  // namespace quillory
