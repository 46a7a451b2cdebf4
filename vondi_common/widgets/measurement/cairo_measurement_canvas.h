#pragma once

// The measurement canvas on a cairo context the caller owns, with label text
// laid out by Pango. Layouts are kept by text, size and weight, so a repaint
// of unchanged labels lays nothing out again.

#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <cstddef>
#include <functional>
#include <memory>

typedef struct _cairo cairo_t;

namespace vondi {

class LabelLayoutCache {
public:
    explicit LabelLayoutCache(std::size_t capacity = 8192);
    ~LabelLayoutCache();
    LabelLayoutCache(const LabelLayoutCache&) = delete;
    LabelLayoutCache& operator=(const LabelLayoutCache&) = delete;

    // The cache of the UI thread's painters.
    static LabelLayoutCache& shared();
    // The cache of painters on workers, lent to one at a time: Pango's layouts
    // are not for two threads at once, and a pool thread's own would start cold.
    static void lendWorkerCache(const std::function<void(LabelLayoutCache&)>& use);

    // Plain Latin texts are shaped directly on the label font, other texts
    // through a Pango layout; both give the layout's size.
    CanvasSize measure(std::string_view text, double fontSize, int weight);
    // The size from a fresh Pango layout, whatever the text: for checks.
    CanvasSize measureByLayout(std::string_view text, double fontSize, int weight);
    // The text's top-left corner at (x, y) in the context's current colour.
    void draw(cairo_t* cr, std::string_view text, double fontSize, int weight, double x, double y);
    // The same through a fresh Pango layout: for checks.
    void drawByLayout(cairo_t* cr, std::string_view text, double fontSize, int weight, double x, double y);
    // A label chip copied from a sprite drawn once per look and size; false
    // when no sprite can stand for it and the caller draws the path.
    bool drawChip(cairo_t* cr, const CanvasRect& rect, double radius, std::uint32_t color, const CanvasStroke& outline);
    // How many layouts were made since construction.
    std::size_t layoutsMade() const;
    // Drops every kept layout.
    void clear();
    std::size_t size() const;
    // A new paint begins (each canvas made on the cache says so): the layouts
    // one paint draws are not let go within it, the cache grows to hold them.
    void beginPaint();
    std::size_t capacity() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class CairoMeasurementCanvas : public MeasurementCanvas {
public:
    explicit CairoMeasurementCanvas(cairo_t* cr);
    CairoMeasurementCanvas(cairo_t* cr, LabelLayoutCache& layouts);

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void rotate(double radians) override;
    void scale(double sx, double sy) override;
    void fillPath(const CanvasPath& path, std::uint32_t color, CanvasFillRule rule = CanvasFillRule::nonZero) override;
    void strokePath(const CanvasPath& path, const CanvasStroke& stroke) override;
    void fillAndStrokePath(const CanvasPath& path, std::uint32_t color, const CanvasStroke& stroke) override;
    void fillAndStrokeRoundedRect(const CanvasRect& rect, double radius, std::uint32_t color,
                                  const CanvasStroke& stroke) override;
    CanvasSize measureText(std::string_view text, double fontSize, int weight) override;
    void drawText(std::string_view text, const CanvasTextStyle& style, const CanvasRect& box) override;

private:
    void setPath(const CanvasPath& path);
    void setColor(std::uint32_t color);
    // Strokes the current path.
    void stroke(const CanvasStroke& stroke);

    cairo_t* cr_;
    LabelLayoutCache& layouts_;
};

}  // namespace vondi
