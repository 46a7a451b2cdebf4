#pragma once

// Panes of a multi-pane workbench side by side, each as wide as its share of
// the row, with a resize handle between neighbours. The row keeps no sizes:
// its owner stores the shares and answers the drag reports.

#include <gtkmm/container.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>
#include <vector>

namespace vondi {

// A strip between two panes that the user drags sideways; it reports the
// movement of each drag update in logical pixels.
class WorkbenchResizeHandle : public Gtk::DrawingArea {
public:
    static constexpr int kWidth = 6;

    WorkbenchResizeHandle(std::function<void(double dx)> onDrag, std::function<void()> onEnd);

    void setCallbacks(std::function<void(double dx)> onDrag, std::function<void()> onEnd);
    bool dragging() const { return dragging_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;
    void on_unmap() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;

private:
    void finish();

    std::function<void(double)> onDrag_;
    std::function<void()> onEnd_;
    bool dragging_ = false;
    double lastX_ = 0;
};

struct WorkbenchPaneSlot {
    std::string key;  // the pane's widget name
    double share = 1;  // panes divide the row in proportion to their shares
    Gtk::Widget* view = nullptr;  // managed; the row holds it while it is a slot
};

// The flex weight of a share: share x 1000, rounded, at least 1 (a pane with
// share 0 stays visible) and at most 2^30.
int workbenchPaneWeight(double share);

class WorkbenchPaneRow : public Gtk::Container {
public:
    struct Callbacks {
        // boundary 0 lies between the first and the second pane; fraction is
        // the movement over the row's width, negative to the left.
        std::function<void(int boundary, double fraction)> onResize;
        std::function<void()> onResizeEnd;
    };

    WorkbenchPaneRow(std::string handleKeyPrefix, Callbacks callbacks);
    ~WorkbenchPaneRow() override;

    // Shows these slots in this order: handles are made or dropped to fit,
    // panes no longer listed are taken out (not destroyed).
    void setSlots(std::vector<WorkbenchPaneSlot> slots);
    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    const std::vector<WorkbenchPaneSlot>& slots() const { return slots_; }

protected:
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    std::vector<Gtk::Widget*> ordered() const;

    std::string prefix_;
    Callbacks callbacks_;
    std::vector<WorkbenchPaneSlot> slots_;
    std::vector<WorkbenchResizeHandle*> handles_;
};

}  // namespace vondi
