/*
 * Shows one CAD drawing under a toolbar, with the area below holding a spinner, a failure message
 * or the drawing view. Mounting, or switching to another file, starts a load; its result is stored
 * and the area rebuilt, which creates the view and starts fetching its token. Each token, and each
 * later change of page or anchor, reaches the view through one hand-over step. A generation
 * number, raised per load, lets work resumed after a wait notice that a newer load has replaced
 * it.
 */
#include "app/screens/assessments/tender/widgets/viewers/cad_drawing_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "app/services/api/drawing_file_clients.h"
#include "app/widgets/cad_viewer/cad_drawing_view.h"
#include "app/widgets/viewer_host/viewer_credential.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/jwt_utils.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <chrono>

namespace quillory {

CadPalette cadPalette(const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    // Designated initialisers must follow the order in which CadPalette declares its fields.
    return {.bg = scheme.surface,
            .fg = scheme.onSurface,
            .panel = scheme.surfaceContainerHighest,
            .border = scheme.outlineVariant,
            .accent = scheme.primary,
            .muted = scheme.onSurfaceVariant,
            .error = scheme.error,
            .warn = scheme.tertiary};
}

std::string cadExtension(const vondi::AssessmentFile& file) {
    // The stored file's key wins over the display name. "plans/A.01.DXF" gives "dxf", since the
    // search runs from the end; a text without a dot, including an empty one, gives "dwg".
    const std::string text = file.file ? file.file->key : file.name.value_or("");
    const auto dot = text.rfind('.');
    if (dot == std::string::npos) return "dwg";
    return viewers::asciiLower(text.substr(dot + 1));
}

namespace {

FileViewerToolbarFields toolbarFields(const vondi::AssessmentFile& file) {
    return {.fileUid = file.id,
            .fileName = file.name,
            .fallbackTitle = "Drawing",
            .fileType = vondi::SupportedFileType::cad,
            .badge = cadExtension(file)};
}

// The signed-in client's token, renewed through its refresher when it is about to expire.
vondi::TokenSource clientTokens(std::shared_ptr<vondi::HttpClientWrapper> http) {
    // Holds the client weakly, so a token source that outlives it yields no token instead of
    // keeping it alive.
    return [weak = std::weak_ptr<vondi::HttpClientWrapper>(http)]() -> engine::Future<std::optional<std::string>> {
        auto client = weak.lock();
        if (!client) co_return std::nullopt;
        const auto token = client->currentToken();
        const auto left = token ? vondi::JwtUtils::getTimeUntilExpiration(*token) : std::nullopt;
        // Renews when there is no token or at most five minutes remain: 4 minutes left renews, 6
        // does not. A token whose expiry can't be read is used as it is. The token is read again
        // afterwards, because the renewal may have changed it.
        if (!token || (left && *left <= std::chrono::minutes(5))) co_await client->refreshToken();
        co_return client->currentToken();
    };
}

}  // namespace

CadDrawingViewer::CadDrawingViewer(engine::Ref ref, CadDrawingViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("cad_drawing_viewer");
    set_hexpand(true);
    set_vexpand(true);
    pack_start(*Gtk::manage(new FileViewerToolbar(toolbarFields(*inputs_.file))), false, false);
    // Must exist before showContent(), which clears and fills it; with no drawing yet, that first
    // call shows the spinner.
    area_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*area_, true, true);
    showContent();
}

// Tells an idle callback still queued by the view's error handler to leave this object alone.
CadDrawingViewer::~CadDrawingViewer() { *alive_ = false; }

void CadDrawingViewer::onMount() { spawn(load(++generation_)); }

vondi::Json CadDrawingViewer::config() const {
    if (!drawing_) return vondi::Json::object();
    // Pages count from 0 here and sheets from 1 on the drawing page, so currentPage 0 opens sheet
    // 1.
    return cadDrawingConfig(*drawing_, authorization_, inputs_.currentPage + 1, cadPalette(viewers::themeOf(*this)));
}

void CadDrawingViewer::setInputs(CadDrawingViewerInputs inputs) {
    // Compared before inputs_ is overwritten, as the old id is lost after that. Both file pointers
    // must be set.
    const bool otherFile = inputs.file->id != inputs_.file->id;
    inputs_ = std::move(inputs);
    if (otherFile) {
        viewers::replaceToolbar(*this, *area_, *Gtk::manage(new FileViewerToolbar(toolbarFields(*inputs_.file))));
        // Everything tied to the old file goes before showContent(), so that it falls through to
        // the spinner; a leftover error would be shown first and a leftover drawing would be
        // opened again.
        drawing_.reset();
        authorization_.clear();
        error_.reset();
        credential_.reset();
        showContent();
        spawn(load(++generation_));
        return;
    }
    // The same file keeps its view and only receives the new page, anchor and callbacks. While
    // loading or after a failure there is nothing to update; a load that finishes later reads the
    // new inputs itself.
    if (view_ && drawing_ && !error_) handOver(authorization_);
}

void CadDrawingViewer::fail(const std::string& message) {
    error_ = message;
    // Dropping the credential also makes an attachCredential() still waiting on it stop without
    // reporting a second failure.
    credential_.reset();
    showContent();
}

