/*
 * Delivers queued captures to the server and records each step in the sidecar, so that a later
 * attempt goes on where the last one stopped. Calls to drain() share one running loop, whose
 * passes list the store and hand the signed-in user's due captures to attempt(). That in turn runs
 * deliver(), which for photos goes through attachPhoto() and addToEntry(), and then removes the
 * capture, keeps it for a retry or marks it refused. Discarded ids are held in withdrawn_, which
 * is tested before requests and saves so that work under way cannot bring a discarded capture
 * back.
 */
#include "app/services/inspection/pending_capture_uploader.h"

#include "app/services/api/assessment_images_api.h"
#include "app/services/api/inspection_api.h"
#include "app/services/inspection/pending_capture_store.h"
#include "app/services/platform/recording_delivery.h"
#include "app/services/records/delivery_refusal.h"
#include "app/services/records/queue_files.h"
#include "app/services/records/upload_backoff.h"
#include "engine/async/clock.h"
#include "engine/async/timer.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/kit_utils/image_metadata.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/file_upload_service.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace quillory {

namespace fs = std::filesystem;
using vondi::InspectionRecord;
using vondi::Json;
using vondi::RecordEntry;

namespace {

constexpr const char* captureLogTag = "[PendingCaptures] ";
// The wait before the next pass, not the wait of a single capture: whether a capture is tried in
// that pass is decided by UploadBackoff.
constexpr auto captureRetryDelay = engine::seconds(30);
// Counts the sends, not the repeats: three conflicts are answered with another try and the fourth
// is thrown to the caller.
constexpr int maxEntryConflicts = 4;

// Ends an attempt whose capture was discarded while it ran.
class CaptureWithdrawn : public std::runtime_error {
public:
    CaptureWithdrawn() : std::runtime_error("the capture was discarded") {}
};

// Rethrowing is the only standard way to reach the object behind an exception_ptr. The pointer
// must not be null, since rethrowing a null one is undefined.
std::string errorTextOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

vondi::Bytes readPhotoCopy(const fs::path& path) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, so a link
    // put in the copy's place is not read and uploaded.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw fs::filesystem_error("cannot open the photo copy", path, std::error_code(errno, std::generic_category()));
    }
    vondi::Bytes bytes;
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data came; the same read is simply tried
            // again.
            if (errno == EINTR) continue;
            // Kept before the close, which may overwrite errno and so hide the real cause.
            const int error = errno;
            ::close(fd);
            throw fs::filesystem_error("cannot read the photo copy", path, std::error_code(error, std::generic_category()));
        }
        // Zero means the end of the file. A short read is no such sign, so the loop goes on until
        // zero is returned.
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

// --- the delivery calls over HTTP ---

HttpCaptureDeliveryApi::HttpCaptureDeliveryApi(ClientSource client) : client_(std::move(client)) {}

engine::Future<InspectionRecord> HttpCaptureDeliveryApi::record(std::string recordId) {
    // The client is asked for at each call and not kept, so a request uses whatever the source
    // supplies at that time.
    auto client = co_await client_();
    // Without the offline cache: the uploader's reads do not replace the stored copy.
    co_return co_await InspectionApi(client).getById(std::move(recordId));
}

engine::Future<InspectionRecord> HttpCaptureDeliveryApi::act(std::string recordId, std::string action,
                                                             Json params) {
    auto client = co_await client_();
    co_return co_await InspectionApi(client).action(std::move(recordId), std::move(action), std::move(params));
}

engine::Future<std::string> HttpCaptureDeliveryApi::uploadPhotoFile(CapturePhoto photo) {
    auto client = co_await client_();
    auto file = vondi::LocalPlatformFile::fromBytes(std::move(photo.bytes), photo.name, photo.path);
    auto id = co_await vondi::FileUploadService::uploadUserFile(client, file);
    // A missing or empty id becomes an error here, because the caller stores the id and would then
    // skip the upload in later attempts.
    if (!id || id->empty()) throw vondi::StateError("The photo could not be uploaded");
    co_return *id;
}

