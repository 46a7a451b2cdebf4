/*
 * Shows one section as a row with a drag handle, a numbered node, a title with its progress, and a
 * menu, and turns gestures into callbacks. The constructor builds the widgets, connects the
 * gestures and ends in update, which compares each new state with the held one to skip needless
 * work. Taps, swipes, drags, renames and menu choices leave through actions_; the row does not
 * change the section itself but waits for a new state. Selection, swipe and theme changes go
 * through restyle, while drawNode paints the node from state_ and theme_.
 */
#include "app/screens/inspections/sections/section_row.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <cmath>
#include <utility>

namespace quillory {

namespace {

// Alpha sits in the top byte, then red, green and blue, and cairo takes each as 0 to 1: 0x80FF0000
// becomes red 1.0 with alpha 128/255, about 0.5.
void paint(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb argb) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

Gtk::Widget* rowIcon(const char* name, int size) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

constexpr int kNodeWidth = 36;
constexpr double kNodeRadius = 12;

}  // namespace

SectionRow::SectionRow(SectionRowState state, SectionRowActions actions)
    : state_(std::move(state)), actions_(std::move(actions)) {
    // The names built from the section id are set once and update does not renew them, so a row
    // must stay with the same section for its whole life.
    set_name("section-row-" + state_.section.id);
    set_visible_window(false);
    card_ = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 8);
    card_->set_name("section-row-card");
    card_->set_margin_start(8);
    card_->set_margin_end(8);
    add(*card_);

    handle_ = Gtk::make_managed<Gtk::EventBox>();
    // Input only: a visit holds many rows, and a painted window per handle costs each first frame.
    handle_->set_visible_window(false);
    handle_->set_name("section-handle-" + state_.section.id);
    handle_->set_tooltip_text("Drag to reorder");
    handle_->add(*rowIcon("drag_indicator", 20));
    handle_->set_valign(Gtk::ALIGN_CENTER);
    handle_->set_margin_start(4);
    card_->pack_start(*handle_, false, false);

    // Drawn on the row's own surface: no window of its own per row.
    node_ = Gtk::make_managed<Gtk::Box>();
    node_->set_name("section-node-" + state_.section.id);
    node_->set_size_request(kNodeWidth, 56);
    node_->signal_draw().connect(sigc::mem_fun(*this, &SectionRow::drawNode));
    card_->pack_start(*node_, false, false);

    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->set_valign(Gtk::ALIGN_CENTER);
    auto* titleLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    title_ = Gtk::make_managed<Gtk::Label>();
    title_->set_name("section-title");
    title_->set_use_markup(false);
    title_->set_xalign(0);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    // Ellipsized and with a natural width of one character, a long title cannot widen the row; it
    // takes whatever width the packing gives it.
    title_->set_max_width_chars(1);
    titleLine->pack_start(*title_, true, true);
    sensitiveIcon_ = rowIcon("visibility_off", 16);
    sensitiveIcon_->set_name("section-sensitive");
    sensitiveIcon_->set_tooltip_text("Sensitive");
    sensitiveIcon_->get_accessible()->set_name("Sensitive");
    // Kept out of show_all, because update alone decides whether the icon shows.
    sensitiveIcon_->set_no_show_all(true);
    titleLine->pack_start(*sensitiveIcon_, false, false);
    text->pack_start(*titleLine, false, false);
    text_ = text;
    // Made at this point so that the rename field is packed between the title line and the
    // subtitle.
    field();
    subtitle_ = Gtk::make_managed<Gtk::Label>();
    subtitle_->set_name("section-subtitle");
    subtitle_->set_use_markup(false);
    subtitle_->set_xalign(0);
    subtitle_->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle_->set_max_width_chars(1);
    subtitle_->set_no_show_all(true);
    text->pack_start(*subtitle_, false, false);
    card_->pack_start(*text, true, true);

