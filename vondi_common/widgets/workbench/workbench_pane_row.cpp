/*
 * Lays panes out side by side by weight, with a fixed-width strip between neighbours, and turns
 * dragging a strip into reports to the owner. A handle reports steps in pixels; the row divides
 * them by its own width and passes on the boundary and the fraction, and a pane's share changes
 * only when setSlots brings a new one. slots_ and handles_ belong together: setSlots brings them
 * to one handle fewer than panes, and ordered() weaves them into the child order used for
 * traversal and measuring.
 */
#include "vondi_common/widgets/workbench/workbench_pane_row.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/workbench/workbench_style.h"

#include <gdkmm/cursor.h>
#include <gdkmm/window.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vondi {

WorkbenchResizeHandle::WorkbenchResizeHandle(std::function<void(double)> onDrag, std::function<void()> onEnd)
    : onDrag_(std::move(onDrag)), onEnd_(std::move(onEnd)) {
    set_size_request(kWidth, -1);
    set_hexpand(false);
    set_vexpand(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    // Another grab taking the pointer cancels the drag.
    signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
        finish();
        return false;
    });
}

// A drag in progress goes on with the new callbacks, since dragging_ and lastX_ stay as they are.
void WorkbenchResizeHandle::setCallbacks(std::function<void(double)> onDrag, std::function<void()> onEnd) {
    onDrag_ = std::move(onDrag);
    onEnd_ = std::move(onEnd);
}

bool WorkbenchResizeHandle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Argb color = appThemeOf(*this).colorScheme.outlineVariant;
    setSourceArgb(cr->cobj(), color);
    // A one-pixel line centred in the strip, on whole pixels so it stays sharp.
    const double x = std::floor(get_allocated_width() / 2.0);
    cr->rectangle(x, 0, 1, get_allocated_height());
    cr->fill();
    return true;
}

void WorkbenchResizeHandle::on_realize() {
    Gtk::DrawingArea::on_realize();
    // The window exists only after the base class has realized the widget.
    get_window()->set_cursor(Gdk::Cursor::create(get_display(), "col-resize"));
}

void WorkbenchResizeHandle::on_unmap() {
    // A handle that goes away mid-drag ends the drag as a cancel does.
    finish();
    Gtk::DrawingArea::on_unmap();
}

bool WorkbenchResizeHandle::on_button_press_event(GdkEventButton* event) {
    // GTK reports a double click as an extra press event of another type; it is taken here without
    // restarting the drag.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return true;
    dragging_ = true;
    lastX_ = event->x_root;
    return true;
}

bool WorkbenchResizeHandle::on_motion_notify_event(GdkEventMotion* event) {
    if (!dragging_) return false;
    // Screen coordinates: the handle itself moves as the row answers the drag.
    const double dx = event->x_root - lastX_;
    // Each report is the step since the last event: a press at 500 followed by moves to 507 and
    // 505 gives +7 and -2. Stored before the callback, so the next step starts from here whatever
    // the callback does.
    lastX_ = event->x_root;
    if (dx != 0 && onDrag_) onDrag_(dx);
    return true;
}

bool WorkbenchResizeHandle::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) return true;
    finish();
    return true;
}

// Release, a broken grab and unmapping all end here. The flag is cleared before onEnd_ runs, so a
// callback that takes the handle away, and so unmaps it, does not cause a second end report.
void WorkbenchResizeHandle::finish() {
    if (!dragging_) return;
    dragging_ = false;
    if (onEnd_) onEnd_();
}

int workbenchPaneWeight(double share) {
    constexpr double kMaxWeight = 1073741824.0;
    const double weight = std::round(share * 1000);
    // Written as a negation so that NaN also gives 1, as do negative shares and small ones: 0.0004
    // rounds to 0 and becomes 1, while 0.5 gives 500.
    if (!(weight >= 1)) return 1;
    // Limited while still a double, because converting a value beyond the int range is undefined.
    return static_cast<int>(std::min(weight, kMaxWeight));
}