double HttpCaptureDeliveryApi::authenticityScore(double completeness, bool minimal) {
    // A completeness of 0.5 gives 100 * (0.7 + 0.1) = 80, and with minimal data 100 * (0.7 + 0.1 -
    // 0.3) = 50. The clamp matters only when completeness lies outside 0 to 1 by enough to leave
    // the range.
    const double score = 100.0 * (0.7 + 0.2 * completeness - (minimal ? 0.3 : 0.0));
    return std::clamp(score, 0.0, 100.0);
}

engine::Future<void> HttpCaptureDeliveryApi::analysePhoto(std::string imageId, CapturePhoto photo) {
    std::optional<double> score;
    std::optional<std::string> metadata;
    // Metadata is optional. A photo whose EXIF data cannot be read is still sent for analysis,
    // with whatever was obtained before the error: if only the second extraction fails, the score
    // is kept.
    try {
        auto tags = co_await vondi::ExifMetadataExtractor::readExifFromBytesAsync(photo.bytes);
        score = authenticityScore(vondi::ExifMetadataExtractor::analyzeExifCompleteness(tags),
                                  vondi::ExifMetadataExtractor::hasMinimalExifData(tags));
        metadata = co_await vondi::ExifMetadataExtractor::extractImageMetadata(photo.bytes);
    } catch (const std::exception& e) {
        std::string line = std::string("Inspection photo has no readable EXIF metadata: ") + e.what();
        const std::string stack = engine::detail::stackTextForCurrentException();
        vondi::logWarning(line + "\n" + stack);
    }
    auto client = co_await client_();
    co_await AssessmentImagesApi(client).triggerMetadataAnalysis(std::move(imageId), score, std::move(metadata),
                                                                 photo.name);
}

CaptureEntryDeleted::CaptureEntryDeleted()
    : std::runtime_error("The observation this photo was taken for was deleted") {}

// --- the uploader ---

struct PendingCaptureUploader::Retry {
    engine::Timer timer;
};

PendingCaptureUploader::PendingCaptureUploader(std::shared_ptr<PendingCaptureStore> store,
                                               std::shared_ptr<CaptureDeliveryApi> api, OwnerSource owner,
                                               HoldRunner hold)
    : store_(std::move(store)),
      api_(std::move(api)),
      owner_(std::move(owner)),
      hold_(std::move(hold)),
      retry_(std::make_unique<Retry>()) {}

// Defined here because Retry is complete only in this file, and unique_ptr needs the full type to
// delete it.
PendingCaptureUploader::~PendingCaptureUploader() = default;

engine::Stream<std::monostate> PendingCaptureUploader::changes() const { return changes_.stream(); }

void PendingCaptureUploader::changed() {
    // A request may finish after dispose() has closed the stream, so the stream is tested before
    // each event.
    if (!changes_.isClosed()) changes_.add(std::monostate{});
}

void PendingCaptureUploader::scheduleRetry() {
    if (disposed_) return;
    // A weak pointer, because the uploader owns the timer: a shared one in the callback would keep
    // the uploader alive through its own timer.
    std::weak_ptr<PendingCaptureUploader> weak = weak_from_this();
    retry_->timer.start(captureRetryDelay, [weak] {
        if (auto self = weak.lock(); self && !self->disposed_) engine::unawaited(self->drain());
    });
}

void PendingCaptureUploader::cancelRetry() { retry_->timer.cancel(); }

void PendingCaptureUploader::stopIfWithdrawn(const std::string& id) const {
    // Called right before a request or a save. The exception unwinds the whole attempt, and
    // attempt() then recognises the withdrawn id and writes nothing.
    if (withdrawn_.count(id) != 0) throw CaptureWithdrawn();
}

bool PendingCaptureUploader::retryScheduled() const { return retry_->timer.isActive(); }

void PendingCaptureUploader::dispose() {
    // Set before the timer is cancelled, so that a pass still under way cannot schedule a new one.
    // A request already sent is not cut short; the pass ends at its next test of disposed_.
    disposed_ = true;
    cancelRetry();
    if (!changes_.isClosed()) changes_.close();
}

