#pragma once

// The body of an agent-authored HTML document: loads its payload, shows the
// loading, error and empty states, the banners and the document canvas, and
// sends the edits the user anchors on the canvas to the document's agent
// session. The canvas here is a stand-in that renders no HTML.

#include "app/services/providers/report_edit_scope.h"
#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "engine/ui/view.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>
#include <gtkmm/frame.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

struct AgentEditableHtmlBodySettings {
    std::string documentId;
    std::string sessionKey;
    std::function<engine::Future<ReportRenderPayload>(engine::Ref ref)> loadPayload;
    // Keyed by documentId: the counter that reloads the payload, and the pinned edit.
    const engine::StateProviderFamily<int, std::string>* refreshCounter = nullptr;
    const engine::StateProviderFamily<PinnedReportEdit, std::string>* editScope = nullptr;
    std::function<std::shared_ptr<vondi::ChatDomainAdapter>()> makeAdapter;
    std::function<bool(const vondi::ChatDomainAdapter&)> acceptsAdapter;
    std::function<std::string(const ReportAnchoredEdit&)> buildPrompt;
    std::function<vondi::Json(const ReportAnchoredEdit&)> buildMetadata;
    std::string messageSubtype;
    std::string sendFailureText;
    std::string logLabel;
    std::string loadingKey;
    std::string errorKey;
    std::string rendererKey;
    std::string firstLoadFailureText;
    std::string refreshFailureText;
    std::string rendererStartFailureText;
    // Given the context and a way to send a prompt; returns a managed widget.
    std::function<Gtk::Widget*(Gtk::Widget& context, std::function<void(std::string)> sendPrompt)> buildEmptyState;
    std::function<void()> openChat;
    // A managed banner above the canvas, or null.
    std::function<Gtk::Widget*(Gtk::Widget& context, const ReportRenderPayload& payload)> buildBanner;
};

// Stands in for the document renderer: a frame named by the renderer key that
// says whether its page started; tests raise anchored edits through it.
class DocumentCanvasStandIn : public Gtk::Frame {
public:
    DocumentCanvasStandIn(const std::string& name, bool started, const std::string& startFailureText,
                          std::function<void(const ReportAnchoredEdit&)> onAnchoredEdit);
    bool started() const { return started_; }
    // An edit the page validated, as the renderer hands it over.
    void raiseAnchoredEdit(const ReportAnchoredEdit& edit) { onAnchoredEdit_(edit); }

private:
    bool started_;
    std::function<void(const ReportAnchoredEdit&)> onAnchoredEdit_;
};

// Whether the renderer's local page can start (false where it cannot).
extern const engine::Provider<bool> documentCanvasStartsProvider;

class AgentEditableHtmlBody : public engine::ui::View<Gtk::Box> {
public:
    AgentEditableHtmlBody(engine::Ref ref, AgentEditableHtmlBodySettings settings);
    ~AgentEditableHtmlBody() override;

    // New settings; another document id clears the old pin and loads with the spinner.
    void update(AgentEditableHtmlBodySettings settings);

private:
    void onMount() override;
    void watchDocument();
    void load(bool withSpinner);
    engine::Future<void> fetch(std::uint64_t generation);
    void showState();
    void sendEdit(const ReportAnchoredEdit& edit);
    // The pin is cleared on failure only when scope still holds edit.
    engine::Future<void> dispatch(std::shared_ptr<ReportEditScope> scope, PinnedReportEdit edit, std::string prompt,
                                  std::optional<vondi::Json> metadata);
    void clearPin();

    AgentEditableHtmlBodySettings settings_;
    std::uint64_t generation_ = 0;
    bool loading_ = false;
    bool refreshFailed_ = false;
    std::optional<std::string> firstLoadError_;
    std::optional<ReportRenderPayload> payload_;
    engine::ListenerHandle counterListener_;
    std::shared_ptr<ReportEditScope> scope_;
};

}  // namespace quillory
