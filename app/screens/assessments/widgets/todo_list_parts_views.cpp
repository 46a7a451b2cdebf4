#include "app/screens/assessments/widgets/todo_list_parts_views.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <gtkmm.h>

#include <numbers>

namespace quillory {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color) {
    cr->set_source_rgba(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        ((color >> 24) & 0xFF) / 255.0);
}

}  // namespace

Gtk::Label* todoPlainLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_xalign(0);
    return label;
}

Gtk::Widget* todoIcon(std::string_view name, int size) {
    return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
}

TodoDot::TodoDot(PaneTone tone, int diameter, bool ringed) : tone_(tone), ringed_(ringed) {
    set_size_request(diameter, diameter);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
}

bool TodoDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double size = std::min(get_allocated_width(), get_allocated_height());
    cr->arc(size / 2, size / 2, size / 2, 0, 2 * std::numbers::pi);
    if (ringed_) {
        cr->set_source_rgb(1, 1, 1);
        cr->fill_preserve();
        cr->begin_new_path();
        cr->arc(size / 2, size / 2, size / 2 - 1.5, 0, 2 * std::numbers::pi);
    }
    setSource(cr, paneToneColor(*this, tone_));
    cr->fill();
    return true;
}

TodoGroupTile::TodoGroupTile(std::string title, std::string_view iconName, PaneTone tone, bool initiallyExpanded,
                             std::vector<Gtk::Widget*> children, std::function<Gtk::Widget*()> bodyBuilder)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), bodyBuilder_(std::move(bodyBuilder)) {
    set_name("todo_group_tile");
    get_style_context()->add_class("frame");
    auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* glyph = todoIcon(iconName, 16);
    glyph->set_name("todo_group_icon");
    (void)tone;  // Callers pass neutral: the icon keeps the muted text colour.
    heading->pack_start(*glyph, false, false);
    heading->pack_start(*todoPlainLabel(title, "todo_group_title"), false, false);
    heading->show_all();
    expander_.set_label_widget(*heading);
    expander_.add(body_);
    pack_start(expander_, true, true);
    if (!bodyBuilder_)
        for (Gtk::Widget* child : children) body_.pack_start(*child, false, false);
    expander_.set_expanded(initiallyExpanded);
    syncBody();
    expander_.property_expanded().signal_changed().connect([this] { syncBody(); });
    show_all();
}

void TodoGroupTile::syncBody() {
    if (!bodyBuilder_) return;
    for (Gtk::Widget* child : body_.get_children()) body_.remove(*child);
    if (!expander_.get_expanded()) return;
    if (Gtk::Widget* built = bodyBuilder_()) {
        body_.pack_start(*built, false, false);
        built->show_all();
    }
}

TodoFixHint::TodoFixHint(const std::string& text) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    set_name("todo_fix_hint");
    get_style_context()->add_class("dim-label");
    auto* glyph = todoIcon("tips_and_updates", 14);
    glyph->set_valign(Gtk::ALIGN_START);
    pack_start(*glyph, false, false);
    auto* label = todoPlainLabel(text, "todo_fix_hint_text");
    label->set_max_width_chars(1);
    pack_start(*label, true, true);
}

TodoTypeBadge::TodoTypeBadge(const AssessmentTodo& todo) {
    const std::string id = todo.task ? todo.task->id : std::string();
    set_size_request(24, 24);
    auto* glyph = todoIcon(todoTypeIcon(todo.todoType), 16);
    glyph->set_name("todos_type_" + id);
    glyph->set_tooltip_text(std::string(todoTypeLabel(todo.todoType)));
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    glyph->get_style_context()->add_class("dim-label");
    add(*glyph);
    const std::optional<std::string> priority = todo.task ? todo.task->priority : std::nullopt;
    auto* dot = Gtk::manage(new TodoDot(todoPriorityTone(priority), 8, true));
    dot->set_name("todos_priority_" + id);
    dot->set_tooltip_text(todoPriorityLabel(priority) + " priority");
    dot->set_halign(Gtk::ALIGN_END);
    dot->set_valign(Gtk::ALIGN_START);
    add_overlay(*dot);
}

TodoNeedsAnswerDot::TodoNeedsAnswerDot() : TodoDot(PaneTone::danger, 8, false) {
    set_name("todo_needs_answer");
    set_tooltip_text("Needs answer");
}

TodoAssigneeAvatar::TodoAssigneeAvatar(const std::string& name) {
    set_name("todo_assignee_avatar");
    set_tooltip_text(name);
    auto* circle = Gtk::manage(new TodoDot(PaneTone::primary, 2 * kRadius, false));
    add(*circle);
    auto* initials = todoPlainLabel(todoInitials(name), "todo_assignee_initials");
    initials->get_style_context()->add_class("caption");
    initials->set_xalign(0.5);
    initials->set_halign(Gtk::ALIGN_CENTER);
    initials->set_valign(Gtk::ALIGN_CENTER);
    add_overlay(*initials);
}

}  // namespace quillory
