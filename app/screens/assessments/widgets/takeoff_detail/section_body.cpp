/*
 * Offers small widget builders for detail sections, a memory of the last theme built in, and a way
 * to swap the content of an open section. The builders return managed widgets, which the container
 * they are packed into will own. lazyFoldedColumn() makes rows only when its list asks for them,
 * while refillSectionBody() takes finished widgets and disposes of them itself when there is no
 * body to hold them.
 */
#include "app/screens/assessments/widgets/takeoff_detail/section_body.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_section.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace quillory {

Gtk::Label* detailLabel(const std::string& text, const vondi::TextStyle& style, vondi::Argb color,
                        const std::string& name) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_line_wrap(true);
    // Breaks inside a word when the word alone is too wide, so a long id cannot force the label
    // wider.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    vondi::setLabelTextStyle(*label, style, color);
    if (!name.empty()) label->set_name(name);
    return label;
}

bool BuiltTheme::changed(const vondi::AppThemeData& theme) {
    // scheme_ is empty until the first call, which therefore counts as a change. text_ is compared
    // only once a scheme has been stored with it.
    if (scheme_ && *scheme_ == theme.colorScheme && text_ == theme.textTheme) return false;
    scheme_ = theme.colorScheme;
    text_ = theme.textTheme;
    return true;
}

vondi::DocFoldedList* lazyFoldedColumn(int count, int previewCount, std::function<Gtk::Widget*(int)> row,
                                       int spacing) {
    // The list is known once made; its first build runs before, in the theme of the caller.
    auto self = std::make_shared<vondi::DocFoldedList*>(nullptr);
    auto* list = Gtk::manage(new vondi::DocFoldedList(
        {.count = count,
         .previewCount = previewCount,
         .alignment = Gtk::ALIGN_START,
         .builder = [row = std::move(row), spacing, self](int shown, Gtk::Widget* toggle) -> Gtk::Widget* {
             // Rows made in the list's theme are not made again once packed.
             std::optional<vondi::AppThemeForNewWidgets> inTheme;
             if (*self) inTheme.emplace(vondi::appThemeOf(**self));
             auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
             box->set_name("doc_fold_column");
             for (int i = 0; i < shown; ++i) {
                 Gtk::Widget* child = row(i);
                 // The gap is a top margin on every row but the first, not box spacing, so the
                 // toggle follows the last row without one.
                 child->set_margin_top(i > 0 ? spacing : 0);
                 child->set_halign(Gtk::ALIGN_FILL);
                 box->pack_start(*child, Gtk::PACK_SHRINK);
             }
             if (toggle) box->pack_start(*toggle, Gtk::PACK_SHRINK);
             box->show_all();
             return box;
         }}));
    *self = list;
    return list;
}

Gtk::Widget* centredIndicator(const std::string& name, int size) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name(name);
    spinner->set_size_request(size, size);
    spinner->start();
    auto* row = Gtk::manage(new Gtk::Box());
    row->set_center_widget(*spinner);
    return row;
}

Gtk::Widget* startAligned(Gtk::Widget* widget) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    widget->set_halign(Gtk::ALIGN_START);
    row->pack_start(*widget, Gtk::PACK_SHRINK);
    return row;
}

void refillSectionBody(vondi::DocSection& section, const std::vector<Gtk::Widget*>& children, int spacing) {
    auto* body = dynamic_cast<Gtk::Box*>(section.body());
    if (!body) {
        // A managed widget that never gets a parent is freed by nobody, so the children are
        // deleted here. The caller gives them up in either case and must not use them after a
        // refill without a body.
        for (Gtk::Widget* child : children) delete child;
        return;
    }
    engine::ui::destroyChildrenOnIdle(*body);
    bool first = true;
    for (Gtk::Widget* child : children) {
        // Margins make the spacing here too, and setting 0 on the first child clears one it may
        // have brought along.
        child->set_margin_top(first ? 0 : spacing);
        child->set_halign(Gtk::ALIGN_FILL);
        body->pack_start(*child, Gtk::PACK_SHRINK);
        // Each child, not the body: a body still waiting for its section's window stays hidden.
        child->show_all();
        first = false;
    }
    // Outside a parent nothing has measured it yet: measuring now would be thrown away.
    if (section.get_parent()) {
        engine::ui::queueResizeAfterChildChange(section);
    } else {
        section.queue_resize();
    }
}

}  // namespace quillory
