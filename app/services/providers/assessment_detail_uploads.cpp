// The photo uploads of the assessment detail controller: picked, dropped,
// retried and attached photos, the background metadata analysis, and the
// checks before an upload.
#include "app/services/providers/assessment_detail_uploads.h"

#include "app/services/api/assessment_images_api.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/view_context.h"
#include "engine/async/task_scope.h"
#include "engine/async/worker.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/kit_utils/image_metadata.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/uploads/assessment_image_upload_service.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/uuid.h"


#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

namespace quillory {

using vondi::Json;

namespace {

// Compared with the lower-cased extension, so entries must be lower case and carry no dot.
constexpr std::array<std::string_view, 6> kPhotoExtensions = {"jpg", "jpeg", "png", "heic", "heif", "webp"};

// The character goes through unsigned char because std::tolower is undefined for negative values,
// which a plain char can hold for non-ASCII bytes.
std::string lowerCasedExtension(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Narrows a view from both ends and copies only what is left, so the argument must stay alive
// until the return. Text made of nothing but whitespace becomes an empty string.
std::string trimmedCategory(const std::string& text) {
    std::string_view view = text;
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front()))) view.remove_prefix(1);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back()))) view.remove_suffix(1);
    return std::string(view);
}

}  // namespace

// Looks at every file rather than stopping at the first bad one, so the result can hold errors for
// several files. One error makes the whole set invalid, while warnings leave it valid. An empty
// list is invalid from the start.
engine::Future<ValidationResult> FileValidationHelper::validateFiles(std::vector<vondi::PlatformFilePtr> files) {
    if (files.empty()) co_return ValidationResult::invalid({"No files selected"});
    ValidationResult result;
    for (const auto& file : files) {
        const std::int64_t size = co_await file->length();
        // A file over the size limit gets this one error and is not examined further. A file of
        // exactly maxFileBytes passes.
        if (size > maxFileBytes) {
            result.errors.push_back(file->name() + " is too large (" + vondi::BaseUploadService::formatFileSize(size) +
                                    " > " + vondi::BaseUploadService::formatFileSize(maxFileBytes) + ")");
            continue;
        }
        const auto extension = file->extension();
        const std::string lower = extension ? lowerCasedExtension(*extension) : std::string();
        // A file without an extension is refused here as well and shows up as "null" in the
        // message. The name is not searched for a type, nor is the content read.
        if (!extension ||
            std::find(kPhotoExtensions.begin(), kPhotoExtensions.end(), lower) == kPhotoExtensions.end()) {
            result.errors.push_back(file->name() + " has unsupported format (" + (extension ? lower : "null") + ")");
            continue;
        }
        // An empty file is an error even with a supported extension. There is no need to skip
        // ahead, as a size of zero cannot also reach the warning below.
        if (size == 0) result.errors.push_back(file->name() + " has no accessible data");
        if (size > largeFileBytes) {
            result.warnings.push_back(file->name() + " is large (" + vondi::BaseUploadService::formatFileSize(size) +
                                      ") and may take longer to process");
        }
    }
    result.isValid = result.errors.empty();
    co_return result;
}

namespace {

// A photo that exists only as bytes in memory. It behaves like a picked file, except that path()
// is always empty, so users of it have to go through readAsBytes().
class InMemoryPhotoFile final : public vondi::PlatformFile {
public:
    InMemoryPhotoFile(vondi::Bytes bytes, std::string name)
        : bytes_(std::make_shared<const vondi::Bytes>(std::move(bytes))), name_(std::move(name)) {}

    const std::string& name() const override { return name_; }
    const std::optional<std::string>& path() const override { return path_; }
    engine::Future<std::int64_t> length() const override {
        return engine::makeReadyFuture(static_cast<std::int64_t>(bytes_->size()));
    }
    engine::Future<vondi::Bytes> readAsBytes() const override {
        // The task captures the shared pointer and not the object, so the bytes outlive this file
        // if it is released while the worker still copies them. Each caller receives its own copy
        // and may change or move it.
        return engine::runOnWorker([bytes = bytes_] { return vondi::Bytes(*bytes); });
    }

private:
    std::shared_ptr<const vondi::Bytes> bytes_;
    std::string name_;
    std::optional<std::string> path_;
};

}  // namespace

vondi::PlatformFilePtr inMemoryPhotoFile(vondi::Bytes bytes, std::string name) {
    return std::make_shared<InMemoryPhotoFile>(std::move(bytes), std::move(name));
}

