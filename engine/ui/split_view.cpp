#include "engine/ui/split_view.h"

#include "engine/ui/widget_signals.h"

#include "engine/async/subscription.h"

#include <gdkmm/cursor.h>
#include <gtkmm/container.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine::ui {

void SplitViewController::setAreas(std::vector<SplitArea> areas) {
    areas_ = std::move(areas);
    notifyListeners();
}

void SplitViewController::setFlex(const std::vector<std::pair<std::size_t, double>>& weights) {
    bool changed = false;
    for (const auto& [index, weight] : weights) {
        if (index >= areas_.size()) continue;
        areas_[index].flex = weight;
        changed = true;
    }
    if (changed) notifyListeners();
}

void SplitViewController::setSize(std::size_t index, double size) {
    if (index >= areas_.size()) return;
    areas_[index].size = size;
    notifyListeners();
}

namespace {

bool isFlex(const SplitArea& area) { return area.flex || !area.size; }
double weightOf(const SplitArea& area) { return area.flex ? std::max(0.0, *area.flex) : 1.0; }

}  // namespace

std::vector<int> splitPaneLengths(const std::vector<SplitArea>& areas, int length, int dividerThickness) {
    std::vector<int> out(areas.size(), 0);
    if (areas.empty()) return out;
    double rest = length - double(dividerThickness) * double(areas.size() - 1);
    double weights = 0;
    for (const SplitArea& area : areas) {
        if (isFlex(area)) {
            weights += weightOf(area);
        } else {
            rest -= std::max(0.0, *area.size);
        }
    }
    rest = std::max(0.0, rest);
    // Rounded at the running edges, so the lengths add up without a gap.
    double edge = 0;
    int placed = 0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const SplitArea& area = areas[i];
        double share = 0;
        if (!isFlex(area)) {
            share = std::max(0.0, *area.size);
        } else if (weights > 0) {
            share = rest * weightOf(area) / weights;
        }
        edge += share;
        const int end = int(std::lround(edge));
        out[i] = std::max(0, end - placed);
        placed = std::max(placed, end);
    }
    return out;
}

namespace {

class SplitView;

// The slot between two panes: it takes the pointer and holds the divider's widget.
class DividerSlot : public Gtk::EventBox {
public:
    DividerSlot(SplitView& view, std::size_t index) : view_(view), index_(index) {
        set_visible_window(false);
        // Above the divider's own widget, which may have a window of its own
        // (a drawing area) that would otherwise take the press where it is drawn.
        set_above_child(true);
        add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                   Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    }

    bool dragging = false;
    bool hovered = false;

protected:
    void on_realize() override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;

private:
    SplitView& view_;
    std::size_t index_;
};

class SplitView : public Gtk::Container {
public:
    SplitView(std::shared_ptr<SplitViewController> controller, std::vector<Gtk::Widget*> panes,
              SplitViewOptions options)
        : controller_(std::move(controller)), options_(std::move(options)) {
        set_has_window(false);
        set_name("split_view");
        for (Gtk::Widget* pane : panes) {
            if (!pane) continue;
            pane->set_parent(*this);
            panes_.push_back(pane);
        }
        for (std::size_t i = 0; i + 1 < panes_.size(); ++i) {
            auto* slot = Gtk::manage(new DividerSlot(*this, i));
            slot->set_name("split_divider_" + std::to_string(i));
            slot->set_parent(*this);
            slots_.push_back(slot);
            rebuildDivider(i);
        }
        changes_ = controller_->addListener([this] { queue_resize(); });
    }
    ~SplitView() override { changes_.cancel(); }

    bool horizontal() const { return options_.axis == SplitAxis::horizontal; }

