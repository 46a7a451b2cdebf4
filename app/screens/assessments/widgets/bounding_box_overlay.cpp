#include "app/screens/assessments/widgets/bounding_box_overlay.h"

#include "app/screens/assessments/widgets/creating_box_painter.h"
#include "vondi_common/models/damage_item.h"

#include <gtkmm/gesturedrag.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

// Percent sums carry float error: 5 % drawn on 400 px must count as 5.
constexpr double kPercentSlack = 1e-9;

double percentOf(double value, double extent) {
    if (extent <= 0) return 0;
    return std::clamp(value / extent * 100, 0.0, 100.0);
}

ResizeHandle mirroredAcross(ResizeHandle handle) {
    switch (handle) {
        case ResizeHandle::topLeft: return ResizeHandle::topRight;
        case ResizeHandle::topRight: return ResizeHandle::topLeft;
        case ResizeHandle::bottomLeft: return ResizeHandle::bottomRight;
        case ResizeHandle::bottomRight: return ResizeHandle::bottomLeft;
        case ResizeHandle::left: return ResizeHandle::right;
        case ResizeHandle::right: return ResizeHandle::left;
        default: return handle;
    }
}

ResizeHandle mirroredDown(ResizeHandle handle) {
    switch (handle) {
        case ResizeHandle::topLeft: return ResizeHandle::bottomLeft;
        case ResizeHandle::bottomLeft: return ResizeHandle::topLeft;
        case ResizeHandle::topRight: return ResizeHandle::bottomRight;
        case ResizeHandle::bottomRight: return ResizeHandle::topRight;
        case ResizeHandle::top: return ResizeHandle::bottom;
        case ResizeHandle::bottom: return ResizeHandle::top;
        default: return handle;
    }
}

}  // namespace

bool hasBox(const std::optional<std::vector<double>>& box) { return box && box->size() >= 4; }

PixelBox boxToPixels(const std::vector<double>& box, double width, double height) {
    return {box[0] * width / 100, box[1] * height / 100, box[2] * width / 100, box[3] * height / 100};
}

BoxPoint pointToPercent(BoxPoint point, double width, double height) {
    return {percentOf(point.x, width), percentOf(point.y, height)};
}

std::optional<ResizeHandle> getResizeHandleAtPosition(BoxPoint point, const PixelBox& box) {
    const auto centres = vondi::BoundingBoxPainter::resizeHandleCentres(box.left, box.top, box.right, box.bottom);
    for (std::size_t i = 0; i < centres.size(); ++i) {
        if (std::hypot(point.x - centres[i].x, point.y - centres[i].y) <= kHandleHitRadius) {
            return static_cast<ResizeHandle>(i);
        }
    }
    return std::nullopt;
}

bool boxContains(const PixelBox& box, BoxPoint point) {
    return box.left <= point.x && point.x < box.right && box.top <= point.y && point.y < box.bottom;
}

std::vector<double> movedBox(std::vector<double> box, double dxPercent, double dyPercent) {
    box[0] = std::clamp(box[0] + dxPercent, 0.0, 100.0);
    box[1] = std::clamp(box[1] + dyPercent, 0.0, 100.0);
    box[2] = std::clamp(box[2] + dxPercent, 0.0, 100.0);
    box[3] = std::clamp(box[3] + dyPercent, 0.0, 100.0);
    return box;
}

ResizeStep resizeBox(std::vector<double> box, ResizeHandle handle, double width, double height, BoxPoint pointer) {
    const BoxPoint p = pointToPercent(pointer, width, height);
    switch (handle) {
        case ResizeHandle::topLeft: box[0] = p.x, box[1] = p.y; break;
        case ResizeHandle::topRight: box[2] = p.x, box[1] = p.y; break;
        case ResizeHandle::bottomLeft: box[0] = p.x, box[3] = p.y; break;
        case ResizeHandle::bottomRight: box[2] = p.x, box[3] = p.y; break;
        case ResizeHandle::top: box[1] = p.y; break;
        case ResizeHandle::bottom: box[3] = p.y; break;
        case ResizeHandle::left: box[0] = p.x; break;
        case ResizeHandle::right: box[2] = p.x; break;
    }
    if (box[0] > box[2]) {
        std::swap(box[0], box[2]);
        handle = mirroredAcross(handle);
    }
    if (box[1] > box[3]) {
        std::swap(box[1], box[3]);
        handle = mirroredDown(handle);
    }
    return {std::move(box), handle};
}