engine::Future<PendingCapture> PendingCaptureUploader::enqueuePhoto(std::optional<std::string> entryId,
                                                                    std::string id, std::optional<Json> newEntry,
                                                                    std::shared_ptr<const vondi::PlatformFile> photo,
                                                                    std::string recordId) {
    auto self = shared_from_this();
    // The store copies from a path, so a photo that exists only in memory cannot be queued.
    if (!photo || !photo->path() || photo->path()->empty()) {
        throw vondi::StateError("The photo has no file to queue");
    }
    const std::string path = *photo->path();
    const std::string name = photo->name();
    auto owner = co_await owner_();
    // Queueing an id again lifts an earlier discard; otherwise each pass would skip the new
    // capture.
    withdrawn_.erase(id);
    auto capture = co_await store_->enqueuePhoto(std::move(entryId), std::move(id), std::move(newEntry),
                                                 std::move(recordId), path, name, std::move(owner));
    changed();
    // Not awaited: the caller gets its capture as soon as it is on disk, whether or not there is a
    // connection.
    engine::unawaited(drain());
    co_return capture;
}

engine::Future<PendingCapture> PendingCaptureUploader::enqueueNote(std::string id, Json newEntry,
                                                                   std::string recordId) {
    auto self = shared_from_this();
    auto owner = co_await owner_();
    withdrawn_.erase(id);
    auto capture = co_await store_->enqueueNote(std::move(id), std::move(newEntry), std::move(recordId),
                                                std::move(owner));
    changed();
    engine::unawaited(drain());
    co_return capture;
}

// Starts the loop or joins the one that is running. The id in dueNow is noted first, so it reaches
// the next pass in both cases and that capture does not wait for its backoff.
engine::Future<void> PendingCaptureUploader::drain(std::optional<std::string> dueNow) {
    if (dueNow) dueNow_.insert(*dueNow);
    if (running_ && !running_->isDone()) {
        // The current pass may already have listed the folder, so it is asked for one more round.
        // The caller receives the future of the whole loop, which covers that round too.
        again_ = true;
        return *running_;
    }
    auto self = shared_from_this();
    engine::Future<void> loop = hold_ ? hold_([self] { return self->runLoop(); })
                                      : RecordingDelivery::instance().hold([self] { return self->runLoop(); });
    running_ = loop;
    loop.onComplete([weak = weak_from_this(), loop] {
        // Clears running_ only if it still refers to this loop; a newer loop may have been started
        // by the time this callback runs.
        if (auto s = weak.lock(); s && s->running_ && s->running_->state() == loop.state()) s->running_.reset();
    });
    return loop;
}

engine::Future<void> PendingCaptureUploader::drainAllDue() {
    allDue_ = true;
    return drain();
}

engine::Future<void> PendingCaptureUploader::runLoop() {
    auto self = shared_from_this();
    do {
        // Reset before the pass and not after it, so a request that arrives during the pass leads
        // to another round.
        again_ = false;
        co_await pass();
    } while (again_ && !disposed_);
}