    menuButton_ = Gtk::make_managed<Gtk::Button>();
    menuButton_->set_name("section-menu-" + state_.section.id);
    menuButton_->set_relief(Gtk::RELIEF_NONE);
    menuButton_->set_valign(Gtk::ALIGN_CENTER);
    menuButton_->add(*rowIcon("more_vert", 20));
    // The menu is made when first opened: a visit holds many rows, and each menu is a window of its own.
    menuButton_->signal_clicked().connect([this] {
        if (!menu_) {
            menu_ = buildSectionMenu([this](SectionMenuChoice choice) {
                if (actions_.chosen) actions_.chosen(choice);
            });
            menu_->attach_to_widget(*menuButton_);
        }
        // Refreshed on each opening: update passes over a menu that does not exist yet, so a new
        // one would otherwise start with every entry enabled.
        updateSectionMenu(*menu_, menuState());
        menu_->popup_at_widget(menuButton_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
    });
    card_->pack_end(*menuButton_, false, false);

    // The row's own drag: a tap when it barely moves, the delete when pulled far towards its start.
    swipe_ = Gtk::GestureDrag::create(*this);
    swipe_->set_button(GDK_BUTTON_PRIMARY);
    swipe_->signal_drag_begin().connect([this](double, double) {
        // The flag stays set until the next press, so the release that follows a long press can
        // still see it.
        pressedLong_ = false;
        swiping_ = false;
    });
    swipe_->signal_drag_update().connect([this](double dx, double dy) {
        if (!state_.editable || editing_) return;
        // A pull must go more than 12 pixels left and further sideways than up or down: (-20, 5)
        // shows the delete look, (-20, 30) does not.
        const bool pulling = dx < -12 && std::abs(dx) > std::abs(dy);
        if (pulling != swiping_) {
            swiping_ = pulling;
            restyle();
        }
    });
    swipe_->signal_drag_end().connect([this](double dx, double dy) {
        // Cleared before restyle, which reads swiping_ to pick the fill and to show or hide the
        // label.
        const bool wasSwiping = std::exchange(swiping_, false);
        if (wasSwiping) restyle();  // springs back
        // The long press has already acted, so its release must not count as a tap or a swipe too.
        if (pressedLong_) return;
        // A row 400 pixels wide reports a swipe beyond 100 pixels to the left; letting go at 60
        // only springs back.
        if (state_.editable && !editing_ && dx < -get_allocated_width() / 4.0 && std::abs(dx) > std::abs(dy)) {
            if (actions_.swiped) actions_.swiped();
            return;
        }
        // Less than 8 pixels in both directions is a tap. Unlike the swipe it also works on a row
        // that is not editable, but not while recording or renaming.
        if (std::abs(dx) < 8 && std::abs(dy) < 8 && !state_.recording && !editing_ && actions_.tapped) actions_.tapped();
    });
    longPress_ = Gtk::GestureLongPress::create(*this);
    // Grouped gestures share the state of an event sequence, so one of them claiming it does not
    // cancel the other.
    longPress_->group(swipe_);
    longPress_->signal_pressed().connect([this](double, double) {
        if (!state_.editable || editing_) return;
        pressedLong_ = true;
        if (actions_.longPressed) actions_.longPressed();
    });
    handleDrag_ = Gtk::GestureDrag::create(*handle_);
    handleDrag_->set_button(GDK_BUTTON_PRIMARY);
    // The capture phase comes before the bubble phase, so the handle sees the press ahead of the
    // row's own gestures.
    handleDrag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    handleDrag_->signal_drag_begin().connect([this](double, double) {
        // Claiming the sequence denies it to the row's gestures; otherwise a reorder drag could
        // also be read as a swipe, a tap or a long press.
        handleDrag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    });
    // Turns a drag offset into a y in the row's coordinates. A press at 10 in a handle that sits
    // 18 pixels down the row, moved by 40, gives 10 + 40 + 18 = 68. The result is negative or
    // beyond the row's height once the pointer leaves the row.
    auto rowY = [this](double dy) {
        double x = 0, y = 0;
        handleDrag_->get_start_point(x, y);
        int rx = 0, ry = 0;
        handle_->translate_coordinates(*this, static_cast<int>(x), static_cast<int>(y + dy), rx, ry);
        return static_cast<double>(ry);
    };
    handleDrag_->signal_drag_update().connect([this, rowY](double, double dy) {
        if (state_.editable && actions_.dragMoved) actions_.dragMoved(rowY(dy));
    });
    handleDrag_->signal_drag_end().connect([this, rowY](double, double dy) {
        if (state_.editable && actions_.dropped) actions_.dropped(rowY(dy));
    });

    // Created after the labels and icon, which restyle uses without checking. Until a theme has
    // arrived, restyle and drawNode return early.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        theme_ = &theme;
        restyle();
    });
    show_all();
    // Shown by the row's own rule, whatever shows the page around it.
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{handle_, menuButton_}) {
        // Set only after show_all, which first had to reach the icons inside these parts.
        part->set_no_show_all(true);
    }
    title_->get_parent()->set_no_show_all(true);
    update(state_);
}

