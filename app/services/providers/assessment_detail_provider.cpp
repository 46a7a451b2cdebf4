/*
 * Holds the state behind one assessment's detail view and the providers that expose it. A load
 * fetches the assessment and its photos, publishes them, starts polling and the event stream, then
 * selects the first photo; a selection gathers damage items, line items and measurements and
 * writes them in one update. Loads and selections carry separate tickets, so a slow older call
 * finds itself outdated and leaves the state alone. Writes go through safeUpdate, which drops them
 * once the controller is disposed. The derived providers at the end read this controller to give
 * line items and damage items for the whole assessment.
 */
#include "app/services/providers/assessment_detail_provider.h"

#include "app/services/api/assessment_files_api.h"
#include "app/services/api/damage_items_api.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/uploads/assessment_image_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace quillory {

namespace {

constexpr const char* kOperationContext = "Assessment detail operation failed";

// Queued and pre-processing photos count as active along with those in progress, since their
// results are still to come.
bool isActiveStatus(vondi::ProcessingStatus status) {
    return status == vondi::ProcessingStatus::queued || status == vondi::ProcessingStatus::inProgress ||
           status == vondi::ProcessingStatus::inPreProcessing;
}

// Both the exception type and its code must match, so other authentication errors do not start a
// retry. A null error gives false.
bool isTokenExpired(const std::shared_ptr<vondi::ApiError>& error) {
    return error && dynamic_cast<const vondi::AuthenticationError*>(error.get()) != nullptr &&
           error->code() == "TOKEN_EXPIRED";
}

// Returns the first match, skips null entries and gives nullptr when the id is absent; runSelect
// and refreshDamageItems then fall back to the photo they already have.
vondi::AssessmentImagePtr findImage(const std::vector<vondi::AssessmentImagePtr>& images, const std::string& id) {
    for (const auto& image : images) {
        if (image && image->id == id) return image;
    }
    return nullptr;
}

// The photos sharing a non-empty location, in list order.
std::vector<vondi::AssessmentImagePtr> locationGroup(const std::vector<vondi::AssessmentImagePtr>& images,
                                                     const std::string& location) {
    std::vector<vondi::AssessmentImagePtr> group;
    // Without this exit, photos that have no location would match each other on the empty string
    // and be treated as one group.
    if (location.empty()) return group;
    for (const auto& image : images) {
        // The photo's location is trimmed before comparing, so the location passed in must be
        // trimmed too: "Door" matches a photo stored as " Door ", but not one stored as "door".
        if (image && photoLocation(*image) == location) group.push_back(image);
    }
    return group;
}

}  // namespace

// --- state ---

bool AssessmentDetailState::hasActiveProcessing() const {
    // An empty status map gives false, as does a map in which no photo is still being processed.
    return std::any_of(processingStatus.begin(), processingStatus.end(),
                       [](const auto& entry) { return isActiveStatus(entry.second); });
}

// An unset change keeps the current value, while a set one overwrites it even when it holds null
// or an empty list. Passing a null AssessmentImagePtr for selectedImage therefore clears the
// selection, whereas leaving the field out keeps it.
AssessmentDetailState AssessmentDetailState::copyWith(AssessmentDetailChanges changes) const {
    AssessmentDetailState out = *this;
    // The assessment is the exception: a null pointer is ignored here, so an update cannot unload
    // an assessment that is already in the state.
    if (changes.assessment && *changes.assessment) out.assessment = std::move(*changes.assessment);
    if (changes.images) out.images = std::move(*changes.images);
    if (changes.selectedImage) out.selectedImage = std::move(*changes.selectedImage);
    if (changes.damageItems) out.damageItems = std::move(*changes.damageItems);
    if (changes.selectedDamageItem) out.selectedDamageItem = std::move(*changes.selectedDamageItem);
    if (changes.lineItems) out.lineItems = std::move(*changes.lineItems);
    if (changes.measurements) out.measurements = std::move(*changes.measurements);
    if (changes.processingStatus) out.processingStatus = std::move(*changes.processingStatus);
    if (changes.isLoading) out.isLoading = *changes.isLoading;
    if (changes.error) out.error = std::move(*changes.error);
    if (changes.pendingUploads) out.pendingUploads = std::move(*changes.pendingUploads);
    return out;
}

// A missing location and one made up of whitespace both come back as an empty string, which
// locationGroup treats as belonging to no group.
std::string photoLocation(const vondi::AssessmentImage& image) {
    if (!image.location) return {};
    return std::string(vondi::trimWhitespace(*image.location));
}