engine::Future<void> PendingCaptureUploader::pass() {
    auto self = shared_from_this();
    std::set<std::string> due;
    // Takes over the requests made so far in one step. Ids added while this pass is suspended stay
    // in dueNow_ for the next one.
    due.swap(dueNow_);
    const bool allDue = std::exchange(allDue_, false);
    if (disposed_) co_return;

    std::optional<FolderLock> drainLock;
    try {
        // The folder is created first because the lock is taken inside it. The lock lives in this
        // coroutine's frame and is therefore held until the pass returns, across all its requests.
        ensureQueueFolder(store_->directory().string());
        drainLock = FolderLock::tryAcquire(store_->directory().string());
    } catch (const std::exception& e) {
        vondi::logWarning(std::string(captureLogTag) + "Cannot lock the queue for a drain: " + e.what());
        scheduleRetry();
        co_return;
    }
    if (!drainLock) {
        // Another instance is delivering this folder; look again later.
        scheduleRetry();
        co_return;
    }

    auto listed = co_await store_->list();
    // Also true for an empty list. Refused captures wait for the user, so with nothing else in the
    // queue no timer is needed.
    if (std::all_of(listed.begin(), listed.end(), [](const PendingCapture& c) { return c.isRefused(); })) {
        cancelRetry();
        co_return;
    }
    auto owner = co_await owner_();
    if (!owner) {
        vondi::logInfo(std::string(captureLogTag) + "Not signed in; deferring " + std::to_string(listed.size()) +
                       " capture(s)");
        scheduleRetry();
        co_return;
    }

    bool waiting = false;
    for (const PendingCapture& capture : listed) {
        if (disposed_) co_return;
        // The list is a snapshot, so a capture discarded since then is caught by the last test.
        // Captures of other users and those without an owner are passed over too, and they do not
        // keep the timer running.
        if (capture.isRefused() || capture.owner != owner || withdrawn_.count(capture.id) != 0) continue;
        const bool isDue = allDue || due.count(capture.id) != 0 ||
                           UploadBackoff::isDue(capture.attempts, capture.lastAttemptEpoch);
        if (!isDue) {
            waiting = true;
            continue;
        }
        // The signed-in user may have changed while earlier captures were sent.
        auto current = co_await owner_();
        if (disposed_) co_return;
        // Stops the pass rather than sending the remaining captures under another account; the
        // retry starts again with the owner of that time.
        if (current != owner) {
            waiting = true;
            break;
        }
        // True means that nothing is left to retry, which covers delivered, refused and discarded
        // captures alike. One failure does not stop the captures after it.
        if (!co_await attempt(capture)) waiting = true;
    }
    if (disposed_) co_return;
    if (waiting) {
        scheduleRetry();
    } else {
        cancelRetry();
    }
}