engine::Future<void> CadDrawingViewer::load(std::uint64_t generation) {
    // Copied before the first wait, because setInputs() may replace inputs_ while this coroutine
    // is suspended.
    const std::string fileId = inputs_.file->id;
    std::shared_ptr<const CadDrawing> drawing;
    std::shared_ptr<vondi::HttpClientWrapper> http;
    try {
        http = co_await ref().read(vondi::httpClientProvider.future());
        drawing = std::make_shared<const CadDrawing>(co_await CadDrawingsApi(http).getDrawing(fileId));
        // A DXF path with a malformed escape fails here, not while the page is built.
        (void)drawing->dxfUrl();
    } catch (...) {
        // A later file's load owns the viewer now.
        if (generation != generation_) co_return;
        vondi::logError("Failed to open drawing " + fileId + ": " + vondi::errorText(std::current_exception()));
        fail("This drawing could not be opened.");
        co_return;
    }
    // The same check on the success path: a late answer for an earlier file must not replace the
    // current drawing.
    if (generation != generation_) co_return;
    drawing_ = drawing;
    if (inputs_.onSheetNamesChanged) {
        std::vector<std::string> names;
        for (const auto& sheet : drawing_->sheets) names.push_back(sheet.name);
        inputs_.onSheetNamesChanged(names);
    }
    // Set before showContent(), which starts the token fetch only if a credential is present.
    credential_ = std::make_shared<ViewerCredential>(clientTokens(http));
    showContent();
}

engine::Future<void> CadDrawingViewer::attachCredential(std::uint64_t generation) {
    // The page reaches only its origin and the REST base's, and holds a token kept fresh.
    auto credential = credential_;
    // The local credential keeps the object alive across the wait and is compared with the member
    // afterwards, to detect that it was dropped or replaced.
    const std::string fileId = inputs_.file->id;
    co_await credential->attach(*view_, [this, generation](const std::string& authorization) {
        // The callback can run with a token after another load has begun; the generation keeps it
        // from reaching that load's view.
        if (generation == generation_) handOver(authorization);
    });
    if (generation != generation_ || error_ || credential != credential_) co_return;
    // An empty authorization once attaching has finished means no token was obtained, so the page
    // is replaced by the failure message.
    if (credential->authorization().empty()) {
        vondi::logError("Failed to open drawing " + fileId + ": no access token");
        fail("This drawing could not be opened.");
    }
}

void CadDrawingViewer::handOver(const std::string& authorization) {
    // Stored even when there is no view, and before config() runs, since config() reads the member
    // and not the argument.
    authorization_ = authorization;
    if (!view_ || !drawing_) return;
    CadDrawingInputs next;
    next.drawing = config();
    next.sheet = inputs_.currentPage + 1;
    next.sourceAnchor = inputs_.sourceAnchor;
    next.onSheetChanged = [this](int64_t sheet) {
        // Back from sheet to page: sheet 3 is reported as page 2.
        if (inputs_.onPageChanged) inputs_.onPageChanged(static_cast<int>(sheet - 1));
    };
    next.onError = [this](const std::string& message) {
        // The credential is told at once; only the rebuild, which destroys the view, waits for the
        // idle callback.
        if (credential_) credential_->viewerFailed();
        // The view reports from its own handler: replace it once that returns.
        Glib::signal_idle().connect_once([this, message, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired() && *alive.lock()) fail(message);
        });
    };
    view_->update(std::move(next));
}

void CadDrawingViewer::showContent() {
    // Cleared along with the widgets, so handOver() can't reach a removed view; only the drawing
    // branch sets it again.
    view_ = nullptr;
    viewers::clearBox(*area_);
    const auto& theme = viewers::themeOf(*this);
    const auto& scheme = theme.colorScheme;
    // An error takes precedence over a drawing that is already loaded, as when the page itself
    // fails after opening.
    if (error_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        column->set_name("cad_viewer_failure");
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->pack_start(*viewers::glyph(0xE077, 40, scheme.error), false, false);
        column->pack_start(*viewers::centredMessage("cad_viewer_error", *error_, theme.textTheme.bodyLarge,
                                                    scheme.onSurface),
                           false, false);
        if (inputs_.onDownload) {
            auto* download = viewers::glyphButton("cad_viewer_download", 0xE0B2, "Download drawing");
            download->set_halign(Gtk::ALIGN_CENTER);
            download->signal_clicked().connect([this] {
                // Checked again on click, because setInputs() for the same file can replace the
                // callback without rebuilding this button.
                if (inputs_.onDownload) inputs_.onDownload();
            });
            column->pack_start(*download, false, false);
        }
        area_->pack_start(*column, true, true);
    } else if (!drawing_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("cad_viewer_loading");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        area_->pack_start(*spinner, true, true);
    } else {
        CadDrawingInputs inputs;
        inputs.drawing = config();
        inputs.sheet = inputs_.currentPage + 1;
        inputs.sourceAnchor = inputs_.sourceAnchor;
        view_ = Gtk::manage(new CadDrawingView(ref(), std::move(inputs)));
        view_->set_name("cad_drawing_view_" + drawing_->id);
        // Scoped before the view is placed, so its web view is made within the origins.
        if (credential_ && authorization_.empty()) spawn(attachCredential(generation_));
        // The view was built without callbacks, so this installs them, with whatever authorization
        // is held so far, possibly none; the credential's callback hands over again when a token
        // arrives.
        handOver(authorization_);
        area_->pack_start(*view_, true, true);
    }
    area_->show_all();
}

}  // namespace quillory
