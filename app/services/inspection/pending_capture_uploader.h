#pragma once

// Delivers queued site-visit photos and typed observations to their site
// visit. A photo goes through upload, attach and analysis; each finished step
// is saved in its sidecar so that a later attempt resumes where it stopped.

#include "app/services/inspection/pending_capture.h"
#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace vondi {
class HttpClientWrapper;
class PlatformFile;
}

namespace quillory {

class PendingCaptureStore;

// The photo bytes of one attempt, named for the backend.
struct CapturePhoto {
    std::string name;
    vondi::Bytes bytes;
    std::string path;
};

// The backend calls of a delivery.
class CaptureDeliveryApi {
public:
    virtual ~CaptureDeliveryApi() = default;
    virtual engine::Future<vondi::InspectionRecord> record(std::string recordId) = 0;
    virtual engine::Future<vondi::InspectionRecord> act(std::string recordId, std::string action,
                                                        vondi::Json params) = 0;
    // The uploaded user file's id; StateError "The photo could not be uploaded" when none.
    virtual engine::Future<std::string> uploadPhotoFile(CapturePhoto photo) = 0;
    virtual engine::Future<void> analysePhoto(std::string imageId, CapturePhoto photo) = 0;
};

class HttpCaptureDeliveryApi : public CaptureDeliveryApi {
public:
    using ClientSource = std::function<engine::Future<std::shared_ptr<vondi::HttpClientWrapper>>()>;

    explicit HttpCaptureDeliveryApi(ClientSource client);

    engine::Future<vondi::InspectionRecord> record(std::string recordId) override;
    engine::Future<vondi::InspectionRecord> act(std::string recordId, std::string action,
                                                vondi::Json params) override;
    engine::Future<std::string> uploadPhotoFile(CapturePhoto photo) override;
    engine::Future<void> analysePhoto(std::string imageId, CapturePhoto photo) override;

    // 100 x (0.7 + 0.2 x completeness, less 0.3 when minimal), within 0..100.
    static double authenticityScore(double completeness, bool minimal);

private:
    ClientSource client_;
};

// The refusal of a photo whose observation was deleted: not retried until resent.
class CaptureEntryDeleted : public std::runtime_error {
public:
    CaptureEntryDeleted();
    static constexpr const char* reason = "entry_deleted";
};

class PendingCaptureUploader : public std::enable_shared_from_this<PendingCaptureUploader> {
public:
    // The signed-in user and environment, or none while signed out.
    using OwnerSource = std::function<engine::Future<std::optional<CaptureOwner>>()>;
    // Runs a drain inside a delivery hold; none uses the recorder's (RecordingDelivery).
    using HoldRunner = std::function<engine::Future<void>(std::function<engine::Future<void>()>)>;
    using SaveFn = std::function<engine::Future<PendingCapture>(PendingCapture)>;

    PendingCaptureUploader(std::shared_ptr<PendingCaptureStore> store, std::shared_ptr<CaptureDeliveryApi> api,
                           OwnerSource owner, HoldRunner hold = nullptr);
    ~PendingCaptureUploader();

    // The photo must have a path: else StateError "The photo has no file to queue".
    engine::Future<PendingCapture> enqueuePhoto(std::optional<std::string> entryId, std::string id,
                                                std::optional<vondi::Json> newEntry,
                                                std::shared_ptr<const vondi::PlatformFile> photo, std::string recordId);
    engine::Future<PendingCapture> enqueueNote(std::string id, vondi::Json newEntry, std::string recordId);

    // Completes when the drain loop has finished.
    engine::Future<void> drain(std::optional<std::string> dueNow = std::nullopt);
    // A drain that treats every waiting capture as due (sign-in, network back).
    engine::Future<void> drainAllDue();

    // The signed-in owner's captures, oldest first; none while signed out.
    engine::Future<std::vector<PendingCapture>> items();
    engine::Stream<std::monostate> changes() const;
    // Removes the capture; no request for it is sent afterwards, and the
    // late reply of an attempt under way changes nothing.
    engine::Future<void> discard(PendingCapture capture);
    engine::Future<void> resend(PendingCapture capture);

    // One attempt without the queue bookkeeping; save stores each intermediate state.
    engine::Future<PendingCapture> deliver(PendingCapture capture, std::optional<CapturePhoto> photo, SaveFn save);

    // Cancels the retry timer and closes the change stream; no attempt starts afterwards.
    void dispose();
    bool disposed() const { return disposed_; }
    // Whether a retry pass is scheduled.
    bool retryScheduled() const;

    const std::shared_ptr<PendingCaptureStore>& store() const { return store_; }

private:
    engine::Future<void> runLoop();
    engine::Future<void> pass();
    engine::Future<bool> attempt(PendingCapture capture);
    engine::Future<PendingCapture> attachPhoto(PendingCapture capture, const vondi::InspectionRecord& record,
                                               std::optional<std::string>* foundImageId, SaveFn save);
    engine::Future<vondi::InspectionRecord> addToEntry(const PendingCapture& capture, vondi::RecordEntry entry,
                                                       vondi::Json photoRef);
    engine::Future<void> saveQuietly(PendingCapture capture);
    void scheduleRetry();
    void cancelRetry();
    void changed();
    // Throws when the capture was discarded: its attempt goes no further.
    void stopIfWithdrawn(const std::string& id) const;

    std::shared_ptr<PendingCaptureStore> store_;
    std::shared_ptr<CaptureDeliveryApi> api_;
    OwnerSource owner_;
    HoldRunner hold_;
    std::optional<engine::Future<void>> running_;
    bool again_ = false;
    bool allDue_ = false;
    bool disposed_ = false;
    std::set<std::string> dueNow_;
    // Discarded captures: never attempted again, and an attempt under way stops.
    std::set<std::string> withdrawn_;
    struct Retry;
    std::unique_ptr<Retry> retry_;
    engine::StreamController<std::monostate> changes_;
};

}  // namespace quillory
