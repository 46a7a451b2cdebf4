// The takeoff schedule panel and the component properties card, saved as PNG files:
//   schedule.png       a folded and an open layer, with the selected-item banner
//   wall_open.png      an open wall with its derived quantity and fact rows
//   card_one.png       the dialog card for one wall, after a Save with nothing changed
//   card_two.png       the dialog card for two picked walls, after a Save with a bad thickness
//   card_in_place.png  the in-place card of a window while it saves
//   takeoff_schedule_demo OUTPUT_DIR
#include "app/screens/assessments/tender/widgets/component_properties_card.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 12) {
        set_name("demo-screen");
    }
};

Json layer(const std::string& name, const std::string& colour, Json marks, double total) {
    return Json::object({{"name", name}, {"colour", colour}, {"marks", std::move(marks)},
                         {"totals", Json::array({Json::object({{"value", total}, {"unit", "m"}})})}});
}

Json wallMark(const std::string& id, int page, const std::string& takeoff, const std::string& typeMark) {
    return Json::object(
        {{"id", id},
         {"page", page},
         {"name", "External wall " + id},
         {"quantity", "12.4 m"},
         {"takeoff", takeoff},
         {"lineItemIds", Json::array({"li1"})},
         {"componentUID", "wall-" + id},
         {"derived", Json::array({Json::object({{"id", "d" + id}, {"item", "Brick veneer"}, {"value", 29.76},
                                                {"unit", "m2"}, {"tier", "derived"},
                                                {"formula", "12.4 m x 2.4 m"}})})},
         {"component",
          Json::object({{"kind", "wall"},
                        {"mark", typeMark},
                        {"section", Json::object({{"basis", "assumed"},
                                                  {"reason", "Typical brick veneer build-up"},
                                                  {"layers", Json::array({Json::object({{"material", "brick"},
                                                                                        {"thickness_mm", 110},
                                                                                        {"basis", "drawing"}}),
                                                                          Json::object({{"material", "cavity"},
                                                                                        {"thickness_mm", 50},
                                                                                        {"basis", "assumed"}}),
                                                                          Json::object({{"material", "timber frame"},
                                                                                        {"thickness_mm", 90},
                                                                                        {"basis", "assumed"}})})}})},
                        {"z", Json::object({{"height_mm", 2400}, {"basis", "drawing"}, {"witness", "Section A-A"}})}})}});
}

Json schedule() {
    Json walls = Json::array({wallMark("w1", 2, "Walls north", "W1"), wallMark("w2", 3, "Walls south", "W2")});
    Json disputed = wallMark("w3", 3, "Garage", "W1");
    disputed["disputed"] = true;
    disputed["drawingAreaM2"] = 14.2;
    disputed["drawingRing"] = Json::parse("[[0,0],[4,0],[4,3]]");
    disputed["repeats"] = Json::array({Json::object({{"id", "w1"}, {"name", "External wall w1"}, {"layer", "Walls"}}),
                                       Json::object({{"id", "x"}, {"name", "Old run"}, {"layer", ""}})});
    walls.push_back(disputed);
    walls.push_back(Json::object({{"id", "w4"}, {"page", 3}, {"name", "Fence run"}, {"quantity", "8 m"},
                                  {"takeoff", "Fence"}}));
    walls.push_back(Json::object({{"id", "w5"}, {"page", 3}, {"name", "Fence run 2"}, {"quantity", "8 m"},
                                  {"takeoff", "fence"}}));
    Json pipes = Json::array();
    for (int i = 0; i < 8; ++i) {
        pipes.push_back(Json::object({{"id", "p" + std::to_string(i)}, {"page", 4}, {"name", "Pipe " + std::to_string(i)},
                                      {"quantity", "3 m"}, {"takeoff", "Run " + std::to_string(i)},
                                      {"lineItemIds", Json::array({"li1"})},
                                      {"component", Json::object({{"kind", "pipe"}})}}));
    }
    return Json::object({{"layers", Json::array({layer("Drainage", "#1e88e5", pipes, 24),
                                                 layer("Walls", "#12ab3C", walls, 53.2)})},
                         {"pages", Json::array({2, 3, 4})},
                         {"marks", 13},
                         {"disputed", 1},
                         {"repeated", 1}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.takeoffscheduledemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/assessments/a1/files/f1/takeoff", Reply::json(200, schedule()));
    backend.on("GET", "/go-api/assessments/a1/twin/manifest", Reply::json(404, Json::object()));
    backend.on("PATCH", "/go-api/assessments/a1/component-sections", Reply::never());
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("takeoff schedule");
    window.set_default_size(1280, 900);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);

    TakeoffSchedulePanelInputs inputs;
    inputs.assessmentId = "a1";
    inputs.fileId = "f1";
    inputs.hiddenLayers = std::set<std::string>{};
    inputs.hiddenOverlayIds = std::set<std::string>{"w5"};
    inputs.comparedMarkId = "w3";
    auto* panel = Gtk::manage(new TakeoffSchedulePanel(screen->scopes().ref(), inputs));
    panel->set_size_request(760, -1);
    screen->pack_start(*panel, false, false);

    auto* side = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    side->set_size_request(420, -1);
    screen->pack_start(*side, false, false);
    window.add(*toasts);
    window.show_all();

    auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    auto tap = [&](const std::string& name) {
        if (auto* widget = find(name)) testing_support::tap(*widget);
    };
    std::vector<std::function<void()>> steps = {
        [&] { session.ref().read(selectedLineItemIdProvider("a1").notifier())->select("li1"); },
        [&] {},
        [&] { demo::snapshot(window, out + "/schedule.png"); },
        [&] { tap("takeoff_schedule_mark_w1"); },
        [&] {},
        [&] { demo::snapshot(window, out + "/wall_open.png"); },
        [&] { tap("takeoff_schedule_properties_w1"); },
        [&] {},
        [&] { tap("component_section_save"); },
        [&] { demo::snapshot(window, out + "/card_one.png"); },
        [&] {
            overlay->closeTop();
            if (auto* pick = dynamic_cast<Gtk::CheckButton*>(find("takeoff_schedule_section_pick_w1"))) pick->set_active(true);
        },
        [&] {
            if (auto* pick = dynamic_cast<Gtk::CheckButton*>(find("takeoff_schedule_section_pick_w2"))) pick->set_active(true);
        },
        [&] {},
        [&] { tap("takeoff_schedule_section_picks_edit"); },
        [&] {},
        [&] {
            if (auto* entry = dynamic_cast<Gtk::Entry*>(find("component_section_thickness_1"))) entry->set_text("1,5");
            tap("component_section_save");
        },
        [&] { demo::snapshot(window, out + "/card_two.png"); },
        [&] {
            overlay->closeTop();
            ComponentPropertiesInputs in;
            in.component.kind = "window";
            in.component.mark = "WN2";
            in.component.frame = TakeoffComponentFrame{.widthMm = 1200, .heightMm = 1500, .panels = 2,
                                                       .frameLayer = "timber frame", .basis = "drawing"};
            in.kind = "window";
            in.typeMark = "WN2";
            in.markIds = {"win1"};
            in.sheetLabel = "Page 3";
            in.onSave = [](ComponentPropertiesEdit) {};
            in.onCancel = [] {};
            in.saving = true;
            auto* card = Gtk::manage(new ComponentPropertiesCard(screen->scopes().ref(), in));
            side->pack_start(*card, true, true);
            side->show_all();
        },
        [&] {},
        [&] {
            demo::snapshot(window, out + "/card_in_place.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