    void rebuildDivider(std::size_t index) {
        DividerSlot* slot = slots_[index];
        const bool active = slot->dragging || slot->hovered;
        if (Gtk::Widget* current = slot->get_child()) {
            if (auto* follows = dynamic_cast<SplitDividerState*>(current)) {
                follows->setDividerState(slot->dragging, active);
                return;
            }
            // Removing alone would keep it alive; this may run inside its own event.
            destroyOnIdle(*current);
        }
        const SplitAxis dividerAxis = horizontal() ? SplitAxis::vertical : SplitAxis::horizontal;
        Gtk::Widget* divider = nullptr;
        if (options_.dividerBuilder) divider = options_.dividerBuilder(dividerAxis, index, slot->dragging, active);
        if (!divider) {
            divider = Gtk::manage(new Gtk::Separator(horizontal() ? Gtk::ORIENTATION_VERTICAL
                                                                  : Gtk::ORIENTATION_HORIZONTAL));
        }
        slot->add(*divider);
        divider->show_all();
    }

    void startDrag(std::size_t index, double pointer) {
        dragStart_ = pointer;
        startAreas_ = areasForPanes();
        startLengths_ = splitPaneLengths(startAreas_, axisLength(), options_.dividerThickness);
        rebuildDivider(index);
    }

    void dragTo(std::size_t index, double pointer) {
        if (startAreas_.size() <= index + 1) return;
        const double delta = pointer - dragStart_;
        const SplitArea& a = startAreas_[index];
        const SplitArea& b = startAreas_[index + 1];
        if (isFlex(a) && isFlex(b)) {
            // Pixels to weight through the flex areas' common scale at the start of the drag.
            double weights = 0;
            double pixels = 0;
            for (std::size_t i = 0; i < startAreas_.size(); ++i) {
                if (!isFlex(startAreas_[i])) continue;
                weights += weightOf(startAreas_[i]);
                pixels += startLengths_[i];
            }
            if (weights <= 0 || pixels <= 0) return;
            const double total = weightOf(a) + weightOf(b);
            const double low = std::max(a.minimum.value_or(0.0), total - b.maximum.value_or(kUnbounded));
            const double high = std::min(a.maximum.value_or(kUnbounded), total - b.minimum.value_or(0.0));
            if (low > high) return;
            const double first = std::clamp(weightOf(a) + delta * weights / pixels, low, high);
            controller_->setFlex({{index, first}, {index + 1, total - first}});
        } else if (!isFlex(a)) {
            controller_->setSize(index, std::max(0.0, *a.size + delta));
            if (!isFlex(b)) controller_->setSize(index + 1, std::max(0.0, *b.size - delta));
        } else {
            controller_->setSize(index + 1, std::max(0.0, *b.size - delta));
        }
    }

    void endDrag(std::size_t index) {
        startAreas_.clear();
        rebuildDivider(index);
        if (options_.onDividerDragEnd) options_.onDividerDragEnd(index);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

    void measure(bool alongWidth, int& minimum, int& natural) const {
        minimum = 0;
        natural = 0;
        const bool along = alongWidth == horizontal();
        for (Gtk::Widget* child : children()) {
            if (!child->get_visible()) continue;
            int childMin = 0;
            int childNat = 0;
            if (alongWidth) {
                child->get_preferred_width(childMin, childNat);
            } else {
                child->get_preferred_height(childMin, childNat);
            }
            if (along) {
                // Along the axis the panes give way to the weights: only the dividers are required.
                if (isSlot(child)) minimum += options_.dividerThickness;
                natural += isSlot(child) ? options_.dividerThickness : childNat;
            } else {
                minimum = std::max(minimum, childMin);
                natural = std::max(natural, childNat);
            }
        }
    }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { measure(true, minimum, natural); }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override { measure(false, minimum, natural); }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        measure(true, minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        measure(false, minimum, natural);
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        const std::vector<int> lengths =
            splitPaneLengths(areasForPanes(), horizontal() ? allocation.get_width() : allocation.get_height(),
                             options_.dividerThickness);
        int offset = 0;
        auto place = [&](Gtk::Widget& child, int length) {
            Gtk::Allocation box = allocation;
            if (horizontal()) {
                box.set_x(allocation.get_x() + offset);
                box.set_width(length);
            } else {
                box.set_y(allocation.get_y() + offset);
                box.set_height(length);
            }
            // GTK wants the child asked before it is placed.
            int ignoredMin = 0;
            int ignoredNat = 0;
            child.get_preferred_width(ignoredMin, ignoredNat);
            child.get_preferred_height(ignoredMin, ignoredNat);
            child.size_allocate(box);
            offset += length;
        };
        for (std::size_t i = 0; i < panes_.size(); ++i) {
            place(*panes_[i], lengths[i]);
            if (i < slots_.size()) place(*slots_[i], options_.dividerThickness);
        }
    }

    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // A copy: the callback may remove the child.
        for (Gtk::Widget* child : children()) callback(child->gobj(), data);
    }

