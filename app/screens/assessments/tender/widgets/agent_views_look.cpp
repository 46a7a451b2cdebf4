/*
 * Makes labels, glyphs and spinners as managed widgets, deleted with the container they are added
 * to, and leaves colour to separate styling calls. Labels are styled through text attributes,
 * while boxes and glyphs get a CSS string built from the arguments.
 */
#include "app/screens/assessments/tender/widgets/agent_views_look.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace quillory {

Gtk::Label* agentLabel(const std::string& name, const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    // Agent and user texts are plain: never markup.
    label->set_use_markup(false);
    label->set_text(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    // Breaks inside a word when the word alone is wider than the line, so a long id cannot force
    // the label wide.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    return label;
}

void styleAgentLabel(Gtk::Label& label, const vondi::TextStyle& style, vondi::Argb color, AgentTextLook look) {
    // Only the weight can replace part of the style; italic and strike-through are added
    // afterwards, on top of the attributes the label then has.
    vondi::TextStyle used = look.weight ? style.withWeight(*look.weight) : style;
    vondi::setLabelTextStyle(label, used, color);
    if (!look.italic && !look.struck) return;
    PangoAttrList* attributes = gtk_label_get_attributes(label.gobj());
    // The getter returns the label's own list, so the additions go into a copy; a label without a
    // list starts from an empty one.
    attributes = attributes ? pango_attr_list_copy(attributes) : pango_attr_list_new();
    if (look.italic) pango_attr_list_insert(attributes, pango_attr_style_new(PANGO_STYLE_ITALIC));
    if (look.struck) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    gtk_label_set_attributes(label.gobj(), attributes);
    // The label holds its own reference after the set, so the one made here is dropped.
    pango_attr_list_unref(attributes);
}

void styleAgentBox(Gtk::Widget& widget, vondi::Argb fill, std::optional<vondi::Argb> border, double radius, int padX,
                   int padY) {
    // The radius loses its fraction (7.9 gives 7px), and CSS takes the vertical padding first:
    // padX 12 with padY 4 gives "4px 12px".
    std::string css = "* { background-color: " + vondi::cssColor(fill) + "; border-radius: " +
                      std::to_string(static_cast<int>(radius)) + "px; padding: " + std::to_string(padY) + "px " +
                      std::to_string(padX) + "px; ";
    css += border ? "border: 1px solid " + vondi::cssColor(*border) + "; }" : std::string("border: none; }");
    // Many cards share a look: one parsed sheet serves them all.
    vondi::setSharedStylesheet(widget, "agent-views-box", css);
}

Gtk::Widget* agentIcon(std::string_view name, int size) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    icon->set_valign(Gtk::ALIGN_CENTER);
    return icon;
}

void styleAgentIcon(Gtk::Widget& icon, vondi::Argb color) {
    vondi::setSharedStylesheet(icon, "agent-views-icon", "* { color: " + vondi::cssColor(color) + "; }");
}

Gtk::Spinner* agentSpinner(const std::string& name, int size) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name(name);
    spinner->set_size_request(size, size);
    spinner->set_halign(Gtk::ALIGN_START);
    spinner->start();
    return spinner;
}

}  // namespace quillory
