#pragma once

// The bar over the ticked rows of the line-item tree: the count, "Clear" and
// the actions menu. The actions themselves are the list's.

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace Gtk {
class Button;
class Label;
class MenuButton;
class Popover;
}  // namespace Gtk

namespace quillory {

struct LineItemBulkBarInputs {
    std::size_t selectedCount = 0;
    bool hasAssessment = false;
    bool canDelete = false;
    std::function<void()> onClear, onRequestQuote, onSendToCustomer, onMoveToParent, onMeasurements, onDelete;
};

class _LineItemBulkActionBar : public Gtk::Box {
public:
    explicit _LineItemBulkActionBar(LineItemBulkBarInputs inputs);

    // Takes new inputs in place when only the count changed; false when the bar must be made again.
    bool update(const LineItemBulkBarInputs& inputs);
    Gtk::MenuButton* actions() { return actions_; }
    Gtk::Popover* menu() { return menu_; }

private:
    Gtk::Button* entry(Gtk::Box& list, const char* name, const char* value, const std::string& label, const char* icon,
                       bool enabled, std::function<void()> action);

    LineItemBulkBarInputs inputs_;
    Gtk::MenuButton* actions_ = nullptr;
    Gtk::Popover* menu_ = nullptr;
    Gtk::Label* count_ = nullptr;
    Gtk::Button* measurements_ = nullptr;
};

// The delete question for n selection roots.
std::string lineItemDeleteQuestion(std::size_t roots);

}  // namespace quillory
