#pragma once

// The drawing tools of the image measurement view: the free-hand painter's
// controller, the current tool, the drawing colour and the polygon being
// drawn. It keeps the painter's settings in step with the tool and colour,
// keeps a line or rectangle factory armed while that tool is active (the
// painter forgets its factory after each shape), and undoes, redoes and
// clears with the polygon rules. The view state owns one.

#include "engine/async/timer.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

namespace measurement_tool {
inline constexpr std::string_view select = "select";
inline constexpr std::string_view move = "move";
inline constexpr std::string_view draw = "draw";
inline constexpr std::string_view erase = "erase";
inline constexpr std::string_view line = "line";
inline constexpr std::string_view rectangle = "rectangle";
inline constexpr std::string_view polygon = "polygon";
}  // namespace measurement_tool

inline constexpr std::uint32_t kDefaultMeasurementColor = 0xFFF44336u;

class MeasurementPainterController {
public:
    // rebuild runs after each change of the tool state, as the view's rebuild;
    // mounted tells whether the view is still shown (true until disposePainter when not given).
    explicit MeasurementPainterController(std::function<void()> rebuild = {}, std::function<bool()> mounted = {});
    ~MeasurementPainterController();
    MeasurementPainterController(const MeasurementPainterController&) = delete;
    MeasurementPainterController& operator=(const MeasurementPainterController&) = delete;

    std::shared_ptr<vondi::painter::PainterController> painterController;
    std::optional<engine::PeriodicTimer> shapeFactoryTimer;
    std::uint32_t selectedColor = kDefaultMeasurementColor;
    vondi::painter::FreeStyleMode freeStyleMode = vondi::painter::FreeStyleMode::none;
    std::string currentTool{measurement_tool::select};
    bool isDrawingPolygon = false;
    std::vector<vondi::painter::Offset> polygonPoints;
    std::vector<std::vector<vondi::painter::Offset>> completedPolygons;
    std::set<std::size_t> polygonEdgeIndices;

    void initializePainter();
    void setupShapeDrawingCallbacks();
    void ensureShapeFactoryActive();
    void setActiveShapeFactory(vondi::painter::ShapeFactory factory);
    void updateShapeFactory();
    void maintainShapeFactoryAfterDrawing();
    void enableContinuousShapeDrawing();

    void onToolSelect();
    void onToolMove();
    void onToolDraw();
    void onToolErase();
    void onToolLine();
    void onToolRectangle();
    void onToolPolygon();
    void onColorChanged(std::uint32_t color);
    void updatePainterSettings();
    vondi::painter::PainterSettings buildPainterSettings() const;

    void undoLastAnnotation();
    void redoAnnotation();
    void clearDrawables();

    // True when the tap closed a polygon.
    bool handleTapDown(vondi::painter::Offset position);
    bool handlePolygonClick(vondi::painter::Offset position);
    void createPolygonLine(vondi::painter::Offset from, vondi::painter::Offset to);
    // Ends drawing; the sides of a polygon left unfinished go with it.
    void resetPolygonDrawing();
    // A completed polygon and its own side lines; nothing out of range.
    void removePolygonAt(std::size_t index);
    // One drawable (nothing out of range), then the side set is rebuilt.
    void removeDrawableByRef(std::size_t index);
    // The side set from geometry: the lines centred within 2 px of a side's midpoint.
    void rebuildPolygonEdgeIndices();

    void disposePainter();
    bool mounted() const;

private:
    bool isFactoryTool() const;
    // Indices of the side lines of an outline, one per side at most, by geometry.
    std::vector<std::size_t> sideLinesOf(const std::vector<vondi::painter::Offset>& vertices, bool closed) const;
    void switchTool(std::string_view tool, vondi::painter::FreeStyleMode mode, bool refreshAfter);
    void rebuild();
    // Runs work later only while this controller is alive and its view mounted.
    std::function<void()> guarded(std::function<void()> work);

    std::function<void()> rebuild_;
    std::function<bool()> mounted_;
    engine::Timer rearm_;
    bool disposed_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillory
