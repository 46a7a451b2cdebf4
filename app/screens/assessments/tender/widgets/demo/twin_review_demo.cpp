// The model element's card and the review items panel over the seeded tender,
// saved as PNG files (with DEMO_DARK=1 in the dark theme, names ending "_dark"):
//   popover_expanded.png   every section of the card open, the link editor searched
//   chooser.png            "Which measurement?" for a line item priced in no mark's unit
//   popover_read_only.png  the same element read-only
//   review_idle.png        the review cards as listed
//   review_preview.png     a changed height previewed
//   review_failed.png      an answer the service refused
//   twin_review_demo OUTPUT_DIR
#include "app/screens/assessments/tender/widgets/review_items_panel.h"
#include "app/screens/assessments/tender/widgets/twin_element_popover.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/fake_estate.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_measurement.h"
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
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 16) {
        set_name("demo-screen");
        set_border_width(12);
    }
};

TwinElementMark markOf(const char* id, const char* name, double value, const char* unit, int page,
                       std::vector<std::string> items) {
    TwinElementMark mark;
    mark.markId = id;
    mark.name = name;
    mark.kind = "wall";
    mark.value = value;
    mark.unit = unit;
    mark.page = page;
    mark.lineItemIds = std::move(items);
    return mark;
}

// Partition A on the ground floor plan: a centre line and its face.
TwinElementSelection partition() {
    TwinElementSelection s;
    s.guid = "g-partition-a";
    s.name = "Partition A";
    s.kind = "Partition";
    s.colour = "#E53935";
    s.storey = "L2";
    s.page = 2;
    s.disputed = true;
    s.assumed = {"height"};
    s.figures = {{"Length", "7.9 m", TwinFigureTier::grounded},
                 {"Height", "2.7 m", TwinFigureTier::assumed},
                 {"Face", "19.44 m²", TwinFigureTier::inferred}};
    vondi::LineItemEditState state;
    state.source = "agent";
    state.byName = "Oxa";
    state.locked = true;
    s.editState = state;
    s.marks = {markOf("te-mk-wall", "Partition A centre line", 7.9, "m", 2, {"li-te-studs"}),
               markOf("te-mk-wall-face", "Partition A face", 21.33, "m2", 2, {"li-te-board"})};
    s.markId = "te-mk-wall";
    s.componentId = "cmp-partition";
    s.lineItemIds = {"li-te-studs", "li-te-board"};
    s.focusLineItemId = "li-te-studs";
    s.value = 7.9;
    s.unit = "m";
    TwinFace face;
    face.baseZ = 0;
    face.topZ = 2.7;
    face.grossM2 = 21.33;
    face.totalM2 = 19.44;
    face.openings = {{.areaM2 = 1.89, .name = "D01"}};
    s.face = face;
    s.planes = {{"L2", 0.0, 21.33}, {"L3", 1.2, std::nullopt}};
    TwinEditable editable;
    TwinEditableFigure length;
    length.field = TwinEditableField::length;
    length.value = 7.9;
    length.measurementId = "ms-wall";
    length.label = "Centre line";
    length.unit = "m";
    TwinEditableFigure height;
    height.field = TwinEditableField::height;
    height.value = 2.7;
    height.label = "Height";
    height.unit = "m";
    height.editState = state;
    editable.figures = {length, height};
    s.editable = editable;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const std::string suffix = demo::darkRequested() ? "_dark" : "";
    auto app = Gtk::Application::create("app.quillory.twinreviewdemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(
        std::nullopt, demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light,
        vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    // Ahead of the seeded answers: a one-face board is refused, as the service refuses an answer it cannot file.
    backend.on("POST", "/go-api/assessments/:id/review-items/answer", [](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        const Json* facts = body.findMember("facts");
        const Json* faces = facts ? facts->findMember("partition.board_both_faces") : nullptr;
        if (faces && faces->is_boolean() && !faces->get<bool>()) {
            return Reply::json(400, Json{{"error", "Board on one face needs the lining schedule first."}});
        }
        const bool preview = body.value("preview", false);
        Json rows = Json::array({Json{{"item", "Metal stud partition"}, {"unit", "m2"}, {"value", 24.49}}});
        Json removed = Json::array({Json{{"item", "Metal stud partition"}, {"unit", "m2"}, {"value", 21.33}}});
        return Reply::json(200, Json{{"results", Json::array({Json{{"filing", Json{{"message", ""}, {"rows", rows},
                                                                                  {"removed", removed}}}}})},
                                     {"applied", preview ? 0 : 1},
                                     {"preview", preview}});
    });
    auto estate = std::make_shared<const testing_support::FakeEstate>(testing_support::FakeEstate::seeded());
    testing_support::serveEstate(estate, backend, nullptr);
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("element card and review items");
    window.set_default_size(1180, 980);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);

    auto* left = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    left->set_size_request(440, -1);
    screen->pack_start(*left, false, false);
    auto* panel = Gtk::manage(new ReviewItemsPanel(screen->scopes().ref(), "asm-tender", [](const vondi::SourceAnchor&) {}));
    panel->set_size_request(640, -1);
    screen->pack_start(*panel, true, true);

    TwinElementPopover* card = nullptr;
    auto place = [&](bool readOnly) {
        if (card) left->remove(*card);
        TwinElementPopoverInputs in;
        in.assessmentId = "asm-tender";
        in.selection = partition();
        in.readOnly = readOnly;
        auto* evidence = Gtk::manage(new Gtk::Label("GA-101 Sections, page 2"));
        evidence->set_xalign(0);
        in.evidence = evidence;
        in.onClose = [] {};
        in.onRestateFigure = [](TwinEditableFigure, double) { return engine::makeReadyFuture(); };
        in.onOpenProperties = [] {};
        in.onOpenDrawing = [] {};
        in.onEditOnDrawing = [] {};
        in.onDelete = [] { return engine::makeReadyFuture(); };
        in.onOpenDetails = [](std::string) {};
        in.onChanged = [] {};
        card = Gtk::manage(new TwinElementPopover(screen->scopes().ref(), std::move(in)));
        left->pack_start(*card, true, true);
        card->show_all();
    };
    place(false);
    window.show_all();

    auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    auto expand = [&](const std::string& name) {
        if (auto* expander = dynamic_cast<Gtk::Expander*>(find(name))) expander->set_expanded(true);
    };
    auto tap = [&](const std::string& name) {
        if (auto* widget = find(name)) testing_support::tap(*widget);
    };
    auto shot = [&](const std::string& name) {
        demo::hideTooltips();
        demo::snapshot(window, out + "/" + name + suffix + ".png");
    };
    std::vector<std::function<void()>> steps = {
        [&] {
            expand("twin_popover_prices");
            expand("twin_popover_measurement");
            expand("twin_popover_evidence");
        },
        [&] { expand("twin_popover_link"); },
        [&] {
            if (auto* search = dynamic_cast<Gtk::Entry*>(find("twin_link_search"))) search->set_text("  PLASTER");
        },
        [&] {},
        [&] { shot("popover_expanded"); },
        [&] {
            if (auto* search = dynamic_cast<Gtk::Entry*>(find("twin_link_search"))) search->set_text("site");
        },
        [&] { tap("twin_link_item_li-te-site"); },
        [&] {},
        [&] { shot("chooser"); },
        [&] {
            tap("twin_mark_chooser_cancel");
            place(true);
        },
        [&] {
            expand("twin_popover_prices");
            expand("twin_popover_measurement");
            expand("twin_popover_evidence");
        },
        [&] { shot("popover_read_only"); },
        [&] { shot("review_idle"); },
        [&] { tap("review_item_option_rv-te-height_partition.height_m_3.1"); },
        [&] {},
        [&] { shot("review_preview"); },
        [&] { tap("review_item_option_rv-te-height_partition.board_both_faces_No"); },
        [&] {},
        [&] { shot("review_failed"); },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
