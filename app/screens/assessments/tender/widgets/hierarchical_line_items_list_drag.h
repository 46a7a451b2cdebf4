#pragma once

// Dragging line-item rows inside the window: the handle, the row drop target
// with its feedback, the drag image, the session that follows the pointer
// from the press on a handle to the release, and the move dialog. Drags are
// pointer-driven (press, motion beyond the slop, release), not the display's
// drag and drop, so tests synthesize them as plain pointer events.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gdkmm/rectangle.h>
#include <gdkmm/window.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Label;
}

namespace quillory {

class HierarchicalLineItemsList;
class _DraggableLineItemRow;
class _LineItemDragSession;

// The platform the drag rules ask about; the desktop unless a test says otherwise.
enum class LineItemDragPlatform { desktop, android, ios };
LineItemDragPlatform lineItemDragPlatform();
void setLineItemDragPlatformForTesting(LineItemDragPlatform platform);

bool _usesLongPressDrag(LineItemDragPlatform platform);
bool _usesTouchDropZones(LineItemDragPlatform platform, double width);
// The intent of a pointer y (row coordinates) over a row of that height; a
// row not laid out yet (no height) answers makeChild.
_LineItemDropIntent _intentForOffset(std::optional<double> rowHeight, bool touchZones, double y);
// The drag image's text for the group.
std::string lineItemDragFeedbackLabel(const LineItems& group);
// Pixels a pointer must move before a press becomes a drag.
double lineItemDragSlop(bool touch, std::optional<double> deviceTouchSlop);

inline constexpr const char* kLineItemDragTooltip = "Drag to edges to reorder, or center to make a child";
inline constexpr const char* kLineItemLongPressLabel = "Long press drag handle to reorder or make a child";

// The handle as a widget of its own: built where a long press starts a drag, for
// its accessible name and role. Elsewhere the row paints the grip and takes its
// input itself (no widget: one less styled node a row).
class _LineItemDragHandle : public Gtk::EventBox {
public:
    _LineItemDragHandle(std::weak_ptr<_LineItemDragSession> session, vondi::LineItemPtr item, int size, bool longPress);
    ~_LineItemDragHandle() override;
    int size() const { return size_; }
    bool longPress() const { return longPress_; }
    const vondi::LineItemPtr& item() const { return item_; }
    // While its drag runs the handle leaves an empty square behind.
    void setDragging(bool on);
    bool dragging() const { return dragging_; }
    int gripSize() const { return size_ >= 28 ? 18 : 16; }
    // The row whose drag the handle starts; its pointer events go to the session in the row's coordinates.
    void setRow(_DraggableLineItemRow* row) { row_ = row; }

protected:
    // The grip is painted by the handle itself, where a centred icon child
    // would sit: one widget less in every row.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    // A point of the handle in its row's coordinates.
    std::pair<double, double> inRow(double x, double y) const;

    std::weak_ptr<_LineItemDragSession> session_;
    vondi::LineItemPtr item_;
    int size_;
    bool longPress_;
    vondi::Argb ink_;
    bool dragging_ = false;
    _DraggableLineItemRow* row_ = nullptr;
};

// What a row draws over itself while a drag hovers it.
struct LineItemRowFeedback {
    std::optional<vondi::Argb> border;
    std::optional<vondi::Argb> fill;
    // The insertion line: at the top (above) or the bottom (below), from indent.
    std::optional<_LineItemDropPosition> line;
    int lineIndent = 0;
    bool badge = false;  // "make subitem"
};

class _DraggableLineItemRow : public Gtk::Box {
public:
    // A row without a session (a look test) paints and lays out as any other but starts no drag.
    _DraggableLineItemRow(std::shared_ptr<_LineItemDragSession> session, vondi::LineItemPtr item, Gtk::Widget& content,
                          bool touchZones, bool isTableRow = false);
    ~_DraggableLineItemRow() override;

    const vondi::LineItemPtr& item() const { return item_; }
    bool touchZones() const { return touchZones_; }
    bool hovered() const { return hovered_; }
    std::optional<_LineItemDropIntent> dropIntent() const { return intent_; }
    bool rejecting() const { return rejected_ && !intent_; }
    LineItemRowFeedback feedback() const;

