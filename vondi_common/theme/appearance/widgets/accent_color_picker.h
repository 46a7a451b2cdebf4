#pragma once

// The accent colour: the current swatch with its hex text, "Change Color"
// (a hue wheel dialog) and the eight quick picks.

#include "vondi_common/theme/appearance/widgets/color_picker_dialog.h"
#include "vondi_common/theme/appearance/widgets/painted_box.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

// One quick pick: its palette name and colour.
struct AccentPaletteEntry {
    const char* name;
    std::uint32_t color;
};
const std::vector<AccentPaletteEntry>& accentPalette();

class AccentColorPicker : public Gtk::Box {
public:
    AccentColorPicker(std::uint32_t color, std::function<void(std::uint32_t)> onChanged);
    ~AccentColorPicker() override;

    void setColor(std::uint32_t color);

    // Opens "Choose Accent Color"; the open dialog, if any (tests).
    void openDialog();
    ColorPickerDialog* dialog() { return dialog_.get(); }

private:
    class QuickColorSwatch;

    std::uint32_t color_;
    std::function<void(std::uint32_t)> onChanged_;
    PaintedBox swatch_;
    Gtk::Label* hexText_ = nullptr;
    std::vector<QuickColorSwatch*> quickSwatches_;
    std::unique_ptr<ColorPickerDialog> dialog_;
};

}  // namespace vondi
