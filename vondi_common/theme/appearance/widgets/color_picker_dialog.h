#pragma once

// The colour dialog of the accent picker and the gradient builder's chips: a
// title, the hue wheel in a scrolled area, "Cancel" and a confirm button.

#include "vondi_common/theme/appearance/widgets/hue_wheel_picker.h"

#include <gtkmm/dialog.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vondi {

class ColorPickerDialog : public Gtk::Dialog {
public:
    // done is called once: with the pending colour (the starting colour when
    // nothing was picked) on the confirm button, with none on "Cancel" or close.
    ColorPickerDialog(Gtk::Widget& opener, const std::string& title, const std::string& confirmLabel,
                      std::uint32_t start, std::function<void(std::optional<std::uint32_t>)> done);

    HueWheelPicker& picker() { return picker_; }
    std::uint32_t pendingColor() const { return pending_; }

private:
    HueWheelPicker picker_;
    std::uint32_t pending_;
    std::function<void(std::optional<std::uint32_t>)> done_;
};

}  // namespace vondi