// --- lifecycle ---

AssessmentDetailController::AssessmentDetailController() = default;

AssessmentDetailController::~AssessmentDetailController() = default;

// Starts with an empty state and ignores the id, because data arrives only through loadAssessment.
// The flag is reset here since the dispose hook below sets it, and a later build must be able to
// write state again.
AssessmentDetailState AssessmentDetailController::build(const std::string&) {
    disposed_ = false;
    ref().onDispose([this] {
        pollTimer_.cancel();
        eventSubscription_.cancel();
        streamListener_.close();
        streamStarted_ = false;
        for (auto& timer : timers_) timer->cancel();
        timers_.clear();
        // Coroutines may still be waiting on a request at this point. Superseding both counters
        // makes their tickets outdated, so they stop at their next ticket check instead of
        // publishing results.
        loads_.supersede();
        selections_.supersede();
        disposed_ = true;
    });
    return AssessmentDetailState{};
}

bool AssessmentDetailController::live() const { return !disposed_ && mounted(); }

void AssessmentDetailController::safeSetState(AssessmentDetailState next) {
    if (!live()) return;
    setState(std::move(next));
}

// Merges into the state as it is at the time of the call, not as it was before a co_await, so
// fields left out of the change keep updates made in the meantime.
void AssessmentDetailController::safeUpdate(AssessmentDetailChanges changes) {
    if (!live()) return;
    setState(state().copyWith(std::move(changes)));
}

// The caller keeps the returned link in a local variable. It then lives as long as the coroutine
// frame, which keeps the auto-disposed controller from being dropped while a request is pending. A
// controller that is no longer live gets an empty link.
engine::KeepAliveLink AssessmentDetailController::holdAlive() const {
    if (!live()) return {};
    return ref().keepAlive();
}

void AssessmentDetailController::runLater(engine::Duration delay,
                                          std::function<void(AssessmentDetailController&)> action) {
    if (!live()) return;
    // Timers that have fired stay in the list until the next call, so this sweep keeps it from
    // growing with each delayed action.
    std::erase_if(timers_, [](const auto& timer) { return !timer->isActive(); });
    // The timer holds the controller only weakly: one that outlives it does nothing.
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    auto timer = std::make_shared<engine::Timer>();
    timer->start(delay, [weak, action = std::move(action)] {
        auto base = weak.lock();
        if (!base) return;
        // The cast holds because the weak pointer was taken from this same controller.
        auto& self = static_cast<AssessmentDetailController&>(*base);
        // The object can still exist after its provider was disposed, so a successful lock is not
        // enough to run the action.
        if (!self.live()) return;
        action(self);
    });
    timers_.push_back(std::move(timer));
}

// Reads the provider anew for each call instead of storing the client, so a retry after an expired
// token asks for it again.
engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> AssessmentDetailController::client() const {
    return ref().read(vondi::httpClientProvider.future());
}

void AssessmentDetailController::reportFailure(const std::exception_ptr& failure) const {
    vondi::CentralizedErrorHandler::instance().handleException(failure, kOperationContext);
}

// --- fetching ---

engine::Future<vondi::AssessmentPtr> AssessmentDetailController::fetchAssessment(vondi::AssessmentPtr assessment) {
    auto http = co_await client();
    vondi::AssessmentPtr fetched = co_await vondi::AssessmentsApi(http).getAssessment(assessment->id);
    // A missing assessment is turned into an exception so that runLoad handles it on the same path
    // as a failed request.
    if (!fetched) throw vondi::ApiError("Assessment not found", "ASSESSMENT_NOT_FOUND");
    co_return fetched;
}

engine::Future<std::vector<vondi::AssessmentImagePtr>> AssessmentDetailController::fetchAssessmentImages(
    std::string assessmentId) {
    auto http = co_await client();
    AssessmentFilesData data = co_await AssessmentFilesApi(http).listAssessmentFiles(assessmentId);
    co_return std::move(data.images);
}

