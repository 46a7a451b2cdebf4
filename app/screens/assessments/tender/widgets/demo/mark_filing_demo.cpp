// The two chips at the bottom-left of a page, the tray with a staged
// proposal, the unsourced list and the candidate dialog with its messages,
// saved as PNG files:
//   mark_filing_chips.png       the chips
//   mark_filing_tray.png        the uncounted-marks tray
//   mark_filing_unsourced.png   the unsourced-items list
//   mark_filing_candidates.png  the candidate dialog after a bad "File"
//   mark_filing_card.png        the filing card for a saved mark, with its preview
//   mark_filing_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/tender/widgets/candidate_filing_dialog.h"
#include "app/screens/assessments/tender/widgets/mark_filing_card.h"
#include "app/screens/assessments/tender/widgets/uncounted_marks_chip.h"
#include "app/screens/assessments/tender/widgets/unsourced_items_chip.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_style.h"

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
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8) { set_name("demo-screen"); }
};

Json mark(const std::string& id, const std::string& label, const std::string& reason, double value,
          const std::string& unit) {
    return Json{{"annotationId", id}, {"label", label}, {"fileName", "plan.pdf"}, {"page", 2},
                {"reason", reason}, {"reading", Json{{"value", value}, {"unit", unit}}}};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.markfilingdemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(
        std::nullopt, demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    Json staged = mark("m1", "North wall W2", "linked_to_nothing", 12.5, "m");
    staged["stagedProposalId"] = "p1";
    backend.on("GET", "/go-api/assessments/a1/uncounted-marks",
               Reply::json(200, Json{{"marks", Json::array({staged, mark("m2", "Bedroom 2 floor", "headings_only", 14.25, "m2"),
                                                            mark("m3", "", "leaves_locked", 3, "ea")})}}));
    Json skirting{{"id", "li3"}, {"name", "Skirting"}, {"quantity", 4}, {"unit", "ea"}};
    Json walls{{"id", "li2"}, {"name", "Internal walls"}, {"quantity", 2.5}, {"childLineItems", Json::array({skirting})}};
    backend.on("GET", "/go-api/assessments/a1/line-items-tree",
               Reply::json(200, Json{{"allItems", Json::array({Json{{"id", "li1"}, {"name", "Ground floor"},
                                                                    {"childLineItems", Json::array({walls})}}})},
                                     {"quantitySources", Json{{"li1", "formula"}, {"li2", "none"}, {"li3", "none"}}}}));
    Json written{{"lineItemName", "Internal walls"}, {"item", "Wall lining"}, {"unit", "m2"}, {"value", 33.75},
                 {"formula", "12.50 * 2.70"}, {"heightWritten", Json::array({"2.7"})}};
    Json skirtingRow{{"lineItemName", "Skirting"}, {"item", "Skirting"}, {"unit", "m"}, {"value", 12.5},
                     {"pending", "needs a height"}};
    backend.on("POST", "/go-api/assessments/a1/marks/m1/file",
               Reply::json(200, Json{{"message", "ok"}, {"reading", Json{{"value", 12.5}, {"unit", "m"}}},
                                     {"rows", Json::array({written, skirtingRow})},
                                     {"removed", Json::array({Json{{"item", "Wall lining"}, {"value", 3}, {"unit", "m2"},
                                                                   {"lineItemNames", Json::array({"Ground floor"})}}})},
                                     {"notes", Json::array({"The door opening is left in."})}}));
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("mark filing");
    window.set_default_size(900, 720);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    auto* page = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 8));
    page->setLook({.fill = theme.colorScheme.surfaceContainerHighest});
    page->set_border_width(12);
    auto* corner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    corner->set_valign(Gtk::ALIGN_END);
    corner->set_halign(Gtk::ALIGN_START);
    corner->pack_start(*Gtk::manage(new UncountedMarksChip(screen->scopes().ref(), "a1", [](const UncountedMark&) {}, [] {})),
                       false, false);
    corner->pack_start(*Gtk::manage(new UnsourcedItemsChip(screen->scopes().ref(), "a1", [](const vondi::LineItemPtr&) {})),
                       false, false);
    page->pack_start(*corner, true, true);
    screen->pack_start(*page, true, true);
    window.add(*toasts);
    window.show_all();

    TakeoffType brick;
    brick.name = "Brick veneer";
    brick.shape = "line";
    brick.kind = "wall";
    brick.mark = "W1";
    brick.marks = 3;
    brick.lineItemId = "li2";
    TakeoffTypes types;
    types.types = {brick};
    std::vector<DrawingCandidate> picked(2);
    picked[0].id = "c1";
    picked[0].lengthM = 2.5;
    picked[1].id = "c2";
    picked[1].lengthM = 1.25;

    auto waitFor = [&](const char* name) {
        testing_support::pumpUntil([&] { return testing_support::findByName(window, name) != nullptr; });
    };
    std::vector<std::function<void()>> steps = {
        [&] { waitFor("unsourced_items_chip"); waitFor("uncounted_marks_chip"); },
        [&] { demo::snapshot(window, out + "/mark_filing_chips.png"); },
        [&] { testing_support::click(window, "uncounted_marks_chip"); },
        [&] {},
        [&] { demo::snapshot(window, out + "/mark_filing_tray.png"); },
        [&] { testing_support::click(window, "uncounted_marks_tray_close"); },
        [&] { testing_support::click(window, "unsourced_items_chip"); },
        [&] {},
        [&] { demo::snapshot(window, out + "/mark_filing_unsourced.png"); },
        [&] { testing_support::click(window, "unsourced_items_list_close"); },
        [&] { engine::unawaited(showCandidateFilingDialog(*page, 4, types, picked)); },
        [&] {
            if (auto* height = dynamic_cast<Gtk::Entry*>(testing_support::findByName(window, "candidate-filing-height")))
                height->set_text("inf");
            testing_support::click(window, "candidate-filing-submit");
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/mark_filing_candidates.png"); },
        [&] { testing_support::click(window, "candidate-filing-cancel"); },
        [&] {
            engine::unawaited(fileMarkWithCard("m1", "a1", *page, "North wall W2", MarkReading{12.5, "m"},
                                               screen->scopes().ref()));
        },
        [&] { waitFor("mark_filing_pick_li2"); testing_support::click(window, "mark_filing_pick_li2"); },
        [&] { testing_support::click(window, "mark_filing_kind_wall"); },
        [&] {
            if (auto* thickness = dynamic_cast<Gtk::Entry*>(testing_support::findByName(window, "mark_filing_thickness")))
                thickness->set_text("90");
        },
        [&] { waitFor("mark_filing_preview"); },
        [&] {
            // The preview sits under the fold of the card's scroll area.
            if (auto* body = dynamic_cast<Gtk::ScrolledWindow*>(testing_support::findByName(window, "mark_filing_body"))) {
                auto adjustment = body->get_vadjustment();
                adjustment->set_value(adjustment->get_upper());
            }
        },
        [&] {}, 
        [&] {
            demo::snapshot(window, out + "/mark_filing_card.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
