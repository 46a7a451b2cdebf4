#pragma once

// The damage-and-maintenance assessment as its screen shows it: the photos,
// the damage items, line items and measurements of the selected photo (or of
// every photo taken at the same place), uploads in progress and the
// processing state of each photo. One controller per assessment id; it polls
// while photos are processed and follows the assessment's event stream.
//
// The loading, selection and live-update operations are defined in
// assessment_detail_provider.cpp and assessment_detail_live.cpp, the upload
// operations in assessment_detail_uploads.cpp.

#include "vondi_common/utils/latest_call.h"
#include "app/widgets/shared/pending_image_upload.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondi {
class HttpClientWrapper;
class PlatformFile;
struct GoAgentEvent;
}  // namespace vondi

namespace quillory {

class ViewContext;

struct AssessmentDetailChanges;

// Immutable; changed only through copyWith.
class AssessmentDetailState {
public:
    vondi::AssessmentPtr assessment;
    // In server order.
    std::vector<vondi::AssessmentImagePtr> images;
    vondi::AssessmentImagePtr selectedImage;
    // Of the selected photo, or of its location group.
    std::vector<vondi::DamageItemPtr> damageItems;
    vondi::DamageItemPtr selectedDamageItem;
    std::vector<vondi::LineItemPtr> lineItems;
    std::vector<vondi::ImageMeasurementResultPtr> measurements;
    // Photo id to its last known status; photos without one are absent.
    std::map<std::string, vondi::ProcessingStatus> processingStatus;
    bool isLoading = false;
    std::optional<std::string> error;
    std::vector<PendingImageUpload> pendingUploads;

    // Some photo is queued, in progress or in pre-processing.
    bool hasActiveProcessing() const;

    AssessmentDetailState copyWith(AssessmentDetailChanges changes) const;
};

// The arguments of copyWith. An absent member keeps the field. For
// selectedImage and selectedDamageItem a given null pointer clears the
// field; for error a given none clears it (kClearDetailError). Every other
// field cannot be cleared: a given null assessment keeps the current one.
struct AssessmentDetailChanges {
    std::optional<vondi::AssessmentPtr> assessment{};
    std::optional<std::vector<vondi::AssessmentImagePtr>> images{};
    std::optional<vondi::AssessmentImagePtr> selectedImage{};
    std::optional<std::vector<vondi::DamageItemPtr>> damageItems{};
    std::optional<vondi::DamageItemPtr> selectedDamageItem{};
    std::optional<std::vector<vondi::LineItemPtr>> lineItems{};
    std::optional<std::vector<vondi::ImageMeasurementResultPtr>> measurements{};
    std::optional<std::map<std::string, vondi::ProcessingStatus>> processingStatus{};
    std::optional<bool> isLoading{};
    std::optional<std::optional<std::string>> error{};
    std::optional<std::vector<PendingImageUpload>> pendingUploads{};
};

// Given as AssessmentDetailChanges::error, clears the error.
inline const std::optional<std::optional<std::string>> kClearDetailError{std::in_place, std::nullopt};

// The name, description and location given to picked photos (each only when not empty).
struct ImageUploadMetadata {
    std::optional<std::string> name{};
    std::optional<std::string> description{};
    std::optional<std::string> location{};
};

// A photo's location: its location text trimmed, or empty.
std::string photoLocation(const vondi::AssessmentImage& image);

class AssessmentDetailController : public engine::Notifier<AssessmentDetailState, std::string> {
public:
    AssessmentDetailController();
    ~AssessmentDetailController() override;

    // --- loading and selection ---