// The category is trimmed before it is matched, so " X " and "X" give the same type. Without a
// category, fromString receives an empty optional and decides the type itself.
bool isBasicAssessment(const vondi::Assessment& assessment) {
    std::optional<std::string> category;
    if (assessment.category) category = trimmedCategory(*assessment.category);
    return vondi::AssessmentType::fromString(category) == vondi::AssessmentType::basicAssessment;
}

// Reaching the limit is allowed, passing it is not: with a limit of 5, 3 held and 2 more is
// accepted, 3 held and 3 more is not. Assessments of another type have no limit here, whatever the
// counts.
bool exceedsBasicAssessmentImageLimit(const vondi::Assessment& assessment, int alreadyHeld, int toAdd) {
    return isBasicAssessment(assessment) && alreadyHeld + toAdd > basicAssessmentImageLimit;
}

// Completeness moves the score by 20 points and minimal EXIF data takes off 30. A completeness of
// 0.5 gives 0.5 × 20 + 70 = 80, or 50 with minimal data; between 0 and 1 the result runs from 40
// to 90. The clamp matters only for completeness values outside that range.
double exifAuthenticityScore(double completeness, bool minimalExifData) {
    // 100 × (completeness × 0.2 + 0.7), multiplied out so that whole scores stay whole.
    double score = completeness * 20.0 + 70.0;
    if (minimalExifData) score -= 30.0;
    return std::clamp(score, 0.0, 100.0);
}

