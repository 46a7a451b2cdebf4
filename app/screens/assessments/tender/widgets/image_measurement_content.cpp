/*
 * Drives an image from download to measurement as a small state machine: coroutines fill the
 * fields (bytes, page record, scale, errors) and then call rebuild(), which derives from those
 * fields what to show. initialize() is the entry for both mounting and Retry; it awaits the image
 * and the saved scale, then the page record, and asks for a scale if none is held by then. A
 * missing scale does not hold the view back but puts a bar above it. Saving a chosen scale runs
 * apart from the widget and works on copies.
 */
#include "app/screens/assessments/tender/widgets/image_measurement_content.h"

#include "app/screens/assessments/tender/widgets/image_measurement_content_replies.h"
#include "app/screens/assessments/tender/widgets/image_measurement_content_scale_dialog.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/services/api/pdf_pages_api.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/plain_request.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

namespace quillory {

using vondi::Json;

namespace {

constexpr char32_t kAlertGlyph = 0xE077;    // circle-alert
constexpr char32_t kScaleGlyph = 0xE2EC;    // scaling
constexpr char32_t kRetryGlyph = 0xE145;    // refresh-cw

std::string bodyText(const vondi::http_io::Reply& reply) { return std::string(reply.body.begin(), reply.body.end()); }

std::string scaleText(double denominator, const std::string& paperFormat) {
    return "1:" + vondi::formatScaleDenominator(denominator) + " (" + paperFormat + ")";
}

// The box takes its natural size in the middle of whatever space it is given, so callers can pack
// it with expand and fill and the child still isn't stretched.
Gtk::Widget* centred(Gtk::Widget& child) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(child, false, false);
    return box;
}

// The name goes on the inner column and, with a suffix, on the label: "image_content_loading"
// gives "image_content_loading_text". What is returned is the unnamed centring box around that
// column.
Gtk::Widget* progressWith(const std::string& text, const char* name) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_name(name);
    auto* ring = Gtk::make_managed<viewers::ProgressRing>(36);
    ring->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*ring, false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(std::string(name) + "_text");
    column->pack_start(*label, false, false);
    return centred(*column);
}

// Sent on its own: the outcome is only logged, and it finishes even when the content has closed.
engine::Future<void> saveImageScale(std::shared_ptr<vondi::AuthController> auth, std::string url, double denominator,
                                    std::string paperFormat) {
    // The parameters are taken by value because the coroutine's frame has to own them across its
    // awaits. Nothing may escape the try either: the caller drops the future, so the log is where
    // a failure shows.
    try {
        std::string token = co_await auth->getAccessToken();
        Json body = Json::object({{"scale_denominator", denominator}, {"paper_format", paperFormat}});
        vondi::http_io::Reply reply = co_await vondi::sendWithBearer(
            "PUT", url, std::move(token), std::move(body), {.jsonContentType = true, .timeout = ImageMeasurementContent::kRequestTimeout});
        // Just 200 counts as saved; another success code such as 204 would be logged as a warning.
        if (reply.status == 200) {
            vondi::logInfo("Saved image scale " + scaleText(denominator, paperFormat));
        } else {
            vondi::logWarning("Save image scale: HTTP " + std::to_string(reply.status));
        }
    } catch (...) {
        vondi::logWarning("Save image scale failed: " + vondi::errorText(std::current_exception()));
    }
}

}  // namespace

ImageMeasurementContent::ImageMeasurementContent(engine::Ref ref, ImageMeasurementContentInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("image_measurement_content");
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*body_, true, true);
    // loading_ starts out true, so this first build shows the progress ring. body_ has to exist by
    // now, since rebuild() fills it.
    rebuild();
}

ImageMeasurementContent::~ImageMeasurementContent() = default;

void ImageMeasurementContent::onMount() { spawn(initialize()); }

// One address serves three requests: the saved scale and the page record are both read from it,
// and the scale is written to it with "/scale" added. An image has a single page, hence the fixed
// 1.
std::string ImageMeasurementContent::pageUrl() const {
    return vondi::apiUrl({"assessment", inputs_.assessmentId, "file", inputs_.file->id, "page", "1"});
}

