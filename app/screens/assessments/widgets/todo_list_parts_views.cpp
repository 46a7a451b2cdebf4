#include "app/screens/assessments/widgets/todo_list_parts_views.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <numbers>

namespace quillory {

using vondi::AppShape;
using vondi::AppThemeData;
using vondi::DocBox;

namespace {

// Alpha sits in the top byte, then red, green and blue. Dividing by 255.0 keeps the fractions:
// 0x80FF0000 becomes red 1.0, green 0, blue 0 and alpha about 0.5.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color) {
    cr->set_source_rgba(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        ((color >> 24) & 0xFF) / 255.0);
}

vondi::Argb toneOf(const AppThemeData& theme, PaneTone tone) {
    return paneToneColor(theme.colorScheme, vondi::semanticColors(theme), tone);
}

}  // namespace

Gtk::Label* todoPlainLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_line_wrap(true);
    // Breaks between words where possible and inside a word that is longer than the line, so one
    // long unbroken text can't force the list wider.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_xalign(0);
    return label;
}

Gtk::Widget* todoIcon(std::string_view name, int size) {
    // Glib::wrap gives the C widget its gtkmm object, and manage leaves its lifetime to the
    // container it is packed into.
    return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
}

Gtk::Widget* todoTypeGlyph(char32_t icon, int size) { return vondi::docIcon(icon, size); }

TodoDot::TodoDot(PaneTone tone, int diameter, bool ringed) : ringed_(ringed), tone_(tone) {
    set_size_request(diameter, diameter);
    // Centred rather than filling, so a larger parent doesn't stretch the dot beyond its diameter.
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const AppThemeData& theme) {
        // Reads the member, not the constructor argument, so that a theme change after setTone
        // keeps the newer tone.
        fill_ = toneOf(theme, tone_);
        ring_ = theme.colorScheme.surface;
        queue_draw();
    });
}

void TodoDot::setTone(PaneTone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    // The theme callback doesn't know about a new tone, so the fill is worked out here from the
    // theme in force at this widget. The ring doesn't depend on the tone and stays as it is.
    fill_ = toneOf(vondi::appThemeOf(*this), tone_);
    queue_draw();
}

TodoDot::~TodoDot() = default;

bool TodoDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The smaller side sets the diameter, which keeps the dot round in an allocation that isn't
    // square.
    const double size = std::min(get_allocated_width(), get_allocated_height());
    cr->arc(size / 2, size / 2, size / 2, 0, 2 * std::numbers::pi);
    // The ring is a full disc in the surface colour with a smaller disc on top. At 8 pixels the
    // outer radius is 4 and the inner 2.5, which leaves a rim of 1.5.
    if (ringed_) {
        setSource(cr, ring_);
        cr->fill_preserve();
        // fill_preserve keeps the outer circle as the current path. Without this call the inner
        // arc would join it, and the last fill would paint over the ring.
        cr->begin_new_path();
        cr->arc(size / 2, size / 2, size / 2 - 1.5, 0, 2 * std::numbers::pi);
    }
    setSource(cr, fill_);
    cr->fill();
    return true;
}

TodoGroupTile::TodoGroupTile(std::string title, char32_t icon, PaneTone tone, bool initiallyExpanded,
                             std::vector<Gtk::Widget*> children, std::function<Gtk::Widget*()> bodyBuilder)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), bodyBuilder_(std::move(bodyBuilder)) {
    set_name("todo_group_tile");
    auto* card = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL));
    card->set_name("todo_group_card");
    auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* glyph = todoTypeGlyph(icon, 16);
    glyph->set_name("todo_group_icon");
    heading->pack_start(*glyph, false, false);
    auto* titleLabel = todoPlainLabel(title, "todo_group_title");
    heading->pack_start(*titleLabel, false, false);
    heading->show_all();
    expander_.set_label_widget(*heading);
    expander_.set_margin_start(8);
    expander_.set_margin_end(8);
    expander_.set_margin_top(6);
    expander_.set_margin_bottom(6);
    expander_.add(body_);
    card->pack_start(expander_, true, true);
    pack_start(*card, true, true);
    // Ready children are packed once and stay for the life of the tile, whether it is open or
    // closed.
    if (!bodyBuilder_) {
        for (Gtk::Widget* child : children) body_.pack_start(*child, false, false);
    } else {
        // Never packed, so nothing else would free them.
        for (Gtk::Widget* child : children) delete child;
    }
    // The starting state is set before the signal is connected, and syncBody is then called once
    // by hand. Connected earlier, a tile that starts open would build its body twice.
    expander_.set_expanded(initiallyExpanded);
    syncBody();
    expander_.property_expanded().signal_changed().connect([this] { syncBody(); });
    // The callback holds plain pointers to widgets inside this tile. follow_ is declared last, so
    // it is destroyed before the expander and the body. The tone colours the glyph only; card and
    // title use scheme colours.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [card, glyph, titleLabel, tone](const AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        card->setLook({.fill = scheme.surfaceContainerLow,
                       .border = scheme.outlineVariant,
                       .borderWidth = 1,
                       .radius = AppShape::md});
        vondi::setDocInk(*glyph, toneOf(theme, tone));
        vondi::setLabelTextStyle(*titleLabel, theme.textTheme.titleSmall, scheme.onSurface);
    });
    show_all();
}