WorkbenchPaneRow::WorkbenchPaneRow(std::string handleKeyPrefix, Callbacks callbacks)
    : prefix_(std::move(handleKeyPrefix)), callbacks_(std::move(callbacks)) {
    // Without a window of its own the row places its children in the parent window's coordinates,
    // so on_size_allocate starts from the allocation's x and y.
    set_has_window(false);
    set_redraw_on_allocate(false);
    set_hexpand(true);
    set_vexpand(true);
}

WorkbenchPaneRow::~WorkbenchPaneRow() {
    // Deleted directly, GTK's own teardown no longer reaches our children:
    // let them go here, or they keep a parent that is gone.
    const auto handles = handles_;
    // remove() leads to on_remove, which erases from handles_, so the copy above is what still
    // names the handles to delete. Panes are only taken out.
    for (Gtk::Widget* child : ordered()) remove(*child);
    for (auto* handle : handles) workbench_detail::deleteWhenIdleUnlessAdopted(*handle);
}

// Every slot needs a view. Going from panes A, B, C to A, C takes B out and drops the last handle,
// so the handle of boundary 0 now lies between A and C.
void WorkbenchPaneRow::setSlots(std::vector<WorkbenchPaneSlot> slots) {
    std::vector<Gtk::Widget*> keep;
    for (const auto& slot : slots) keep.push_back(slot.view);
    // Walks a copy because on_remove erases from slots_. A view that already sits in another
    // parent is left there.
    for (const auto& old : std::vector<WorkbenchPaneSlot>(slots_)) {
        if (std::find(keep.begin(), keep.end(), old.view) == keep.end() && old.view->get_parent() == this) {
            remove(*old.view);
        }
    }
    slots_ = std::move(slots);
    // An empty list is handled apart, since size() - 1 would wrap around.
    const std::size_t wanted = slots_.empty() ? 0 : slots_.size() - 1;
    while (handles_.size() > wanted) {
        auto* handle = handles_.back();
        handles_.pop_back();
        remove(*handle);
        workbench_detail::deleteWhenIdleUnlessAdopted(*handle);
    }
    while (handles_.size() < wanted) {
        // Handles are added and dropped at the end of the list here, so the captured index keeps
        // matching the handle's place.
        const int boundary = static_cast<int>(handles_.size());
        auto* handle = Gtk::make_managed<WorkbenchResizeHandle>(
            [this, boundary](double dx) {
                const int width = get_allocated_width();
                // A step of 12 pixels in a row 1200 wide is reported as 0.01. callbacks_ is read
                // at the time of the call, so setCallbacks also reaches existing handles.
                if (callbacks_.onResize && width > 0) callbacks_.onResize(boundary, dx / width);
            },
            [this] {
                if (callbacks_.onResizeEnd) callbacks_.onResizeEnd();
            });
        handle->set_name(prefix_ + "_" + std::to_string(boundary));
        handles_.push_back(handle);
        handle->set_parent(*this);
        handle->show();
    }
    for (auto& slot : slots_) {
        slot.view->set_name(slot.key);
        // A pane already in this row keeps its parent, so a new order or share does not unmap it.
        if (slot.view->get_parent() != this) {
            if (auto* parent = slot.view->get_parent()) parent->remove(*slot.view);
            slot.view->set_parent(*this);
        }
    }
    // New shares or a new order change no parent, so the layout has to be asked for here.
    queue_resize();
}

// Three panes give pane 0, handle 0, pane 1, handle 1, pane 2. The bound check covers the time in
// setSlots when slots_ has grown but its handles are not made yet.
std::vector<Gtk::Widget*> WorkbenchPaneRow::ordered() const {
    std::vector<Gtk::Widget*> children;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (i > 0 && i - 1 < handles_.size()) children.push_back(handles_[i - 1]);
        children.push_back(slots_[i].view);
    }
    return children;
}

void WorkbenchPaneRow::on_add(Gtk::Widget* child) {
    // Panes come through setSlots; a bare add appends a pane of share 1.
    auto slots = slots_;
    slots.push_back({child->get_name(), 1, child});
    setSlots(std::move(slots));
}