    // Only the assessment's id is used. When loads overlap, the one started
    // last decides the state; an older one's late reply is dropped.
    engine::Future<void> loadAssessment(vondi::AssessmentPtr assessment);
    // Loads the held assessment again; nothing without one.
    engine::Future<void> refresh();
    // As with loads, the selection started last wins.
    engine::Future<void> selectImage(vondi::AssessmentImagePtr image, bool forceRefresh = false);
    void selectDamageItem(vondi::DamageItemPtr item);
    // Failures are reported and kept as the state's error, never raised.
    engine::Future<void> updateDamageItem(vondi::DamageItemPtr item, vondi::Json changes);
    engine::Future<void> refreshDamageItems();
    void updateImagesMetadata(const std::vector<vondi::AssessmentImagePtr>& images);
    // Fails with the delete's failure (also kept as the state's error).
    engine::Future<void> deleteImage(vondi::AssessmentImagePtr image);
    // The shared tree's top-level items, empty without an assessment or on failure.
    engine::Future<std::vector<vondi::LineItemPtr>> getAllLineItems();

    // --- uploads (assessment_detail_uploads.cpp) ---

    engine::Future<void> pickAndUploadImages(vondi::AssessmentPtr assessment, std::shared_ptr<ViewContext> context,
                                             ImageUploadMetadata metadata = {});
    void addPendingUploads(std::vector<PendingImageUpload> uploads);
    // Room held for photos still being read or checked, so that adds which
    // overlap count each other against a rapid assessment's limit; given back
    // when destroyed (or reset just before the photos are added).
    class ImageSlots {
    public:
        ImageSlots(ImageSlots&& other) noexcept;
        ImageSlots& operator=(ImageSlots&& other) noexcept;
        ~ImageSlots();

    private:
        friend class AssessmentDetailController;
        ImageSlots(std::weak_ptr<AssessmentDetailController> owner, int count);
        std::weak_ptr<AssessmentDetailController> owner_;
        int count_ = 0;
    };
    // None, holding nothing, when count more would take a rapid assessment
    // over its limit with its photos, pending uploads and the room held.
    std::optional<ImageSlots> reserveImageSlots(const vondi::Assessment& assessment, int count);
    engine::Future<void> processDroppedFileUpload(vondi::AssessmentPtr assessment, PendingImageUpload upload);
    // StateError "Pending upload not found" for an unknown id; acts only on an
    // upload in phase error.
    engine::Future<void> retryPendingUpload(vondi::AssessmentPtr assessment, std::string uploadId);
    void addUploadedImages(std::vector<vondi::AssessmentImagePtr> images);
    // The number attached; the last failure when none could be attached.
    engine::Future<int> attachExistingImages(vondi::AssessmentPtr assessment, std::shared_ptr<ViewContext> context,
                                             std::vector<vondi::AssessmentImagePtr> images);

    // --- live updates (assessment_detail_live.cpp) ---

    static constexpr engine::Duration pollInterval = engine::seconds(25);

    // The fetched photos in fetched order; a non-blank local location, name
    // or description that differs wins over the fetched one (changed in place).
    static std::vector<vondi::AssessmentImagePtr> mergeImagesPreservingMetadata(
        const std::vector<vondi::AssessmentImagePtr>& current, const std::vector<vondi::AssessmentImagePtr>& fetched);

    // For tests and the screen: whether the poll timer runs.
    bool isPolling() const { return pollTimer_.isActive(); }
    bool disposed() const { return disposed_; }

protected:
    AssessmentDetailState build(const std::string& assessmentId) override;

private:
    // --- shared internals ---
    void safeSetState(AssessmentDetailState state);
    // safeSetState of the current state with changes; nothing once disposed.
    void safeUpdate(AssessmentDetailChanges changes);
    // Not disposed: the state may be read.
    bool live() const;
    // Keeps the member alive while held; empty once disposed.
    engine::KeepAliveLink holdAlive() const;
    // Runs action after delay unless the controller is gone or disposed by then.
    void runLater(engine::Duration delay, std::function<void(AssessmentDetailController&)> action);
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client() const;
    engine::Future<vondi::AssessmentPtr> fetchAssessment(vondi::AssessmentPtr assessment);
    engine::Future<std::vector<vondi::AssessmentImagePtr>> fetchAssessmentImages(std::string assessmentId);
    engine::Future<std::vector<vondi::DamageItemPtr>> fetchDamageItemsForImage(vondi::AssessmentImagePtr image);
    // The damage items for target: of each group photo (failures warned and
    // skipped) when its location groups it, else its own (failures raised).
    // link sets each item's photo; refreshing words the warning as a refresh.
    engine::Future<std::vector<vondi::DamageItemPtr>> damageItemsFor(vondi::AssessmentImagePtr target,
                                                                     std::vector<vondi::AssessmentImagePtr> images,
                                                                     bool link, bool refreshing);
    // The shared tree's top-level items; refetched first when refetch is set.
    engine::Future<std::vector<vondi::LineItemPtr>> treeItems(std::string assessmentId, bool refetch);
    engine::Future<void> runLoad(vondi::AssessmentPtr assessment, bool isRetry, vondi::LatestCall::Ticket ticket);
    engine::Future<void> runSelect(vondi::AssessmentImagePtr image, bool forceRefresh, bool isRetry,
                                   vondi::LatestCall::Ticket ticket);
    void reportFailure(const std::exception_ptr& failure) const;