    void on_add(Gtk::Widget* child) override {
        child->set_parent(*this);
        panes_.push_back(child);
    }

    void on_remove(Gtk::Widget* child) override {
        const bool visible = child->get_visible();
        child->unparent();
        std::erase(panes_, child);
        std::erase_if(slots_, [child](DividerSlot* slot) { return slot == child; });
        if (visible) queue_resize();
    }

    GType child_type_vfunc() const override { return G_TYPE_NONE; }

private:
    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

    std::vector<Gtk::Widget*> children() const {
        std::vector<Gtk::Widget*> out;
        for (std::size_t i = 0; i < panes_.size(); ++i) {
            out.push_back(panes_[i]);
            if (i < slots_.size()) out.push_back(slots_[i]);
        }
        return out;
    }
    bool isSlot(Gtk::Widget* child) const {
        return std::find(slots_.begin(), slots_.end(), child) != slots_.end();
    }
    // One area per pane: missing ones share by weight 1.
    std::vector<SplitArea> areasForPanes() const {
        std::vector<SplitArea> areas = controller_->areas();
        areas.resize(panes_.size(), SplitArea{});
        return areas;
    }
    int axisLength() const { return horizontal() ? get_allocated_width() : get_allocated_height(); }

    std::shared_ptr<SplitViewController> controller_;
    SplitViewOptions options_;
    std::vector<Gtk::Widget*> panes_;
    std::vector<DividerSlot*> slots_;
    Subscription changes_;
    double dragStart_ = 0;
    std::vector<SplitArea> startAreas_;
    std::vector<int> startLengths_;
};

void DividerSlot::on_realize() {
    Gtk::EventBox::on_realize();
    auto cursor = Gdk::Cursor::create(get_display(), view_.horizontal() ? "col-resize" : "row-resize");
    if (auto window = get_window()) window->set_cursor(cursor);
}

bool DividerSlot::on_enter_notify_event(GdkEventCrossing*) {
    hovered = true;
    view_.rebuildDivider(index_);
    return false;
}

bool DividerSlot::on_leave_notify_event(GdkEventCrossing* event) {
    // The grab of a drag moves crossing events around; the drag's end settles the state.
    if (event->mode != GDK_CROSSING_NORMAL && dragging) return false;
    hovered = false;
    view_.rebuildDivider(index_);
    return false;
}

bool DividerSlot::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    dragging = true;
    view_.startDrag(index_, view_.horizontal() ? event->x_root : event->y_root);
    return true;
}

bool DividerSlot::on_motion_notify_event(GdkEventMotion* event) {
    if (!dragging) return false;
    view_.dragTo(index_, view_.horizontal() ? event->x_root : event->y_root);
    return true;
}

bool DividerSlot::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !dragging) return false;
    dragging = false;
    view_.endDrag(index_);
    return true;
}

}  // namespace

Gtk::Widget* makeSplitView(std::shared_ptr<SplitViewController> controller, std::vector<Gtk::Widget*> panes,
                           SplitViewOptions options) {
    if (!controller) controller = std::make_shared<SplitViewController>();
    return Gtk::manage(new SplitView(std::move(controller), std::move(panes), std::move(options)));
}

}  // namespace engine::ui
