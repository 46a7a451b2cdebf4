#pragma once

// A stand-in for a site-visit view that is not built yet: its name, what it
// was given, and one button per thing it can report back.

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

struct InspectionPlaceButton {
    std::string name;
    std::string label;
    std::function<void()> onClick;
};

class InspectionPlace : public Gtk::Box {
public:
    // name: the widget name; what: "Section list · 3 sections" (plain text).
    InspectionPlace(const std::string& name, const std::string& what, std::vector<InspectionPlaceButton> buttons = {});
};

}  // namespace quillory
