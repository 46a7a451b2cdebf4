#pragma once

// The body of an HTML report: the agent-editable body set up for the
// report's payload, its own chat session and the report's texts.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>

namespace quillory {

struct AgentEditableHtmlBodySettings;
class AgentEditableHtmlBody;
struct ReportRenderPayload;

class ReportHtmlBody : public engine::ui::View<Gtk::Box> {
public:
    // openChat may be empty: the chat is on screen beside the report.
    ReportHtmlBody(engine::Ref ref, vondi::ReportPtr report, std::function<void()> openChat = {});

    // Another report id clears the pin and loads the new report with the spinner.
    void setReport(vondi::ReportPtr report);

    // What the generic body is given.
    static AgentEditableHtmlBodySettings settingsFor(vondi::ReportPtr report, std::function<void()> openChat);

private:
    void onMount() override;

    vondi::ReportPtr report_;
    std::function<void()> openChat_;
    AgentEditableHtmlBody* body_ = nullptr;
};

// The warning that the embedded programme changed since generation, for a
// report payload whose "programmeStale" is true; null otherwise.
Gtk::Widget* buildProgrammeStaleBanner(Gtk::Widget& context, const ReportRenderPayload* payload);

// "This report is empty.", with "Open chat" when the action is given.
Gtk::Widget* buildEmptyHtmlReportState(Gtk::Widget& context, std::function<void()> openChat);

}  // namespace quillory
