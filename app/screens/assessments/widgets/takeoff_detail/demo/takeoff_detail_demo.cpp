// A rich take-off detail panel twice, exact mode off on the left and on on
// the right, saved as a PNG in OUTPUT_DIR:
//   takeoff_detail_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look:
//   takeoff_detail_dark.png, else takeoff_detail_light.png)
#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "engine/async/future.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_section.h"

#include <gtkmm.h>

#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

using namespace quillory;

namespace {

// The label shows itself, so it is visible even when it is added after the window's show_all().
Gtk::Widget* demoLabel(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->show();
    return label;
}

// One row for the related list: where else the material is used and what it sells for there.
vondi::MaterialUsage demoUse(std::string uid, std::string usedIn, double sellCost) {
    vondi::MaterialUsage use;
    use.uid = std::move(uid);
    use.usedIn = std::move(usedIn);
    use.sellCost = sellCost;
    return use;
}

// Each call builds a fresh set with its own items and to-dos, so the two panels in main() share no
// objects through their inputs. The values are tied to each other by hand: the measurement ids,
// the quantity 58.44 and the length 24.35 recur in the steps, facts and references below.
LineItemTakeoffDetailInputs demoInputs() {
    LineItemTakeoffDetailInputs in;
    in.item = vondi::LineItem("li-204");
    in.item.name = "13 mm plasterboard, internal walls";
    // The ids 0xa1 and 0xb2 are what the {0xa1} and {0xb2} placeholders in the facts refer to. The
    // first name holds an underscore and an asterisk, which Markdown would read as emphasis marks.
    in.item.measurements = {vondi::AssessmentMeasurement("0xa1", "North_wall*run", 24.35, "m"),
                            vondi::AssessmentMeasurement("0xb2", "Wall height", 2.4, "m")};
    {
        // A reference into the vector, so measurements must not grow or be reassigned while this
        // block uses it.
        auto& run = in.item.measurements[0];
        run.clause = "Walls measured net, both faces";
        run.contextFact = "Internal partitions, ground floor";
        run.gap = "Stair void wall not dimensioned on A-101.";
        // The steps trace the area: 24.35 m of wall times 2.4 m of height is 58.44 m2, less
        // openings of 0, and the ceil step then takes it to 59. Their order in run.steps is the
        // order of the calculation.
        vondi::QuantityStep length("measurement");
        length.ref = "0xa1";
        length.label = "Wall run";
        length.value = 24.35;
        length.unit = "m";
        length.tier = "measured";
        vondi::QuantityStep height("number");
        height.op = "*";
        height.label = "Wall height";
        height.value = 2.4;
        height.unit = "m";
        height.tier = "assumed";
        // A group has steps of its own: the inner doors are added up first and the group's minus
        // sign then applies to their sum, here 0, so nothing comes off the area.
        vondi::QuantityStep openings("group");
        openings.op = "-";
        openings.label = "Openings";
        vondi::QuantityStep door("measurement");
        door.op = "+";
        door.label = "Doors";
        door.value = 0;
        door.unit = "m2";
        door.tier = "derived";
        openings.steps = {door};
        vondi::QuantityStep round("function");
        round.op = "ceil";
        round.running = 59;
        run.steps = {length, height, openings, round};
        // Replaces the 24.35 m that the constructor set, since this measurement now stands for the
        // whole area and no longer for the length alone.
        run.value = 58.44;
        run.unit = "m2";
    }
    in.item.quantity = 58.44;
    in.item.unit = "m2";
    in.item.unitPrice = 32.5;
    in.item.discount = 0.05;
    in.item.margin = 0.15;
    in.item.lineItemType = "MATERIAL";
    in.item.costSource = "SUPPLIER_QUOTE";
    in.item.confidenceScore = 0.82;
    in.item.qtyGrounding = "grounded";
    in.item.costGrounding = "inferred";
    vondi::LineItemFinding lump("LUMP_SUM_NOT_SPLIT");
    lump.madeOf = {"MATERIAL", "LABOUR"};
    in.item.findings = {lump};
    // The after value is the item's present quantity, so the change reads as 52.1 to 58.44, a rise
    // of 6.34 m2.
    vondi::LineItemLastChange change;
    change.before = 52.1;
    change.after = 58.44;
    change.costBefore = 1890;
    change.costAfter = 2118;
    change.markIds = {"m1", "m2", "m3"};
    change.changedByKind = "agent";
    // 300000000 microseconds are five minutes. Counting back from the clock keeps the change
    // equally old on each run, where a fixed time would drift.
    change.at = vondi::DateTime::fromMicrosecondsSinceEpoch(vondi::DateTime::now().microsecondsSinceEpoch() - 300000000, true);
    in.item.lastChange = change;
    in.facts.rateBasis = "Board 2.4 × 1.2 m\nScrews and adhesive\nStopping compound\nTape\nLabour 0.35 h/m²";
    in.facts.wastage = "10% for offcuts";
    in.modifiedByLabel = "Sam Reid";
    // Two to-dos, one still waiting for input and one already confirmed, so that both states are
    // in the data. The task has to be created before its name can be set, as it is held by
    // pointer.
    AssessmentTodo open;
    open.task = std::make_shared<vondi::LineItem>("t-1");
    open.task->name = "Confirm the wall height";
    open.todoType = TodoType::check;
    open.details = "The sections show 2.4 m, the elevations 2.7 m.";
    open.status = "NEEDS_INPUT";
    AssessmentTodo settled;
    settled.task = std::make_shared<vondi::LineItem>("t-2");
    settled.task->name = "Board type for wet areas";
    settled.resolution = TodoResolution::confirmed;
    in.todos = {open, settled};
    in.onEditQuantity = [] {};
    in.onDismissLastChange = [] { return engine::makeReadyFuture(); };
    // The placeholder stands next to a literal asterisk, and the run in the next text keeps its
    // trailing zeros, so these strings carry raw notation as well as plain prose.
    in.facts.why = {"The plans show {0xa1} * 1 lined on both faces."};
    in.facts.how = {"Run 24.350000 m × height 2.4 m, openings under 0.5 m² left in."};
    // One entry of three sentences and more than 120 characters, which FactBullets::plan() would
    // cut into three bullets with two shown at first. The 2.4 is not a break, since no space
    // follows its point.
    in.facts.assumptions = {
        "Ceilings are 2.4 m throughout the ground floor. Openings under half a square metre "
        "stay in the area. Both faces are lined unless the schedule says otherwise."};
    in.facts.inclusions = {"Stopping to level 4", "Corner beads"};
    in.facts.exclusions = {"Painting", "Cornice and skirting"};
    // The second entry is only a space, a blank note among real ones.
    in.facts.notes = {"Check the stair void on sheet A-201 before ordering.", " ",
                      "Wet areas take aqua board; the bathroom walls are measured in line 212.",
                      "Access is through the garage only.", "Deliveries before 9 am."};
    // Mixes placeholders, a TeX passage between dollar signs and plain text in one string; the
    // backslashes are doubled only for C++.
    in.facts.quantityFormula = "Wall area = {0xa1} × {0xb2}, so $A = {0xa1} \\times {0xb2}$ = 58.44 m²";
    vondi::MeasurementRef run("ann-run");
    // resultId is the link back to the first measurement, so it has to equal that measurement's
    // id.
    run.resultId = "0xa1";
    run.label = "North_wall*run";
    in.measurementRefs = {run};
    // These are builders, not widgets: each call makes a new managed label, so none is created
    // until the panel asks for it.
    in.evidence = {[] { return demoLabel("Measurements: North wall run, 24.35 m on A-101"); },
                   [] { return demoLabel("Sources: architectural set rev C"); }};
    in.related = {demoUse("li-12", "Level 1 internal walls", 18234.456), demoUse("li-31", "Garage lining", 2310.5)};
    // The button is shown here because a builder may run after the window's show_all(), which
    // would then not reach it.
    in.headerMenu = [] {
        auto* menu = Gtk::manage(new Gtk::Button("⋯"));
        menu->set_relief(Gtk::RELIEF_NONE);
        menu->show();
        return menu;
    };
    in.onOpenItem = [](const std::string&) {};
    in.onOpenResourceWindow = [] {};
    in.onJumpToMeasurement = [](const vondi::MeasurementRef&) {};
    in.onOpenTodo = [](const AssessmentTodo&) {};
    in.onShowMarks = [](const std::set<std::string>&) {};
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the pictures go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.takeoffdetaildemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    // No provider is overridden, as the panels get their data directly from demoInputs().
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_default_size(1280, 800);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24));
    row->set_border_width(16);
    row->set_homogeneous(true);
    vondi::provideAppTheme(*row, theme);
    // Index 0 is the left panel and index 1 the right one, in packing order; the first step relies
    // on this to switch exact mode on for the right one alone.
    std::vector<LineItemTakeoffDetail*> panels;
    for (int i = 0; i < 2; ++i) {
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* panel = Gtk::manage(new LineItemTakeoffDetail(scope.ref(), demoInputs()));
        scroll->add(*panel);
        row->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
        panels.push_back(panel);
    }
    window.add(*row);
    window.show_all();

    const std::string name = dark ? "takeoff_detail_dark" : "takeoff_detail_light";
    // The steps build on each other: exact mode, the selected step and the opened folds all have
    // to be in place before the first picture, and each later picture follows its own scroll.
    const std::vector<std::function<void()>> steps = {
        [&] { panels[1]->setExact(true); },
        [&] {
            for (auto* panel : panels) {
                panel->selectStep("q1");
                // Searches depth first and returns the first widget with this name, or null. It is
                // a std::function because the lambda has to call itself through a name it can
                // capture.
                std::function<Gtk::Widget*(Gtk::Widget&)> find = [&](Gtk::Widget& root) -> Gtk::Widget* {
                    if (root.get_name() == "takeoff_detail_lastchange_toggle") return &root;
                    if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
                        for (Gtk::Widget* child : c->get_children())
                            if (Gtk::Widget* hit = find(*child)) return hit;
                    }
                    return nullptr;
                };
                // Emits the button's click, so the panel's own handler unfolds the last change
                // just as a press would. A missing toggle gives null and is passed over.
                if (auto* toggle = dynamic_cast<Gtk::Button*>(find(*panel))) toggle->clicked();
            }
        },
        [&] {
            // The as-written fold opened on both, scrolled so the formula shows.
            for (auto* panel : panels) {
                // The same search for another name; the fold is a DocSection, so it is opened
                // through its controller instead of by a click.
                std::function<Gtk::Widget*(Gtk::Widget&)> find = [&](Gtk::Widget& root) -> Gtk::Widget* {
                    if (root.get_name() == "takeoff_detail_as_written") return &root;
                    if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
                        for (Gtk::Widget* child : c->get_children())
                            if (Gtk::Widget* hit = find(*child)) return hit;
                    }
                    return nullptr;
                };
                if (auto* fold = dynamic_cast<vondi::DocSection*>(find(*panel))) fold->controller().expand();
            }
        },
        [&] { demo::snapshot(window, out + "/" + name + ".png"); },
        [&] {
            // The ladder, how solid and the cost.
            for (Gtk::Widget* child : row->get_children()) {
                auto adjustment = dynamic_cast<Gtk::ScrolledWindow*>(child)->get_vadjustment();
                // A fixed offset in pixels that suits the seeded content: adding or removing facts
                // moves what the middle picture shows. GTK clamps it if a panel is too short to
                // scroll that far.
                adjustment->set_value(660);
            }
        },
        [&] { demo::snapshot(window, out + "/" + name + "_middle.png"); },
        [&] {
            for (Gtk::Widget* child : row->get_children()) {
                auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(child);
                auto adjustment = scroll->get_vadjustment();
                // GTK clamps this to the last full page, so each panel ends at its own foot even
                // where their heights differ.
                adjustment->set_value(adjustment->get_upper());
            }
        },
        [&] { demo::snapshot(window, out + "/" + name + "_end.png"); },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, steps, argv);
    // Comes after the run, because the panels hold references obtained from this container's
    // scope.
    container->dispose();
    return status;
}