engine::Future<std::string> ImageMeasurementContent::accessToken() {
    // The local pointer keeps the controller alive while the token is awaited.
    auto auth = read(vondi::authControllerProvider.notifier());
    co_return co_await auth->getAccessToken();
}

// Runs on mounting and again on Retry. A retry repeats all the steps, even if just one of them
// failed, but a page record already held stays in page_ until a new one replaces it.
engine::Future<void> ImageMeasurementContent::initialize() {
    // True on a retry: both errors must go before rebuild(), or the old message would be back as
    // soon as loading_ turns false.
    if (loadError_ || pageError_) {
        loadError_.reset();
        pageError_.reset();
        loading_ = true;
        rebuild();
    }
    // Both calls are made before either is awaited. Neither lets a failure through, so the page
    // step below is reached in any case.
    auto image = loadImage();
    auto scale = loadSavedScale();
    co_await image;
    co_await scale;
    co_await ensurePdfPageEntity();
    if (!scaleDenominator_) {
        // The callback shares ownership of its own subscription, which keeps it alive after this
        // coroutine has ended; cancelling it there makes the dialog open once instead of after
        // each frame.
        auto waiting = std::make_shared<engine::Subscription>();
        *waiting = afterFrame([this, waiting] {
            spawn(showEditScaleDialog());
            waiting->cancel();
        });
    }
}

