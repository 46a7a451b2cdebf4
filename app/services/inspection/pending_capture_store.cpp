/*
 * Keeps captures on disk until they are delivered, with the JSON sidecar as the record that makes
 * a capture exist. The asynchronous calls go through locked(), which queues them behind earlier
 * calls and runs their body on a worker while the folder lock is held. Those bodies add their
 * messages to a QueueLog, which is emitted once the worker has returned. The sidecar is written
 * after the photo copy and deleted after it, so an interruption leaves either a copy without a
 * sidecar or a sidecar without a copy, and the listing clears up both.
 */
#include "app/services/inspection/pending_capture_store.h"

#include "app/services/records/async_lock.h"
#include "app/services/records/queue_files.h"
#include "app/services/records/upload_backoff.h"
#include "engine/async/scheduler.h"
#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace quillory {

namespace fs = std::filesystem;
using vondi::Json;

namespace {

// A sidecar is small; anything larger is not one of ours.
constexpr std::size_t maxSidecarBytes = 1 << 20;

std::string captureTag() { return kPendingCapturesTag; }

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test must come first: for a text shorter than the tail the unsigned subtraction
    // would wrap round and substr would throw.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        // Only A to Z change, whatever the locale, so the bytes of a UTF-8 name outside ASCII stay
        // as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// From the last "." when it is neither the first nor the last character.
std::optional<std::string> extensionOf(const std::string& text) {
    const auto dot = text.rfind('.');
    // "IMG_1.HEIC" gives ".heic" and "a.tar.gz" gives ".gz", while ".jpg", "photo." and "photo"
    // give nothing, which lets the caller try its next choice.
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) return std::nullopt;
    return lowerAscii(text.substr(dot));
}

