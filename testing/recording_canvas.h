#pragma once

// A measurement canvas that records what is drawn on it, with the transform
// in force, so painter tests read exact boxes, sizes and colours. Text is
// measured by a function the test chooses; the default is a fixed advance
// per character.

#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class RecordingCanvas : public vondi::MeasurementCanvas {
public:
    // An affine transform: device = (xx·x + xy·y + x0, yx·x + yy·y + y0).
    struct Transform {
        double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
        vondi::CanvasPoint apply(vondi::CanvasPoint p) const;
        // The bounding box of the rectangle's transformed corners.
        vondi::CanvasRect applyToRect(const vondi::CanvasRect& r) const;
        // The rotation angle in radians.
        double rotation() const;
    };
    struct Fill {
        vondi::CanvasPath path;
        std::uint32_t color;
        vondi::CanvasFillRule rule;
        Transform transform;
    };
    struct Stroke {
        vondi::CanvasPath path;
        vondi::CanvasStroke stroke;
        Transform transform;
    };
    struct TextRun {
        std::string text;
        vondi::CanvasTextStyle style;
        vondi::CanvasRect box;
        Transform transform;
        // The box on the device (the bounding box when rotated).
        vondi::CanvasRect deviceBox() const { return transform.applyToRect(box); }
    };
    enum class Kind { fill, stroke, text };
    struct Op {
        Kind kind;
        std::size_t index;
    };
    using Measurer = std::function<vondi::CanvasSize(std::string_view text, double fontSize, int weight)>;

    RecordingCanvas();
    explicit RecordingCanvas(Measurer measurer);

    // 0.5 × size per code point wide, 1.25 × size high.
    static vondi::CanvasSize fixedAdvance(std::string_view text, double fontSize, int weight);

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void rotate(double radians) override;
    void scale(double sx, double sy) override;
    void fillPath(const vondi::CanvasPath& path, std::uint32_t color,
                  vondi::CanvasFillRule rule = vondi::CanvasFillRule::nonZero) override;
    void strokePath(const vondi::CanvasPath& path, const vondi::CanvasStroke& stroke) override;
    vondi::CanvasSize measureText(std::string_view text, double fontSize, int weight) override;
    void drawText(std::string_view text, const vondi::CanvasTextStyle& style, const vondi::CanvasRect& box) override;

    const std::vector<Fill>& fills() const { return fills_; }
    const std::vector<Stroke>& strokes() const { return strokes_; }
    const std::vector<TextRun>& textRuns() const { return texts_; }
    // Every drawing call in order.
    const std::vector<Op>& ops() const { return ops_; }
    // Unbalanced saves and restores show here: 0 after a well-behaved painter.
    int saveDepth() const { return static_cast<int>(stack_.size()); }
    const Transform& transform() const { return current_; }
    void clear();

private:
    Measurer measurer_;
    Transform current_;
    std::vector<Transform> stack_;
    std::vector<Fill> fills_;
    std::vector<Stroke> strokes_;
    std::vector<TextRun> texts_;
    std::vector<Op> ops_;
};

}  // namespace testing_support