std::optional<std::vector<double>> drawnBox(BoxPoint start, BoxPoint current, double width, double height) {
    const double left = percentOf(std::min(start.x, current.x), width);
    const double top = percentOf(std::min(start.y, current.y), height);
    const double right = percentOf(std::max(start.x, current.x), width);
    const double bottom = percentOf(std::max(start.y, current.y), height);
    if (right - left < kMinimumNewBoxPercent - kPercentSlack || bottom - top < kMinimumNewBoxPercent - kPercentSlack) {
        return std::nullopt;
    }
    return std::vector<double>{left, top, right, bottom};
}

std::optional<std::size_t> positionAmongBoxed(const std::vector<vondi::DamageItemPtr>& items,
                                              std::optional<std::size_t> index) {
    if (!index || *index >= items.size()) return std::nullopt;
    std::size_t at = 0;
    for (std::size_t i = 0; i < *index; ++i) {
        if (items[i] && hasBox(items[i]->boundingBox)) ++at;
    }
    return at;
}

std::string overlayCursorName(const OverlayPointerState& state) {
    if (state.activeHandle) {
        switch (*state.activeHandle) {
            case ResizeHandle::topLeft:
            case ResizeHandle::bottomRight: return "nwse-resize";
            case ResizeHandle::topRight:
            case ResizeHandle::bottomLeft: return "nesw-resize";
            case ResizeHandle::top:
            case ResizeHandle::bottom: return "row-resize";
            case ResizeHandle::left:
            case ResizeHandle::right: return "col-resize";
        }
    }
    if (state.isDragging) return "grabbing";
    if (state.selectedIndex) return "grab";
    if (state.isCreating) return "cell";
    if (state.boxCreationMode) return "crosshair";
    return "pointer";
}

BoundingBoxOverlay::BoundingBoxOverlay(engine::Ref ref, BoundingBoxOverlayInputs inputs)
    : View(std::move(ref)), inputs_(std::move(inputs)) {
    set_name("bounding_box_overlay");
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK);
    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    drag_->signal_drag_begin().connect([this](double x, double y) {
        dragOrigin_ = {x, y};
        handlePanStart(dragOrigin_);
    });
    drag_->signal_drag_update().connect(
        [this](double dx, double dy) { handlePanUpdate({dragOrigin_.x + dx, dragOrigin_.y + dy}); });
    drag_->signal_drag_end().connect([this](double, double) { handlePanEnd(); });
    signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        const bool held = (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
        if (!held) handleHover({event->x, event->y});
        return false;
    });
    signal_realize().connect([this] {
        shownCursor_.clear();
        applyCursor();
    });
    signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintInto(cr->cobj(), get_allocated_width(), get_allocated_height());
        return true;
    });
}

BoundingBoxOverlay::~BoundingBoxOverlay() = default;

void BoundingBoxOverlay::setInputs(BoundingBoxOverlayInputs inputs) {
    inputs_ = std::move(inputs);
    // Positions name the active item; a new list may hold it elsewhere, or not at all.
    const auto at = indexOfActive();
    if (state_.selectedIndex) state_.selectedIndex = at;
    if (state_.hoveredIndex) state_.hoveredIndex = at;
    if (state_.isDragging) {
        const auto item = activeItem();
        if (!item || item->id != heldId_ || !hasBox(item->boundingBox)) endDrag();
    }
    changed();
}

void BoundingBoxOverlay::setBoxCreationMode(bool on) {
    if (state_.boxCreationMode == on) return;
    state_.boxCreationMode = on;
    state_.isCreating = false;
    state_.startPoint.reset();
    state_.currentPoint.reset();
    state_.selectedIndex.reset();
    state_.hoveredIndex.reset();
    changed();
}

