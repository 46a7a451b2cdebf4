#pragma once

// A stage whose children sit at any offset, also outside it, and are drawn
// clipped to it (it has a window of its own). It asks for no size of its
// own, so a large child does not grow whatever holds the stage.

#include <gtkmm/fixed.h>

namespace vondi {

class RemoteUiClipStage : public Gtk::Fixed {
public:
    RemoteUiClipStage() { set_has_window(true); }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }
};

}  // namespace vondi