std::string lastPathComponent(const std::string& path) {
    // Both separators count, so "in/a\b.png" gives "b.png". A path that ends in a separator gives
    // an empty string, which has no extension either.
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Extensions that would give the copy a name the queue keeps for its own files.
bool reservedExtension(const std::string& extension) {
    // The comparison is exact, so it relies on extensionOf having lower-cased the text. A photo
    // stored as "c1.json" would take the place of its own sidecar, and one ending in ".tmp" or
    // ".part" would be deleted by the listing as a stale leftover.
    return extension == ".json" || extension == ".tmp" || extension == ".part" || extension == ".lock";
}

std::string stemOf(const std::string& name) {
    // Undoes what capturePhotoFileName adds: "c1.jpg" gives "c1", the stem of "c1.json". Only the
    // last extension goes, so an id that itself contains a dot still matches: "c1.a.jpg" gives
    // "c1.a".
    const auto dot = name.rfind('.');
    return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

}  // namespace

// Defined here so that the header needs no knowledge of AsyncLock. It orders the calls of one
// store object; other processes are held off by the folder's lock file.
struct PendingCaptureStore::Lock {
    AsyncLock inProcess;
};

std::string capturePhotoFileName(const std::string& id, const std::optional<std::string>& name,
                                 const std::string& sourcePath) {
    // The extension of the given name wins over the one in the source path. With id "c1", name
    // "Front.PNG" and source "/x/y.jpg" the result is "c1.png"; with the name "Front" it is
    // "c1.jpg", taken from the source.
    std::optional<std::string> extension;
    if (name) extension = extensionOf(*name);
    if (!extension) extension = extensionOf(lastPathComponent(sourcePath));
    return id + extension.value_or(".jpg");
}

PendingCaptureStore::PendingCaptureStore(fs::path directory)
    : directory_(std::move(directory)), lock_(std::make_unique<Lock>()) {}

// Defaulted here and not in the header, because unique_ptr needs the complete Lock type to delete
// it.
PendingCaptureStore::~PendingCaptureStore() = default;

void PendingCaptureStore::setStepHook(std::function<void(std::string_view step)> hook) {
    // An empty function is passed on as nullptr: wrapped in the lambda below it would throw
    // std::bad_function_call at the first step.
    if (!hook) {
        setQueueStepHook(nullptr);
        return;
    }
    setQueueStepHook([hook = std::move(hook)](std::string_view step) {
        hook(step);
        return 0;
    });
}

namespace {

// What an operation hands back to the main loop: its value or error, and its log lines.
template <typename T>
struct CaptureStoreOutcome {
    // Optional because T need not be default-constructible and because it stays empty when the
    // work threw. When error is null, value is set.
    std::optional<T> value;
    std::exception_ptr error;
    QueueLog log;
};

// The folder's ".lock", taken on the worker. When another instance holds it,
// the wait is said on the main loop as it begins; the window stays live.
FolderLock lockCaptureFolder(const std::string& directory) {
    // The attempt that does not block comes first, so the message is posted only when there really
    // is a wait. Logging goes through a posted task because this function runs on a worker.
    if (auto free = FolderLock::tryAcquire(directory, kStoreLockName)) return std::move(*free);
    engine::postTaskFromAnyThread([] {
        vondi::logWarning(captureTag() + " Another instance holds the queue; waiting for it to finish");
    });
    return FolderLock::acquire(directory, kStoreLockName);
}

// work(QueueLog&) -> T on a worker, under the folder's lock. Without
// createFolder a folder that does not exist is neither created nor locked.
template <typename T, typename F>
engine::Future<T> onCaptureWorker(std::string directory, bool createFolder, F work) {
    CaptureStoreOutcome<T> outcome = co_await engine::runOnWorker([directory, createFolder, work]() {
        CaptureStoreOutcome<T> out;
        try {
            std::error_code missing;
            // The error_code overload does not throw; a folder that cannot be examined counts as
            // absent. The work still runs then, without a lock, and has to cope with a missing
            // folder itself.
            if (!createFolder && !fs::is_directory(directory, missing)) {
                out.value = work(out.log);
            } else {
                FolderLock folder = lockCaptureFolder(directory);
                out.value = work(out.log);
            }
        } catch (...) {
            // The exception is carried back as a value so that the log lines gathered before the
            // failure come back with it.
            out.error = std::current_exception();
        }
        return out;
    });
    // Emitted before the rethrow, otherwise the messages of a failed operation would be lost.
    emitQueueLog(outcome.log);
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

}  // namespace

// Turns a plain function on the log into a queued, locked, asynchronous operation. The directory
// is copied into the lambda, but the operation has to keep the store alive itself, which is why
// callers capture shared_from_this().
template <typename F>
auto PendingCaptureStore::locked(F operation, bool createFolder)
    -> engine::Future<std::invoke_result_t<F, QueueLog&>> {
    using R = std::invoke_result_t<F, QueueLog&>;
    // In call order within this process; the folder's ".lock" against other
    // processes, waited for on a worker so the window stays live meanwhile.
    return lock_->inProcess.synchronized(
        [directory = directory_.string(), operation = std::move(operation), createFolder]() -> engine::Future<R> {
            // std::optional<void> does not exist, so an operation without a result is run as one
            // that returns true, and the value is dropped.
            if constexpr (std::is_void_v<R>) {
                co_await onCaptureWorker<bool>(directory, createFolder, [operation](QueueLog& log) {
                    operation(log);
                    return true;
                });
            } else {
                co_return co_await onCaptureWorker<R>(directory, createFolder, operation);
            }
        });
}

void PendingCaptureStore::writeSidecar(const PendingCapture& capture) {
    // The file name comes from the id alone, so writing a capture again replaces its earlier
    // sidecar. The hook step follows the write, at the point where the capture counts as queued.
    writeSidecarFile(directory_.string(), capture.id + ".json", capture.toMap().dump());
    queueStep("capture.sidecar-written");
}


engine::Future<PendingCapture> PendingCaptureStore::enqueuePhoto(std::optional<std::string> entryId, std::string id,
                                                                 std::optional<Json> newEntry, std::string recordId,
                                                                 fs::path source, std::optional<std::string> name,
                                                                 std::optional<CaptureOwner> owner) {
    // The two has_value() results are equal when both are given or both are missing, so one test
    // rejects both cases. This and the next checks throw straight from the call, not through the
    // future.
    if (entryId.has_value() == newEntry.has_value()) {
        throw vondi::ArgumentError("A photo goes onto an entry or a new observation");
    }
    if (!isPlainName(id)) throw vondi::ArgumentError("A capture id must be a plain name: " + id);
    const std::string fileName = capturePhotoFileName(id, name, source.string());
    // The file name begins with the id, so cutting off id.size() characters leaves the extension:
    // "c1.json" with id "c1" gives ".json" and is rejected.
    if (reservedExtension(fileName.substr(id.size()))) {
        throw vondi::ArgumentError("A photo cannot be queued as " + fileName.substr(id.size()));
    }
    // The time is read here, when the call is made, and not when the lock is obtained. A capture
    // that waited for the lock therefore still sorts by the moment it was queued.
    return locked([self = shared_from_this(), entryId = std::move(entryId), id = std::move(id),
                   newEntry = std::move(newEntry), recordId = std::move(recordId), source = std::move(source),
                   name = std::move(name), owner = std::move(owner), now = queueNowEpoch()](QueueLog& log) {
        return self->enqueuePhotoNow(entryId, id, newEntry, recordId, source, name, owner, now, log);
    });
}

PendingCapture PendingCaptureStore::enqueuePhotoNow(const std::optional<std::string>& entryId, const std::string& id,
                                                    const std::optional<Json>& newEntry, const std::string& recordId,
                                                    const fs::path& source, const std::optional<std::string>& name,
                                                    const std::optional<CaptureOwner>& owner, std::int64_t now,
                                                    QueueLog& log) {
    const std::string fileName = capturePhotoFileName(id, name, source.string());
    // The copy is whole before its sidecar exists; a copy left without one is cleaned by a later listing.
    copyIntoFolder(source.string(), directory_.string(), fileName);
    queueStep("capture.photo-placed");
    PendingCapture capture;
    capture.id = id;
    capture.kind = PendingCaptureKind::photo;
    capture.recordId = recordId;
    capture.createdAtEpoch = now;
    capture.fileName = fileName;
    capture.sourceName = name;
    capture.entryId = entryId;
    capture.newEntry = newEntry;
    capture.owner = owner;
    writeSidecar(capture);
    log.push_back({QueueLogLine::Level::info, captureTag() + " Queued photo " + fileName + " for record " + recordId});
    return capture;
}

engine::Future<PendingCapture> PendingCaptureStore::enqueueNote(std::string id, Json newEntry, std::string recordId,
                                                                std::optional<CaptureOwner> owner) {
    // The uploader looks for this key in the record before it files a note, and so recognises one
    // that was already filed. The order of the tests matters: contains and at are used only once
    // the value is known to be an object.
    if (!newEntry.is_object() || !newEntry.contains("captureKey") || !newEntry.at("captureKey").is_string()) {
        throw vondi::ArgumentError("newEntry: needs a captureKey");
    }
    if (!isPlainName(id)) throw vondi::ArgumentError("A capture id must be a plain name: " + id);
    return locked([self = shared_from_this(), id = std::move(id), newEntry = std::move(newEntry),
                   recordId = std::move(recordId), owner = std::move(owner), now = queueNowEpoch()](QueueLog& log) {
        return self->enqueueNoteNow(id, newEntry, recordId, owner, now, log);
    });
}

PendingCapture PendingCaptureStore::enqueueNoteNow(const std::string& id, const Json& newEntry,
                                                   const std::string& recordId,
                                                   const std::optional<CaptureOwner>& owner, std::int64_t now,
                                                   QueueLog& log) {
    PendingCapture capture;
    capture.id = id;
    capture.kind = PendingCaptureKind::note;
    capture.recordId = recordId;
    capture.createdAtEpoch = now;
    capture.newEntry = newEntry;
    capture.owner = owner;
    writeSidecar(capture);
    log.push_back({QueueLogLine::Level::info, captureTag() + " Queued observation " + id + " for record " + recordId});
    return capture;
}

// Replaces the whole sidecar and does not ask whether one exists, so saving a removed capture
// brings it back. The uploader tests its withdrawn ids before it calls this.
engine::Future<PendingCapture> PendingCaptureStore::save(PendingCapture capture) {
    return locked([self = shared_from_this(), capture = std::move(capture)](QueueLog&) {
        self->writeSidecar(capture);
        return capture;
    });
}

engine::Future<void> PendingCaptureStore::remove(PendingCapture capture) {
    return locked([self = shared_from_this(), capture = std::move(capture)](QueueLog& log) { self->removeNow(capture, log); });
}

void PendingCaptureStore::removeNow(const PendingCapture& capture, QueueLog& log) {
    if (capture.fileName) {
        // The photo goes first. If the process ends before the sidecar is deleted, the next
        // listing finds a sidecar without its photo and drops it; in the other order the photo
        // would stay until it counted as stale.
        quillory::deleteQuietly((directory_ / *capture.fileName).string(), kPendingCapturesTag, log);
        queueStep("capture.photo-removed");
    }
    quillory::deleteQuietly((directory_ / (capture.id + ".json")).string(), kPendingCapturesTag, log);
    syncFolder(directory_.string());
    log.push_back({QueueLogLine::Level::info, captureTag() + " Removed " + capture.id});
}

engine::Future<std::vector<PendingCapture>> PendingCaptureStore::list() {
    // With createFolder false, looking at a queue that was never used leaves no folder behind.
    return locked([self = shared_from_this(), now = queueNowEpoch()](QueueLog& log) { return self->listUnlocked(now, log); },
                  /*createFolder=*/false);
}

std::vector<PendingCapture> PendingCaptureStore::listNow() {
    std::error_code error;
    if (!fs::is_directory(directory_, error)) return {};
    FolderLock folder = FolderLock::acquire(directory_.string());
    QueueLog log;
    auto listed = listUnlocked(queueNowEpoch(), log);
    emitQueueLog(log);
    return listed;
}

std::vector<PendingCapture> PendingCaptureStore::listUnlocked(std::int64_t now, QueueLog& log) {
    const std::vector<QueueFileInfo> files = listQueueFolder(directory_.string());
    if (files.empty()) return {};

    // These pointers refer to elements of files, which is const and outlives them, so they stay
    // valid to the end of the function.
    std::vector<const QueueFileInfo*> sidecars;
    std::vector<const QueueFileInfo*> others;
    std::set<std::string> sidecarStems;
    for (const QueueFileInfo& file : files) {
        const std::string& name = file.name;
        if (name.empty() || name.front() == '.') continue;  // the folder's locks
        if (endsWith(name, ".tmp") || endsWith(name, ".part")) {
            // Recent temporary files are left alone; only those that isStaleQueueFile judges old
            // against now are deleted.
            if (isStaleQueueFile(file.modifiedEpoch, now)) quillory::deleteQuietly((directory_ / name).string(), kPendingCapturesTag, log);
        } else if (endsWith(name, ".json")) {
            sidecars.push_back(&file);
            // The 5 is the length of ".json". The stem is noted before the sidecar is read, so the
            // photo of an unreadable sidecar does not count as an orphan and is kept.
            sidecarStems.insert(name.substr(0, name.size() - 5));
        } else {
            others.push_back(&file);
        }
    }

    std::set<std::string> photoNames;
    for (const QueueFileInfo* file : others) photoNames.insert(file->name);
    std::vector<PendingCapture> result;
    for (const QueueFileInfo* file : sidecars) {
        const std::string path = (directory_ / file->name).string();
        std::optional<PendingCapture> capture;
        try {
            PendingCapture read = PendingCapture::fromMap(Json::parse(readQueueFile(path, maxSidecarBytes)));
            // Saving and removing build the path from the id, so a sidecar under another name
            // would be updated or deleted in the wrong place. It is treated like one that cannot
            // be parsed: logged, skipped and left on disk.
            if (read.id + ".json" != file->name) throw vondi::FormatException("it names capture " + read.id);
            capture = std::move(read);
        } catch (const std::exception& e) {
            log.push_back({QueueLogLine::Level::warning, captureTag() + " Unreadable sidecar " + path + ": " + e.what()});
            continue;
        }
        // Only a regular file of this folder counts as the photo (listQueueFolder leaves links out).
        if (capture->isPhoto() && (!capture->fileName || photoNames.count(*capture->fileName) == 0)) {
            log.push_back({QueueLogLine::Level::warning, captureTag() + " Photo for " + capture->id + " vanished; dropping it"});
            quillory::deleteQuietly(path, kPendingCapturesTag, log);
            continue;
        }
        result.push_back(std::move(*capture));
    }

    // A photo copy whose sidecar never arrived (killed between copy and sidecar) would stay for ever.
    for (const QueueFileInfo* file : others) {
        // A photo belongs to a sidecar by its stem: "c1.jpg" stays as long as "c1.json" was seen
        // in this listing. Without a sidecar it is deleted only once it is stale.
        if (sidecarStems.count(stemOf(file->name)) != 0) continue;
        if (isStaleQueueFile(file->modifiedEpoch, now)) {
            quillory::deleteQuietly((directory_ / file->name).string(), kPendingCapturesTag, log);
        }
    }

    std::stable_sort(result.begin(), result.end(), [](const PendingCapture& a, const PendingCapture& b) {
        // The id breaks ties, so the order does not depend on how the folder was read. Captures
        // (100, b), (100, a) and (90, c) come out as c, a, b.
        if (a.createdAtEpoch != b.createdAtEpoch) return a.createdAtEpoch < b.createdAtEpoch;
        return a.id < b.id;
    });
    return result;
}

fs::path PendingCaptureStore::photoFile(const PendingCapture& capture) const {
    // Only builds the path and does not check that the file exists. Without a fileName the result
    // names the folder itself, so it is of use for photo captures only.
    return directory_ / capture.fileName.value_or(std::string());
}

}  // namespace quillory
