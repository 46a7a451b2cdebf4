#pragma once

// The thin drawing surface the measurement painters draw on: cairo for the
// screen (cairo_measurement_canvas.h), a recorder in the tests. Coordinates
// are logical pixels; colours 32-bit ARGB.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vondi {

struct CanvasPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CanvasPoint&) const = default;
};

struct CanvasSize {
    double width = 0;
    double height = 0;
    bool operator==(const CanvasSize&) const = default;
};

struct CanvasRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static CanvasRect fromCenter(CanvasPoint center, double width, double height) {
        return {center.x - width / 2, center.y - height / 2, center.x + width / 2, center.y + height / 2};
    }
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    CanvasPoint center() const { return {left + width() / 2, top + height() / 2}; }
    CanvasRect inflated(double by) const { return {left - by, top - by, right + by, bottom + by}; }
    CanvasRect shifted(double dx, double dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // A shared interior: boxes that only touch do not overlap.
    bool overlaps(const CanvasRect& o) const {
        return left < o.right && right > o.left && top < o.bottom && bottom > o.top;
    }
    bool operator==(const CanvasRect&) const = default;
};

// A path in the canvas's current coordinates.
class CanvasPath {
public:
    enum class Verb : std::uint8_t { moveTo, lineTo, curveTo, arc, arcNegative, close };
    struct Op {
        Verb verb;
        // moveTo/lineTo: x, y. curveTo: x1, y1, x2, y2, x3, y3.
        // arc: centre x, y, radius, start and end angle (radians).
        double v[6];
        bool operator==(const Op&) const = default;
    };

    void moveTo(double x, double y) { ops_.push_back({Verb::moveTo, {x, y}}); }
    void lineTo(double x, double y) { ops_.push_back({Verb::lineTo, {x, y}}); }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        ops_.push_back({Verb::curveTo, {x1, y1, x2, y2, x3, y3}});
    }
    void arc(double cx, double cy, double radius, double from, double to, bool negative = false) {
        ops_.push_back({negative ? Verb::arcNegative : Verb::arc, {cx, cy, radius, from, to}});
    }
    void close() { ops_.push_back({Verb::close, {}}); }
    void addRect(const CanvasRect& r);
    // Circular corners of `radius` (clamped to half the shorter side).
    void addRoundedRect(const CanvasRect& r, double radius);

    const std::vector<Op>& ops() const { return ops_; }
    bool empty() const { return ops_.empty(); }
    bool operator==(const CanvasPath&) const = default;

private:
    std::vector<Op> ops_;
};

enum class CanvasFillRule : std::uint8_t { nonZero, evenOdd };
enum class CanvasLineCap : std::uint8_t { butt, round, square };
enum class CanvasLineJoin : std::uint8_t { miter, round, bevel };

struct CanvasStroke {
    std::uint32_t color = 0xFF000000u;
    double width = 1;
    CanvasLineCap cap = CanvasLineCap::butt;
    // On and off lengths; empty draws solid.
    std::vector<double> dash;
    double dashOffset = 0;
    CanvasLineJoin join = CanvasLineJoin::miter;
    bool operator==(const CanvasStroke&) const = default;
};

// One line of plain text (never markup), in the default family.
struct CanvasTextStyle {
    double fontSize = 13;
    int weight = 400;
    std::uint32_t color = 0xFF000000u;
    bool operator==(const CanvasTextStyle&) const = default;
};

class MeasurementCanvas {
public:
    virtual ~MeasurementCanvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void rotate(double radians) = 0;
    virtual void scale(double sx, double sy) = 0;

    virtual void fillPath(const CanvasPath& path, std::uint32_t color,
                          CanvasFillRule rule = CanvasFillRule::nonZero) = 0;
    virtual void strokePath(const CanvasPath& path, const CanvasStroke& stroke) = 0;
    // The path filled (non-zero), then outlined; a surface may set the path once for both.
    virtual void fillAndStrokePath(const CanvasPath& path, std::uint32_t color, const CanvasStroke& stroke) {
        fillPath(path, color);
        strokePath(path, stroke);
    }

    // A rounded rectangle filled, then outlined: a label chip. A surface may
    // keep the look of chips it has drawn.
    virtual void fillAndStrokeRoundedRect(const CanvasRect& rect, double radius, std::uint32_t color,
                                          const CanvasStroke& stroke) {
        CanvasPath path;
        path.addRoundedRect(rect, radius);
        fillAndStrokePath(path, color, stroke);
    }

    // The laid-out size of one line of valid UTF-8 text: the line's width and height.
    virtual CanvasSize measureText(std::string_view text, double fontSize, int weight) = 0;
    // The text centred across the box, its top at the box's top.
    virtual void drawText(std::string_view text, const CanvasTextStyle& style, const CanvasRect& box) = 0;
};

}  // namespace vondi
