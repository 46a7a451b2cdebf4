#include "app/screens/assessments/tender/widgets/assessment_lifecycle_stepper.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

constexpr char32_t kDoneGlyph = 57452;
// Below this the row keeps its width and scrolls.
constexpr int kRowMinWidth = 560;
constexpr int kTileHeight = 46;

}  // namespace

const std::vector<std::string>& AssessmentLifecycleStepper::labelsFor(bool isBasicAssessment) {
    static const std::vector<std::string> full = {"Create", "Add inputs", "Assess", "Review"};
    static const std::vector<std::string> basic = {"Create", "Add inputs and assess"};
    return isBasicAssessment ? basic : full;
}

std::vector<AssessmentLifecycleStepper::Step> AssessmentLifecycleStepper::stepsFor(
    const AssessmentLifecycleStepperOptions& options) {
    const int stageIndex = AssessmentLifecycleStageX::stepperIndexFor(options.stage, options.isBasicAssessment).value_or(0);
    const int shownIndex = options.selectedIndex.value_or(stageIndex);
    const auto& labels = labelsFor(options.isBasicAssessment);
    std::vector<Step> steps;
    for (int i = 0; i < int(labels.size()); ++i) {
        const StepState state = i < shownIndex ? StepState::done : i == shownIndex ? StepState::current : StepState::upcoming;
        const bool progress =
            shownIndex == stageIndex && options.stage == AssessmentLifecycleStage::running && i == stageIndex;
        steps.push_back({labels[i], state, progress, i <= stageIndex});
    }
    return steps;
}

AssessmentLifecycleStepper::AssessmentLifecycleStepper(AssessmentLifecycleStepperOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("assessment_lifecycle_stepper");
    // The tiles centre their content by expanding; the stepper itself takes only its own height.
    set_vexpand(false);
    auto* frame = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL));
    frame->set_name("lifecycle_stepper_frame");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("lifecycle_stepper_scroll");
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_propagate_natural_height(true);
    scroller->set_shadow_type(Gtk::SHADOW_NONE);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    row->set_name("lifecycle_stepper_row");
    row->set_homogeneous(true);
    row->set_size_request(kRowMinWidth, kTileHeight);
    const auto steps = stepsFor(options);
    auto onStepTap = std::make_shared<std::function<void(int)>>(std::move(options.onStepTap));
    for (int i = 0; i < int(steps.size()); ++i) {
        const Step step = steps[i];
        const bool last = i + 1 == int(steps.size());
        Gtk::EventBox* hit = step.tappable ? Gtk::manage(new vondi::DocTapArea([onStepTap, i] {
            if (*onStepTap) (*onStepTap)(i);
        }))
                                           : Gtk::manage(new Gtk::EventBox());
        hit->set_name("lifecycle_step_" + std::to_string(i));
        hit->set_visible_window(false);
        auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        auto* fill = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL));
        fill->set_size_request(-1, kTileHeight);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        content->set_margin_start(12);
        content->set_margin_end(12);
        content->set_valign(Gtk::ALIGN_CENTER);
        content->set_vexpand(true);
        auto* mark = Gtk::manage(new Gtk::Box());
        mark->set_valign(Gtk::ALIGN_CENTER);
        content->pack_start(*mark, false, false);
        auto* label = Gtk::manage(new Gtk::Label(step.label));
        label->set_name("lifecycle_step_label");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_xalign(0);
        content->pack_start(*label, true, true);
        fill->pack_start(*content, true, true);
        Gtk::ProgressBar* progress = nullptr;
        if (step.showProgress) {
            progress = Gtk::manage(new Gtk::ProgressBar());
            progress->set_name("lifecycle_step_progress");
            progress->set_size_request(-1, 3);
            progress->set_pulse_step(0.05);
            progress->pulse();
            // Indeterminate: it moves on with the frames, which stop while the stepper is hidden.
            progress->add_tick_callback([progress, frames = 0](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
                if (++frames % 3 == 0) progress->pulse();
                return true;
            });
            fill->pack_end(*progress, false, false);
        }
        tile->pack_start(*fill, true, true);
        Gtk::Separator* border = nullptr;
        if (!last) {
            border = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
            tile->pack_start(*border, false, false);
        }
        hit->add(*tile);
        row->pack_start(*hit, true, true);
        follows_.push_back(std::make_unique<vondi::DocThemeFollow>(
            *hit, [fill, mark, label, progress, border, step, i](const vondi::AppThemeData& theme) {
                const auto& scheme = theme.colorScheme;
                const bool current = step.state == StepState::current;
                const vondi::Argb ink = current ? scheme.onPrimary
                                        : step.state == StepState::upcoming ? scheme.onSurfaceVariant
                                                                            : scheme.onSurface;
                fill->setLook({.fill = current ? scheme.primary : vondi::kTransparent});
                for (auto* old : mark->get_children()) {
                    mark->remove(*old);
                    delete old;
                }
                if (step.state == StepState::done) {
                    mark->pack_start(*vondi::docIcon(kDoneGlyph, 14, scheme.primary), false, false);
                } else {
                    auto* number = Gtk::manage(new Gtk::Label(std::to_string(i + 1)));
                    number->set_name("lifecycle_step_number");
                    vondi::setLabelTextStyle(*number, theme.textTheme.labelSmall.withWeight(600), ink);
                    mark->pack_start(*number, false, false);
                }
                mark->show_all();
                vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium.withWeight(current ? 600 : 500), ink);
                if (progress) vondi::setDocInk(*progress, scheme.onPrimary);
                if (border) vondi::setDocInk(*border, scheme.outlineVariant);
            }));
    }
    scroller->add(*row);
    frame->pack_start(*scroller, true, true);
    pack_start(*frame, false, false);
    follows_.push_back(std::make_unique<vondi::DocThemeFollow>(*frame, [frame](const vondi::AppThemeData& theme) {
        frame->setLook({.fill = theme.colorScheme.surface,
                        .border = theme.colorScheme.outlineVariant,
                        .borderWidth = 1,
                        .radius = vondi::AppShape::sm});
    }));
    show_all();
}

AssessmentLifecycleStepper::~AssessmentLifecycleStepper() = default;

}  // namespace quillory