// The menu, attached to the row's button, is destroyed with it.
SectionRow::~SectionRow() = default;

namespace {

// Lists what the row shows or acts on. A new state field that matters to the row must be compared
// here, or update will return before applying it.
bool same(const SectionRowState& a, const SectionRowState& b) {
    return a.section.id == b.section.id && a.section.title == b.section.title && a.section.sensitive == b.section.sensitive &&
           a.index == b.index && a.count == b.count && a.progress == b.progress && a.selected == b.selected &&
           a.editable == b.editable && a.recording == b.recording && a.signedOff == b.signedOff &&
           a.renaming == b.renaming;
}

}  // namespace

void SectionRow::update(const SectionRowState& state) {
    // A new record that leaves this section as it was touches none of its widgets.
    if (built_ && same(state, state_)) {
        state_ = state;
        return;
    }
    const bool wasBuilt = std::exchange(built_, true);
    // Only the step from not renaming to renaming opens the field, so an update that arrives
    // during editing does not overwrite the typed text.
    const bool startRename = state.renaming && !state_.renaming;
    // The row's colours follow only its selection: a busy write or a new count keeps them.
    const bool recolour = !wasBuilt || state.selected != state_.selected;
    // The node shows a check mark or a number, not the count: going from 0 to 1 observations
    // redraws it, from 4 to 5 does not.
    const bool redrawNode = state.index != state_.index || state.count != state_.count || state.selected != state_.selected ||
                            state.signedOff != state_.signedOff ||
                            (state.progress.observations > 0) != (state_.progress.observations > 0);
    // Replaced only now, because the comparisons above need the old state.
    state_ = state;
    const auto& section = state_.section;
    // Byte comparisons: a ustring's own compares collate.
    if (title_->get_text().raw() != section.title) title_->set_text(section.title);
    sensitiveIcon_->set_visible(section.sensitive && !state_.renaming);
    const std::string summary = state_.progress.summary();
    if (subtitle_->get_text().raw() != summary) subtitle_->set_text(summary);
    subtitle_->set_visible(!state_.renaming);
    title_->get_parent()->set_visible(!state_.renaming);
    // A write in flight takes the handle and menu away but keeps their room, so the titles
    // stay where they are and the busy flip lays no row out again; signed off frees the room.
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{handle_, menuButton_}) {
        part->set_visible(!state_.signedOff);
        part->set_child_visible(state_.editable);
    }
    const std::string tooltip = "Edit " + section.title;
    if (menuButton_->get_tooltip_text().raw() != tooltip) menuButton_->set_tooltip_text(tooltip);
    if (menu_) updateSectionMenu(*menu_, menuState());
    if (startRename) {
        showRename();
    } else if (!state_.renaming && editing_) {
        // Cleared before hiding: a focused field that is hidden loses focus, and endRename would
        // then report a rename that was called off.
        editing_ = false;
        if (field_) field_->hide();
    }
    if (recolour) restyle();
    if (!wasBuilt || redrawNode) node_->queue_draw();
}

// For index 2 of 3, last holds because 2 + 1 >= 3. A lone section is first, last and alone at
// once, which disables both moves and Merge.
SectionMenuState SectionRow::menuState() const {
    return {.first = state_.index == 0, .last = state_.index + 1 >= state_.count, .sensitive = state_.section.sensitive,
            .alone = state_.count < 2};
}

void SectionRow::setLifted(bool lifted) { set_opacity(lifted ? 0.5 : 1.0); }

// The swipe's label is made when first needed: most rows never show it.
Gtk::Entry& SectionRow::field() {
    if (!field_) {
        field_ = Gtk::make_managed<Gtk::Entry>();
        field_->set_name("section-rename-field");
        field_->set_no_show_all(true);
        field_->set_activates_default(false);
        // Enter and loss of focus both finish the rename; whichever comes second finds editing_
        // cleared and does nothing.
        field_->signal_activate().connect([this] { endRename(); });
        field_->signal_focus_out_event().connect([this](GdkEventFocus*) {
            endRename();
            return false;
        });
        text_->pack_start(*field_, false, false);
    }
    return *field_;
}

Gtk::Label& SectionRow::swipeLabel() {
    if (!swipeLabel_) {
        swipeLabel_ = Gtk::make_managed<Gtk::Label>("Delete");
        swipeLabel_->set_name("section-swipe-delete");
        swipeLabel_->set_no_show_all(true);
        card_->pack_start(*swipeLabel_, false, false);
        // restyle colours the label before it asks for one to be made, so a new label has to take
        // its style here.
        if (theme_) vondi::setLabelTextStyle(*swipeLabel_, theme_->textTheme.labelLarge, theme_->colorScheme.onErrorContainer);
    }
    return *swipeLabel_;
}

