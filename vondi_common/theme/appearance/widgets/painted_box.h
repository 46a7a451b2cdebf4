#pragma once

// A box drawn with cairo: a fill (a colour, a gradient or a role's
// background), rounded corners, a border in a role colour and an optional
// glow in the primary colour outside its bounds.

#include "vondi_common/theme/appearance/linear_gradient.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <optional>

namespace vondi {

struct BoxPaint {
    std::optional<std::uint32_t> color;
    std::optional<LinearGradient> gradient;
    std::optional<ThemeRole> fillRole;  // the role's background colour
    double radius = 0;
    double borderWidth = 0;
    ThemeRole borderRole = ThemeRole::outline;
    double borderOpacity = 1;
    // A shadow in the primary colour at 0.3, blur 8 and spread 2.
    bool glow = false;

    friend bool operator==(const BoxPaint&, const BoxPaint&) = default;
};

class PaintedBox : public Gtk::DrawingArea {
public:
    explicit PaintedBox(BoxPaint paint = {});

    void setPaint(const BoxPaint& paint);
    const BoxPaint& paint() const { return paint_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    BoxPaint paint_;
};

}  // namespace vondi
