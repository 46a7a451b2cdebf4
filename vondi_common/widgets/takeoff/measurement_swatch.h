#pragma once

// A small square for a measurement in lists: the mark's drawing colour, or
// where a figure that was not measured came from, with a tooltip saying
// which. Named "measurement_swatch".

#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

class MeasurementSwatch : public Gtk::DrawingArea {
public:
    // colorHex is "#" and six hexadecimal digits; origin "missing", "read",
    // "stated" or "derived" shows that origin instead of a colour.
    MeasurementSwatch(std::optional<std::string> colorHex, std::optional<std::string> origin, double size = 10);

    enum class Look { missing, read, stated, derived, color, noColor };
    Look look() const { return look_; }
    // The parsed drawing colour (opaque ARGB), when the look is a colour.
    std::optional<std::uint32_t> color() const { return color_; }

    // The opaque colour of "#rrggbb"; none for any other text.
    static std::optional<std::uint32_t> parseHex(const std::optional<std::string>& text);
    // "#" and the red, green and blue as six lower-case digits; alpha dropped.
    static std::string hexOf(std::uint32_t color);
    static Look lookFor(const std::optional<std::string>& colorHex, const std::optional<std::string>& origin);
    static std::string_view tooltipFor(Look look);
    // The icon font's glyph name of an origin look, else empty.
    static std::string_view iconNameFor(Look look);

    // The square of a colour, no colour or a deleted mark on any canvas (the
    // origin icons are glyphs of the icon font, drawn with cairo).
    void paintSquare(MeasurementCanvas& canvas, std::uint32_t outline) const;

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

    Look look_;
    std::optional<std::uint32_t> color_;
    double size_;
};

// The dashed rounded outline of a deleted mark's swatch.
struct DashedOutlinePainter {
    std::uint32_t color = 0xFF000000u;
    double size = 10;

    void paint(MeasurementCanvas& canvas, CanvasSize canvasSize) const;
    bool shouldRepaint(const DashedOutlinePainter& old) const { return color != old.color || size != old.size; }
};

}  // namespace vondi
