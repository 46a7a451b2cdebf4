// The run control and its surroundings over a loopback backend, saved as PNG
// files: run_menu.png (the header pill's menu with two saved prompts),
// run_cta.png (the chat's "Run Assessment" bar), detection_prompt.png (the
// scope instructions dialog with text typed) and run_failed.png (the
// "Assessment Failed" dialog of a run the server refused).
//   assessment_run_actions_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/screens/assessments/widgets/run_assessment_menu_button.h"
#include "app/screens/assessments/widgets/run_detection_prompt_dialog.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12) {
        set_name("demo-screen");
        set_border_width(16);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.runactionsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/custom-prompts",
               Reply::json(200, Json::object({{"customPrompts",
                                               Json::array({Json::object({{"id", "p1"},
                                                                          {"name", "Roof and gutters only"},
                                                                          {"content", "Only the roof"}}),
                                                            Json::object({{"id", "p2"},
                                                                          {"name", "Quick estimate for the insurer"},
                                                                          {"content", "Be quick"}})})}})));
    backend.on("GET", "/go-api/assessments/:id/line-items-tree",
               Reply::json(200, Json::object({{"allItems", Json::array()}})));
    backend.on("POST", "/go-api/assessment/:id/run",
               Reply::json(503, Json::object({{"detail", "No worker is free to run this assessment right now"}})));
    testing_support::DemoSession session(backend);
    const auto& container = session.shared();

    Gtk::Window window;
    window.set_title("assessment run actions");
    window.set_default_size(900, 620);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_markup("<big><b>14 Elm Street storm damage</b></big>");
    header->pack_start(*title, false, false);
    auto* trigger = Gtk::manage(new quillory::RunMenuTrigger(false));
    auto* run = Gtk::manage(new quillory::RunAssessmentMenuButton(screen->scopes().ref(), "asm-damage",
                                                                 std::string("DAMAGEASSESSMENT"), *trigger));
    header->pack_end(*run, false, false);
    screen->pack_start(*header, false, false);
    auto* spacer = Gtk::manage(new Gtk::Label("The chat of the assessment is empty."));
    spacer->set_vexpand(true);
    screen->pack_start(*spacer, true, true);
    screen->pack_start(*Gtk::manage(new quillory::AssessmentChatRunCta(screen->scopes().ref(), "asm-damage")), false,
                       false);
    window.add(*toasts);
    window.show_all();

    auto detail = container->read(quillory::assessmentDetailControllerProvider("asm-damage").notifier());
    auto record = std::make_shared<vondi::Assessment>("asm-damage");
    record->category = "DAMAGEASSESSMENT";
    detail->setState(detail->state().copyWith({.assessment = record}));

    engine::Future<std::optional<std::string>> asked;
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] { run->clicked(); },
        [&] { demo::snapshot(window, out + "/run_menu.png"); },
        [&] { overlay->closeTop(); },
        [&] { demo::snapshot(window, out + "/run_cta.png"); },
        [&] { asked = quillory::RunDetectionPromptDialog::show(*screen); },
        [&] {
            if (auto* field = dynamic_cast<Gtk::TextView*>(testing_support::findByName(window, "detection-prompt-field"))) {
                field->get_buffer()->set_text("Take off the roof sheeting and the gutters on the north side only.");
            }
        },
        [&] { demo::snapshot(window, out + "/detection_prompt.png"); },
        [&] {
            overlay->closeTop();
            engine::unawaited(quillory::runAssessmentFromMenu(
                screen->scopes().ref(), quillory::WidgetHandle::ofView(*screen, screen->scopes()), "asm-damage",
                std::string("DAMAGEASSESSMENT")));
        },
        [&] {},
        [&] {
            demo::snapshot(window, out + "/run_failed.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