vondi::DamageItemPtr BoundingBoxOverlay::activeItem() const {
    const auto at = indexOfActive();
    return at ? inputs_.damageItems[*at] : nullptr;
}

std::optional<std::size_t> BoundingBoxOverlay::indexOfActive() const {
    if (!inputs_.activeDamageItem) return std::nullopt;
    for (std::size_t i = 0; i < inputs_.damageItems.size(); ++i) {
        const auto& item = inputs_.damageItems[i];
        if (item && item->id == inputs_.activeDamageItem->id && hasBox(item->boundingBox)) return i;
    }
    return std::nullopt;
}

bool BoundingBoxOverlay::interactive() const {
    if (state_.boxCreationMode) return true;
    if (!inputs_.activeDamageItem) return false;
    for (const auto& item : inputs_.damageItems) {
        if (item && item->id == inputs_.activeDamageItem->id) return true;
    }
    return false;
}

void BoundingBoxOverlay::handleHover(BoxPoint point) {
    if (!interactive()) return;
    const auto at = indexOfActive();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    if (!at || (state_.selectedIndex && state_.selectedIndex != at)) {
        state_.activeHandle.reset();
        state_.hoveredIndex.reset();
    } else if (const PixelBox box = boxToPixels(*inputs_.damageItems[*at]->boundingBox, w, h);
               state_.selectedIndex && getResizeHandleAtPosition(point, box)) {
        state_.activeHandle = getResizeHandleAtPosition(point, box);
    } else if (boxContains(box, point)) {
        state_.hoveredIndex = at;
        state_.activeHandle.reset();
    } else {
        state_.hoveredIndex.reset();
        state_.activeHandle.reset();
    }
    changed();
}

void BoundingBoxOverlay::handlePanStart(BoxPoint point) {
    if (!interactive()) return;
    if (state_.boxCreationMode) {
        state_.isCreating = true;
        state_.startPoint = point;
        state_.currentPoint = point;
        changed();
        return;
    }
    const auto at = indexOfActive();
    if (!at) return;
    if (state_.selectedIndex && state_.selectedIndex != at) {
        state_.selectedIndex.reset();
        changed();
        return;
    }
    const auto& item = inputs_.damageItems[*at];
    const PixelBox box = boxToPixels(*item->boundingBox, get_allocated_width(), get_allocated_height());
    const auto handle = state_.selectedIndex ? getResizeHandleAtPosition(point, box) : std::nullopt;
    if (handle || boxContains(box, point)) {
        state_.activeHandle = handle;
        state_.selectedIndex = at;
        state_.isDragging = true;
        state_.startPoint = point;
        heldId_ = item->id;
        working_ = *item->boundingBox;
    } else {
        state_.selectedIndex.reset();
        state_.isCreating = false;
        state_.startPoint.reset();
        state_.currentPoint.reset();
    }
    changed();
}

void BoundingBoxOverlay::handlePanUpdate(BoxPoint point) {
    if (state_.isCreating) {
        state_.currentPoint = point;
        changed();
        return;
    }
    if (!state_.selectedIndex || !state_.isDragging || !working_ || !state_.startPoint) return;
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const auto before = heldAreas(w, h);
    if (state_.activeHandle) {
        auto step = resizeBox(*working_, *state_.activeHandle, w, h, point);
        working_ = std::move(step.box);
        state_.activeHandle = step.handle;
    } else {
        const double dx = w > 0 ? (point.x - state_.startPoint->x) / w * 100 : 0;
        const double dy = h > 0 ? (point.y - state_.startPoint->y) / h * 100 : 0;
        working_ = movedBox(*working_, dx, dy);
        state_.startPoint = point;
    }
    state_.hasMoved = true;
    // Only where the held box was and is now: the photo below is large to repaint.
    applyCursor();
    const auto after = heldAreas(w, h);
    for (std::size_t i = 0; i < after.size(); ++i) {
        Gdk::Rectangle area = after[i];
        area.join(before[i]);
        queue_draw_area(area.get_x(), area.get_y(), area.get_width(), area.get_height());
    }
}

