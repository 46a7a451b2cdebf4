#include "app/screens/assessments/tender/widgets/material/material_row_kit.h"

#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

std::string materialMoney(const Gtk::Widget& context, const std::optional<std::string>& symbol, double amount) {
    return symbol ? formatPaneMoney(amount, *symbol) : formatPaneMoney(context, amount);
}

}  // namespace quillory

namespace quillory::material_kit {

Gtk::Label* label(const std::string& text, const std::string& name) {
    auto* out = Gtk::manage(new Gtk::Label());
    out->set_use_markup(false);
    out->set_text(text);
    // A test key, not a widget name: names that carry a group or line id would give every
    // row its own style node id, and rows side by side could not share their styles.
    if (!name.empty()) engine::ui::setTestKey(*out, name);
    out->set_xalign(0);
    return out;
}

void oneLine(Gtk::Label& label) {
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    label.set_single_line_mode(true);
}

void pad(Gtk::Widget& widget, int start, int top, int end, int bottom) {
    widget.set_margin_start(start);
    widget.set_margin_top(top);
    widget.set_margin_end(end);
    widget.set_margin_bottom(bottom);
}

Gtk::Widget* icon(char32_t glyph, int size, vondi::Argb color) { return vondi::docIcon(glyph, size, color); }

Gtk::Widget* tapArea(Gtk::Widget* child, const std::string& name, std::function<void()> onTap) {
    auto* area = Gtk::manage(new vondi::DocTapArea(std::move(onTap), 6));
    engine::ui::setTestKey(*area, name);
    area->add(*child);
    return area;
}

}  // namespace quillory::material_kit