// Builds one line of labelled parts joined by ", ". The property type is present whenever a
// property is known, so the text is empty only when there is neither a property nor a location;
// runBackgroundAnalysis then sends no context at all.
std::string assessmentImageContext(const vondi::Assessment& assessment, const std::optional<std::string>& location) {
    vondi::PropertyPtr property = assessment.property;
    // The assessment's own property wins; the event's is used only when the assessment has none.
    if (!property && assessment.event) property = assessment.event->property;
    std::vector<std::string> parts;
    if (property) {
        if (property->address && !property->address->empty()) parts.push_back("Address: " + *property->address);
        parts.push_back("Property type: " + property->propertyType.toString());
    }
    if (location && !location->empty()) parts.push_back("Location: " + *location);
    std::string text;
    // The separator goes in front of each part except the first, recognised by the text still
    // being empty. This works because no part is ever empty: each begins with its label.
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// --- the controller's upload operations ---

namespace {

std::string newPendingUploadId() { return vondi::randomUuid(); }

// Turns empty text into an absent value, so that the upload metadata leaves the key out instead of
// sending an empty string. Text of spaces alone counts as given.
std::optional<std::string> givenText(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// Runs unawaited, so it owns its arguments by value and keeps failures to itself: they end as a
// warning in the log and change neither the photo nor the upload's phase.
engine::Future<void> triggerPhotoAnalysis(std::shared_ptr<vondi::HttpClientWrapper> http, std::string imageId,
                                          std::optional<double> score, std::optional<std::string> exifMetadata,
                                          std::string fileName, std::optional<std::string> context) {
    std::exception_ptr failure;
    try {
        co_await AssessmentImagesApi(std::move(http))
            .triggerMetadataAnalysis(imageId, score, std::move(exifMetadata), std::move(fileName), std::move(context));
        vondi::logInfo("Metadata analysis triggered for image " + imageId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) vondi::logWarning("Failed to trigger metadata analysis for " + imageId + ": " + vondi::errorText(failure));
}

}  // namespace

engine::Future<void> showBasicAssessmentImageLimitDialog(std::shared_ptr<ViewContext> context) {
    // The screen may be gone by the time the limit is found to be exceeded; the call then finishes
    // without a notice.
    if (!context || !context->mounted()) co_return;
    co_await context->showNotice("Image limit reached", "Only 5 images are allowed for rapid assessment.", "OK");
}

// Adds up the photos in the state, the pending uploads and the room held by ImageSlots. It reads
// the state, so the controller must not be disposed when it is called.
bool AssessmentDetailController::wouldExceedBasicAssessmentImageLimit(const vondi::Assessment& assessment,
                                                                      int countToAdd) const {
    const auto& current = state();
    const int held = static_cast<int>(current.images.size() + current.pendingUploads.size()) + reservedImageSlots_;
    return exceedsBasicAssessmentImageLimit(assessment, held, countToAdd);
}

AssessmentDetailController::ImageSlots::ImageSlots(std::weak_ptr<AssessmentDetailController> owner, int count)
    : owner_(std::move(owner)), count_(count) {}

// Sets the source's count to zero, so that only one of the two objects gives the room back when
// they are destroyed.
AssessmentDetailController::ImageSlots::ImageSlots(ImageSlots&& other) noexcept
    : owner_(std::move(other.owner_)), count_(std::exchange(other.count_, 0)) {}

AssessmentDetailController::ImageSlots& AssessmentDetailController::ImageSlots::operator=(ImageSlots&& other) noexcept {
    if (this != &other) {
        // Takes over the room this object held until now and returns it at the end of the block,
        // once the new values are in place. Simply overwriting count_ would leave the old room
        // reserved for the controller's lifetime.
        ImageSlots released(std::move(*this));
        owner_ = std::move(other.owner_);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

AssessmentDetailController::ImageSlots::~ImageSlots() {
    if (count_ == 0) return;
    // The weak owner means that held slots do not keep the controller alive. If it is already
    // gone, there is no counter left to correct.
    if (auto owner = owner_.lock()) owner->reservedImageSlots_ -= count_;
}

// The check and the increase run without a suspension between them, so two overlapping adds cannot
// both claim the same room. With a limit of 5, 2 photos held and 3 reserved, a request for 1 more
// sees 5 + 1 and gets none. Other assessment types reserve too, but their count is never refused.
std::optional<AssessmentDetailController::ImageSlots> AssessmentDetailController::reserveImageSlots(
    const vondi::Assessment& assessment, int count) {
    if (wouldExceedBasicAssessmentImageLimit(assessment, count)) return std::nullopt;
    reservedImageSlots_ += count;
    return ImageSlots(std::static_pointer_cast<AssessmentDetailController>(shared_from_this()), count);
}

// Reserves room, validates, creates the pending entries and starts one upload per file. The
// returned future completes when the uploads have been started, not when they finish. The
// assessment must not be null.
engine::Future<void> AssessmentDetailController::pickAndUploadImages(vondi::AssessmentPtr assessment,
                                                                     std::shared_ptr<ViewContext> context,
                                                                     ImageUploadMetadata metadata) {
    // Keeps the object in memory across the suspensions below. It does not prevent disposal, which
    // is why disposed_ and mounted() are tested again after waiting and before the state is
    // touched.
    auto self = shared_from_this();
    std::vector<vondi::PlatformFilePtr> files;
    std::exception_ptr pickFailure;
    try {
        files = co_await vondi::FilePickerLock::pickFiles(vondi::FilePickerType::image);
    } catch (...) {
        pickFailure = std::current_exception();
    }
    if (pickFailure) {
        vondi::logError("FilePicker failed: " + vondi::errorText(pickFailure));
        co_return;
    }
    // An empty list, as from a pick without a selection, ends here quietly and never reaches
    // validation, which would report it as an error.
    if (files.empty() || disposed_ || !mounted()) co_return;
    // Taken before the files are read and held in this coroutine's frame, so every early return
    // and every exception below gives the room back.
    auto slots = reserveImageSlots(*assessment, static_cast<int>(files.size()));
    if (!slots) {
        co_await showBasicAssessmentImageLimitDialog(context);
        co_return;
    }
    ValidationResult validation = co_await FileValidationHelper::validateFiles(files);
    // A single unsuitable file stops the whole pick: nothing is uploaded, and only the first error
    // is logged.
    if (!validation.isValid) {
        vondi::logError("File validation failed: " + validation.errors.front());
        co_return;
    }
    std::vector<engine::Future<PendingImageUpload>> creating;
    for (const auto& file : files) creating.push_back(PendingImageUpload::create(file, newPendingUploadId()));
    std::vector<PendingImageUpload> uploads = co_await engine::whenAll(std::move(creating));
    if (disposed_ || !mounted()) co_return;
    // From here the photos count as pending uploads. Keeping the room as well would count them
    // twice, and with no suspension before the add, no other call can see the room as free in
    // between.
    slots.reset();
    addPendingUploads(uploads);
    for (const auto& upload : uploads) {
        // Every upload runs on its own, so a failure marks only its own entry. Name, description
        // and location are the same for all files of one pick.
        engine::unawaited(processFileUpload(assessment, metadata.description, metadata.location, metadata.name, upload));
    }
}

// Appends to a copy of the list and sets it as a new state, leaving the order of existing entries
// alone. It does not check the image limit; that is up to the caller, through reserveImageSlots.
void AssessmentDetailController::addPendingUploads(std::vector<PendingImageUpload> uploads) {
    if (disposed_ || !mounted()) return;
    auto pending = state().pendingUploads;
    pending.insert(pending.end(), std::make_move_iterator(uploads.begin()), std::make_move_iterator(uploads.end()));
    safeSetState(state().copyWith({.pendingUploads = std::move(pending)}));
}

// Expects the upload to be in the pending list already. Phase changes are matched by id, so
// progress and errors of an upload that was never added would not appear anywhere.
engine::Future<void> AssessmentDetailController::processDroppedFileUpload(vondi::AssessmentPtr assessment,
                                                                          PendingImageUpload upload) {
    return engine::outlivingTheCaller(
        processFileUpload(std::move(assessment), std::nullopt, std::nullopt, std::nullopt, std::move(upload)));
}

// Uploads one file and moves its pending entry along: to analyzing once the photo is in the state,
// or to error with a message. Failures end in that entry and the log instead of being raised, so
// callers may leave the future unawaited.
engine::Future<void> AssessmentDetailController::processFileUpload(vondi::AssessmentPtr assessment,
                                                                   std::optional<std::string> description,
                                                                   std::optional<std::string> location,
                                                                   std::optional<std::string> name,
                                                                   PendingImageUpload upload) {
    auto self = shared_from_this();
    // Held until the coroutine ends, so that leaving the screen does not dispose the controller in
    // the middle of an upload.
    engine::KeepAliveLink alive = holdAlive();
    if (disposed_ || !mounted()) co_return;
    const std::string fileName = upload.file ? upload.file->name() : std::string();
    std::exception_ptr failure;
    try {
        auto auth = ref().read(vondi::authControllerProvider.notifier());
        if (!auth->currentUser()) {
            updatePendingUpload(upload.id, ImageUploadPhase::error, std::string("Not authenticated"));
            co_return;
        }
        // Refreshes an expired token before the upload starts.
        (void)co_await auth->getAccessToken();
        Json metadata = Json::object();
        if (auto text = givenText(name)) metadata["name"] = *text;
        if (auto text = givenText(description)) metadata["description"] = *text;
        if (auto text = givenText(location)) metadata["location"] = *text;
        auto images = co_await vondi::AssessmentImageUploadService().uploadImages(assessment, std::move(metadata),
                                                                                   {upload.file});
        if (images.empty()) {
            updatePendingUpload(upload.id, ImageUploadPhase::error, std::string("Upload returned no images"));
            co_return;
        }
        vondi::AssessmentImagePtr photo = images.front();
        // Set on the photo object before it enters the state, so the first state that contains the
        // photo already shows it as in progress.
        photo->metadataAnalysisStatus = "IN_PROGRESS";
        addUploadedImageToState(photo);
        updatePendingUpload(upload.id, ImageUploadPhase::analyzing, std::nullopt, photo);
        // Not awaited: the upload counts as done here, and the analysis reports through the
        // pending entry with the same id.
        engine::unawaited(runBackgroundAnalysis(assessment, location, upload.file, photo, upload.id));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logError("Upload failed for " + fileName + ": " + vondi::errorText(failure));
        // The entry stays in the list with its file, as retryPendingUpload needs both. Only the
        // analysis step schedules a removal.
        updatePendingUpload(upload.id, ImageUploadPhase::error, vondi::errorText(failure));
    }
}

// Reads the EXIF data, asks the server for the analysis and closes the pending entry. Both steps
// are optional for the photo, which is already stored: if either fails, the entry still ends as
// completed.
engine::Future<void> AssessmentDetailController::runBackgroundAnalysis(vondi::AssessmentPtr assessment,
                                                                       std::optional<std::string> location,
                                                                       vondi::PlatformFilePtr file,
                                                                       vondi::AssessmentImagePtr image,
                                                                       std::string uploadId) {
    auto self = shared_from_this();
    engine::KeepAliveLink alive = holdAlive();
    const std::string fileName = file ? file->name() : std::string();
    std::optional<double> score;
    std::optional<std::string> exifMetadata;
    std::exception_ptr exifFailure;
    try {
        vondi::Bytes bytes = co_await file->readAsBytes();
        auto tags = co_await vondi::ExifMetadataExtractor::readExifFromBytesAsync(bytes);
        // Assigned before the text extraction, so the score survives and is still sent if only
        // that later step fails. If reading the bytes or tags fails, both values stay empty.
        score = exifAuthenticityScore(vondi::ExifMetadataExtractor::analyzeExifCompleteness(tags),
                                      vondi::ExifMetadataExtractor::hasMinimalExifData(tags));
        // The bytes are moved only in this last use; the tag reading above needs them intact.
        exifMetadata = co_await vondi::ExifMetadataExtractor::extractImageMetadata(std::move(bytes));
    } catch (...) {
        exifFailure = std::current_exception();
        exifMetadata.reset();
    }
    if (exifFailure) {
        vondi::logWarning("EXIF extraction failed for " + fileName + ": " + vondi::errorText(exifFailure));
    }
    // After a disposal during the EXIF work, the analysis is not requested at all.
    if (disposed_ || !mounted()) co_return;

    std::exception_ptr triggerFailure;
    try {
        std::string context = assessmentImageContext(*assessment, location);
        auto http = co_await client();
        // Only the start of the request matters here. The entry becomes completed without waiting
        // for the reply, and results arrive later through polling.
        engine::unawaited(triggerPhotoAnalysis(std::move(http), image->id, score, exifMetadata, fileName,
                                               context.empty() ? std::nullopt : std::optional<std::string>(context)));
        updatePendingUpload(uploadId, ImageUploadPhase::completed, std::nullopt, image);
        schedulePendingRemoval(uploadId);
        startPollingIfNeeded();
    } catch (...) {
        triggerFailure = std::current_exception();
    }
    if (triggerFailure) {
        vondi::logWarning("Background analysis trigger failed for " + fileName + ": " +
                          vondi::errorText(triggerFailure));
        // Without this the entry would remain in phase analyzing for good, since
        // retryPendingUpload accepts only entries in phase error.
        updatePendingUpload(uploadId, ImageUploadPhase::completed, std::nullopt, image);
        schedulePendingRemoval(uploadId);
    }
}

// Inserts or replaces by id, so a photo that arrives a second time keeps its place in the list and
// is not doubled. A null photo is ignored.
void AssessmentDetailController::addUploadedImageToState(vondi::AssessmentImagePtr image) {
    if (disposed_ || !mounted() || !image) return;
    const auto& current = state();
    auto images = current.images;
    auto found = std::find_if(images.begin(), images.end(),
                              [&](const vondi::AssessmentImagePtr& held) { return held && held->id == image->id; });
    if (found != images.end()) {
        *found = image;
    } else {
        images.push_back(image);
    }
    const bool select = !current.selectedImage;
    AssessmentDetailChanges changes{.images = std::move(images)};
    // The selection goes into the same state change as the list, so no state appears in which the
    // first photo is listed but nothing is selected. selectImage then loads what belongs to it. An
    // existing selection is left alone.
    if (select) changes.selectedImage = image;
    safeSetState(current.copyWith(std::move(changes)));
    if (select) engine::unawaited(selectImage(image, true));
}

// Rewrites the entry with this id in a copy of the list. An id that is no longer there, for
// instance after its removal, changes no entry and is no error.
void AssessmentDetailController::updatePendingUpload(const std::string& uploadId, ImageUploadPhase phase,
                                                     std::optional<std::string> errorMessage,
                                                     vondi::AssessmentImagePtr result) {
    if (disposed_ || !mounted()) return;
    auto pending = state().pendingUploads;
    for (auto& upload : pending) {
        if (upload.id == uploadId) upload = upload.copyWith(result, phase, errorMessage);
    }
    safeSetState(state().copyWith({.pendingUploads = std::move(pending)}));
}

void AssessmentDetailController::schedulePendingRemoval(std::string uploadId) {
    // Leaves the completed entry in the list for two seconds. The id is captured by value because
    // the parameter no longer exists when the timer fires.
    runLater(engine::seconds(2), [uploadId](AssessmentDetailController& self) { self.removePendingUpload(uploadId); });
}

void AssessmentDetailController::removePendingUpload(const std::string& uploadId) {
    if (disposed_ || !mounted()) return;
    auto pending = state().pendingUploads;
    std::erase_if(pending, [&](const PendingImageUpload& upload) { return upload.id == uploadId; });
    safeSetState(state().copyWith({.pendingUploads = std::move(pending)}));
}

engine::Future<void> AssessmentDetailController::retryPendingUpload(vondi::AssessmentPtr assessment,
                                                                    std::string uploadId) {
    auto self = shared_from_this();
    const auto& pending = state().pendingUploads;
    auto found = std::find_if(pending.begin(), pending.end(),
                              [&](const PendingImageUpload& upload) { return upload.id == uploadId; });
    // Thrown inside a coroutine, so the caller meets it when awaiting the returned future.
    if (found == pending.end()) throw vondi::StateError("Pending upload not found");
    // Only a failed upload is sent again: a second press while it runs would upload the file twice.
    if (found->phase != ImageUploadPhase::error) co_return;
    // Copied before the next line, which replaces the state that found points into.
    PendingImageUpload upload = *found;
    // Happens before anything is awaited, so a second call for the same id already finds the phase
    // changed and returns.
    updatePendingUpload(uploadId, ImageUploadPhase::uploading);
    co_await engine::outlivingTheCaller(
        processFileUpload(std::move(assessment), std::nullopt, std::nullopt, std::nullopt, std::move(upload)));
}

// Appends the photos as given, without comparing ids; replacing by id happens only in
// addUploadedImageToState. When nothing is selected, the first of the new photos becomes the
// selection and its data is loaded.
void AssessmentDetailController::addUploadedImages(std::vector<vondi::AssessmentImagePtr> images) {
    if (images.empty() || disposed_ || !mounted()) return;
    auto all = state().images;
    all.insert(all.end(), images.begin(), images.end());
    safeSetState(state().copyWith({.images = std::move(all)}));
    if (state().selectedImage) return;
    vondi::AssessmentImagePtr first = images.front();
    safeSetState(state().copyWith({.selectedImage = first}));
    engine::unawaited(selectImage(first, true));
}

// Creates a new photo record in the assessment for each given photo, pointing to the object
// already stored. No file data is sent and no pending entry is made.
engine::Future<int> AssessmentDetailController::attachExistingImages(vondi::AssessmentPtr assessment,
                                                                     std::shared_ptr<ViewContext> context,
                                                                     std::vector<vondi::AssessmentImagePtr> images) {
    auto self = shared_from_this();
    engine::KeepAliveLink alive = holdAlive();
    // One photo per stored object: the last one given, at the place of the first.
    std::vector<vondi::AssessmentImagePtr> unique;
    // Maps an object id to its index in unique. For photos with objects A, B, A the map gets A→0
    // and B→1, and the third photo overwrites index 0, leaving two entries in the order A, B.
    std::map<std::string, std::size_t> slotOfObject;
    for (const auto& image : images) {
        // The new record refers to the stored object by id, so a photo without one cannot be
        // attached and is passed over without an error.
        if (!image || !image->image) continue;
        auto [slot, inserted] = slotOfObject.try_emplace(image->image->id, unique.size());
        if (inserted) {
            unique.push_back(image);
        } else {
            unique[slot->second] = image;
        }
    }
    if (unique.empty() || disposed_ || !mounted()) co_return 0;
    // Tested after the duplicates are merged, so photos that share an object take up a single
    // place.
    if (wouldExceedBasicAssessmentImageLimit(*assessment, static_cast<int>(unique.size()))) {
        co_await showBasicAssessmentImageLimitDialog(context);
        co_return 0;
    }
    int attached = 0;
    std::exception_ptr lastFailure;
    // One request at a time, so the photos join the state in the given order. A failure is logged
    // and the loop goes on with the next photo.
    for (const auto& source : unique) {
        std::exception_ptr failure;
        try {
            Json body = Json::object();
            body["name"] = source->name.value_or("");
            body["description"] = source->description.value_or("");
            body["location"] = source->location.value_or("");
            body["summary"] = source->summary.value_or("");
            body["isChecked"] = true;
            body["status"] = "NOT_STARTED";
            body["image"] = Json::object({{"id", source->image->id}});
            body["assessment"] = Json::object({{"id", assessment->id}});
            auto http = co_await client();
            vondi::AssessmentImagePtr created = co_await AssessmentImagesApi(http).create(std::move(body));
            addUploadedImageToState(created);
            ++attached;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            vondi::logWarning("Failed to attach assessment image " + source->id + ": " + vondi::errorText(failure));
            lastFailure = failure;
        }
    }
    // Partial success is not an error: with three photos and one failure the result is 2. Only
    // when every attempt failed does the caller get an exception, the one from the last failure.
    if (attached == 0 && lastFailure) std::rethrow_exception(lastFailure);
    co_return attached;
}

}  // namespace quillory