// The lists are cleared first, so a traversal during unparent no longer meets the child.
// Visibility is read beforehand because unparent gives up the row's reference.
void WorkbenchPaneRow::on_remove(Gtk::Widget* child) {
    const bool wasVisible = child->get_visible();
    auto handle = std::find(handles_.begin(), handles_.end(), child);
    if (handle != handles_.end()) handles_.erase(handle);
    std::erase_if(slots_, [child](const WorkbenchPaneSlot& slot) { return slot.view == child; });
    child->unparent();
    if (wasVisible) queue_resize();
}

// Handles are reported whether or not internal children are asked for.
void WorkbenchPaneRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // The callback may remove children (destroy does): walk a copy.
    for (Gtk::Widget* child : ordered()) callback(child->gobj(), data);
}

GType WorkbenchPaneRow::child_type_vfunc() const { return GTK_TYPE_WIDGET; }

Gtk::SizeRequestMode WorkbenchPaneRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

// Adds up panes and handles, leaving out hidden ones. The sum speaks for the row as a whole:
// on_size_allocate divides by share, not by what each pane asks for.
void WorkbenchPaneRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (Gtk::Widget* child : ordered()) {
        if (!child->get_visible()) continue;
        int min = 0, nat = 0;
        child->get_preferred_width(min, nat);
        minimum += min;
        natural += nat;
    }
}

void WorkbenchPaneRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (Gtk::Widget* child : ordered()) {
        if (!child->get_visible()) continue;
        int min = 0, nat = 0;
        child->get_preferred_height(min, nat);
        minimum = std::max(minimum, min);
        natural = std::max(natural, nat);
    }
}

// Width and height do not depend on each other here, in line with the constant-size request mode,
// so the given height is ignored.
void WorkbenchPaneRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void WorkbenchPaneRow::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

void WorkbenchPaneRow::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    const int count = static_cast<int>(slots_.size());
    if (count == 0) return;
    const int handlesWidth = WorkbenchResizeHandle::kWidth * (count - 1);
    // A row narrower than its handles leaves 0 for the panes, never a negative width.
    const double free = std::max(0, allocation.get_width() - handlesWidth);
    // Two weights at their upper limit already exceed an int. Each weight is at least 1, so total
    // is never 0 as a divisor.
    std::int64_t total = 0;
    for (const auto& slot : slots_) total += workbenchPaneWeight(slot.share);
    // Each pane ends where its cumulative weight puts it, so rounding never
    // leaves a gap or overlap.
    std::int64_t before = 0;
    int x = allocation.get_x();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            Gtk::Widget* handle = handles_[i - 1];
            int min = 0, nat = 0;
            // The results are not used: GTK expects a widget to be measured before it is allocated
            // and may warn otherwise.
            handle->get_preferred_width(min, nat);
            Gtk::Allocation box(x, allocation.get_y(), WorkbenchResizeHandle::kWidth, allocation.get_height());
            handle->size_allocate(box);
            x += WorkbenchResizeHandle::kWidth;
        }
        // With 1000 free pixels and three equal shares, the edges fall at 0, 333, 667 and 1000, so
        // the panes are 333, 334 and 333 wide. These edges leave the handles out; x adds them,
        // which puts the second pane at 339 in a row that starts at 0.
        const std::int64_t after = before + workbenchPaneWeight(slots_[i].share);
        const int start = static_cast<int>(std::lround(free * static_cast<double>(before) / total));
        const int end = static_cast<int>(std::lround(free * static_cast<double>(after) / total));
        before = after;
        Gtk::Widget* pane = slots_[i].view;
        int min = 0, nat = 0;
        pane->get_preferred_width(min, nat);
        pane->get_preferred_height(min, nat);
        Gtk::Allocation box(x, allocation.get_y(), end - start, allocation.get_height());
        pane->size_allocate(box);
        x += end - start;
    }
}

}  // namespace vondi