TodoGroupTile::~TodoGroupTile() = default;

void TodoGroupTile::syncBody() {
    if (!bodyBuilder_) return;
    // Clears first in both directions, so opening never stacks a second body on an old one.
    // get_children returns its own vector, which makes removing inside the loop possible.
    for (Gtk::Widget* child : body_.get_children()) body_.remove(*child);
    if (!expander_.get_expanded()) return;
    // The builder may return null; the tile then opens with an empty body.
    if (Gtk::Widget* built = bodyBuilder_()) {
        body_.pack_start(*built, false, false);
        // Widgets start hidden, and the constructor's show_all doesn't reach a body built later.
        built->show_all();
    }
}

TodoFixHint::TodoFixHint(const std::string& text) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("todo_fix_hint");
    auto* box = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL, 6));
    box->set_name("todo_fix_hint_box");
    auto* glyph = todoIcon("tips_and_updates", 14);
    // Top alignment, with the same top margin as the label, keeps the glyph beside the first line
    // when the text wraps.
    glyph->set_valign(Gtk::ALIGN_START);
    glyph->set_margin_start(8);
    glyph->set_margin_top(6);
    box->pack_start(*glyph, false, false);
    auto* label = todoPlainLabel(text, "todo_fix_hint_text");
    // Keeps the label's natural width tiny, so a long hint doesn't widen its parent. The label is
    // packed to expand and fill, so it still wraps at the full width left over.
    label->set_max_width_chars(1);
    label->set_margin_top(6);
    label->set_margin_bottom(6);
    label->set_margin_end(8);
    box->pack_start(*label, true, true);
    pack_start(*box, true, true);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [box, glyph, label](const AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        box->setLook({.fill = scheme.surfaceContainerHighest, .radius = AppShape::sm});
        vondi::setDocInk(*glyph, scheme.onSurfaceVariant);
        vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
    });
}

TodoFixHint::~TodoFixHint() = default;

TodoTypeBadge::TodoTypeBadge(const AssessmentTodo& todo) {
    // A to-do without a task is allowed: the id is then empty and the widget names end at their
    // prefix.
    const std::string id = todo.task ? todo.task->id : std::string();
    set_size_request(24, 24);
    auto* glyph = todoTypeGlyph(todoTypeIcon(todo.todoType), 16);
    glyph->set_name("todos_type_" + id);
    glyph->set_tooltip_text(std::string(todoTypeLabel(todo.todoType)));
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    add(*glyph);
    // Without a task there is no priority either, and the tooltip reads "Medium priority".
    const std::optional<std::string> priority = todo.task ? todo.task->priority : std::nullopt;
    auto* dot = Gtk::manage(new TodoDot(todoPriorityTone(priority), 8, true));
    dot->set_name("todos_priority_" + id);
    dot->set_tooltip_text(todoPriorityLabel(priority) + " priority");
    dot->set_halign(Gtk::ALIGN_END);
    dot->set_valign(Gtk::ALIGN_START);
    add_overlay(*dot);
    follow_ = std::make_unique<vondi::DocThemeFollow>(
        *this, [glyph](const AppThemeData& theme) { vondi::setDocInk(*glyph, theme.colorScheme.onSurfaceVariant); });
}

TodoTypeBadge::~TodoTypeBadge() = default;

TodoNeedsAnswerDot::TodoNeedsAnswerDot() : TodoDot(PaneTone::danger, 8, false) {
    set_name("todo_needs_answer");
    set_tooltip_text("Needs answer");
}

TodoAssigneeAvatar::TodoAssigneeAvatar(const std::string& name) {
    set_name("todo_assignee_avatar");
    set_tooltip_text(name);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    auto* circle = Gtk::manage(new DocBox());
    circle->set_name("todo_assignee_circle");
    // A square of 22 pixels with a corner radius of 11 is drawn as a circle, so the size and the
    // radius in setLook must both come from kRadius.
    circle->set_size_request(2 * kRadius, 2 * kRadius);
    add(*circle);
    auto* initials = todoPlainLabel(todoInitials(name), "todo_assignee_initials");
    initials->set_line_wrap(false);
    initials->set_xalign(0.5);
    initials->set_halign(Gtk::ALIGN_CENTER);
    initials->set_valign(Gtk::ALIGN_CENTER);
    add_overlay(*initials);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [circle, initials](const AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        circle->setLook({.fill = scheme.secondaryContainer, .radius = kRadius});
        vondi::setLabelTextStyle(*initials, theme.textTheme.labelSmall, scheme.onSecondaryContainer);
    });
}

TodoAssigneeAvatar::~TodoAssigneeAvatar() = default;

}  // namespace quillory
