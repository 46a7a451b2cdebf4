/*
 * Shows the assessment types as card buttons and, below them, a stack with one introduction page
 * per type, both driven by selected_. The constructor builds all cards and pages once; after that
 * refresh() only restyles the cards and switches the page. A click goes through setSelected(),
 * which stores the type and refreshes, and then tells the owner through onSelected_. Cards come
 * from assessmentTypeCards() and pages from AssessmentType::values(), so a type without a card
 * still has a page to show.
 */
#include "app/widgets/shared/components/assessment_type_section.h"

#include "app/widgets/shared/components/assessment_defaults_rules.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/plain_label.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <string>

namespace quillory {

namespace {

constexpr int kCardWidth = 160;
constexpr int kCardGap = 12;
constexpr int kFadeMs = 200;

// The widget is managed, so the container it is packed into owns it; pack each result exactly
// once.
Gtk::Widget& icon(const char* name, int size) { return *Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

void accent(Gtk::Widget& widget) {
    vondi::setSharedStylesheet(widget, "assessment-intro-accent", "* { color: @theme_selected_bg_color; }");
}

// The page's widget name carries a prefix, but the stack finds the page by the bare type.name()
// given to add() in the constructor.
Gtk::Widget& introductionPage(vondi::AssessmentType type) {
    const AssessmentTypeIntroduction& intro = assessmentTypeIntroduction(type);
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    page->set_name("assessment_type_intro_" + std::string(type.name()));
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    Gtk::Widget& mark = icon(intro.icon, 22);
    accent(mark);
    top->pack_start(mark, false, false);
    Gtk::Label* title = vondi::plainLabel(intro.title, "assessment_type_intro_title");
    title->set_halign(Gtk::ALIGN_START);
    vondi::setSharedStylesheet(*title, "assessment-intro-title", "label { font-weight: bold; }");
    top->pack_start(*title, false, false);
    page->pack_start(*top, false, false);
    Gtk::Label* summary = vondi::plainLabel(intro.summary, "assessment_type_intro_summary");
    summary->set_line_wrap(true);
    summary->set_xalign(0);
    // Caps the natural width at about 70 characters; without it a wrapping label would still ask
    // for the width of its whole text.
    summary->set_max_width_chars(70);
    page->pack_start(*summary, false, false);
    for (const char* bullet : intro.bullets) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        Gtk::Widget& check = icon("check_circle", 16);
        // Keeps the check mark beside the first line when the bullet wraps.
        check.set_valign(Gtk::ALIGN_START);
        accent(check);
        row->pack_start(check, false, false);
        Gtk::Label* text = vondi::plainLabel(bullet, "assessment_type_intro_bullet");
        text->set_line_wrap(true);
        text->set_xalign(0);
        text->set_max_width_chars(70);
        row->pack_start(*text, true, true);
        page->pack_start(*row, false, false);
    }
    // A stack shows only a page that is shown.
    page->show_all();
    return *page;
}

}  // namespace

// The starting type is drawn but not reported: onSelected runs on clicks only.
AssessmentTypeSection::AssessmentTypeSection(vondi::AssessmentType selected,
                                             std::function<void(vondi::AssessmentType)> onSelected)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), selected_(selected), onSelected_(std::move(onSelected)) {
    set_name("assessment_type_section");
    auto* cards = Gtk::manage(new Gtk::FlowBox());
    cards->set_name("assessment_type_cards");
    // The flow box's own selection stays off because the "selected" style class on the buttons
    // marks the choice.
    cards->set_selection_mode(Gtk::SELECTION_NONE);
    cards->set_homogeneous(true);
    cards->set_column_spacing(kCardGap);
    cards->set_row_spacing(kCardGap);
    // A full line needs at least 3 * 160 + 2 * 12 = 504 pixels; in less width the box puts fewer
    // cards on a line.
    cards->set_max_children_per_line(3);
    cards->set_halign(Gtk::ALIGN_START);
    for (vondi::AssessmentType type : assessmentTypeCards()) {
        auto* card = Gtk::manage(new Gtk::Button());
        card->set_name("assessment_type_" + std::string(type.name()));
        card->set_size_request(kCardWidth, -1);
        vondi::setSharedStylesheet(*card, "assessment-type-card",
                                   "button { border-radius: 12px; padding: 12px; }"
                                   " button.selected { border: 2px solid @theme_selected_bg_color; background-image: none;"
                                   " background-color: alpha(@theme_selected_bg_color, 0.16); }");
        auto* inside = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        inside->set_halign(Gtk::ALIGN_CENTER);
        inside->pack_start(icon(assessmentTypeIcon(type), 28), false, false);
        Gtk::Label* label = vondi::plainLabel(assessmentTypeCardLabel(type), "assessment_type_label");
        label->set_line_wrap(true);
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->set_max_width_chars(14);
        inside->pack_start(*label, false, false);
        card->add(*inside);
        card->signal_clicked().connect([this, type] {
            // Clicking the chosen card again does nothing. Otherwise selected_ changes before the
            // callback, so a callback that reads selected() gets the new type.
            if (type == selected_) return;
            setSelected(type);
            if (onSelected_) onSelected_(type);
        });
        cards->add(*card);
        cards_.emplace_back(type, card);
    }
    pack_start(*cards, false, false);

    // The tinted panel; the stack inside it fades between the types.
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    panel->set_name("assessment_type_intro_panel");
    vondi::setOwnStylesheet(*panel, "assessment-type-intro-panel",
                            "box { border-radius: 12px; background-color: alpha(@theme_selected_bg_color, 0.10); }");
    intro_ = Gtk::manage(new Gtk::Stack());
    intro_->set_name("assessment_type_intro");
    // The width is that of the widest page, so a switch never shifts the layout sideways, while
    // the height glides from the old page's to the new one's during the fade.
    intro_->set_hhomogeneous(true);
    intro_->set_vhomogeneous(false);
    intro_->set_interpolate_size(true);
    intro_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    intro_->set_transition_duration(kFadeMs);
    for (vondi::AssessmentType type : vondi::AssessmentType::values()) {
        intro_->add(introductionPage(type), std::string(type.name()));
    }
    // The margins sit on the stack, inside the panel, so the tint also covers these 16 pixels.
    intro_->set_margin_top(16);
    intro_->set_margin_bottom(16);
    intro_->set_margin_start(16);
    intro_->set_margin_end(16);
    panel->pack_start(*intro_, false, false);
    pack_start(*panel, false, false);
    refresh();
}

