#include "app/screens/assessments/tender/widgets/guided_pane.h"

#include "app/screens/assessments/tender/widgets/assessment_lifecycle_stepper.h"
#include "app/screens/assessments/tender/widgets/guided_create_card.h"
#include "app/screens/assessments/tender/widgets/guided_pipeline_card.h"
#include "app/screens/assessments/tender/widgets/guided_running_card.h"
#include "engine/ui/widget_signals.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

AssessmentLifecycleStage guidedDisplayedStage(AssessmentLifecycleStage stage, std::optional<int> selectedStep,
                                              bool isBasicAssessment) {
    if (!selectedStep) return stage;
    switch (*selectedStep) {
        case 0: return AssessmentLifecycleStage::create;
        case 1: return isBasicAssessment ? stage : AssessmentLifecycleStage::addInputs;
        case 2: return stage == AssessmentLifecycleStage::running ? AssessmentLifecycleStage::ready : stage;
        case 3: return AssessmentLifecycleStage::running;
        default: return stage;
    }
}

GuidedSplitBody::GuidedSplitBody(Gtk::Widget& primary, Gtk::Widget& secondary)
    : primary_(primary), secondary_(secondary) {
    set_column_homogeneous(true);
    // Unbounded until the first allocation: side by side.
    arrange(true);
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        const bool wide = allocation.get_width() >= kSideBySideWidth;
        if (sideBySide_ != wide)
            Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &GuidedSplitBody::arrange), wide));
    });
}

void GuidedSplitBody::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Grid::get_preferred_width_vfunc(minimum, natural);
    int primaryMin = 0, primaryNat = 0, secondaryMin = 0, secondaryNat = 0;
    primary_.get_preferred_width(primaryMin, primaryNat);
    secondary_.get_preferred_width(secondaryMin, secondaryNat);
    minimum = std::max(primaryMin, secondaryMin);
    natural = std::max(natural, minimum);
}

// Scrolling parents ask for the width at a height.
void GuidedSplitBody::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void GuidedSplitBody::arrange(bool sideBySide) {
    if (sideBySide_ == sideBySide) return;
    sideBySide_ = sideBySide;
    // Held across the move, so leaving the grid does not destroy them.
    std::vector<Gtk::Widget*> held;
    for (auto* child : {&primary_, &secondary_})
        if (child->get_parent()) {
            child->reference();
            held.push_back(child);
            remove(*child);
        }
    set_column_spacing(sideBySide ? 24 : 0);
    set_row_spacing(sideBySide ? 0 : 16);
    if (sideBySide) {
        attach(primary_, 0, 0, 2, 1);
        attach(secondary_, 2, 0, 1, 1);
    } else {
        attach(primary_, 0, 0, 3, 1);
        attach(secondary_, 0, 1, 3, 1);
    }
    for (auto* child : held) child->unreference();
}

GuidedCardShell::GuidedCardShell(GuidedCardShellOptions options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("guided_card_shell");
    auto* card = Gtk::manage(new vondi::CardSurface());
    card->set_orientation(Gtk::ORIENTATION_HORIZONTAL);
    auto* accent = Gtk::manage(new vondi::DocBox());
    accent->set_name("guided_card_accent");
    accent->set_size_request(4, -1);
    card->pack_start(*accent, false, false);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_margin_start(20);
    header->set_margin_end(20);
    header->set_margin_top(16);
    header->set_margin_bottom(12);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto makeLabel = [texts](const std::string& text, const char* name, int gapAbove) {
        auto* label = Gtk::manage(new Gtk::Label(text));
        label->set_name(name);
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_margin_top(gapAbove);
        texts->pack_start(*label, false, false);
        return label;
    };
    auto* eyebrow = makeLabel(options.eyebrow, "guided_card_eyebrow", 0);
    auto* title = makeLabel(options.title, "guided_card_title", 4);
    auto* subtitle = makeLabel(options.subtitle, "guided_card_subtitle", 6);
    eyebrow_ = eyebrow;
    title_ = title;
    subtitle_ = subtitle;
    header->pack_start(*texts, true, true);
    if (options.trailing) {
        options.trailing->set_valign(Gtk::ALIGN_START);
        header->pack_start(*options.trailing, false, false);
    }
    inner->pack_start(*header, false, false);
    if (options.body) {
        auto* bodySlot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        bodySlot->set_name("guided_card_body");
        bodySlot->set_margin_start(20);
        bodySlot->set_margin_end(20);
        bodySlot->set_margin_bottom(20);
        bodySlot->pack_start(*options.body, true, true);
        inner->pack_start(*bodySlot, true, true);
    }
    card->pack_start(*inner, true, true);
    pack_start(*card, true, true);
    follow_ = std::make_unique<vondi::DocThemeFollow>(
        *this, [card, accent, eyebrow, title, subtitle](const vondi::AppThemeData& theme) {
            const auto& scheme = theme.colorScheme;
            card->setDecoration(vondi::dec(theme)->card(), std::nullopt);
            accent->setLook({.fill = scheme.primary});
            vondi::setLabelTextStyle(*eyebrow, theme.textTheme.labelSmall.withWeight(600).withLetterSpacing(0.8),
                                     scheme.onSurfaceVariant);
            vondi::setLabelTextStyle(*title, theme.textTheme.titleLarge.withWeight(600), scheme.onSurface);
            vondi::setLabelTextStyle(*subtitle, theme.textTheme.bodyMedium, scheme.onSurfaceVariant);
        });
    show_all();
}

