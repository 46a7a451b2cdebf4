#include "app/screens/assessments/tender/widgets/labour_summary_widgets.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/label.h>

namespace quillory {

Gtk::Label* labourLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_xalign(0);
    if (!name.empty()) label->set_name(name);
    return label;
}

void labourOneLine(Gtk::Label& label) {
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    label.set_single_line_mode(true);
}

void labourPad(Gtk::Widget& widget, int start, int top, int end, int bottom) {
    widget.set_margin_start(start);
    widget.set_margin_top(top);
    widget.set_margin_end(end);
    widget.set_margin_bottom(bottom);
}

Gtk::Widget* labourDivider(const vondi::AppThemeData& theme) {
    auto* rule = Gtk::manage(new vondi::DocBox());
    rule->set_name("labour_divider");
    rule->set_size_request(-1, 1);
    rule->setLook({.fill = vondi::withOpacity(theme.colorScheme.outlineVariant, 0.5)});
    return rule;
}

}  // namespace quillory