    // --- uploads internals (assessment_detail_uploads.cpp) ---
    bool wouldExceedBasicAssessmentImageLimit(const vondi::Assessment& assessment, int countToAdd) const;
    engine::Future<void> processFileUpload(vondi::AssessmentPtr assessment, std::optional<std::string> description,
                                           std::optional<std::string> location, std::optional<std::string> name,
                                           PendingImageUpload upload);
    engine::Future<void> runBackgroundAnalysis(vondi::AssessmentPtr assessment, std::optional<std::string> location,
                                               vondi::PlatformFilePtr file, vondi::AssessmentImagePtr image,
                                               std::string uploadId);
    void addUploadedImageToState(vondi::AssessmentImagePtr image);
    void updatePendingUpload(const std::string& uploadId, ImageUploadPhase phase,
                             std::optional<std::string> errorMessage = std::nullopt,
                             vondi::AssessmentImagePtr result = nullptr);
    void schedulePendingRemoval(std::string uploadId);
    void removePendingUpload(const std::string& uploadId);

    // --- live-update internals (assessment_detail_live.cpp) ---
    void startPollingIfNeeded();
    engine::Future<void> pollProcessingStatus();
    void startAssessmentSseStream(const std::string& assessmentId);
    engine::Future<void> handleAssessmentSseEvent(vondi::GoAgentEvent event);
    engine::Future<void> handleAssessmentEntityChanged(vondi::GoAgentEvent event);
    engine::Future<vondi::AssessmentImagePtr> refreshImageFromAssessmentFiles(std::string imageId);
    void updateImageInState(vondi::AssessmentImagePtr image);

    engine::PeriodicTimer pollTimer_;
    // A tick is running: the next one is skipped rather than piled on it.
    bool pollRunning_ = false;
    bool disposed_ = false;
    // Room held by ImageSlots still alive.
    int reservedImageSlots_ = 0;
    bool streamStarted_ = false;
    engine::ListenerHandle streamListener_;
    engine::Subscription eventSubscription_;
    // One-shot timers (pending removals); cancelled on disposal.
    std::vector<std::shared_ptr<engine::Timer>> timers_;
    vondi::LatestCall loads_;
    vondi::LatestCall selections_;
};

// Keyed by assessment id; disposed when unwatched unless an operation holds it.
extern const engine::NotifierFamily<AssessmentDetailController> assessmentDetailControllerProvider;
// The member's state; disposed when unwatched.
extern const engine::ProviderFamily<AssessmentDetailState, std::string> assessmentDetailProvider;
// The controller's getAllLineItems(); disposed when unwatched.
extern const engine::FutureProviderFamily<std::vector<vondi::LineItemPtr>, std::string>
    allAssessmentLineItemsProvider;

// Location key (the photo's location, else name, else description, else id)
// to its damage items, in first-seen order.
using DamageItemsByLocation = std::vector<std::pair<std::string, std::vector<vondi::DamageItemPtr>>>;
// Every damage item of the assessment by location; rebuilt when the photo
// list is replaced; disposed when unwatched; a failure is not retried.
extern const engine::FutureProviderFamily<DamageItemsByLocation, std::string> allAssessmentDamageItemsProvider;

}  // namespace quillory