// Does not call onSelected_, so an owner can set the type from outside without getting its own
// change back.
void AssessmentTypeSection::setSelected(vondi::AssessmentType type) {
    if (type == selected_ && intro_->get_visible_child_name().raw() == type.name()) return;
    selected_ = type;
    refresh();
}

void AssessmentTypeSection::refresh() {
    for (auto& [type, card] : cards_) {
        auto style = card->get_style_context();
        auto* inside = dynamic_cast<Gtk::Box*>(card->get_child());
        auto children = inside ? inside->get_children() : std::vector<Gtk::Widget*>{};
        // Relies on the packing order in the constructor, icon first and label last. A widget
        // packed after the label would be picked here instead.
        if (auto* label = children.empty() ? nullptr : dynamic_cast<Gtk::Label*>(children.back())) {
            // set_markup() parses its text, so a plain "&", as in "Damage & Maintenance", must be
            // escaped first.
            const std::string text = Glib::Markup::escape_text(assessmentTypeCardLabel(type));
            label->set_markup(type == selected_ ? "<b>" + text + "</b>" : text);
        }
        if (type == selected_) {
            style->add_class("selected");
        } else {
            style->remove_class("selected");
        }
    }
    // The name must match one given to add(). The first call, from the constructor, switches
    // without a fade because the stack is not on screen yet.
    intro_->set_visible_child(std::string(selected_.name()));
}

}  // namespace quillory
