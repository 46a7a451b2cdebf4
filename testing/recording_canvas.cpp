#include "testing/recording_canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace testing_support {

using vondi::CanvasPoint;
using vondi::CanvasRect;
using vondi::CanvasSize;

CanvasPoint RecordingCanvas::Transform::apply(CanvasPoint p) const {
    return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0};
}

CanvasRect RecordingCanvas::Transform::applyToRect(const CanvasRect& r) const {
    const CanvasPoint corners[] = {apply({r.left, r.top}), apply({r.right, r.top}), apply({r.left, r.bottom}),
                                   apply({r.right, r.bottom})};
    CanvasRect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const CanvasPoint& c : corners) {
        out.left = std::min(out.left, c.x);
        out.top = std::min(out.top, c.y);
        out.right = std::max(out.right, c.x);
        out.bottom = std::max(out.bottom, c.y);
    }
    return out;
}

double RecordingCanvas::Transform::rotation() const { return std::atan2(yx, xx); }

RecordingCanvas::RecordingCanvas() : RecordingCanvas(&RecordingCanvas::fixedAdvance) {}
RecordingCanvas::RecordingCanvas(Measurer measurer) : measurer_(std::move(measurer)) {}

CanvasSize RecordingCanvas::fixedAdvance(std::string_view text, double fontSize, int) {
    std::size_t codePoints = 0;
    for (unsigned char c : text) codePoints += (c & 0xC0) != 0x80;
    return {0.5 * fontSize * static_cast<double>(codePoints), 1.25 * fontSize};
}

void RecordingCanvas::save() { stack_.push_back(current_); }

void RecordingCanvas::restore() {
    if (stack_.empty()) throw std::logic_error("restore without save");
    current_ = stack_.back();
    stack_.pop_back();
}

void RecordingCanvas::translate(double dx, double dy) {
    current_.x0 += current_.xx * dx + current_.xy * dy;
    current_.y0 += current_.yx * dx + current_.yy * dy;
}

void RecordingCanvas::rotate(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    const Transform t = current_;
    current_.xx = t.xx * c + t.xy * s;
    current_.yx = t.yx * c + t.yy * s;
    current_.xy = -t.xx * s + t.xy * c;
    current_.yy = -t.yx * s + t.yy * c;
}

void RecordingCanvas::scale(double sx, double sy) {
    current_.xx *= sx;
    current_.yx *= sx;
    current_.xy *= sy;
    current_.yy *= sy;
}

void RecordingCanvas::fillPath(const vondi::CanvasPath& path, std::uint32_t color, vondi::CanvasFillRule rule) {
    ops_.push_back({Kind::fill, fills_.size()});
    fills_.push_back({path, color, rule, current_});
}

void RecordingCanvas::strokePath(const vondi::CanvasPath& path, const vondi::CanvasStroke& stroke) {
    ops_.push_back({Kind::stroke, strokes_.size()});
    strokes_.push_back({path, stroke, current_});
}

CanvasSize RecordingCanvas::measureText(std::string_view text, double fontSize, int weight) {
    return measurer_(text, fontSize, weight);
}

void RecordingCanvas::drawText(std::string_view text, const vondi::CanvasTextStyle& style, const CanvasRect& box) {
    ops_.push_back({Kind::text, texts_.size()});
    texts_.push_back({std::string(text), style, box, current_});
}

void RecordingCanvas::clear() {
    fills_.clear();
    strokes_.clear();
    texts_.clear();
    ops_.clear();
}

}  // namespace testing_support
