#pragma once

// One pending trigger in a list: icon, title, subtitle, and a "Manage
// trigger" menu of the actions its owner offers (a spinner while busy).


#include <functional>
#include <string>

#include <gtkmm/box.h>

namespace Gtk {
class Label;
class MenuButton;
class Spinner;
}  // namespace Gtk

namespace vondi {

struct TriggerRowActions {
    std::function<void()> onEdit;
    std::function<void()> onPause;
    std::function<void()> onResume;
    std::function<void()> onDelete;
    std::string editLabel = "Edit";
    std::string pauseLabel = "Pause";
    std::string resumeLabel = "Resume";
    std::string deleteLabel = "Delete";
    bool any() const { return onEdit || onPause || onResume || onDelete; }
};

struct TriggerRowInputs {
    std::string icon;  // a Material icon name
    std::string title;
    std::string subtitle;
    TriggerRowActions actions;
    bool busy = false;
};

class TriggerRow : public Gtk::Box {
public:
    explicit TriggerRow(TriggerRowInputs inputs);
    // Updates the row in place.
    void setInputs(TriggerRowInputs inputs);
    const TriggerRowInputs& inputs() const { return inputs_; }

private:
    void rebuildEnd();
    TriggerRowInputs inputs_;
    Gtk::Box* iconHolder_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    Gtk::Box* end_ = nullptr;
    bool endBuilt_ = false;
};

}  // namespace vondi
