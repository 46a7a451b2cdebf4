#pragma once

// The on-disk queue of finished recordings ("voice_records/pending" in the
// support folder): per recording one audio file "<uuid>.<ext>" and its
// sidecar "<uuid>.json". No network work. Every operation but audioFile runs
// through the store's AsyncLock (one at a time in this process) and holds
// "<folder>/.lock" (one at a time across processes); the file work runs off
// the UI thread.

#include "app/services/records/async_lock.h"
#include "app/services/records/pending_recording.h"
#include "app/services/records/queue_files.h"
#include "engine/async/future.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// What enqueue needs; unnamed members keep their defaults.
struct RecordingEnqueueRequest {
    std::string uuid;
    // The audio file to queue; moved in unless keepSource.
    std::string source;
    std::int64_t createdAtEpoch = 0;
    std::int64_t durationSec = 0;
    std::vector<vondi::Json> segments;
    std::optional<std::string> inspectionRecordUid;
    std::optional<std::string> recordEntryUid;
    std::optional<vondi::Json> newEntry;
    std::optional<std::string> assessmentUid;
    bool inspectionBriefing = false;
    bool keepSource = false;
    std::optional<std::string> sourceName;
    // Who queues it; none only for rescued files without a known user.
    std::optional<QueueOwner> owner;
};

// What importFile needs: enqueue with no duration, no segments, the source kept.
struct RecordingImportRequest {
    std::int64_t createdAtEpoch = 0;
    std::optional<std::string> inspectionRecordUid;
    std::optional<vondi::Json> newEntry;
    std::optional<std::string> recordEntryUid;
    std::string source;
    std::optional<std::string> sourceName;
    std::string uuid;
    std::optional<QueueOwner> owner;
};

// An enqueue refused before any file was touched.
class EnqueueRefused : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class PendingRecordingStore : public std::enable_shared_from_this<PendingRecordingStore> {
public:
    explicit PendingRecordingStore(std::string directory);
    PendingRecordingStore(const PendingRecordingStore&) = delete;
    PendingRecordingStore& operator=(const PendingRecordingStore&) = delete;

    const std::string& directory() const { return directory_; }

    // ".aac", ".m4a", ".wav", then the importable audio extensions with a dot (17 in all).
    static const std::vector<std::string>& audioExtensions();
    static bool isAudioName(const std::string& name);
    // The stem of a file name: the text before its last "." (a name without
    // one, or whose only dot is the first character, is its own stem).
    static std::string stemOf(const std::string& name);
    // ".<ext>" of a source path's last component, lower-cased; ".m4a" without one.
    static std::string sourceExtension(const std::string& sourcePath);

    // The queued recording, or none when the source is missing or under 100
    // bytes. An uuid already queued returns its entry (adding targets to an
    // entry without any). Fails with EnqueueRefused for an uuid that is no
    // plain name or a source whose extension would collide with the sidecar
    // (".json"), before anything is written.
    engine::Future<std::optional<PendingRecording>> enqueue(RecordingEnqueueRequest request);
    engine::Future<std::optional<PendingRecording>> importFile(RecordingImportRequest request);

    // The queued recordings, oldest first; also repairs the folder.
    engine::Future<std::vector<PendingRecording>> list();
    // How many list gives, refused ones included.
    engine::Future<std::size_t> count();

    engine::Future<PendingRecording> recordFailure(PendingRecording recording, std::string message);
    engine::Future<PendingRecording> markRejected(PendingRecording recording, std::string message,
                                                  std::optional<std::string> reason);
    engine::Future<PendingRecording> bindEntry(PendingRecording recording, std::string recordEntryUid);
    engine::Future<PendingRecording> release(PendingRecording recording, bool asRecord,
                                             std::optional<QueueOwner> newOwner = std::nullopt);
    // Deletes the audio, then the sidecar, quietly.
    engine::Future<void> remove(PendingRecording recording);

    // "<directory>/<audioFileName>"; takes no lock.
    std::string audioFile(const PendingRecording& recording) const;

    // The synchronous work of the operations, for the worker thread, fuzzing
    // and benchmarks. Each expects the caller to hold the folder lock.
    struct Sync {
        static std::optional<PendingRecording> enqueue(const std::string& directory,
                                                       const RecordingEnqueueRequest& request, QueueLog& log);
        static std::vector<PendingRecording> list(const std::string& directory, std::int64_t nowEpoch,
                                                  QueueLog& log);
        static void write(const std::string& directory, const PendingRecording& recording);
        static void remove(const std::string& directory, const PendingRecording& recording, QueueLog& log);
        // None (with the "Unreadable sidecar" warning) when it cannot be used.
        static std::optional<PendingRecording> readSidecar(const std::string& path, QueueLog& log);
    };

private:
    std::string directory_;
    AsyncLock lock_;
};

}  // namespace quillory
