#pragma once

// The small styling steps the clarification views and the summary pane share:
// a label in a text style and colour, a tinted box, a glyph and a spinner.

#include "vondi_common/theme/tokens/argb.h"

#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Label;
class Spinner;
class Widget;
}  // namespace Gtk

namespace vondi {
struct TextStyle;
}

namespace quillory {

struct AgentTextLook {
    std::optional<int> weight;
    bool italic = false;
    bool struck = false;
};

// A managed label that wraps, aligned to the start, text shown as written.
Gtk::Label* agentLabel(const std::string& name, const std::string& text);
void styleAgentLabel(Gtk::Label& label, const vondi::TextStyle& style, vondi::Argb color, AgentTextLook look = {});

// Fill and an optional 1-px border, corners and padding, in the widget's own sheet.
void styleAgentBox(Gtk::Widget& widget, vondi::Argb fill, std::optional<vondi::Argb> border, double radius,
                   int padX, int padY);

// A managed Material glyph; its colour follows styleAgentIcon.
Gtk::Widget* agentIcon(std::string_view name, int size);
void styleAgentIcon(Gtk::Widget& icon, vondi::Argb color);

// A managed running spinner of size × size.
Gtk::Spinner* agentSpinner(const std::string& name, int size);

}  // namespace quillory
