// A root group and a sub-group side by side, each with its explanation and
// messages, from a seeded summary and thread, saved as PNGs in OUTPUT_DIR:
//   group_detail_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/takeoff_detail/explain_section.h"
#include "app/screens/assessments/widgets/takeoff_detail/group_detail_view.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/async/future.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/message.h"
#include "vondi_common/project_management/providers/comment_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_section.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quillory;

namespace {

// Replaces the real thread with three fixed messages, whatever assessment or item is asked for, so
// the pictures need no service and come out with the same text each run.
class SeededComments : public vondi::CommentNotifier {
protected:
    engine::Future<std::vector<vondi::MessagePtr>> build(const vondi::CommentQuery& query) override {
        // Takes its strings by value so each can be moved into the message; passing std::nullopt
        // leaves a message without a line item.
        const auto one = [](std::string id, std::string who, std::string text, std::optional<std::string> item,
                            std::optional<std::string> itemName) {
            auto message = std::make_shared<vondi::Message>(std::move(id));
            message->sender = std::move(who);
            message->content = std::move(text);
            message->lineItemId = std::move(item);
            message->lineItemName = std::move(itemName);
            return message;
        };
        // The three messages cover three ties: m1 names c2, a child of the walls group, m2 takes
        // its item from the query itself, and m3 belongs to no item.
        co_return std::vector<vondi::MessagePtr>{
            one("m1", "Agent", "Which board grade applies in the wet areas?", "c2", std::string("Wet area linings")),
            one("m2", "Ann Lee", "Fire-rated board on the corridor walls, please.", query.second, std::nullopt),
            one("m3", "Agent", "Skirting taken from the finishes schedule.", std::nullopt, std::nullopt)};
    }
};

// Builds a leaf or a group, depending on children. Only a leaf keeps the cost: item("l1", ...,
// 4200) gets storedCost 4200 and unitPrice 420. A group ignores the argument, which is why callers
// pass 0 for it.
vondi::LineItemPtr item(std::string id, std::string name, double cost, std::vector<vondi::LineItemPtr> children = {}) {
    auto out = std::make_shared<vondi::LineItem>(std::move(id));
    out->name = std::move(name);
    if (children.empty()) {
        out->storedCost = cost;
        out->unitPrice = cost / 10;
    }
    out->childLineItems = std::move(children);
    return out;
}

// The leaf costs add up to the totals typed into seededSummary: 4200 + 3650 + 980 = 8830 for c1,
// 1500 + 720 = 2220 for c2 and 610 for c3, 11660 in all. Change a cost here and the matching total
// and share there must change too, because nothing computes one from the other.
vondi::LineItemPtr walls() {
    return item("walls", "Internal walls", 0,
                {item("c1", "Plasterboard linings", 0,
                      {item("l1", "13 mm board", 4200), item("l2", "Fire-rated board", 3650), item("l3", "Stopping", 980)}),
                 item("c2", "Wet area linings", 0, {item("l4", "Cement sheet", 1500), item("l5", "Membrane", 720)}),
                 item("c3", "Skirting", 610)});
}

// Fills the summary by hand for one of the two panels. The child ids must be those that walls()
// and the root item in main() use, since an id is all that links a summary row to its line item.
LineItemGroupSummary seededSummary(bool root) {
    LineItemGroupSummary summary;
    const auto child = [](std::string id, std::string name, double quantity, std::string unit, double total,
                          double share, int open, int warnings, int evidence, bool locked) {
        GroupChildSummary c;
        c.id = std::move(id);
        c.name = std::move(name);
        c.quantity = quantity;
        c.unit = std::move(unit);
        c.total = total;
        c.share = share;
        c.openCount = open;
        c.warningCount = warnings;
        c.evidenceCount = evidence;
        c.locked = locked;
        return c;
    };
    // Shares are fractions of the sum of the four totals, 11660 + 6400 + 4300 + 3000 = 25360, so
    // the walls get 11660 / 25360, about 0.46. The four rounded shares add up to 1.
    if (root) {
        summary.children = {child("walls", "Internal walls", 1, "item", 11660, 0.46, 2, 1, 3, false),
                            child("ceil", "Ceilings", 1, "item", 6400, 0.25, 0, 0, 2, true),
                            child("floor", "Floor finishes", 1, "item", 4300, 0.17, 1, 0, 1, false),
                            child("doors", "Doors and hardware", 1, "item", 3000, 0.12, 0, 2, 0, false)};
    } else {
        // Here the shares are of the walls alone: 8830 / 11660 is about 0.76, 2220 / 11660 about
        // 0.19 and 610 / 11660 about 0.05.
        summary.children = {child("c1", "Plasterboard linings", 212.5, "m2", 8830, 0.76, 1, 0, 2, false),
                            child("c2", "Wet area linings", 38, "m2", 2220, 0.19, 1, 1, 1, true),
                            child("c3", "Skirting", 61, "m", 610, 0.05, 0, 0, 0, false)};
    }
    summary.sheets = {{"f-a101", 1, "A-101 Ground floor plan", 14}, {"f-a201", 2, "A-201 Sections", 1}};
    // The ids exercise different cases for the walls panel: c1 and c2 are direct children, l2 sits
    // one level deeper inside c1, and x-outside matches no item in either tree.
    summary.assumptions = {{"Walls are lined both faces unless the plan shows otherwise.", {"c1", "l2"}},
                           {"Wet areas follow the bathroom schedule.", {"c2", "x-outside"}}};
    return summary;
}

// Goes through the JSON parser instead of setting fields, so the to-do is read from the same keys
// that fromJson expects.
AssessmentTodo question(std::string id, std::string name) {
    return AssessmentTodo::fromJson(vondi::Json::object({{"id", id}, {"name", name}, {"status", "NEEDS_INPUT"}}));
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the pictures go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.groupdetaildemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    engine::ProviderContainerOptions options;
    // Overrides have to be in the options before the container is built, because the options are
    // moved into it. The summary override picks by the second half of the key: "root" gets the
    // whole estimate and any other id gets the walls, so the root item below must keep the id
    // "root".
    options.overrides.push_back(lineItemGroupSummaryProvider.overrideWith(
        [](engine::Ref&, const std::pair<std::string, std::string>& key) {
            return engine::makeReadyFuture(seededSummary(key.second == "root"));
        }));
    options.overrides.push_back(vondi::commentProvider.overrideWith([] { return std::make_shared<SeededComments>(); }));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    // The summary and the thread belong to a signed-in user.
    container->setUserScope("demo-user");
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_default_size(1280, 800);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24));
    row->set_border_width(16);
    // Equal widths make the two panels comparable: at the default 1280 pixels, less two 16 pixel
    // borders and the 24 pixel gap, each has about 612.
    row->set_homogeneous(true);
    vondi::provideAppTheme(*row, theme);
    std::vector<ExplainSection*> explains;
    for (bool root : {true, false}) {
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        // With no horizontal scrolling the panel has to fit the width of its column, and only its
        // height can run past the window.
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        GroupDetailInputs in;
        in.assessmentId = "a1";
        in.root = root;
        in.group = root ? item("root", "Estimate", 0, {walls(), item("ceil", "Ceilings", 6400),
                                                       item("floor", "Floor finishes", 4300),
                                                       item("doors", "Doors and hardware", 3000)})
                        : walls();
        in.todos = {question("t1", "Confirm the wet-area board grade"), question("t2", "Is the corridor wall fire-rated?")};
        in.warnings = {"Two sheets disagree on the corridor length.", "Skirting has no measured run."};
        in.facts.inclusions = {"Stopping and sanding to level 4"};
        in.facts.exclusions = {"Painting"};
        in.facts.why = {"The plans show 212 m2 of internal partitions.", "The drawings name 13 mm board."};
        in.facts.how = {"Wall runs from A-101 times the 2.4 m ceiling height."};
        // Together with the why and how texts above, this makes ExplainSection offer its
        // Regenerate button, as the section is not read-only.
        in.facts.isStale = true;
        // The inputs are moved into the view further down, so the builder keeps its own copies of
        // the facts and the id instead of reaching back into them.
        const vondi::LineItemFacts facts = in.facts;
        const std::string id = in.group->id;
        in.explanation = [&explains, &scope, facts, id] {
            auto* section = Gtk::manage(new ExplainSection(scope.ref(), {.assessmentId = "a1", .lineItemId = id,
                                                                         .facts = facts}));
            // The section is created only when the view calls this builder, so its pointer is
            // noted here for the step that later expands it. GTK owns the widget; the vector
            // merely refers to it.
            explains.push_back(section);
            return section;
        };
        in.onOpenItem = [](const std::string&) {};
        in.onOpenSheet = [](const GroupSheetEvidence&) {};
        in.onOpenTodo = [](const AssessmentTodo&) {};
        auto* panel = Gtk::manage(new GroupDetailView(scope.ref(), std::move(in)));
        scroll->add(*panel);
        row->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    }
    window.add(*row);
    window.show_all();

    const std::string name = dark ? "group_detail_dark" : "group_detail_light";
    // Asking for the upper bound is enough, since GTK clamps the value to the upper bound less one
    // page. Each child of the row is a ScrolledWindow packed by the loop above, so the cast holds;
    // another kind of child would make it null.
    const auto scrollToEnd = [&] {
        for (Gtk::Widget* child : row->get_children()) {
            auto adjustment = dynamic_cast<Gtk::ScrolledWindow*>(child)->get_vadjustment();
            adjustment->set_value(adjustment->get_upper());
        }
    };
    // The order matters: explanations open before the first picture, and scrolling comes again
    // after the scope section unfolds because that makes the panel longer. With OUTPUT_DIR "shots"
    // and the light look the files are shots/group_detail_light.png, then the same name with _end
    // and _scope.
    const std::vector<std::function<void()>> steps = {
        [&] {
            for (ExplainSection* section : explains) section->section().controller().expand();
        },
        [] { demo::hideTooltips(); },
        [&] { demo::snapshot(window, out + "/" + name + ".png"); },
        scrollToEnd,
        [] { demo::hideTooltips(); },
        [&] { demo::snapshot(window, out + "/" + name + "_end.png"); },
        // The sub-group's scope chips, unfolded, at the foot of its panel.
        [&] {
            // If no widget has this name, or it is not a DocSection, the cast gives null and the
            // step does nothing; the picture after it is still taken.
            if (auto* section = dynamic_cast<vondi::DocSection*>(testing_support::findByName(window, "group_detail_scope")))
                section->controller().expand();
        },
        scrollToEnd,
        [] { demo::hideTooltips(); },
        [&] { demo::snapshot(window, out + "/" + name + "_scope.png"); },
        [&] { window.hide(); },
    };
    // The container is disposed only after the steps have run, as the panels read their providers
    // through it until then.
    const int status = demo::runSteps(app, window, steps, argv);
    container->dispose();
    return status;
}
