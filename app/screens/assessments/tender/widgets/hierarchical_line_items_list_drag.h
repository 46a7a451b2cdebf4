#pragma once

// Dragging line-item rows inside the window: the handle, the row drop target
// with its feedback, the drag image, the session that follows the pointer
// from the press on a handle to the release, and the move dialog. Drags are
// pointer-driven (press, motion beyond the slop, release), not the display's
// drag and drop, so tests synthesize them as plain pointer events.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_frame.h"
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
class _LineItemDropRow;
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

// A row the drag starts from and drops on, whatever widget it is: the
// session's view of it. It keeps the drop state and paints the feedback.
class _LineItemDropRow {
public:
    virtual ~_LineItemDropRow();
    _LineItemDropRow(const _LineItemDropRow&) = delete;
    _LineItemDropRow& operator=(const _LineItemDropRow&) = delete;

    // The row's widget: its allocation is the drop target's.
    virtual Gtk::Widget& widget() = 0;
    const Gtk::Widget& widget() const { return const_cast<_LineItemDropRow*>(this)->widget(); }

    const vondi::LineItemPtr& item() const { return item_; }
    bool touchZones() const { return touchZones_; }
    bool hovered() const { return hovered_; }
    std::optional<_LineItemDropIntent> dropIntent() const { return intent_; }
    bool rejecting() const { return rejected_ && !intent_; }
    LineItemRowFeedback feedback() const;

    // The drag handle. Only under long press is it a widget (handle()); else the
    // row paints the grip and takes the handle's input over handlePlace() itself.
    bool hasHandle() const { return handleSize_ > 0; }
    virtual _LineItemDragHandle* handle() { return nullptr; }
    int handleSize() const { return handleSize_; }
    bool longPress() const { return longPress_; }
    // Where the handle is, painted or a widget, in the row's own coordinates
    // (tests press there); empty without a handle or before the row is laid out.
    virtual Gdk::Rectangle handlePlace() const = 0;
    // The grip left blank while its drag runs.
    virtual bool handleDragging() const { return handleDragging_; }
    virtual void setHandleDragging(bool on);
    // The tooltip shown at a point of the row: the drag hint over the painted grip.
    std::optional<std::string> tooltipAt(int x, int y) const;
    // The window that takes the painted handle's input (its cursor: "grab"); none with a handle widget.
    virtual Glib::RefPtr<Gdk::Window> handleWindow() const = 0;

