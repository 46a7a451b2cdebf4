/*
 * Each queue operation wraps its blocking Sync call in onWorker and passes that to the store's
 * lock, so the order is: in-process lock, worker thread, folder lock, file work. The result, the
 * error and the log lines travel back together in an Outcome, and the log is emitted once the
 * worker has finished. The operations that change a recording write a modified copy through
 * writeLocked and return that copy.
 */
#include "app/services/records/pending_recording_store.h"

#include "engine/async/clock.h"
#include "engine/async/worker.h"

#include <sys/stat.h>

namespace quillory {

namespace {

bool folderExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// What a store operation gives back to the main loop: its value or error, and its log lines.
template <typename T>
struct Outcome {
    // For enqueue, T is itself an optional. An empty result still fills this outer optional, so
    // "nothing queued" stays distinct from "the work threw".
    std::optional<T> value;
    std::exception_ptr error;
    QueueLog log;
};

// With needsFolder false and the folder missing, the work runs without the folder lock, as there
// is no folder to put a lock file in. In the other cases the lock lives until the work has
// returned or thrown, and is released on the worker.
template <typename T, typename F>
engine::Future<T> onWorker(std::string directory, bool needsFolder, F work) {
    Outcome<T> outcome = co_await engine::runOnWorker([directory, needsFolder, work]() {
        Outcome<T> out;
        try {
            if (!needsFolder && !folderExists(directory)) {
                out.value = work(out.log);
            } else {
                FolderLock lock = FolderLock::acquire(directory);
                out.value = work(out.log);
            }
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    // Emitted before the rethrow, so the lines collected by a failed operation are not lost.
    // Without an error the value is filled, which the dereference below relies on.
    emitQueueLog(outcome.log);
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

}  // namespace

// ---------------------------------------------------------------------------
// The asynchronous operations

engine::Future<std::optional<PendingRecording>> PendingRecordingStore::enqueue(RecordingEnqueueRequest request) {
    if (!isPlainName(request.uuid)) {
        return engine::makeErrorFuture<std::optional<PendingRecording>>(
            EnqueueRefused("A recording id must be a plain name: \"" + request.uuid + "\""));
    }
    // The audio takes the source's extension: uuid "a" with source "b.json" would put the audio at
    // "a.json", the sidecar's own name. sourceExtension lower-cases, so "b.JSON" is refused too.
    if (sourceExtension(request.source) == ".json") {
        return engine::makeErrorFuture<std::optional<PendingRecording>>(
            EnqueueRefused("A \".json\" file is no recording: " + request.source));
    }
    const std::string directory = directory_;
    return lock_.synchronized([directory, request = std::move(request)] {
        return onWorker<std::optional<PendingRecording>>(
            directory, true, [directory, request](QueueLog& log) { return Sync::enqueue(directory, request, log); });
    });
}

engine::Future<std::optional<PendingRecording>> PendingRecordingStore::importFile(RecordingImportRequest request) {
    RecordingEnqueueRequest enqueue;
    enqueue.uuid = std::move(request.uuid);
    enqueue.source = std::move(request.source);
    enqueue.createdAtEpoch = request.createdAtEpoch;
    enqueue.inspectionRecordUid = std::move(request.inspectionRecordUid);
    enqueue.recordEntryUid = std::move(request.recordEntryUid);
    enqueue.newEntry = std::move(request.newEntry);
    enqueue.keepSource = true;
    enqueue.sourceName = std::move(request.sourceName);
    enqueue.owner = std::move(request.owner);
    // The local variable hides the member function of the same name, hence the explicit this.
    // Imports pass the same two refusals as any other enqueue.
    return this->enqueue(std::move(enqueue));
}

engine::Future<std::vector<PendingRecording>> PendingRecordingStore::list() {
    const std::string directory = directory_;
    return lock_.synchronized([directory] {
        // Read when the lock runs this closure, not when list was called, so time spent waiting
        // for the lock is included. The division drops the fraction: 5999999 microseconds give 5
        // seconds.
        const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
        return onWorker<std::vector<PendingRecording>>(
            directory, false, [directory, now](QueueLog& log) { return Sync::list(directory, now, log); });
    });
}

engine::Future<std::size_t> PendingRecordingStore::count() {
    const std::string directory = directory_;
    return lock_.synchronized([directory] {
        const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
        // A full listing with its folder repairs; only the size leaves the worker.
        return onWorker<std::size_t>(directory, false,
                                     [directory, now](QueueLog& log) { return Sync::list(directory, now, log).size(); });
    });
}

namespace {

// Writes the sidecar from the caller's copy without reading the stored one first, so callers must
// start from a current recording and carry on with the returned one.
engine::Future<PendingRecording> writeLocked(AsyncLock& lock, const std::string& directory, PendingRecording updated) {
    return lock.synchronized([directory, updated = std::move(updated)] {
        return onWorker<PendingRecording>(directory, true, [directory, updated](QueueLog&) {
            PendingRecordingStore::Sync::write(directory, updated);
            return updated;
        });
    });
}

}  // namespace

engine::Future<PendingRecording> PendingRecordingStore::recordFailure(PendingRecording recording, std::string message) {
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
    return writeLocked(lock_, directory_, recording.withFailure(std::move(message), now));
}

engine::Future<PendingRecording> PendingRecordingStore::markRejected(PendingRecording recording, std::string message,
                                                                     std::optional<std::string> reason) {
    return writeLocked(lock_, directory_, recording.rejected(std::move(message), std::move(reason)));
}

engine::Future<PendingRecording> PendingRecordingStore::bindEntry(PendingRecording recording,
                                                                  std::string recordEntryUid) {
    return writeLocked(lock_, directory_, recording.withEntry(std::move(recordEntryUid)));
}

engine::Future<PendingRecording> PendingRecordingStore::release(PendingRecording recording, bool asRecord,
                                                                std::optional<QueueOwner> newOwner) {
    return writeLocked(lock_, directory_, recording.released(asRecord, std::move(newOwner)));
}

engine::Future<void> PendingRecordingStore::remove(PendingRecording recording) {
    const std::string directory = directory_;
    // The bool is only a filler, since an Outcome cannot hold an optional of void. Awaiting it
    // below passes on an error from the worker.
    engine::Future<bool> done = lock_.synchronized([directory, recording = std::move(recording)] {
        return onWorker<bool>(directory, false, [directory, recording](QueueLog& log) {
            Sync::remove(directory, recording, log);
            return true;
        });
    });
    co_await done;
}

}  // namespace quillory