engine::Future<void> ImageMeasurementContent::loadImage() {
    // A reference into the file is fine across the await, because inputs_ shares ownership of the
    // file.
    const auto& object = inputs_.file->file;
    if (!object) {
        loadError_ = "No image file attached";
        loading_ = false;
        rebuild();
        co_return;
    }
    std::exception_ptr failure;
    std::string stack;
    try {
        vondi::logInfo("Loading image for measurement: " + object->key);
        auto download = object->getBinary();
        // The inner try exists for the stack text, which has to be read from the download future
        // while that is in scope. If getBinary() itself throws, the outer handler takes over and
        // the stack stays empty.
        try {
            vondi::Bytes bytes = co_await download;
            imageBytes_ = std::make_shared<const vondi::Bytes>(std::move(bytes));
            // Bytes first, then the flag, then rebuild(): with loading_ false and no bytes it
            // would choose the error look. Without a page record yet, the result is
            // "Preparing...".
            loading_ = false;
            rebuild();
            co_return;
        } catch (...) {
            failure = std::current_exception();
            stack = download.hasError() ? download.stackText() : std::string();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Error loading image for measurement: " + vondi::errorText(failure),
                    Json::object({{"fileId", inputs_.file->id}, {"stackTrace", stack}}));
    loadError_ = "Failed to load image";
    loading_ = false;
    rebuild();
}

engine::Future<void> ImageMeasurementContent::loadSavedScale() {
    try {
        std::string token = co_await accessToken();
        vondi::http_io::Reply reply = co_await vondi::sendWithBearer(
            "GET", pageUrl(), std::move(token), std::nullopt, {.jsonContentType = false, .timeout = kRequestTimeout});
        auto saved = savedImageScaleFromReply(reply.status, bodyText(reply));
        // An unusable reply leaves the present scale untouched, so a retry doesn't wipe one that
        // was chosen earlier.
        if (!saved) co_return;
        vondi::logInfo("Loaded saved image scale " + scaleText(saved->denominator, saved->paperFormat));
        scaleDenominator_ = saved->denominator;
        paperFormat_ = saved->paperFormat;
        // Matters on a retry after a failed image load: page_ may be held already, so the view can
        // be up before the scale arrives, and its bar then has to go.
        updateView();
    } catch (...) {
        // Without a saved scale the dialog asks for one.
    }
}

// Reads the page record and creates it if the backend has none. The outcome lands in page_ or
// pageError_, and rebuild() follows either way.
engine::Future<void> ImageMeasurementContent::ensurePdfPageEntity() {
    std::exception_ptr failure;
    try {
        std::string token = co_await accessToken();
        vondi::http_io::Reply reply = co_await vondi::sendWithBearer(
            "GET", pageUrl(), std::move(token), std::nullopt, {.jsonContentType = true, .timeout = kRequestTimeout});
        std::shared_ptr<vondi::PDFPage> page = imagePageRecordFromReply(reply.status, bodyText(reply), inputs_.file->id);
        // Null stands for a 404 alone. Other failures throw instead, so a server error is never
        // mistaken for a missing record and answered by creating another one.
        if (!page) {
            auto http = co_await read(vondi::httpClientProvider.future());
            page = co_await PdfPagesApi(http).create(Json::object({{"pageNumber", 1},
                                                                   {"assessmentFile", Json::object({{"id", inputs_.file->id}})},
                                                                   {"pageWidth", 0},
                                                                   {"pageHeight", 0},
                                                                   {"dpi", 0},
                                                                   {"status", "NOT_STARTED"}}));
            vondi::logInfo("Created PDFPage(1) for image file " + inputs_.file->id);
        }
        page_ = std::move(page);
        rebuild();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The reply body stays in the text for diagnosis; the log's own redaction keeps tokens out of it.
    vondi::logError("Failed to ensure PDFPage entity for image: " + vondi::errorText(failure),
                    Json::object({{"fileId", inputs_.file->id}, {"stackTrace", ""}}));
    pageError_ = "Could not prepare this image for measurement";
    rebuild();
}

engine::Future<void> ImageMeasurementContent::showEditScaleDialog() {
    // The first-run prompt, the bar's button and the view's edit action can all get here; the flag
    // keeps a second dialog from opening over the first.
    if (dialogOpen_) co_return;
    dialogOpen_ = true;
    auto choice = co_await showImageScaleDialog(*this, scaleDenominator_, paperFormat_, scaleDenominator_.has_value());
    // Cleared before the choice is looked at, so that a cancelled dialog can be opened again.
    dialogOpen_ = false;
    if (!choice) co_return;
    scaleDenominator_ = choice->denominator;
    paperFormat_ = choice->paperFormat;
    // The new scale is shown at once, before the backend has it, and it stays on screen if saving
    // fails.
    rebuild();
    engine::unawaited(saveImageScale(read(vondi::authControllerProvider.notifier()), pageUrl() + "/scale",
                                     choice->denominator, choice->paperFormat));
}

void ImageMeasurementContent::clearBody() {
    // get_children() returns a list of its own, so removing while looping is fine. In gtkmm a
    // managed widget taken out with remove() is the caller's to delete.
    for (Gtk::Widget* child : body_->get_children()) {
        body_->remove(*child);
        delete child;
    }
    // Both pointed at children just deleted; rebuild() tests them for null to tell what is on
    // screen.
    bar_ = nullptr;
    view_ = nullptr;
}

// Returns a managed widget: the caller packs it into body_ and keeps it in bar_. The fill is set
// on the row, not the column, so the separator beneath stays uncoloured.
Gtk::Widget* ImageMeasurementContent::buildScaleRequiredBar() {
    const vondi::AppThemeData& theme = viewers::themeOf(*this);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_name("image_scale_required_bar");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    viewers::setFill(*row, theme.colorScheme.errorContainer, 0, 16, 8);
    row->pack_start(*viewers::glyph(kAlertGlyph, 18, theme.colorScheme.onErrorContainer), false, false);
    auto* text = viewers::styledLabel("Scale is required for measurements", theme.textTheme.bodyMedium, std::nullopt,
                                      theme.colorScheme.onErrorContainer);
    text->set_name("image_scale_required_text");
    row->pack_start(*text, false, false);
    auto* set = viewers::glyphButton("image_scale_required_set", kScaleGlyph, "Set Scale");
    viewers::setFill(*set, theme.colorScheme.error, 8, 12, 4);
    vondi::setOwnStylesheet(*set, "scale-bar-ink", "* { color: " + vondi::cssColor(theme.colorScheme.onError) + "; }");
    set->signal_clicked().connect([this] { spawn(showEditScaleDialog()); });
    row->pack_end(*set, false, false);
    column->pack_start(*row, false, false);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), false, false);
    return column;
}

