// The assessment header, its pricing bar and the assessment cards over a
// loopback backend, saved as PNG files: header_desktop.png (the run pill with
// its dot, the project spinner, the pricing bar, list and grid cards),
// card_menu.png (a card's actions menu), duplicate_dialog.png,
// delete_dialog.png and mobile_menu.png (the header's menu at 600 px).
//   assessment_header_card_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/assessment_card.h"
#include "app/screens/assessments/widgets/assessment_client_pricing_bar.h"
#include "app/screens/assessments/widgets/assessment_header.h"
#include "app/screens/assessments/widgets/assessment_header_chrome.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/tab_controller.h"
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
#include "vondi_common/theme/icons/material_icons.h"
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
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) { set_name("demo-screen"); }
};

Json owner(const std::string& first, const std::string& last) {
    return Json::object({{"id", "r1"},
                         {"role", "OWNER"},
                         {"user", Json::object({{"id", "u1"}, {"firstName", first}, {"lastName", last},
                                                {"email", "ann@example.test"}})}});
}

vondi::AssessmentPtr assessment(const std::string& id, const std::string& name, const std::string& category,
                                const std::string& status, const std::string& description) {
    return vondi::Assessment::fromJson(Json::object({{"id", id},
                                                     {"name", name},
                                                     {"category", category},
                                                     {"status", status},
                                                     {"description", description},
                                                     {"updatedAt", "2026-12-14T09:30:00Z"},
                                                     {"userRoles", Json::array({owner("Ann", "Lee")})}}));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.headercarddemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/custom-prompts", Reply::json(200, Json::object({{"customPrompts", Json::array()}})));
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("assessment header and cards");
    window.set_default_size(1180, 760);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);

    auto shown = vondi::Assessment::fromJson(Json::object(
        {{"id", "asm-1042"},
         {"name", "14 Elm Street storm damage"},
         {"category", "DAMAGEASSESSMENT"},
         {"createdAt", "2026-01-05T09:00:00Z"},
         {"dateInspected", "2026-03-10T09:00:00Z"},
         {"client", Json::object({{"uid", "c1"}, {"name", "Harbour Mutual Insurance"}})},
         {"priceLists", Json::array({Json::object({{"id", "p1"}, {"name", "Harbour 2026 rates"}, {"priority", 2}}),
                                     Json::object({{"id", "p2"},
                                                   {"name", "Roofing supplement"},
                                                   {"priority", 1},
                                                   {"priceBasis", "SELL"},
                                                   {"validFrom", "2026-06-01T00:00:00Z"}})})}}));
    auto tabs = std::make_shared<engine::ui::TabController>(4);
    quillory::AssessmentHeaderOptions options{
        .onBack = [] {},
        .onRefresh = [] {},
        .tabController = tabs,
        .tabs = {"Overview", "Line items", "Photos", "Files"},
        .assessmentId = shown->id,
        .assessment = shown,
        .category = shown->category,
        .onRun = [] {},
        .useRunMenu = true,
        .hasUnanalysedImages = true,
        .onGenerateReport = [] {},
        .onGenerateProject = [] {},
        .isGeneratingProject = true,
        .onEditAssessment = [] {},
        .onShowSnapshots = [] {},
        .onClearChat = [] {},
        .canClearChat = true,
    };
    auto* header = Gtk::manage(new quillory::AssessmentHeader(screen->scopes().ref(), options));
    screen->pack_start(*header, false, false);
    screen->pack_start(*Gtk::manage(new quillory::AssessmentClientPricingBar(shown)), false, false);

    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    body->set_border_width(16);
    auto card = [&](vondi::AssessmentPtr a, vondi::EntityCardLayout layout) {
        return Gtk::manage(new quillory::AssessmentCard(
            screen->scopes().ref(),
            {.assessment = a, .onDelete = [](auto) {}, .onDuplicated = [](auto) {}, .onRefresh = [] {}, .layout = layout}));
    };
    auto* first = card(assessment("asm-1042", "14 Elm Street storm damage", "DAMAGEASSESSMENT", "SUCCEEDED",
                                  "Hail damage to the roof and gutters after the March storm."),
                       vondi::EntityCardLayout::list);
    body->pack_start(*first, false, false);
    body->pack_start(*card(assessment("asm-2210", "Riverside school tender", "TENDERASSESSMENT", "UNDER_REVIEW",
                                      "Refurbishment of the east wing."),
                           vondi::EntityCardLayout::list),
                     false, false);
    auto* grid = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    grid->set_homogeneous(true);
    grid->pack_start(*card(assessment("asm-3001", "Quick roof check", "BASICASSESSMENT", "QUEUED", "Ridge capping only."),
                           vondi::EntityCardLayout::grid));
    grid->pack_start(*card(assessment("asm-3002", "Warehouse fit-out", "PROJECTMANAGEMENT", "DRAFT", ""),
                           vondi::EntityCardLayout::grid));
    grid->pack_start(*card(assessment("asm-3003", "", "general", "ERRORED", "Water ingress in the basement."),
                           vondi::EntityCardLayout::grid));
    body->pack_start(*grid, false, false);
    screen->pack_start(*body, true, true);
    window.add(*toasts);
    window.show_all();

    engine::Future<std::optional<bool>> asked;
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] { demo::snapshot(window, out + "/header_desktop.png"); },
        [&] { first->openMenu(); },
        [&] { demo::snapshot(window, out + "/card_menu.png"); },
        [&] {
            overlay->closeTop();
            first->onMenuSelected("duplicate");
        },
        [&] { demo::snapshot(window, out + "/duplicate_dialog.png"); },
        [&] {
            overlay->closeTop();
            first->onMenuSelected("delete");
        },
        [&] { demo::snapshot(window, out + "/delete_dialog.png"); },
        [&] {
            overlay->closeTop();
            // The cards' grid is wider than 600 px; the narrow look is the header's alone.
            body->hide();
            window.resize(600, 760);
        },
        [&] {},
        [&] { header->chrome().openMobileMenu(); },
        [&] {
            demo::snapshot(window, out + "/mobile_menu.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
