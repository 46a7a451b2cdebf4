// The guided pane at each stage, saved as PNG files in OUTPUT_DIR:
//   create.png            a new assessment: the create card
//   add_inputs.png        two files queued and a site visit: the pipeline card
//   indexing.png          one file ready, one indexing, one failed, with retry and the wait switch
//   ready.png             every file indexed
//   running.png           mid-run: the agent measuring the drawings
//   running_basic.png     a basic assessment's run
//   instruction.png       the instruction dialog with a text typed
//   narrow_indexing.png   the pane 400 wide: the stepper scrolls
//   guided_pane_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/tender/agent_instruction_dispatch.h"
#include "app/screens/assessments/tender/widgets/guided_pane.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using St = AssessmentLifecycleStage;
using vondi::ProcessingStatus;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) { set_name("demo-screen"); }
};

std::vector<vondi::AssessmentFilePtr> demoFiles(std::vector<std::pair<const char*, ProcessingStatus>> entries) {
    std::vector<vondi::AssessmentFilePtr> out;
    for (auto [name, status] : entries) {
        auto file = std::make_shared<vondi::AssessmentFile>("file-" + std::to_string(out.size()));
        file->name = name;
        file->status = status;
        out.push_back(file);
    }
    return out;
}

AssessmentGuidedPaneInputs demoInputs(St stage, std::vector<vondi::AssessmentFilePtr> files) {
    AssessmentGuidedPaneInputs in;
    in.stage = stage;
    in.files = std::move(files);
    in.inspectionCount = 1;
    in.onUploadFiles = [] {};
    in.onFilesDropped = [](const std::vector<std::string>&) {};
    in.sourceActions = {{"From Assessments", 0xE0D7, [](Gtk::Widget&) {}},
                        {"From Records", 0xE0D2, [](Gtk::Widget&) {}},
                        {"Attach site visit", 0xE0BA, [](Gtk::Widget&) {}}};
    in.uploadHint = "Max file size: 50MB. Multiple files allowed.";
    in.onRetryIndex = [](const vondi::AssessmentFilePtr&) {};
    in.onGenerateSummary = [] {};
    in.onRunAssessment = [] {};
    in.onInstructAgent = [] {};
    in.onFollowInChat = [] {};
    in.onWaitForIndexingChanged = [](bool) {};
    in.waitForIndexing = true;
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.guidedpanedemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(std::nullopt, demo::darkRequested() ? vondi::Brightness::dark
                                                                                  : vondi::Brightness::light,
                                              vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    testing_support::DemoSession session(backend);
    auto controller = session.container().read(vondi::goAgentSessionControllerProvider("demo").notifier());

    Gtk::Window window;
    window.set_title("guided pane");
    window.set_default_size(1280, 900);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);

    const auto threeFiles = demoFiles({{"A-101 Ground floor plan.pdf", ProcessingStatus::succeeded},
                                       {"Scope of works rev C.docx", ProcessingStatus::inProgress},
                                       {"Supplier quote 0417.xlsx", ProcessingStatus::errored}});
    auto* pane = Gtk::manage(new AssessmentGuidedPane(screen->scopes().ref(), demoInputs(St::create, {})));
    screen->pack_start(*pane, true, true);
    window.show_all();

    auto running = [&](bool basic) {
        controller->copyState({.runtimeStatus = vondi::SessionRuntimeStatus::running,
                               .agentStatus = vondi::AgentStatus::toolCalling,
                               .currentTool = std::string("measure_pdf_geometry"),
                               .currentToolContext = std::string("A-101 Ground floor plan.pdf, page 2")});
        auto in = demoInputs(St::running, threeFiles);
        in.isBasicAssessment = basic;
        in.tracksIndexing = !basic;
        in.runActive = true;
        in.runActivity = guidedRunActivityOf(controller->state());
        return in;
    };
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] { demo::snapshot(window, out + "/create.png"); },
        [&] {
            pane->setInputs(demoInputs(St::addInputs, demoFiles({{"A-101 Ground floor plan.pdf", ProcessingStatus::queued},
                                                                  {"Scope of works rev C.docx", ProcessingStatus::notStarted}})));
        },
        [&] { demo::snapshot(window, out + "/add_inputs.png"); },
        [&] { pane->setInputs(demoInputs(St::indexing, threeFiles)); },
        [&] { demo::snapshot(window, out + "/indexing.png"); },
        [&] {
            auto in = demoInputs(St::ready, demoFiles({{"A-101 Ground floor plan.pdf", ProcessingStatus::succeeded},
                                                        {"Scope of works rev C.docx", ProcessingStatus::succeeded}}));
            in.onWaitForIndexingChanged = nullptr;
            pane->setInputs(in);
        },
        [&] { demo::snapshot(window, out + "/ready.png"); },
        [&] {
            auto in = running(false);
            in.runActivity->currentTool = "read_file";
            pane->setInputs(in);
        },
        [&] { pane->setInputs(running(false)); },
        [&] {}, [&] {}, [&] {},
        [&] { demo::snapshot(window, out + "/running.png"); },
        [&] { pane->setInputs(demoInputs(St::create, {})); },
        [&] { pane->setInputs(running(true)); },
        [&] {}, [&] {},
        [&] { demo::snapshot(window, out + "/running_basic.png"); },
        [&] {
            pane->setInputs(demoInputs(St::ready, threeFiles));
            engine::unawaited(AgentInstructionDialog::show(*screen));
        },
        [&] {
            if (auto* field = dynamic_cast<Gtk::TextView*>(
                    testing_support::findByName(window, "agent_instruction_field")))
                field->get_buffer()->set_text("Price only the concrete package for now, and list what is excluded.");
        },
        [&] { demo::snapshot(window, out + "/instruction.png"); },
        [&] { overlay->closeTop(); },
        [&] { window.resize(400, 900); },
        [&] { pane->setInputs(demoInputs(St::indexing, threeFiles)); },
        [&] {},
        [&] {},
        [&] {
            demo::snapshot(window, out + "/narrow_indexing.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