engine::Future<bool> PendingCaptureUploader::attempt(PendingCapture capture) {
    auto self = shared_from_this();
    // Follows the last state that was saved. If the upload succeeded and the filing failed, the
    // failure is recorded on the state with the fileId, so the next attempt does not upload again.
    auto latest = std::make_shared<PendingCapture>(capture);
    std::exception_ptr failure;
    std::string stack;
    try {
        std::optional<CapturePhoto> photo;
        if (capture.isPhoto()) {
            const fs::path path = store_->photoFile(capture);
            // The name shown to the server is the user's file name, else the name of the copy,
            // else the id. The image is read before any request, so an unreadable copy fails the
            // attempt early.
            photo = CapturePhoto{capture.sourceName.value_or(capture.fileName.value_or(capture.id)),
                                 readPhotoCopy(path), path.string()};
        }
        SaveFn save = [self, latest](PendingCapture value) -> engine::Future<PendingCapture> {
            // Tested before the save is queued. A discard that comes later queues its remove
            // behind this save, so the sidecar is still gone in the end.
            self->stopIfWithdrawn(value.id);
            auto saved = co_await self->store_->save(std::move(value));
            self->changed();
            *latest = saved;
            co_return saved;
        };
        auto delivered = co_await deliver(capture, std::move(photo), save);
        stopIfWithdrawn(capture.id);
        // The last step. If the process ends before it, the sidecar already says attached, and the
        // next attempt skips the filing.
        co_await store_->remove(delivered);
        vondi::logInfo(std::string(captureLogTag) + "Delivered " + capture.id);
        changed();
        co_return true;
    } catch (...) {
        // Only noted here, because co_await is not allowed inside a catch handler and the outcome
        // has to be saved asynchronously. The stack text is taken now, while the exception is
        // current.
        failure = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    // Discarded meanwhile: its late outcome is nobody's, and writing it would bring the capture back.
    if (withdrawn_.count(capture.id) != 0) {
        vondi::logInfo(std::string(captureLogTag) + "Stopped the attempt on discarded " + capture.id);
        co_return true;
    }

    std::optional<DeliveryRefusal> refusal;
    try {
        // Thrown again to tell the types apart. A deleted entry has a fixed reason of its own; for
        // other errors DeliveryRefusal decides whether they are final, and an empty result means
        // that trying again makes sense.
        std::rethrow_exception(failure);
    } catch (const CaptureEntryDeleted& e) {
        refusal = DeliveryRefusal{e.what(), std::string(CaptureEntryDeleted::reason)};
    } catch (...) {
        refusal = DeliveryRefusal::fromError(failure);
    }
    if (!refusal) {
        vondi::logWarning(std::string(captureLogTag) + capture.id + " not delivered yet: " + errorTextOf(failure) +
                          "\n" + stack);
        // No suspension lies between the withdrawn test above and this call on the event loop, so
        // a later discard is queued after the save and wins.
        co_await saveQuietly(latest->failed(errorTextOf(failure), queueNowEpoch()));
        co_return false;
    }
    vondi::logError(std::string(captureLogTag) + capture.id + " refused: " + refusal->message);
    co_await saveQuietly(latest->refused(refusal->message, refusal->reason));
    co_return true;
}

engine::Future<void> PendingCaptureUploader::saveQuietly(PendingCapture capture) {
    auto self = shared_from_this();
    // Copied because the capture is moved into save, and the error message still needs the id.
    const std::string id = capture.id;
    try {
        co_await store_->save(std::move(capture));
        changed();
    } catch (const std::exception& e) {
        // Logged and not passed on: an error here would leave attempt() and end the pass for the
        // captures still to come.
        const std::string stack = engine::detail::stackTextForCurrentException();
        vondi::logError(std::string(captureLogTag) + "Could not record the attempt on " + id + ": " + e.what() +
                        "\n" + stack);
    }
}

engine::Future<PendingCapture> PendingCaptureUploader::deliver(PendingCapture capture,
                                                               std::optional<CapturePhoto> photo, SaveFn save) {
    auto self = shared_from_this();
    // Skipped when an earlier attempt got as far as filing; then only the analysis of a photo can
    // be left to do.
    if (!capture.attached) {
        stopIfWithdrawn(capture.id);
        auto record = co_await api_->record(capture.recordId);
        if (!capture.isPhoto()) {
            // A kill after an earlier filing left the sidecar behind: the observation is already there.
            const auto key = capture.captureKey();
            // A note is filed only if the fresh record shows no entry with its key. Either way it
            // is then saved as landed, and since a note has no image the work ends there.
            if (!(key && record.entryByCaptureKey(*key) != nullptr)) {
                stopIfWithdrawn(capture.id);
                co_await api_->act(capture.recordId, "file_entry", capture.newEntry.value_or(Json::object()));
            }
            capture = co_await save(capture.landed());
            co_return capture;
        }
        if (!photo) throw vondi::StateError("Photo " + capture.id + " has no image");
        // Written before any filing, so every attempt looks for the same key.
        if (!capture.entryId && !capture.captureKey()) capture = co_await save(capture.keyedByItself());
        // Either id proves that the image has reached the server before. The new fileId is saved
        // at once, so a failure in the steps below does not cost a second upload.
        if (!capture.imageId && !capture.fileId) {
            stopIfWithdrawn(capture.id);
            auto fileId = co_await api_->uploadPhotoFile(*photo);
            capture = co_await save(capture.uploaded(std::move(fileId)));
        }
        std::optional<std::string> found;
        capture = co_await attachPhoto(capture, record, &found, save);
        // The id found while attaching is used only when the capture had none. If neither exists,
        // the photo still counts as attached, and the analysis below has no image to work on.
        capture = co_await save(capture.landed(capture.imageId ? capture.imageId : found));
    }
    if (photo && capture.imageId) {
        stopIfWithdrawn(capture.id);
        try {
            co_await api_->analysePhoto(*capture.imageId, *photo);
        } catch (...) {
            auto error = std::current_exception();
            // The photo is already attached, so a refused analysis is only logged and the capture
            // counts as delivered. Other errors leave the capture queued, and the next attempt
            // repeats just the analysis.
            if (!DeliveryRefusal::fromError(error)) throw;
            vondi::logWarning(std::string(captureLogTag) + "Analysis of " + *capture.imageId +
                              " refused: " + errorTextOf(error));
        }
    }
    co_return capture;
}

// Puts the photo on its entry, or files a new entry that carries it. The record and foundImageId
// are borrowed from the caller's frame, so the caller has to await this call before either goes
// away.
engine::Future<PendingCapture> PendingCaptureUploader::attachPhoto(PendingCapture capture,
                                                                   const InspectionRecord& record,
                                                                   std::optional<std::string>* foundImageId,
                                                                   SaveFn save) {
    auto self = shared_from_this();
    const std::string photoName = capture.sourceName.value_or(capture.fileName.value_or(""));
    Json photoRef = Json::object();
    // Without an image id the uploaded file is sent as a new photo and the server's reply has to
    // be searched for its id; with one, the existing image is only referred to.
    if (!capture.imageId) {
        photoRef["newPhotos"] = Json::array({Json::object({{"fileId", capture.fileId.value_or("")},
                                                           {"name", photoName}})});
    } else {
        photoRef["images"] = Json::array({Json::object({{"id", *capture.imageId}})});
    }

    std::optional<RecordEntry> target;
    if (capture.entryId) {
        const RecordEntry* entry = record.entryById(*capture.entryId);
        // A capture bound to an entry fails for good when that entry is gone. One that carries a
        // new observation looks for its key instead, and finding nothing just means that it has
        // yet to be filed.
        if (entry == nullptr || entry->deletedAt) throw CaptureEntryDeleted();
        target = *entry;
    } else if (const auto key = capture.captureKey()) {
        if (const RecordEntry* entry = record.entryByCaptureKey(*key)) target = *entry;
    }

    // The image ids on the entry before this request. They serve twice: saved as attachSent for a
    // later attempt, and compared with the reply to find the new image.
    std::set<std::string> noted;
    if (target) {
        for (const auto& image : target->images) {
            if (image) noted.insert(image->id);
        }
    }
    if (!capture.imageId) {
        // Sent before and landed, its reply lost: attached again, the photo would show twice.
        if (target && capture.attachSent) {
            // Suppose attachSent holds a and b, and the entry now shows a, b and c. If c bears
            // this photo's name, the lost request did land: c is reported and nothing is sent. An
            // image listed in attachSent was there before and cannot be the result.
            for (auto it = target->images.rbegin(); it != target->images.rend(); ++it) {
                const auto& image = *it;
                if (!image || !image->name || *image->name != photoName) continue;
                if (std::find(capture.attachSent->begin(), capture.attachSent->end(), image->id) !=
                    capture.attachSent->end()) {
                    continue;
                }
                *foundImageId = image->id;
                co_return capture;
            }
        }
        // Saved before the request goes out. Saved afterwards, it would be missing in just the
        // case it is for, when the request lands and the reply does not arrive.
        capture = co_await save(capture.sentForAttach(std::vector<std::string>(noted.begin(), noted.end())));
    }
    InspectionRecord returned;
    std::string targetId;
    if (!target) {
        Json fields = capture.newEntry.value_or(Json::object());
        if (capture.imageId) {
            fields["imageIds"] = Json::array({*capture.imageId});
        } else {
            fields["newPhotos"] = photoRef["newPhotos"];
        }
        stopIfWithdrawn(capture.id);
        returned = co_await api_->act(capture.recordId, "file_entry", std::move(fields));
        // The reply is a whole record, so the new entry is picked out by the capture key, which
        // deliver() has made sure of for captures without an entryId.
        targetId = capturedEntry(returned, capture.captureKey().value_or("")).id;
    } else {
        targetId = target->id;
        returned = co_await addToEntry(capture, *target, photoRef);
    }

    if (!capture.imageId) {
        if (const RecordEntry* entry = returned.entryById(targetId)) {
            for (const auto& image : entry->images) {
                // With a and b noted and a, b and c returned, c is the new image. The first id
                // that was not noted is taken.
                if (image && noted.count(image->id) == 0) {
                    *foundImageId = image->id;
                    break;
                }
            }
            if (!*foundImageId) {
                // Used when the reply shows no new id. The search runs from the end, so among
                // several images of the same name the last one is chosen.
                for (auto it = entry->images.rbegin(); it != entry->images.rend(); ++it) {
                    if (*it && (*it)->name && *(*it)->name == photoName) {
                        *foundImageId = (*it)->id;
                        break;
                    }
                }
            }
        }
    }
    co_return capture;
}

// Sends the update against a known version of the entry and, on a conflict, tries again with the
// version that came back. The capture is taken by reference, so the caller must await the result
// while its own copy exists.
engine::Future<InspectionRecord> PendingCaptureUploader::addToEntry(const PendingCapture& capture, RecordEntry entry,
                                                                    Json photoRef) {
    auto self = shared_from_this();
    for (int tries = 1;; ++tries) {
        // Tested in each round, because the entry returned with a conflict may have been deleted
        // in the meantime.
        if (entry.deletedAt) throw CaptureEntryDeleted();
        // An open entry is marked done together with the photo. Worked out afresh in each round:
        // if someone else has closed the entry meanwhile, no status is sent that would overwrite
        // theirs.
        const bool open = entry.status && *entry.status == vondi::EntryStatus::open;
        Json changes = Json::object();
        if (open) changes["status"] = "DONE";
        for (const auto& [key, value] : photoRef.items()) changes[key] = value;
        Json params = Json::object();
        params["entryId"] = entry.id;
        // The version this update is based on. It has to come from the same entry as the status
        // test above, which is why the whole request is rebuilt after a conflict.
        if (entry.updatedAt) params["expectedEntryUpdatedAt"] = *entry.updatedAt;
        params["fields"] = open ? Json::array({"status"}) : Json::array();
        params["entry"] = std::move(changes);
        std::optional<RecordEntry> current;
        stopIfWithdrawn(capture.id);
        try {
            co_return co_await api_->act(capture.recordId, "update_entry", std::move(params));
        } catch (const EntryConflict& conflict) {
            if (tries >= maxEntryConflicts) throw;
            // The entry is copied out of the exception, which ends with the handler, and becomes
            // the base of the next round.
            current = conflict.entry();
        }
        entry = std::move(*current);
    }
}

engine::Future<std::vector<PendingCapture>> PendingCaptureUploader::items() {
    auto self = shared_from_this();
    // Signed out, the list is empty, since nobody's captures can be told apart then. Refused
    // captures are included, so they can be shown, sent again or discarded.
    auto owner = co_await owner_();
    if (!owner) co_return std::vector<PendingCapture>{};
    auto listed = co_await store_->list();
    std::vector<PendingCapture> mine;
    for (auto& capture : listed) {
        // Ownerless captures are shown so the user can send them as their own.
        if (!capture.owner || capture.owner == owner) mine.push_back(std::move(capture));
    }
    co_return mine;
}

engine::Future<void> PendingCaptureUploader::discard(PendingCapture capture) {
    auto self = shared_from_this();
    // From now on no request for it is sent, by any pass or by the attempt under way.
    withdrawn_.insert(capture.id);
    // The id stays in withdrawn_ after the files are gone, because an attempt under way may still
    // ask. Only queueing the same id again takes it out.
    co_await store_->remove(std::move(capture));
    changed();
}

engine::Future<void> PendingCaptureUploader::resend(PendingCapture capture) {
    auto self = shared_from_this();
    // Saving would write the sidecar of a discarded capture anew, so nothing is done for one.
    if (withdrawn_.count(capture.id) != 0) co_return;
    auto owner = co_await owner_();
    PendingCapture released = capture.released();
    // Only a capture without an owner is taken over by the signed-in user. One that belongs to
    // somebody else keeps its owner, and the pass goes on skipping it.
    if (!released.owner && owner) released = released.ownedBy(*owner);
    co_await store_->save(released);
    changed();
    // The id is passed along so that this capture counts as due at once. The future completes with
    // the whole drain loop and does not tell whether this capture was delivered.
    co_await drain(released.id);
}

}  // namespace quillory