    // The drag over the row: the intent it accepted, or none with whether a candidate was refused.
    void setDragState(bool hovered, std::optional<_LineItemDropIntent> intent, bool rejected);
    void clearDragState() { setDragState(false, std::nullopt, false); }

protected:
    _LineItemDropRow(std::shared_ptr<_LineItemDragSession> session, vondi::LineItemPtr item, bool touchZones,
                     bool isTableRow);
    bool paintsHandle() const { return handleSize_ > 0 && !longPress_; }
    // Under the content: the hover fill, then the painted grip.
    void paintFill(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
    // Over the content: the border, the insertion line, the "make subitem" badge.
    void paintFeedback(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
    // A press, motion or release on the painted handle's window, at a point of the row.
    bool handleEvent(GdkEvent* event, double x, double y);

    std::weak_ptr<_LineItemDragSession> session_;
    vondi::LineItemPtr item_;
    bool touchZones_;
    bool isTableRow_;
    bool hovered_ = false;
    bool rejected_ = false;
    std::optional<_LineItemDropIntent> intent_;
    int handleSize_ = 0;
    bool longPress_ = false;
    bool handleDragging_ = false;
    vondi::Argb ink_ = 0;
};

// The drop target as a box of its own around any content; under long press it holds the handle widget.
class _DraggableLineItemRow : public Gtk::Box, public _LineItemDropRow {
public:
    // A row without a session (a look test) paints and lays out as any other but starts no drag.
    _DraggableLineItemRow(std::shared_ptr<_LineItemDragSession> session, vondi::LineItemPtr item, Gtk::Widget& content,
                          bool touchZones, bool isTableRow = false);
    ~_DraggableLineItemRow() override;

    Gtk::Widget& widget() override { return *this; }
    _LineItemDragHandle* handle() override { return handle_; }
    Gdk::Rectangle handlePlace() const override;
    bool handleDragging() const override { return handle_ ? handle_->dragging() : handleDragging_; }
    void setHandleDragging(bool on) override;
    Glib::RefPtr<Gdk::Window> handleWindow() const override { return handleWindow_; }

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
    Gdk::Rectangle paintedHandleRect(const Gtk::Allocation& allocation) const;
    bool onHandleEvent(GdkEvent* event);

    _LineItemDragHandle* handle_ = nullptr;
    Glib::RefPtr<Gdk::Window> handleWindow_;
};

// The drop target as the card's own frame, which paints the grip in its strip
// and hands its input here: no widget of its own around the row.
class _LineItemFrameDropRow final : public _LineItemDropRow, public LineItemFrameDecoration {
public:
    // Decorates the frame (which then owns the row) where no long press is needed.
    static _LineItemFrameDropRow& attach(std::shared_ptr<_LineItemDragSession> session, vondi::LineItemPtr item,
                                         LineItemCardFrame& frame, bool touchZones);

    Gtk::Widget& widget() override { return frame_; }
    // The frame now shows another item: the target is that item's, with no drag state.
    void rebind(vondi::LineItemPtr item);
    Gdk::Rectangle handlePlace() const override { return frame_.stripArea(); }
    Glib::RefPtr<Gdk::Window> handleWindow() const override;

    int stripWidth() const override { return handleSize_; }
    void paintUnder(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) override;
    void paintOver(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) override;
    void stripWindowMade(GdkWindow* window) override;
    bool stripEvent(GdkEvent* event, double x, double y) override;
    std::optional<std::string> tooltipAt(int x, int y) const override { return _LineItemDropRow::tooltipAt(x, y); }

private:
    _LineItemFrameDropRow(std::shared_ptr<_LineItemDragSession> session, vondi::LineItemPtr item,
                          LineItemCardFrame& frame, bool touchZones);

    LineItemCardFrame& frame_;
};

// The drop row a widget is (a drop target box or a decorated frame), or null.
_LineItemDropRow* _lineItemDropRowOf(Gtk::Widget& widget);

// Follows one drag at a time for the list: the rows register here, the
// handles report the pointer here.
class _LineItemDragSession {
public:
    explicit _LineItemDragSession(HierarchicalLineItemsList& list);
    ~_LineItemDragSession();

    void addRow(_LineItemDropRow& row) { rows_.insert(&row); }
    void removeRow(_LineItemDropRow& row);
    // The row left the list, its widget kept for another: a drag from it ends, and it is no target.
    void rowLeft(_LineItemDropRow& row);
    // A handle widget going (its row rebuilt under the pointer) ends its drag without touching it.
    void removeHandle(_LineItemDragHandle& handle);

    // Pointer events on a row's handle, in the row's own coordinates.
    void press(_LineItemDropRow& row, double x, double y, bool touch);
    void motion(double x, double y);
    void release(double x, double y);
    void cancel();

    bool pressed() const { return source_ != nullptr; }
    bool dragging() const { return dragging_; }
    // A press held long enough (at once without a long press) to start a drag.
    bool armed() const { return source_ && (armed_ || (longPressFlag_ && *longPressFlag_)); }
    const LineItems& group() const { return group_; }
    _LineItemDropRow* target() const { return over_; }
    Gtk::Widget* image() const { return image_; }

private:
    void start();
    void track(double x, double y);
    _LineItemDropRow* rowAt(double x, double y, double& rowY);

    HierarchicalLineItemsList& list_;
    std::set<_LineItemDropRow*> rows_;
    // The row whose handle was pressed.
    _LineItemDropRow* source_ = nullptr;
    double startX_ = 0, startY_ = 0;
    bool touch_ = false;
    bool armed_ = true;
    bool dragging_ = false;
    LineItems group_;
    _LineItemDropRow* over_ = nullptr;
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