std::array<Gdk::Rectangle, 2> BoundingBoxOverlay::heldAreas(double width, double height) const {
    const auto rectangle = [](double left, double top, double right, double bottom) {
        return Gdk::Rectangle(static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                              static_cast<int>(std::ceil(right - left)) + 1,
                              static_cast<int>(std::ceil(bottom - top)) + 1);
    };
    if (!working_) {
        const auto all = rectangle(0, 0, width, height);
        return {all, all};
    }
    const PixelBox box = boxToPixels(*working_, width, height);
    // Handles stick out by half their size; the name tag sits above the left corner.
    constexpr double kAround = vondi::kResizeHandleSize;
    constexpr double kTagHeight = 28;
    return {rectangle(box.left - kAround, box.top - kAround, box.right + kAround, box.bottom + kAround),
            rectangle(box.left - kAround, box.top - kTagHeight - kAround, std::max(width, box.right) + kAround,
                      box.top + kAround)};
}

void BoundingBoxOverlay::handlePanEnd() {
    std::function<void()> report;
    if (state_.isCreating && state_.startPoint && state_.currentPoint) {
        if (auto box = drawnBox(*state_.startPoint, *state_.currentPoint, get_allocated_width(),
                                get_allocated_height())) {
            report = [onNewBox = inputs_.onNewBox, box = std::move(*box)] {
                if (onNewBox) onNewBox(box);
            };
        }
    } else if (state_.selectedIndex && state_.isDragging && state_.hasMoved && working_) {
        if (const auto item = activeItem(); item && item->id == heldId_) {
            auto changedItem = std::make_shared<vondi::DamageItem>(*item);
            changedItem->boundingBox = *working_;
            report = [onBoxChanged = inputs_.onBoxChanged, changedItem] {
                if (onBoxChanged) onBoxChanged(changedItem);
            };
        }
    }
    endDrag();
    changed();
    // Last: the host may replace the inputs from inside the callback.
    if (report) report();
}

void BoundingBoxOverlay::endDrag() {
    state_.isCreating = false;
    state_.isDragging = false;
    state_.hasMoved = false;
    state_.startPoint.reset();
    state_.currentPoint.reset();
    state_.activeHandle.reset();
    heldId_.clear();
    working_.reset();
}

std::shared_ptr<const std::vector<vondi::DamageItemPtr>> BoundingBoxOverlay::paintedItems() const {
    auto list = std::make_shared<std::vector<vondi::DamageItemPtr>>();
    for (const auto& item : inputs_.damageItems) {
        if (!item || !hasBox(item->boundingBox)) continue;
        if (working_ && item->id == heldId_) {
            auto held = std::make_shared<vondi::DamageItem>(*item);
            held->boundingBox = *working_;
            list->push_back(std::move(held));
        } else {
            list->push_back(item);
        }
    }
    return list;
}

void BoundingBoxOverlay::paintInto(cairo_t* cr, double width, double height) const {
    const auto& items = inputs_.damageItems;
    vondi::BoundingBoxPainter(paintedItems(), positionAmongBoxed(items, state_.hoveredIndex),
                              positionAmongBoxed(items, state_.selectedIndex), inputs_.activeDamageItem)
        .paint(cr, width, height);
    if (state_.isCreating && state_.startPoint && state_.currentPoint) {
        vondi::CreatingBoxPainter(*state_.startPoint, *state_.currentPoint).paint(cr, width, height);
    }
}

void BoundingBoxOverlay::applyCursor() {
    const std::string name = cursorName();
    if (name == shownCursor_) return;
    auto window = get_window();
    if (!window) return;
    shownCursor_ = name;
    window->set_cursor(Gdk::Cursor::create(get_display(), name));
}

void BoundingBoxOverlay::changed() {
    applyCursor();
    queue_draw();
}

}  // namespace quillory
