#pragma once

// The small pieces the details, suggestions and finish steps share: plain
// labels, buttons in their three weights, and a tile of a badge and two lines.

#include <gtkmm/box.h>

#include <optional>
#include <string>

namespace Gtk {
class Button;
class Label;
class Widget;
}  // namespace Gtk

namespace quillory {

// A vertical box that always asks for its height at the width it is given. A
// box whose wrapping texts come and go would otherwise keep the constant-size
// mode it had while empty, and ask for their height at their narrowest.
class StepColumn : public Gtk::Box {
public:
    explicit StepColumn(int spacing = 0) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing) {}

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
};

enum class StepButtonWeight { text, tonal, filled };

// Plain text (never markup), wrapping to the width it is given.
Gtk::Label* stepLabel(const std::string& text, const std::string& name, bool wrap = true);
// A button with a label and an optional icon, before the label or after it.
Gtk::Button* stepButton(const std::string& name, const std::string& label, StepButtonWeight weight,
                        std::optional<std::string> icon = std::nullopt, bool iconAfter = false);
// The label stepButton put in it.
Gtk::Label* stepButtonLabel(Gtk::Button& button);
// A row: the leading widget, then the title over the subtitle (when given).
Gtk::Box* stepTile(Gtk::Widget* leading, const std::string& title, const std::optional<std::string>& subtitle,
                   const std::string& name);

}  // namespace quillory
