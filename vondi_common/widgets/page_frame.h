#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Label;
}

namespace vondi {

// One argument a screen was given, as text.
using FrameArgument = std::pair<std::string, std::string>;
using FrameArguments = std::vector<FrameArgument>;

// Stands in for a screen that is not built yet: shows the screen's class and the
// arguments its route gave it, so navigation can be followed and tested. The
// widget is named after the class; the argument lines are "name: value".
class PageFrame : public Gtk::Box {
public:
    PageFrame(std::string className, FrameArguments arguments);
    ~PageFrame() override;

    const std::string& className() const { return className_; }
    const FrameArguments& arguments() const { return arguments_; }
    // The value of one argument, or none.
    std::optional<std::string> argument(const std::string& name) const;

protected:
    // For screens that the router updates in place.
    void setArguments(FrameArguments arguments);

private:
    std::string className_;
    FrameArguments arguments_;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* lines_ = nullptr;
};

// How frames show optional values and flags.
std::string frameText(const std::optional<std::string>& value);
std::string frameFlag(bool value);

}  // namespace vondi