engine::Future<std::vector<vondi::DamageItemPtr>> AssessmentDetailController::fetchDamageItemsForImage(
    vondi::AssessmentImagePtr image) {
    std::string assessmentId;
    // The loaded assessment's id comes first; the photo's own link to its assessment is the
    // fallback while none is loaded. With neither, the call fails before a request is sent.
    if (state().assessment) assessmentId = state().assessment->id;
    if (assessmentId.empty() && image->assessment) assessmentId = image->assessment->id;
    if (assessmentId.empty()) {
        throw vondi::ApiError("Assessment id is required to fetch damage items", "ASSESSMENT_ID_REQUIRED");
    }
    auto http = co_await client();
    co_return co_await DamageItemsApi(http).listAssessmentDamageItems(assessmentId, image->id);
}

// Collects damage items for the target, or for its whole location when several photos share it. In
// a group, a photo whose request fails is logged and skipped: with three photos at "Door" and the
// second failing, the items of the first and third are returned. For a lone photo the failure goes
// to the caller. The refreshing flag only changes the wording of the log.
engine::Future<std::vector<vondi::DamageItemPtr>> AssessmentDetailController::damageItemsFor(
    vondi::AssessmentImagePtr target, std::vector<vondi::AssessmentImagePtr> images, bool link, bool refreshing) {
    const std::string location = photoLocation(*target);
    const auto group = locationGroup(images, location);
    std::vector<vondi::DamageItemPtr> out;
    // A group of one adds nothing over the target itself, so it takes the single request below, as
    // does a photo without a location.
    if (group.size() > 1) {
        for (const auto& photo : group) {
            std::exception_ptr failure;
            try {
                auto items = co_await fetchDamageItemsForImage(photo);
                for (auto& item : items) {
                    // Points the item at the photo object held here, so an item from a group can
                    // be traced to the photo it was listed for.
                    if (link && item) item->assessmentImage = photo;
                    out.push_back(std::move(item));
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure) continue;
            if (refreshing) {
                vondi::logWarning("Warning: Failed to refresh damage items for image " + photo->id + ": " +
                                  vondi::errorText(failure));
            } else {
                vondi::logWarning("Warning: Failed to fetch damage items for image " + photo->id + " in location \"" +
                                  location + "\": " + vondi::errorText(failure));
            }
        }
        co_return out;
    }
    out = co_await fetchDamageItemsForImage(target);
    if (link) {
        for (auto& item : out) {
            if (item) item->assessmentImage = target;
        }
    }
    co_return out;
}

// Returns the flat list from the shared line items provider. With refetch the provider is
// refreshed first; without it, the provider's current load is used.
engine::Future<std::vector<vondi::LineItemPtr>> AssessmentDetailController::treeItems(std::string assessmentId,
                                                                                       bool refetch) {
    // Taking the pending future holds the tree member until its load is done.
    engine::Future<LineItemsGroupedData> load = refetch
                                                    ? ref().refresh(assessmentLineItemsProvider(assessmentId).future())
                                                    : ref().read(assessmentLineItemsProvider(assessmentId).future());
    LineItemsGroupedData data = co_await load;
    co_return data.allItems;
}

// --- loading ---

engine::Future<void> AssessmentDetailController::loadAssessment(vondi::AssessmentPtr assessment) {
    // Keeps the controller alive until the coroutine ends, since the last outside owner may let go
    // during a co_await. The other coroutines that touch state across awaits do the same.
    auto self = shared_from_this();
    if (!live() || !assessment) co_return;
    // Taking a new ticket makes that of an earlier load outdated, so the latest call wins
    // regardless of which response arrives first.
    co_await runLoad(std::move(assessment), false, loads_.begin());
}

engine::Future<void> AssessmentDetailController::refresh() {
    auto self = shared_from_this();
    if (!live() || !state().assessment) co_return;
    co_await loadAssessment(state().assessment);
}

// Failures end up in the state's error text instead of being thrown to the caller. The ticket
// comes from loadAssessment and is reused for the retry, so both attempts count as one load.
engine::Future<void> AssessmentDetailController::runLoad(vondi::AssessmentPtr assessment, bool isRetry,
                                                         vondi::LatestCall::Ticket ticket) {
    auto self = shared_from_this();
    engine::KeepAliveLink alive = holdAlive();
    if (!ticket.current() || !live()) co_return;
    safeUpdate({.isLoading = true, .error = kClearDetailError});
    // C++ does not allow co_await inside a catch handler, so the exception is stored and dealt
    // with after the block, where the retry can be awaited.
    std::exception_ptr failure;
    try {
        vondi::AssessmentPtr fetched = co_await fetchAssessment(assessment);
        auto images = co_await fetchAssessmentImages(fetched->id);
        // A newer load owns the state now.
        if (!ticket.current() || disposed_) co_return;
        // Built from scratch on each load, so statuses of photos that are gone disappear. A photo
        // without a status gets no entry.
        std::map<std::string, vondi::ProcessingStatus> statuses;
        for (const auto& image : images) {
            if (image && image->status) statuses.insert_or_assign(image->id, *image->status);
        }
        // Loading is switched off before the first photo's details are fetched, so the photo list
        // can be shown while the selection is still running.
        safeUpdate(
            {.assessment = fetched, .images = images, .processingStatus = std::move(statuses), .isLoading = false});
        // Both start after the new assessment and statuses are in the state, and only for the load
        // that still owns it.
        startPollingIfNeeded();
        startAssessmentSseStream(fetched->id);
        if (!images.empty()) {
            // Forced because a reload often meets the same first photo: without the flag,
            // selectImage would see a matching id and return, leaving the old items in place. It
            // also means a reload moves the selection to the front: with photos 7, 8, 9 and 8
            // selected, 7 is selected afterwards.
            co_await selectImage(images.front(), true);
        } else {
            safeUpdate({.selectedImage = vondi::AssessmentImagePtr(),
                                           .damageItems = std::vector<vondi::DamageItemPtr>{},
                                           .selectedDamageItem = vondi::DamageItemPtr(),
                                           .lineItems = std::vector<vondi::LineItemPtr>{}});
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure of an outdated load is dropped without a report, since a newer load is now
    // responsible for the state.
    if (!failure || !ticket.current()) co_return;
    reportFailure(failure);
    auto mapped = vondi::ApiErrorHandler::handleException(failure);
    // One retry at most: the first expired token leads to a second pass with isRetry set, and if
    // that one fails with the same code it skips this branch and writes its error below.
    if (!isRetry && isTokenExpired(mapped)) {
        vondi::logInfo("Token expired, retrying assessment load once...");
        std::exception_ptr retryFailure;
        try {
            co_await runLoad(assessment, true, ticket);
        } catch (...) {
            retryFailure = std::current_exception();
        }
        // The retry handles its own request failures, so this covers only what escapes its
        // handler. The message shown is that of the first failure.
        if (retryFailure) {
            vondi::logError("❌ Retry after token refresh failed: " + vondi::errorText(retryFailure));
            safeUpdate({.isLoading = false, .error = mapped->message()});
        }
        co_return;
    }
    safeUpdate({.isLoading = false, .error = vondi::errorText(failure)});
}

// --- selection ---

engine::Future<void> AssessmentDetailController::selectImage(vondi::AssessmentImagePtr image, bool forceRefresh) {
    auto self = shared_from_this();
    if (!image || !live()) co_return;
    // Choosing the photo that is already selected costs no requests unless the caller forces it.
    if (!forceRefresh && state().selectedImage && state().selectedImage->id == image->id) co_return;
    co_await runSelect(std::move(image), forceRefresh, false, selections_.begin());
}

// Fetches damage items, line items and measurements one after another and publishes them together,
// so the state does not show one photo with another photo's items. If one step throws, none of the
// collected results are published.
engine::Future<void> AssessmentDetailController::runSelect(vondi::AssessmentImagePtr image, bool forceRefresh,
                                                           bool isRetry, vondi::LatestCall::Ticket ticket) {
    auto self = shared_from_this();
    engine::KeepAliveLink alive = holdAlive();
    if (!live()) co_return;
    std::exception_ptr failure;
    try {
        // Copies are taken before the first co_await, so the damage items and the line item filter
        // work from the same photo group even if the state changes meanwhile.
        const std::vector<vondi::AssessmentImagePtr> images = state().images;
        const vondi::AssessmentPtr assessment = state().assessment;
        // The photo from the state's list is preferred over the one passed in, which may be an
        // older object with the same id or no longer be listed.
        vondi::AssessmentImagePtr target = findImage(images, image->id);
        if (!target) target = image;
        const std::string location = photoLocation(*target);
        const auto group = locationGroup(images, location);
        const bool grouped = group.size() > 1;

        auto damageItems = co_await damageItemsFor(target, images, true, false);

        std::vector<vondi::LineItemPtr> lineItems;
        // Without a loaded assessment there is no id to ask with, so the line items stay empty.
        if (assessment) {
            vondi::logInfo("🔍 selectImage: Fetching all line items via shared provider");
            auto all = co_await treeItems(assessment->id, true);
            vondi::logInfo("🔍 selectImage: Got " + std::to_string(all.size()) + " total items");
            std::set<std::string> photoIds;
            if (grouped) {
                for (const auto& photo : group) photoIds.insert(photo->id);
            } else {
                photoIds.insert(image->id);
            }
            std::vector<vondi::LineItemPtr> assessmentLevel;
            for (const auto& item : all) {
                if (!item) continue;
                // Splits the list three ways. With photo ids 7 and 8, an item on 7 is kept, an
                // item on 9 is dropped, an item tied to a file but no photo is dropped, and an
                // item with neither is set aside as assessment-level.
                if (item->assessmentImage) {
                    if (photoIds.count(item->assessmentImage->id)) lineItems.push_back(item);
                } else if (!item->assessmentFile) {
                    assessmentLevel.push_back(item);
                }
            }
            if (grouped) {
                vondi::logInfo("🔍 selectImage: Filtered to " + std::to_string(lineItems.size()) +
                               " items for location \"" + location + "\"");
            } else {
                vondi::logInfo("🔍 selectImage: Filtered to " + std::to_string(lineItems.size()) + " items for image " +
                               image->id);
            }
            if (!assessmentLevel.empty()) {
                vondi::logInfo("🔍 selectImage: Adding " + std::to_string(assessmentLevel.size()) +
                               " assessment-level items");
                // Assessment-level items belong to no photo, so they are shown with whichever one
                // is selected, after its own items.
                lineItems.insert(lineItems.end(), assessmentLevel.begin(), assessmentLevel.end());
            }
        }

        auto http = co_await client();
        // Measurements are requested for the target alone, even when damage items and line items
        // cover its whole location.
        auto measurements = co_await ImageMeasurementResultsApi(http).listForAssessmentImage(target->id);
        // A newer selection owns the state now.
        if (!ticket.current()) co_return;
        safeUpdate({.selectedImage = target,
                                       .damageItems = std::move(damageItems),
                                       .selectedDamageItem = vondi::DamageItemPtr(),
                                       .lineItems = std::move(lineItems),
                                       .measurements = std::move(measurements)});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !ticket.current()) co_return;
    reportFailure(failure);
    auto mapped = vondi::ApiErrorHandler::handleException(failure);
    // Follows the same rule as runLoad: one more attempt under the same ticket, so a newer
    // selection still takes precedence over the retry.
    if (!isRetry && isTokenExpired(mapped)) {
        vondi::logWarning("Token expired in selectImage, retrying once...");
        std::exception_ptr retryFailure;
        try {
            co_await runSelect(image, forceRefresh, true, ticket);
        } catch (...) {
            retryFailure = std::current_exception();
        }
        if (retryFailure) {
            vondi::logWarning("Retry selectImage after token refresh failed: " + vondi::errorText(retryFailure));
            safeUpdate({.selectedImage = image, .error = mapped->message()});
        }
        co_return;
    }
    safeUpdate({.selectedImage = image, .error = vondi::errorText(failure)});
}

// Passing null clears the selected damage item.
void AssessmentDetailController::selectDamageItem(vondi::DamageItemPtr item) {
    safeUpdate({.selectedDamageItem = std::move(item)});
}

// --- edits ---

engine::Future<void> AssessmentDetailController::updateDamageItem(vondi::DamageItemPtr item, vondi::Json changes) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto http = co_await client();
        co_await DamageItemsApi(http).update(item->id, std::move(changes));
        // The selection is fetched again instead of patching the item locally. It must be forced,
        // because the photo's id has not changed.
        if (live() && state().selectedImage) co_await selectImage(state().selectedImage, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    reportFailure(failure);
    safeUpdate({.error = vondi::errorText(failure)});
}

// Replaces just the damage items and keeps the line items, measurements and selected damage item.
// A failure is logged without setting an error, and the list already shown stays.
engine::Future<void> AssessmentDetailController::refreshDamageItems() {
    auto self = shared_from_this();
    if (!live() || !state().selectedImage) co_return;
    std::exception_ptr failure;
    try {
        vondi::AssessmentImagePtr target = findImage(state().images, state().selectedImage->id);
        if (!target) target = state().selectedImage;
        auto items = co_await damageItemsFor(target, state().images, true, true);
        if (!live()) co_return;
        safeUpdate({.damageItems = std::move(items)});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) vondi::logWarning("Failed to refresh damage items: " + vondi::errorText(failure));
}

// Swaps photos by id and keeps the list's order; given photos that are not in the list are
// ignored. With 7, 8, 9 held and new versions of 8 and 12 given, the result is 7, the new 8, and
// 9.
void AssessmentDetailController::updateImagesMetadata(const std::vector<vondi::AssessmentImagePtr>& given) {
    if (given.empty() || !live()) return;
    std::vector<vondi::AssessmentImagePtr> images = state().images;
    for (auto& image : images) {
        if (!image) continue;
        if (auto replacement = findImage(given, image->id)) image = replacement;
    }
    AssessmentDetailChanges changes{.images = std::move(images)};
    if (state().selectedImage) {
        // The selection is a separate pointer, so it needs the new object too. When no replacement
        // is found the change stays unset, and copyWith keeps the current selection.
        if (auto replacement = findImage(given, state().selectedImage->id)) changes.selectedImage = replacement;
    }
    safeUpdate(std::move(changes));
}

// Needs a non-null photo and a loaded assessment. Unlike updateDamageItem, a failure is also
// rethrown after it has been written to the state, so the caller can react to it.
engine::Future<void> AssessmentDetailController::deleteImage(vondi::AssessmentImagePtr image) {
    auto self = shared_from_this();
    if (!live()) throw vondi::StateError("The assessment screen was closed");
    safeUpdate({.isLoading = true});
    const bool wasSelected = state().selectedImage && state().selectedImage->id == image->id;
    std::exception_ptr failure;
    try {
        vondi::AssessmentPtr assessment = state().assessment;
        if (!assessment) throw vondi::StateError("Assessment must be loaded before deleting images");
        co_await vondi::AssessmentImageUploadService().deleteImage(assessment, image);
        // The photo has been deleted by now; with the screen gone there is no state left to
        // update, so this counts as success.
        if (!live()) co_return;

        // Filters the list as it stands after the request, so photos added or replaced while
        // waiting are kept.
        std::vector<vondi::AssessmentImagePtr> remaining;
        for (const auto& held : state().images) {
            if (held && held->id != image->id) remaining.push_back(held);
        }
        if (wasSelected) {
            // Clearing the selection first removes details of the deleted photo and lets the plain
            // selectImage call below go ahead, as there is no selected id left to match.
            safeUpdate({.images = remaining,
                                           .selectedImage = vondi::AssessmentImagePtr(),
                                           .damageItems = std::vector<vondi::DamageItemPtr>{},
                                           .selectedDamageItem = vondi::DamageItemPtr(),
                                           .lineItems = std::vector<vondi::LineItemPtr>{},
                                           .isLoading = false,
                                           .error = kClearDetailError});
            if (!remaining.empty()) {
                co_await selectImage(remaining.front());
            } else {
                vondi::logInfo("AssessmentDetail: No images remaining after deletion");
            }
        } else {
            safeUpdate({.images = remaining, .isLoading = false, .error = kClearDetailError});
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    reportFailure(failure);
    safeUpdate({.isLoading = false, .error = vondi::errorText(failure)});
    std::rethrow_exception(failure);
}

// An empty result can mean no loaded assessment, a failed load or no items; a failure is only
// logged and the state's error is left as it was.
engine::Future<std::vector<vondi::LineItemPtr>> AssessmentDetailController::getAllLineItems() {
    auto self = shared_from_this();
    if (!live() || !state().assessment) co_return std::vector<vondi::LineItemPtr>{};
    const std::string id = state().assessment->id;
    std::exception_ptr failure;
    try {
        vondi::logInfo("🔍 getAllLineItems: Fetching all line items for assessment " + id);
        auto all = co_await treeItems(id, false);
        vondi::logInfo("🔍 getAllLineItems: Got " + std::to_string(all.size()) + " total items");
        co_return all;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Error getting all line items: " + vondi::errorText(failure));
    co_return std::vector<vondi::LineItemPtr>{};
}

// --- providers ---

const engine::NotifierFamily<AssessmentDetailController> assessmentDetailControllerProvider =
    engine::notifierFamily<AssessmentDetailController>("assessmentDetailControllerProvider").autoDispose().userScoped();

// Gives widgets the state without the controller, and follows it by watching.
const engine::ProviderFamily<AssessmentDetailState, std::string> assessmentDetailProvider =
    engine::providerFamily<std::string>("assessmentDetailProvider",
                                        [](engine::Ref& ref, const std::string& assessmentId) {
                                            return ref.watch(assessmentDetailControllerProvider(assessmentId));
                                        })
        .autoDispose().userScoped();

namespace {

// The controller is read, not watched, so later state changes do not start this load again. Ref
// and id are taken by value because the coroutine can outlive the references its caller received.
engine::Future<std::vector<vondi::LineItemPtr>> loadAllAssessmentLineItems(engine::Ref ref, std::string assessmentId) {
    auto controller = ref.read(assessmentDetailControllerProvider(assessmentId).notifier());
    co_return co_await controller->getAllLineItems();
}

// Location, else name, else description, else id.
std::string damageLocationKey(const vondi::AssessmentImage& photo) {
    // An empty location falls through to the next choice, while name and description are taken as
    // soon as they are set.
    if (photo.location && !photo.location->empty()) return *photo.location;
    if (photo.name) return *photo.name;
    if (photo.description) return *photo.description;
    return photo.id;
}

// Groups the assessment's damage items under a title for each photo. A failed request is logged
// and rethrown, so the provider shows an error instead of an empty result.
engine::Future<DamageItemsByLocation> loadAllAssessmentDamageItems(engine::Ref ref, std::string assessmentId) {
    const engine::BuildCheck build = ref.currentBuild();
    // Watching just the photo list keeps unrelated state changes, such as the loading flag, from
    // triggering a new request. Both watches come before the first co_await, while the build is
    // still registering what it depends on.
    const std::vector<vondi::AssessmentImagePtr> images = ref.watch(assessmentDetailControllerProvider(assessmentId).select(
        [](const AssessmentDetailState& state) { return state.images; }));
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref.watch(vondi::httpClientProvider.future());
    auto http = co_await client;
    if (!build.current()) co_return DamageItemsByLocation{};
    std::vector<vondi::DamageItemPtr> items;
    std::exception_ptr failure;
    try {
        items = co_await DamageItemsApi(http).listAssessmentDamageItems(assessmentId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure, so an outdated build neither logs its error nor passes it on.
    if (!build.current()) co_return DamageItemsByLocation{};
    if (failure) {
        vondi::logError("Error fetching damage items for assessment " + assessmentId + ": " +
                        vondi::errorText(failure));
        std::rethrow_exception(failure);
    }
    DamageItemsByLocation grouped;
    for (const auto& item : items) {
        if (!item) continue;
        // An item without a photo has no title to go under, so the whole result fails instead of
        // leaving the item out unnoticed.
        if (!item->assessmentImage) {
            throw vondi::StateError("Damage item " + item->id + " was listed without its photo");
        }
        // The list may carry only the photo's id: its title fields are the assessment's record of it.
        const vondi::AssessmentImage* photo = item->assessmentImage.get();
        // One title field is enough to use the item's own photo. Otherwise the photo list is
        // searched by id, and if that finds nothing the id itself becomes the key.
        if (!photo->location && !photo->name && !photo->description) {
            const auto known = std::find_if(images.begin(), images.end(),
                                            [&](const auto& image) { return image && image->id == photo->id; });
            if (known != images.end()) photo = known->get();
        }
        const std::string key = damageLocationKey(*photo);
        // Groups stay in the order in which their keys first appear: items keyed Door, Hood, Door
        // give Door with two items, then Hood with one.
        auto it = std::find_if(grouped.begin(), grouped.end(), [&](const auto& entry) { return entry.first == key; });
        if (it == grouped.end()) {
            grouped.emplace_back(key, std::vector<vondi::DamageItemPtr>{item});
        } else {
            it->second.push_back(item);
        }
    }
    co_return grouped;
}

}  // namespace

const engine::FutureProviderFamily<std::vector<vondi::LineItemPtr>, std::string> allAssessmentLineItemsProvider =
    engine::futureProviderFamily<std::string>("allAssessmentLineItemsProvider",
                                              [](engine::Ref& ref, const std::string& assessmentId) {
                                                  return loadAllAssessmentLineItems(ref, assessmentId);
                                              })
        .autoDispose().userScoped();

const engine::FutureProviderFamily<DamageItemsByLocation, std::string> allAssessmentDamageItemsProvider =
    engine::futureProviderFamily<std::string>("allAssessmentDamageItemsProvider",
                                              [](engine::Ref& ref, const std::string& assessmentId) {
                                                  return loadAllAssessmentDamageItems(ref, assessmentId);
                                              })
        .autoDispose().userScoped();

}  // namespace quillory
