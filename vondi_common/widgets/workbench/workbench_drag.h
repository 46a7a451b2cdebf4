#pragma once

// Tab drags inside one window, driven by the pointer (press, motion,
// release) rather than X drag-and-drop: the drag card lies in the window's
// overlay layer and the drop target is the one under the pointer, a tab
// first, then its bar, then a pane. The payload is type-erased here; the
// generic views check its type.

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace Gtk {
class Widget;
}

namespace vondi {

// The payload of a tab drag: tab (T) and the pane it started in.
template <typename T>
struct WorkbenchTabDrag {
    T tab;
    std::string fromPane;
};

// A drag's payload without its tab type, and what the card shows.
struct WorkbenchDragData {
    std::type_index type = typeid(void);  // typeid(WorkbenchTabDrag<T>)
    std::shared_ptr<const void> payload;  // a WorkbenchTabDrag<T>
    std::string tabId;
    std::string fromPane;
    std::string title;
    std::string icon;
    const void* source = nullptr;  // the dragged tab's view

    template <typename T>
    const WorkbenchTabDrag<T>* as() const {
        if (type != typeid(WorkbenchTabDrag<T>)) return nullptr;
        return static_cast<const WorkbenchTabDrag<T>*>(payload.get());
    }
};

template <typename T>
WorkbenchDragData makeWorkbenchDragData(WorkbenchTabDrag<T> drag) {
    WorkbenchDragData data;
    data.type = typeid(WorkbenchTabDrag<T>);
    data.fromPane = drag.fromPane;
    data.payload = std::make_shared<const WorkbenchTabDrag<T>>(std::move(drag));
    return data;
}

// Targets are searched in this order; the first that contains the pointer and accepts the drag takes it.
enum class WorkbenchDropLayer { tab, bar, pane };

// A widget that takes tab drags. Registers itself while it exists.
class WorkbenchDropTarget {
public:
    WorkbenchDropTarget(Gtk::Widget& widget, WorkbenchDropLayer layer);
    virtual ~WorkbenchDropTarget();
    WorkbenchDropTarget(const WorkbenchDropTarget&) = delete;
    WorkbenchDropTarget& operator=(const WorkbenchDropTarget&) = delete;

    Gtk::Widget& dropWidget() const { return widget_; }
    WorkbenchDropLayer dropLayer() const { return layer_; }

    virtual bool acceptsDrag(const WorkbenchDragData& drag) = 0;
    // x, y in the target widget's own coordinates.
    virtual void dragMoved(const WorkbenchDragData& drag, double x, double y) = 0;
    virtual void dragLeft() = 0;
    virtual void dragDropped(const WorkbenchDragData& drag, double x, double y) = 0;

private:
    Gtk::Widget& widget_;
    WorkbenchDropLayer layer_;
};

// Told when a drag it started ends, dropped or not.
class WorkbenchDragSource {
public:
    WorkbenchDragSource();
    virtual ~WorkbenchDragSource();
    WorkbenchDragSource(const WorkbenchDragSource&) = delete;
    WorkbenchDragSource& operator=(const WorkbenchDragSource&) = delete;
    virtual void dragEnded(bool dropped) = 0;
};

// The one drag in progress. Coordinates are the source widget's own.
class WorkbenchDragSession {
public:
    // Starts a drag of data from source (the tab's view), ending any other.
    static void start(Gtk::Widget& source, WorkbenchDragSource* owner, WorkbenchDragData data);
    static bool active();
    static const WorkbenchDragData* current();
    static void moveTo(double x, double y);
    // Drops on the target under (x, y), if any accepts; ends the drag.
    static void drop(double x, double y);
    // Ends the drag without a drop.
    static void cancel();
    // The target the pointer is over now (for tests), or null.
    static WorkbenchDropTarget* hovered();
};

}  // namespace vondi
