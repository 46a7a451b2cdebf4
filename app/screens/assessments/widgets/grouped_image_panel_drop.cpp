#include "app/screens/assessments/widgets/grouped_image_panel_drop.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"
#include "app/screens/assessments/widgets/svg_preview.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_detail_uploads.h"
#include "app/services/providers/view_context.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/uuid.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <variant>

namespace quillory {
namespace {

// The bytes of an accepted file and its small preview, or why it is left out.
struct ReadOutcome {
    std::optional<vondi::Bytes> bytes;
    std::string reason;
    std::optional<vondi::Bytes> preview{};
};

std::string tooLargeReason(std::uintmax_t size) {
    return "too large (" + vondi::BaseUploadService::formatFileSize(static_cast<std::int64_t>(size)) + " > " +
           vondi::BaseUploadService::formatFileSize(FileValidationHelper::maxFileBytes) + ")";
}

// On a worker: the size is checked before anything is read.
ReadOutcome readDroppedFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {std::nullopt, "the file could not be read"};
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return {std::nullopt, "the file could not be read"};
    if (size == 0) return {std::nullopt, "no accessible data"};
    if (size > static_cast<std::uintmax_t>(FileValidationHelper::maxFileBytes)) return {std::nullopt, tooLargeReason(size)};
    std::ifstream in(path, std::ios::binary);
    vondi::Bytes bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return {std::nullopt, "the file could not be read"};
    return {std::move(bytes), {}};
}

ReadOutcome checkCarriedBytes(const vondi::Bytes& bytes) {
    if (bytes.empty()) return {std::nullopt, "no accessible data"};
    if (bytes.size() > static_cast<std::size_t>(FileValidationHelper::maxFileBytes))
        return {std::nullopt, tooLargeReason(bytes.size())};
    return {bytes, {}};
}

// On a worker: the photo decoded at the tile's size (the declared size checked
// against the pixel cap first) and kept as a small JPEG (PNG with transparency), so the pending upload
// the state copies on every change holds kilobytes, not the whole photo. A
// drawing is rendered from its bytes alone. None for a format neither takes
// (HEIC among them).
std::optional<vondi::Bytes> tilePreview(const std::string& name, const vondi::Bytes& bytes) {
    if (droppedFileExtension(name) == "svg") return svgPreviewPng(bytes, kDroppedPreviewSide);
    try {
        const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        auto image = engine::ui::decodeImage(view, [](int width, int height) {
            const double scale = std::min(1.0, double(kDroppedPreviewSide) / std::max(1, std::max(width, height)));
            return std::make_pair(std::max(1, int(width * scale)), std::max(1, int(height * scale)));
        });
        gchar* buffer = nullptr;
        gsize length = 0;
        // A photo without transparency keeps a JPEG: a fraction of a PNG's size for every copy of the state.
        const bool opaque = !gdk_pixbuf_get_has_alpha(image.pixbuf());
        const gboolean saved =
            opaque ? gdk_pixbuf_save_to_buffer(image.pixbuf(), &buffer, &length, "jpeg", nullptr, "quality", "85", nullptr)
                   : gdk_pixbuf_save_to_buffer(image.pixbuf(), &buffer, &length, "png", nullptr, nullptr);
        if (!saved) return std::nullopt;
        vondi::Bytes png(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
        g_free(buffer);
        return png;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

DroppedPreviewMaker& previewMakerForTesting() {
    static DroppedPreviewMaker maker;
    return maker;
}

// A render cannot be interrupted (a drawing with a long text can take a worker
// for tens of seconds), so the drop waits this long and uploads without it.
constexpr engine::Duration kPreviewWait = std::chrono::seconds(3);

// The bytes stay with the drop: the worker only reads them, and they are taken
// back only once its preview has come.
struct PreviewJob {
    vondi::Bytes bytes;
};

engine::Future<std::optional<vondi::Bytes>> previewOnWorker(std::string name, std::shared_ptr<const PreviewJob> job) {
    DroppedPreviewMaker maker = previewMakerForTesting();
    return engine::withTimeout(kPreviewWait, [name = std::move(name), job, maker](engine::AbortSignal) {
        return engine::runOnWorker([name, job, maker] {
            return maker ? maker(name, job->bytes) : tilePreview(name, job->bytes);
        });
    });
}

std::string newUploadId() { return vondi::randomUuid(); }

}  // namespace

void setDroppedPreviewMakerForTesting(DroppedPreviewMaker maker) { previewMakerForTesting() = std::move(maker); }

PendingImageUpload pendingUploadWithoutPreview(const PendingImageUpload& upload) {
    PendingImageUpload bare;
    bare.id = upload.id;
    bare.file = upload.file;
    bare.phase = upload.phase;
    bare.errorMessage = upload.errorMessage;
    bare.result = upload.result;
    return bare;
}

DroppedImageToasts droppedImageToastsOn(Gtk::Widget& widget) {
    struct Watch {
        bool gone = false;
        engine::Subscription destroyed;
    };
    auto watch = std::make_shared<Watch>();
    watch->destroyed = engine::ui::onWidgetDestroy(widget, [raw = watch.get()] { raw->gone = true; });
    Gtk::Widget* target = &widget;
    return DroppedImageToasts{
        [watch, target](const std::string& text) {
            if (!watch->gone) BuildContextExtensions::showInfoToast(*target, text);
        },
        [watch, target](const std::string& text) {
            if (!watch->gone) BuildContextExtensions::showErrorToast(*target, text);
        }};
}

engine::Future<void> processDroppedImageFiles(vondi::AssessmentPtr assessment, std::shared_ptr<ViewContext> context,
                                              engine::Ref ref, std::vector<DroppedImageItem> items,
                                              DroppedImageToasts toasts) {
    if (items.empty() || !assessment) co_return;
    auto shown = [&context] { return context && context->mounted(); };

    std::vector<std::pair<std::string, DroppedImageItem>> accepted;
    std::vector<std::string> rejected;
    for (auto& item : items) {
        std::string name = droppedFileName(item.path);
        if (droppedImageAccepted(name))
            accepted.emplace_back(std::move(name), std::move(item));
        else
            rejected.push_back(std::move(name));
    }
    if (!rejected.empty() && shown() && toasts.info) toasts.info(rejectedDropText(rejected));
    if (accepted.empty()) co_return;

    auto controller = ref.read(assessmentDetailControllerProvider(assessment->id).notifier());
    // The room is held from the check until the uploads are in the state, so a
    // second drop while these are read counts them.
    auto slots = controller->reserveImageSlots(*assessment, static_cast<int>(accepted.size()));
    if (!slots) {
        if (shown()) co_await showBasicAssessmentImageLimitDialog(context);
        co_return;
    }

    // Each file is read and previewed on a worker; the main loop only moves the results.
    std::vector<PendingImageUpload> uploads;
    // A file that could not be read is named and left out.
    auto leftOut = [&](const std::string& name, const ReadOutcome& outcome) {
        if (outcome.bytes) return false;
        vondi::logError("File validation failed: " + name + ": " + outcome.reason);
        if (shown() && toasts.error) toasts.error(name + " could not be uploaded: " + outcome.reason + ".");
        return true;
    };
    for (auto& [name, item] : accepted) {
        auto read = [path = item.path, carried = item.bytes] {
            return carried ? checkCarriedBytes(*carried) : readDroppedFile(path);
        };
        ReadOutcome outcome = co_await engine::runOnWorker(read);
        if (leftOut(name, outcome)) continue;
        auto job = std::make_shared<PreviewJob>(PreviewJob{std::move(*outcome.bytes)});
        bool previewed = false;
        try {
            outcome.preview = co_await previewOnWorker(name, job);
            previewed = true;
        } catch (const engine::TimeoutError&) {
            vondi::logWarning("Dropped file preview took too long: " + name);
        } catch (const std::exception& error) {
            vondi::logWarning("Dropped file preview failed: " + name + ": " + error.what());
            previewed = true;
        }
        if (previewed) {
            outcome.bytes = std::move(job->bytes);
        } else {
            // The worker still reads the first copy: the file is read again.
            outcome = co_await engine::runOnWorker(read);
            if (leftOut(name, outcome)) continue;
        }
        // What PendingImageUpload::create makes, with the small preview in place of a copy of the photo.
        PendingImageUpload upload;
        upload.id = newUploadId();
        upload.file = inMemoryPhotoFile(std::move(*outcome.bytes), name);
        upload.previewBytes = std::move(outcome.preview);
        upload.phase = ImageUploadPhase::uploading;
        uploads.push_back(std::move(upload));
    }
    slots.reset();
    if (uploads.empty()) co_return;
    // The uploads need no preview: copies without it keep the start light.
    std::vector<PendingImageUpload> started;
    for (const auto& upload : uploads) started.push_back(pendingUploadWithoutPreview(upload));
    controller->addPendingUploads(std::move(uploads));
    for (auto& upload : started) engine::unawaited(controller->processDroppedFileUpload(assessment, std::move(upload)));
}

}  // namespace quillory
