#pragma once

// An assessment's summary in whichever form exists: a structured document,
// a whole HTML document, an HTML fragment or markdown; a strip while it is
// being written again, and the empty states before there is one. It holds no
// state: the screen hands every input on each rebuild.

#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

class HtmlSummaryView;
class RemoteUiAssessmentDocumentView;
struct AssessmentSummaryAnchoredEdit;

struct AssessmentSummaryPaneInputs {
    std::optional<std::string> summary;
    std::optional<SummaryHtmlRenderPayload> renderPayload;
    std::optional<vondi::RemoteUiDocument> document;
    std::optional<vondi::Json> documentData;
    std::optional<std::string> contentFormat;
    std::function<void(const std::string& event, const vondi::Json& payload)> onDocumentEvent;
    // Given only when the user may edit.
    std::function<void(const AssessmentSummaryAnchoredEdit&)> onAnchoredEdit;
    bool isGenerating = false;
    // Given only when the user may edit and the assessment is not a basic one.
    std::function<void()> onRegenerate;
    SummaryPaneChrome chrome = SummaryPaneChrome::action;
    std::string assessmentId;
};

enum class SummaryViewport { structured, htmlDocument, htmlText, firstRun, generatePrompt };

// The structured document's content format, compared trimmed and upper-cased.
bool isStructuredSummaryFormat(const std::optional<std::string>& contentFormat);
SummaryViewport summaryViewportFor(const AssessmentSummaryPaneInputs& inputs);

// "Regenerate", shown only under AssessmentSummaryPane::canRegenerate.
class SummaryRegenerateButton : public Gtk::Box {
public:
    SummaryRegenerateButton(const std::optional<std::string>& summary, bool isGenerating,
                            std::function<void()> onRegenerate);
};

class AssessmentSummaryPane : public engine::ui::View<Gtk::Box> {
public:
    AssessmentSummaryPane(engine::Ref ref, AssessmentSummaryPaneInputs inputs);
    ~AssessmentSummaryPane() override;

    // A new rebuild's inputs: the viewport kept when it shows the same thing.
    void setInputs(AssessmentSummaryPaneInputs inputs);

    // A summary text that is not blank; a structured-only summary offers none.
    static bool canRegenerate(bool isGenerating, const std::function<void()>& onRegenerate,
                              const std::optional<std::string>& summary);

    const AssessmentSummaryPaneInputs& inputs() const { return inputs_; }
    SummaryViewport viewport() const { return viewport_; }
    HtmlSummaryView* summaryView() const { return summaryView_; }
    RemoteUiAssessmentDocumentView* documentView() const { return documentView_; }

private:
    void onMount() override;
    void rebuildTop();
    void rebuildViewport();
    void rebuildStatus();
    void restyle(const vondi::AppThemeData& theme);
    Gtk::Widget* buildContent();
    Gtk::Widget* buildGeneratingStatus();
    Gtk::Widget* buildFirstRunProgress();
    Gtk::Widget* buildGenerateSummaryPrompt();

    AssessmentSummaryPaneInputs inputs_;
    SummaryViewport viewport_ = SummaryViewport::generatePrompt;
    bool builtGenerating_ = false;
    Gtk::Box* status_ = nullptr;
    Gtk::Box top_;
    Gtk::Box area_;
    HtmlSummaryView* summaryView_ = nullptr;
    RemoteUiAssessmentDocumentView* documentView_ = nullptr;
    engine::Subscription theme_;
};

}  // namespace quillory
