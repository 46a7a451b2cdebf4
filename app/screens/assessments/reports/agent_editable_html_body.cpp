#include "app/screens/assessments/reports/agent_editable_html_body.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/reports/report_view_parts.h"
#include "app/services/providers/report_chat_adapter.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <exception>
#include <utility>

namespace quillory {

namespace {

Gtk::Label* plainText(const std::string& text, const char* name, vondi::Argb color) {
    return report_views::plainLabel(text, name, 14, PANGO_WEIGHT_NORMAL, color);
}

}  // namespace

const engine::Provider<bool> documentCanvasStartsProvider =
    engine::provider("documentCanvasStartsProvider", [](engine::Ref&) { return true; });

DocumentCanvasStandIn::DocumentCanvasStandIn(const std::string& name, bool started, const std::string& startFailureText,
                                             std::function<void(const ReportAnchoredEdit&)> onAnchoredEdit)
    : started_(started), onAnchoredEdit_(std::move(onAnchoredEdit)) {
    set_name(name);
    set_vexpand(true);
    set_shadow_type(Gtk::SHADOW_NONE);
    auto* text = plainText(started ? "Report preview" : startFailureText,
                           started ? "document_canvas_stand_in" : "document_canvas_failed", 0xFF6B7280u);
    text->set_halign(Gtk::ALIGN_CENTER);
    text->set_valign(Gtk::ALIGN_CENTER);
    add(*text);
}

AgentEditableHtmlBody::AgentEditableHtmlBody(engine::Ref ref, AgentEditableHtmlBodySettings settings)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), settings_(std::move(settings)) {
    set_name("agent_editable_html_body");
    set_vexpand(true);
}

AgentEditableHtmlBody::~AgentEditableHtmlBody() { clearPin(); }

void AgentEditableHtmlBody::clearPin() {
    if (!scope_ || !scope_->mounted()) return;
    try {
        scope_->update([](const PinnedReportEdit&) { return PinnedReportEdit(); });
    } catch (...) {
        // The container is going; so is the pin.
    }
}

void AgentEditableHtmlBody::onMount() {
    watchDocument();
    load(true);
}

void AgentEditableHtmlBody::watchDocument() {
    scope_ = read(settings_.editScope->operator()(settings_.documentId).notifier());
    counterListener_.close();
    counterListener_ = listen(settings_.refreshCounter->operator()(settings_.documentId),
                              [this](const int&) { load(false); });
}

void AgentEditableHtmlBody::update(AgentEditableHtmlBodySettings settings) {
    const bool another = settings.documentId != settings_.documentId;
    if (another) clearPin();
    settings_ = std::move(settings);
    if (!another || !scope_) return;
    watchDocument();
    payload_.reset();
    load(true);
}

void AgentEditableHtmlBody::load(bool withSpinner) {
    const std::uint64_t generation = ++generation_;
    if (withSpinner) {
        loading_ = true;
        firstLoadError_.reset();
        payload_.reset();
        refreshFailed_ = false;
        showState();
    }
    spawn(fetch(generation));
}

engine::Future<void> AgentEditableHtmlBody::fetch(std::uint64_t generation) {
    std::exception_ptr failure;
    std::optional<ReportRenderPayload> payload;
    try {
        payload = co_await settings_.loadPayload(ref());
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the newest load counts.
    if (generation != generation_) co_return;
    loading_ = false;
    if (payload) {
        payload_ = std::move(payload);
        refreshFailed_ = false;
        firstLoadError_.reset();
    } else if (payload_) {
        refreshFailed_ = true;
    } else {
        firstLoadError_ = settings_.firstLoadFailureText;
    }
    showState();
}

void AgentEditableHtmlBody::showState() {
    engine::ui::destroyChildrenOnIdle(*this);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    if (loading_ && !payload_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name(settings_.loadingKey);
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        pack_start(*spinner, true, true);
    } else if (firstLoadError_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        column->set_name(settings_.errorKey);
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->pack_start(*report_views::icon("error_outline", 32, scheme.error), false, false);
        auto* text = plainText(*firstLoadError_, "document_error_text", scheme.onSurface);
        column->pack_start(*text, false, false);
        auto* retry = report_views::labelledButton("Try again", "refresh", "outlined", "document_retry");
        retry->set_halign(Gtk::ALIGN_CENTER);
        retry->signal_clicked().connect([this] { load(true); });
        column->pack_start(*retry, false, false);
        pack_start(*column, true, true);
    } else if (payload_ && payload_->htmlIsEmpty()) {
        // A prompt of the empty state carries no anchor and pins nothing.
        auto send = [this](std::string prompt) { spawn(dispatch(nullptr, nullptr, std::move(prompt), std::nullopt)); };
        pack_start(*settings_.buildEmptyState(*this, send), true, true);
    } else if (payload_) {
        if (settings_.buildBanner) {
            if (Gtk::Widget* banner = settings_.buildBanner(*this, *payload_)) pack_start(*banner, false, false);
        }
        if (refreshFailed_) {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            row->set_name("document_refresh_error");
            row->set_border_width(8);
            auto* text = plainText(settings_.refreshFailureText, "document_refresh_error_text", scheme.error);
            row->pack_start(*text, true, true);
            auto* retry = report_views::iconButton("refresh", "Retry document refresh", "document_refresh_retry");
            retry->signal_clicked().connect([this] { load(false); });
            row->pack_start(*retry, false, false);
            pack_start(*row, false, false);
        }
        pack_start(*Gtk::manage(new DocumentCanvasStandIn(
                       settings_.rendererKey, read(documentCanvasStartsProvider), settings_.rendererStartFailureText,
                       [this](const ReportAnchoredEdit& edit) { sendEdit(edit); })),
                   true, true);
    }
    show_all();
}

void AgentEditableHtmlBody::sendEdit(const ReportAnchoredEdit& edit) {
    auto pinned = std::make_shared<const ReportAnchoredEdit>(edit);
    scope_->update([&](const PinnedReportEdit&) { return pinned; });
    spawn(dispatch(scope_, pinned, settings_.buildPrompt(edit), settings_.buildMetadata(edit)));
}

engine::Future<void> AgentEditableHtmlBody::dispatch(std::shared_ptr<ReportEditScope> scope, PinnedReportEdit edit,
                                                     std::string prompt, std::optional<vondi::Json> metadata) {
    const bool sent = co_await dispatchAgentDocumentPrompt(
        ref(), AgentDocumentPrompt{.acceptsAdapter = settings_.acceptsAdapter,
                                   .makeAdapter = settings_.makeAdapter,
                                   .prompt = std::move(prompt),
                                   .logLabel = settings_.logLabel,
                                   .metadata = std::move(metadata),
                                   .openChat = settings_.openChat,
                                   .sessionKey = settings_.sessionKey,
                                   .messageSubtype = settings_.messageSubtype});
    if (sent) co_return;
    if (scope && edit) clearPinnedReportEditIfSame(*scope, edit);
    BuildContextExtensions::showErrorToast(*this, settings_.sendFailureText);
}

}  // namespace quillory