// Before the ready look there is nothing to refresh, as the rebuild() that reaches it reads the
// scale then.
void ImageMeasurementContent::updateView() {
    if (shown_ == Shown::ready) rebuild();
}

// Picks the look by priority: loading, error, preparing, ready. With loading_ false, bytes present
// and page_ null, for instance, the first two are passed over and it is preparing. Call it after
// changing any field it reads.
void ImageMeasurementContent::rebuild() {
    Shown next = Shown::ready;
    if (loading_) {
        next = Shown::loading;
    } else if (loadError_ || pageError_ || !imageBytes_) {
        next = Shown::error;
    } else if (!page_) {
        next = Shown::preparing;
    }
    if (next == Shown::ready && shown_ == Shown::ready && view_) {
        // The view keeps its state; only the bar and its inputs change.
        if (scaleDenominator_ && bar_) {
            body_->remove(*bar_);
            delete bar_;
            bar_ = nullptr;
        } else if (!scaleDenominator_ && !bar_) {
            bar_ = buildScaleRequiredBar();
            body_->pack_start(*bar_, false, false);
            // pack_start() puts the bar after the view already there, so it is moved to the top.
            // It also needs its own show_all(), since the one below belongs to the other branch.
            body_->reorder_child(*bar_, 0);
            bar_->show_all();
        }
    } else {
        clearBody();
        shown_ = next;
        const vondi::AppThemeData& theme = viewers::themeOf(*this);
        switch (next) {
        case Shown::loading:
            body_->pack_start(*progressWith("Loading image...", "image_content_loading"), true, true);
            break;
        case Shown::preparing:
            body_->pack_start(*progressWith("Preparing...", "image_content_preparing"), true, true);
            break;
        case Shown::error: {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            column->set_name("image_content_error");
            auto* icon = viewers::glyph(kAlertGlyph, 48, theme.colorScheme.error);
            icon->set_halign(Gtk::ALIGN_CENTER);
            column->pack_start(*icon, false, false);
            // A load error takes precedence when both are set; the last text covers missing bytes
            // without any message.
            auto* text = Gtk::make_managed<Gtk::Label>(loadError_ ? *loadError_
                                                       : pageError_ ? *pageError_
                                                                    : std::string("Failed to load image"));
            text->set_name("image_content_error_text");
            column->pack_start(*text, false, false);
            auto* retry = viewers::glyphButton("image_content_retry", kRetryGlyph, "Retry");
            retry->set_halign(Gtk::ALIGN_CENTER);
            retry->signal_clicked().connect([this] { spawn(initialize()); });
            column->pack_start(*retry, false, false);
            body_->pack_start(*centred(*column), true, true);
            break;
        }
        case Shown::ready:
            if (!scaleDenominator_) {
                bar_ = buildScaleRequiredBar();
                body_->pack_start(*bar_, false, false);
            }
            // Created with empty inputs because the update() below fills them in the same call.
            view_ = Gtk::make_managed<ImageMeasurementView>(ref(), ImageMeasurementViewInputs{});
            body_->pack_start(*view_, true, true);
            break;
        // Never chosen as next; it is the value of shown_ before the first build, which makes that
        // build take this branch.
        case Shown::none:
            break;
        }
        body_->show_all();
    }
    // Reached from both branches, so a kept view gets the new scale as well as a fresh one. view_
    // is null in the other looks, as clearBody() has reset it. Bytes and page are passed as shared
    // pointers, without copying the image.
    if (view_) {
        const auto& name = inputs_.file->name;
        view_->update({.imageBytes = imageBytes_,
                       .page = page_,
                       .title = name && !name->empty() ? *name : std::string("Image"),
                       .assessmentId = inputs_.assessmentId,
                       .scaleDenominator = scaleDenominator_,
                       .paperFormat = paperFormat_,
                       .unitSystem = inputs_.unitSystem,
                       .onEditScale = [this] { spawn(showEditScaleDialog()); },
                       .pageNumber = 1,
                       .key = inputs_.measurementViewKey});
    }
}

}  // namespace quillory
