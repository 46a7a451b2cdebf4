#pragma once

// Why an observation was not done: a chip per usual reason that reports it at
// once, and "Other", which opens a field for a reason of the user's own.

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Entry;
}

namespace quillory {

// The usual reasons, in their order.
extern const char* const kNotDoneReasons[3];

class NotDoneReasons : public Gtk::Box {
public:
    NotDoneReasons(std::function<void(std::string)> onReason, bool enabled);

    void setEnabled(bool enabled);
    // Closed "Other" with an empty field, as when first shown.
    void reset();
    bool otherOpen() const { return otherOpen_; }

private:
    void toggleOther();
    void submit();
    void refresh();

    std::function<void(std::string)> onReason_;
    bool enabled_ = true;
    bool otherOpen_ = false;
    std::vector<Gtk::Button*> chips_;
    Gtk::Box* otherRow_ = nullptr;
    Gtk::Entry* field_ = nullptr;
    Gtk::Button* save_ = nullptr;
};

}  // namespace quillory