    // The drag handle. Only under long press is it a widget (handle()); else the
    // row paints the grip and takes the handle's input over handlePlace() itself.
    bool hasHandle() const { return handleSize_ > 0; }
    _LineItemDragHandle* handle() { return handle_; }
    int handleSize() const { return handleSize_; }
    bool longPress() const { return longPress_; }
    // Where the handle is, painted or a widget, in the row's own coordinates
    // (tests press there); empty without a handle or before the row is laid out.
    Gdk::Rectangle handlePlace() const;
    // The grip left blank while its drag runs.
    bool handleDragging() const { return handle_ ? handle_->dragging() : handleDragging_; }
    void setHandleDragging(bool on);
    // The tooltip shown at a point of the row: the drag hint over the painted grip.
    std::optional<std::string> tooltipAt(int x, int y) const;
    // The window that takes the painted handle's input (its cursor: "grab"); none with a handle widget.
    Glib::RefPtr<Gdk::Window> handleWindow() const { return handleWindow_; }

    // The drag over the row: the intent it accepted, or none with whether a candidate was refused.
    void setDragState(bool hovered, std::optional<_LineItemDropIntent> intent, bool rejected);
    void clearDragState() { setDragState(false, std::nullopt, false); }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_realize() override;
    void on_unrealize() override;
    void on_map() override;
    void on_unmap() override;

private:
    bool paintsHandle() const { return handleSize_ > 0 && !handle_; }
    Gdk::Rectangle paintedHandleRect(const Gtk::Allocation& allocation) const;
    bool onHandleEvent(GdkEvent* event);
    bool drawFill(const Cairo::RefPtr<Cairo::Context>& cr);
    void drawGrip(const Cairo::RefPtr<Cairo::Context>& cr);
    bool drawFeedback(const Cairo::RefPtr<Cairo::Context>& cr);

    std::weak_ptr<_LineItemDragSession> session_;
    vondi::LineItemPtr item_;
    bool touchZones_;
    bool isTableRow_;
    bool hovered_ = false;
    bool rejected_ = false;
    std::optional<_LineItemDropIntent> intent_;
    _LineItemDragHandle* handle_ = nullptr;
    int handleSize_ = 0;
    bool longPress_ = false;
    bool handleDragging_ = false;
    vondi::Argb ink_ = 0;
    Glib::RefPtr<Gdk::Window> handleWindow_;
};

// Follows one drag at a time for the list: the rows register here, the
// handles report the pointer here.
class _LineItemDragSession {
public:
    explicit _LineItemDragSession(HierarchicalLineItemsList& list);
    ~_LineItemDragSession();

    void addRow(_DraggableLineItemRow& row) { rows_.insert(&row); }
    void removeRow(_DraggableLineItemRow& row);
    // A handle widget going (its row rebuilt under the pointer) ends its drag without touching it.
    void removeHandle(_LineItemDragHandle& handle);

    // Pointer events on a row's handle, in the row's own coordinates.
    void press(_DraggableLineItemRow& row, double x, double y, bool touch);
    void motion(double x, double y);
    void release(double x, double y);
    void cancel();

    bool pressed() const { return source_ != nullptr; }
    bool dragging() const { return dragging_; }
    // A press held long enough (at once without a long press) to start a drag.
    bool armed() const { return source_ && (armed_ || (longPressFlag_ && *longPressFlag_)); }
    const LineItems& group() const { return group_; }
    _DraggableLineItemRow* target() const { return over_; }
    Gtk::Widget* image() const { return image_; }

private:
    void start();
    void track(double x, double y);
    _DraggableLineItemRow* rowAt(double x, double y, double& rowY);

    HierarchicalLineItemsList& list_;
    std::set<_DraggableLineItemRow*> rows_;
    // The row whose handle was pressed.
    _DraggableLineItemRow* source_ = nullptr;
    double startX_ = 0, startY_ = 0;
    bool touch_ = false;
    bool armed_ = true;
    bool dragging_ = false;
    LineItems group_;
    _DraggableLineItemRow* over_ = nullptr;
    Gtk::Widget* image_ = nullptr;
    std::shared_ptr<bool> longPressFlag_;
};

// The drag image: a sheet with one line of text, placed at the pointer.
Gtk::Widget* makeLineItemDragFeedback(const LineItems& group);

struct _MoveLineItemsDialog {
    // The chosen parent, or nothing when cancelled or dismissed.
    static engine::Future<std::optional<vondi::LineItemPtr>> show(Gtk::Widget& opener,
                                                                 std::vector<_MoveTargetOption> targets, int count);
    // The content box's size on a screen of that size.
    static std::pair<int, int> contentSize(int screenWidth, int screenHeight);
    static int optionIndent(int depth) { return 12 + 14 * depth; }
};

}  // namespace quillory
