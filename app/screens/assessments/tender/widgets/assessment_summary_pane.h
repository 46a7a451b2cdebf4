#pragma once

// An assessment's summary: a placeholder showing its inputs until the summary
// pane is built here.

#include "app/services/report_renderer/render_payloads.h"
#include "engine/ui/view.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace quillory {

enum class SummaryPaneChrome { plain, action };

struct AssessmentSummaryPaneInputs {
    std::optional<std::string> summary;
    std::optional<SummaryHtmlRenderPayload> htmlRenderPayload;
    std::optional<vondi::RemoteUiDocument> document;
    std::optional<vondi::Json> data;
    std::optional<std::string> contentFormat;
    std::function<void(const std::string&, const vondi::Json&)> onDocumentEvent;
    SummaryPaneChrome chrome = SummaryPaneChrome::action;
    std::string assessmentId;
};

class AssessmentSummaryPane : public engine::ui::View<Gtk::Box> {
public:
    AssessmentSummaryPane(engine::Ref ref, AssessmentSummaryPaneInputs inputs);

    const AssessmentSummaryPaneInputs& inputs() const { return inputs_; }

private:
    AssessmentSummaryPaneInputs inputs_;
};

}  // namespace quillory