GuidedCardShell::~GuidedCardShell() = default;

void GuidedCardShell::setTexts(const std::string& eyebrow, const std::string& title, const std::string& subtitle) {
    if (eyebrow_->get_text() != eyebrow) eyebrow_->set_text(eyebrow);
    if (title_->get_text() != title) title_->set_text(title);
    if (subtitle_->get_text() != subtitle) subtitle_->set_text(subtitle);
}

}  // namespace quillory

namespace quillory {

AssessmentGuidedPane::AssessmentGuidedPane(engine::Ref ref, AssessmentGuidedPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("assessment_guided_pane");
    stepperSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    stepperSlot_->set_margin_top(16);
    stepperSlot_->set_margin_start(16);
    stepperSlot_->set_margin_end(16);
    pack_start(*stepperSlot_, false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("guided_pane_scroll");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_NONE);
    cardSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    cardSlot_->set_name("guided_pane_card");
    cardSlot_->set_valign(Gtk::ALIGN_START);
    cardSlot_->set_margin_top(16);
    cardSlot_->set_margin_bottom(16);
    cardSlot_->set_margin_start(16);
    cardSlot_->set_margin_end(16);
    scroller->add(*cardSlot_);
    // The card gets the pane's width, not the width its wrapping texts would like.
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller->get_child())) {
        viewport->set_hscroll_policy(Gtk::SCROLL_MINIMUM);
        viewport->set_shadow_type(Gtk::SHADOW_NONE);
    }
    pack_start(*scroller, true, true);
    holdSection();
    build();
    show_all();
}

AssessmentGuidedPane::~AssessmentGuidedPane() = default;

AssessmentLifecycleStage AssessmentGuidedPane::displayedStage() const {
    return guidedDisplayedStage(inputs_.stage, selectedStep_, inputs_.isBasicAssessment);
}

void AssessmentGuidedPane::setInputs(AssessmentGuidedPaneInputs inputs) {
    // A new stage: the pane follows the assessment again.
    if (inputs.stage != inputs_.stage) selectedStep_.reset();
    inputs_ = std::move(inputs);
    holdSection();
    build();
}

void AssessmentGuidedPane::holdSection() {
    Gtk::Widget* given = inputs_.siteVisitSection;
    if (given == heldSection_.get()) return;
    if (given) given->reference();
    heldSection_ = Glib::RefPtr<Gtk::Widget>(given);
}

void AssessmentGuidedPane::selectStep(int index) {
    selectedStep_ = index;
    build();
}

void AssessmentGuidedPane::build() {
    ++buildCount_;
    // The stepper shows only the stage, the chosen step and the layout: new run activity leaves it.
    const StepperKey key{inputs_.stage, selectedStep_, inputs_.isBasicAssessment};
    if (key != stepperKey_) {
        stepperKey_ = key;
        // The stepper calls back from its own tap: it goes once that has returned.
        engine::ui::destroyChildrenOnIdle(*stepperSlot_);
        stepperSlot_->pack_start(*Gtk::manage(new AssessmentLifecycleStepper(
                                     {inputs_.stage, selectedStep_, [this](int index) { selectStep(index); },
                                      inputs_.isBasicAssessment})),
                                 false, false);
    }

    const AssessmentLifecycleStage shown = displayedStage();
    if (shown == AssessmentLifecycleStage::running && runningCard_) {
        runningCard_->update({inputs_.runKind, inputs_.isBasicAssessment, inputs_.runActivity, inputs_.runActive,
                              inputs_.onFollowInChat});
        return;
    }
    // The site-visit section may come again with the next inputs: it leaves the old card first.
    if (heldSection_ && heldSection_->get_parent()) heldSection_->get_parent()->remove(*heldSection_.get());
    if (card_) engine::ui::destroyOnIdle(*card_);
    card_ = nullptr;
    runningCard_ = nullptr;
    switch (shown) {
        case AssessmentLifecycleStage::create:
            card_ = Gtk::manage(new GuidedCreateCard({inputs_.inspectionCount + int(inputs_.files.size()),
                                                      inputs_.onUploadFiles, inputs_.onFilesDropped,
                                                      inputs_.sourceActions, inputs_.uploadHint}));
            break;
        case AssessmentLifecycleStage::running:
            runningCard_ = Gtk::manage(new GuidedRunningCard(
                ref(), {inputs_.runKind, inputs_.isBasicAssessment, inputs_.runActivity, inputs_.runActive,
                        inputs_.onFollowInChat}));
            card_ = runningCard_;
            break;
        default:
            card_ = Gtk::manage(new GuidedPipelineCard(
                {shown, inputs_.files, inputs_.inspectionCount, inputs_.siteVisitSection, inputs_.onRetryIndex,
                 inputs_.onGenerateSummary, inputs_.onRunAssessment, inputs_.onInstructAgent,
                 inputs_.waitForIndexing, inputs_.onWaitForIndexingChanged, inputs_.tracksIndexing}));
    }
    // The card takes its own height at the top, whatever its insides ask to expand.
    card_->set_vexpand(false);
    cardSlot_->pack_start(*card_, false, false);
    card_->show_all();
    engine::ui::queueResizeAfterChildChange(*cardSlot_);
}

}  // namespace quillory