void SectionRow::showRename() {
    // While this is set, the row ignores swipes, long presses and taps.
    editing_ = true;
    field();
    field_->set_text(state_.section.title);
    field_->show();
    field_->grab_focus();
}

void SectionRow::endRename() {
    if (!editing_) return;
    // Cleared before the field is hidden, since losing focus calls this method again and the name
    // would be reported twice.
    editing_ = false;
    const std::string text = field_->get_text();
    field_->hide();
    // The text goes out as typed, even when empty or unchanged. The title label keeps its old text
    // until update brings a new one.
    if (actions_.renamed) actions_.renamed(text);
}

void SectionRow::restyle() {
    if (!theme_) return;
    const auto& s = theme_->colorScheme;
    vondi::Argb fill = state_.selected ? s.secondaryContainer : vondi::kTransparent;
    // The swipe's fill wins over the selection's, while the title and subtitle inks still follow
    // the selection.
    if (swiping_) fill = s.errorContainer;
    // Unfilled, the card draws nothing of its own and its contents keep clear of its corners: no
    // rounded clip, which would draw every child again once per corner.
    card_->setLook({.fill = fill, .radius = fill == vondi::kTransparent ? 0.0 : vondi::AppShape::md});
    const vondi::Argb ink = state_.selected ? s.onSecondaryContainer : s.onSurface;
    vondi::setLabelTextStyle(*title_, theme_->textTheme.titleSmall, ink);
    vondi::setLabelTextStyle(*subtitle_, theme_->textTheme.bodySmall, state_.selected ? ink : s.onSurfaceVariant);
    if (swipeLabel_) vondi::setLabelTextStyle(*swipeLabel_, theme_->textTheme.labelLarge, s.onErrorContainer);
    vondi::setDocInk(*sensitiveIcon_, s.onSurfaceVariant);
    if (swiping_) {
        swipeLabel().show();
    } else if (swipeLabel_) {
        swipeLabel_->hide();
    }
}

bool SectionRow::drawNode(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!theme_) return false;
    const auto& s = theme_->colorScheme;
    const double w = node_->get_allocated_width();
    const double h = node_->get_allocated_height();
    const double cx = w / 2;
    const double cy = h / 2;
    // The connector runs through the flow; none above the first, and none below the last once signed off.
    paint(cr, s.outlineVariant);
    cr->set_line_width(2);
    if (state_.index > 0) {
        // In a node of 36 by 56 the centre is (18, 28), so the upper line runs from y 0 to 16 and
        // the lower from 40 to 56, leaving the circle clear.
        cr->move_to(cx, 0);
        cr->line_to(cx, cy - kNodeRadius);
    }
    if (!(state_.signedOff && state_.index + 1 >= state_.count)) {
        cr->move_to(cx, cy + kNodeRadius);
        cr->line_to(cx, h);
    }
    cr->stroke();
    const bool done = state_.progress.observations > 0;
    const bool marked = done || state_.selected;
    // The stroke above emptied the path, so the circle stands alone in it, ready to be filled when
    // done or outlined otherwise.
    cr->arc(cx, cy, kNodeRadius, 0, 2 * M_PI);
    if (done) {
        paint(cr, s.primary);
        cr->fill();
        // A check mark.
        paint(cr, s.onPrimary);
        cr->set_line_width(2.2);
        cr->move_to(cx - 5, cy);
        cr->line_to(cx - 1.5, cy + 3.5);
        cr->line_to(cx + 5, cy - 3.5);
        cr->stroke();
        return true;
    }
    // Done rows have returned by now, so here marked comes from the selection alone.
    paint(cr, marked ? s.primary : s.outline);
    cr->set_line_width(2);
    cr->stroke();
    // The index counts from zero, so the first section shows 1.
    auto layout = node_->create_pango_layout(std::to_string(state_.index + 1));
    Pango::FontDescription font;
    font.set_weight(Pango::WEIGHT_BOLD);
    font.set_size(9 * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    paint(cr, state_.selected ? s.primary : s.onSurfaceVariant);
    // Half the measured text size is taken off each way to centre the number: text of 8 by 14
    // starts 4 left of and 7 above the centre.
    cr->move_to(cx - tw / 2.0, cy - th / 2.0);
    layout->show_in_cairo_context(cr);
    return true;
}

}  // namespace quillory
