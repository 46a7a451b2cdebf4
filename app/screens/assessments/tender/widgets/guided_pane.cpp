#include "app/screens/assessments/tender/widgets/guided_pane.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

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

}  // namespace quillory
