#pragma once

// The interactive layer over a photo: hit tests, drawing a new box, moving
// and resizing the active item's box, and the pointer's cursor. Boxes are
// left, top, right, bottom in percent of the layer's width and height.

#include "app/screens/assessments/widgets/bounding_box_painter.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/drawingarea.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class GestureDrag;
}

namespace quillory {

using vondi::BoxPoint;

enum class ResizeHandle { topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right };

// A box in the layer's pixels.
struct PixelBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

inline constexpr double kHandleHitRadius = 12;
inline constexpr double kMinimumNewBoxPercent = 5;

// Whether a list counts as a box (four values at least).
bool hasBox(const std::optional<std::vector<double>>& box);
PixelBox boxToPixels(const std::vector<double>& box, double width, double height);
// A point as percentages, each clamped to 0..100.
BoxPoint pointToPercent(BoxPoint point, double width, double height);
// The first handle, in ResizeHandle's order, whose centre is within 12 px (inclusive).
std::optional<ResizeHandle> getResizeHandleAtPosition(BoxPoint point, const PixelBox& box);
// Left and top edges belong to the box, right and bottom do not.
bool boxContains(const PixelBox& box, BoxPoint point);
// Each edge moved by the percentages and clamped on its own.
std::vector<double> movedBox(std::vector<double> box, double dxPercent, double dyPercent);

struct ResizeStep {
    std::vector<double> box;
    ResizeHandle handle;
};
// The handle's edges set to the pointer; crossed edges swap and the handle mirrors.
ResizeStep resizeBox(std::vector<double> box, ResizeHandle handle, double width, double height, BoxPoint pointer);
// The box between two drawn points, or none when narrower or lower than 5 %.
std::optional<std::vector<double>> drawnBox(BoxPoint start, BoxPoint current, double width, double height);

// A position in items as a position among the items that have a box (what
// the painter is given); none for none or a position outside the list.
std::optional<std::size_t> positionAmongBoxed(const std::vector<vondi::DamageItemPtr>& items,
                                              std::optional<std::size_t> index);

struct BoundingBoxOverlayInputs {
    std::function<void(vondi::DamageItemPtr)> onBoxChanged;
    std::function<void(std::vector<double>)> onNewBox;
    std::vector<vondi::DamageItemPtr> damageItems;
    vondi::DamageItemPtr activeDamageItem;
};

struct OverlayPointerState {
    std::optional<std::size_t> hoveredIndex;
    std::optional<std::size_t> selectedIndex;
    bool isCreating = false;
    bool boxCreationMode = false;
    std::optional<BoxPoint> startPoint;
    std::optional<BoxPoint> currentPoint;
    bool isDragging = false;
    bool hasMoved = false;
    std::optional<ResizeHandle> activeHandle;
};

// The cursor's name for the first rule that applies.
std::string overlayCursorName(const OverlayPointerState& state);

class BoundingBoxOverlay : public engine::ui::View<Gtk::DrawingArea> {
public:
    BoundingBoxOverlay(engine::Ref ref, BoundingBoxOverlayInputs inputs);
    ~BoundingBoxOverlay() override;

    void setInputs(BoundingBoxOverlayInputs inputs);
    // Leaving or entering creation mode clears drawing, hover and selection;
    // the current mode again changes nothing.
    void setBoxCreationMode(bool on);

    const OverlayPointerState& pointerState() const { return state_; }
    std::string cursorName() const { return overlayCursorName(state_); }
    // The box being moved or resized, while held.
    const std::optional<std::vector<double>>& workingBox() const { return working_; }
    // What the painter gets: the items that have a box, the held one with its working box.
    std::shared_ptr<const std::vector<vondi::DamageItemPtr>> paintedItems() const;

    // The pointer handlers, in the layer's own pixels.
    void handleHover(BoxPoint point);
    void handlePanStart(BoxPoint point);
    void handlePanUpdate(BoxPoint point);
    void handlePanEnd();

    // Paints the boxes and the box being drawn as the layer does.
    void paintInto(cairo_t* cr, double width, double height) const;

private:
    // The active item when it is among the items, by id.
    vondi::DamageItemPtr activeItem() const;
    std::optional<std::size_t> indexOfActive() const;
    bool interactive() const;
    void applyCursor();
    void changed();
    void endDrag();
    // What the held box paints: the box with its handles, and the row of its
    // name tag, which runs from the box's left edge as far as the name goes.
    std::array<Gdk::Rectangle, 2> heldAreas(double width, double height) const;

    BoundingBoxOverlayInputs inputs_;
    OverlayPointerState state_;
    // The held item's id and box while a move or resize runs.
    std::string heldId_;
    std::optional<std::vector<double>> working_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    BoxPoint dragOrigin_;
    std::string shownCursor_;
};

}  // namespace quillory
