// Review mode on a small estimate of nested groups, saved as PNG files:
//   review_mode_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// review_mode.png: the progress header, the review outline with a finished
// step checked, and rows with their approval buttons in both forms.
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "app/screens/assessments/widgets/review_mode/review_approval_button.h"
#include "app/screens/assessments/widgets/review_mode/review_outline.h"
#include "app/screens/assessments/widgets/review_mode/review_progress_header.h"
#include "app/screens/assessments/widgets/review_mode/review_steps.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

vondi::LineItemPtr line(const std::string& id, const std::string& name, const char* type, double cost,
                        bool approved = false, std::vector<vondi::LineItemPtr> children = {}) {
    auto made = std::make_shared<vondi::LineItem>(id);
    made->name = name;
    made->lineItemType = type;
    made->storedCost = cost;
    made->childLineItems = std::move(children);
    if (approved) made->approvedBy.push_back(std::make_shared<vondi::EditLog>("log-" + id));
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillory;
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.reviewmodedemo");
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);

    const std::vector<vondi::LineItemPtr> roots{
        line("g1", "Demolition", "GROUP", 1800, false,
             {line("i1", "Strip roof tiles", "LABOR", 900, true), line("i2", "Skip hire", "EQUIPMENT", 900, true)}),
        line("g2", "Roof structure", "GROUP", 5400, false,
             {line("i3", "Replace battens", "LABOR", 1200), line("i4", "Sarking membrane", "MATERIAL", 800, true),
              line("g3", "Flashings", "GROUP", 3400, false,
                   {line("i5", "Lead valley", "MATERIAL", 2200), line("i6", "Chimney flashing", "LABOR", 1200)})}),
        line("x1", "Scaffold", "EQUIPMENT", 2500),
    };
    const ReviewStepsResult result = computeReviewSteps(roots);
    const std::vector<ReviewStep>& steps = *result.steps;
    const std::size_t current = resolveCurrentStepIndex(steps, std::string("g3"));
    const ReviewStep& step = steps[current];

    Gtk::Window window;
    window.set_title("review mode");
    window.set_default_size(1100, 520);
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    page->set_border_width(16);
    vondi::provideAppTheme(*page, theme);
    page->pack_start(*Gtk::manage(new LineItemOutlineRail(
                         scope.ref(), reviewOutlineSpec(step.id, [](const std::string&) {}, result.outline, result.steps),
                         [] {})),
                     Gtk::PACK_SHRINK);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    column->pack_start(*Gtk::manage(new ReviewProgressHeader(
                           scope.ref(), {.step = step,
                                         .stepIndex = current,
                                         .stepCount = steps.size(),
                                         .canGoPrevious = current > 0,
                                         .canGoNext = current + 1 < steps.size()})),
                       Gtk::PACK_SHRINK);
    bool compact = false;
    for (const vondi::LineItemPtr& item : step.rootItems) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        auto* name = Gtk::manage(new Gtk::Label(*item->name));
        name->set_xalign(0);
        row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
        const bool approved = isLineItemReviewed(*item);
        row->pack_start(*Gtk::manage(new ReviewApprovalButton(
                            scope.ref(), {.targetId = item->id,
                                          .approved = approved,
                                          .approvalSummary = approved ? std::optional<std::string>("Approved by Ana")
                                                                      : std::nullopt,
                                          .onChanged = [](bool) {},
                                          .compact = compact})),
                        Gtk::PACK_SHRINK);
        compact = !compact;
        column->pack_start(*row, Gtk::PACK_SHRINK);
    }
    for (const ReviewStep& other : steps) {
        if (other.id != "g1" && other.id != "g2") continue;
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        auto* name = Gtk::manage(new Gtk::Label("Group: " + other.label));
        name->set_xalign(0);
        row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*Gtk::manage(new ReviewApprovalButton(scope.ref(), {.targetId = other.id,
                                                                            .scope = ReviewApprovalScope::group,
                                                                            .approved = reviewStepDone(&other),
                                                                            .onChanged = [](bool) {}})),
                        Gtk::PACK_SHRINK);
        column->pack_start(*row, Gtk::PACK_SHRINK);
    }
    page->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    window.add(*page);
    window.show_all();

    std::vector<std::function<void()>> shots = {
        [] {},
        [&] {
            demo::snapshot(window, out + "/review_mode.png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(shots), argv);
}
