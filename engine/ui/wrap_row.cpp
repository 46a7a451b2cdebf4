/*
 * Places children from left to right and starts a new line when the next one does not fit. The
 * height request and the allocation both go through layout(), so the height asked for at a width
 * matches the lines placed at that width. Nothing is cached: each pass measures the visible
 * children again.
 */
#include "engine/ui/wrap_row.h"

#include <gtkmm/container.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace engine::ui {
namespace {

class WrapRow : public Gtk::Container {
public:
    // Without a window of its own the row shares its parent's, which is why on_size_allocate adds
    // the allocation's origin to each child's position.
    explicit WrapRow(WrapRowOptions options) : options_(options) { set_has_window(false); }
    // The base's destroy no longer reaches this forall: the children go here,
    // or the managed ones (and the views among them) would outlive the row.
    ~WrapRow() override {
        // The list is emptied before any child is unparented, so calls that come back into the row
        // meanwhile see no children.
        const std::vector<Gtk::Widget*> children = std::exchange(children_, {});
        for (Gtk::Widget* child : children) child->unparent();
    }

private:
    struct Placed {
        Gtk::Widget* child;
        int x, y, width, height;
    };

    // Gives rectangles relative to the row's own corner, one for each visible child, in the order
    // they were added.
    std::vector<Placed> layout(int width) const {
        std::vector<Placed> placed;
        std::size_t lineStart = 0;
        int x = 0, y = 0, lineHeight = 0;
        auto endLine = [&] {
            // x has run one spacing past the last child, so that is taken off. At width 100 and
            // spacing 10, children 40 and 30 wide leave x at 90 and 20 free: a shift of 20 for
            // end, 10 for center. A child wider than the row would make this negative, hence the
            // 0.
            const int free = std::max(0, width - (x - options_.spacing));
            const int shift = options_.align == WrapAlign::end      ? free
                              : options_.align == WrapAlign::center ? free / 2
                                                                    : 0;
            for (std::size_t i = lineStart; i < placed.size(); ++i) {
                placed[i].x += shift;
                if (options_.centreInLine) placed[i].y += (lineHeight - placed[i].height) / 2;
            }
        };
        for (Gtk::Widget* child : children_) {
            if (!child->get_visible()) continue;
            int minW = 0, natW = 0, minH = 0, natH = 0;
            child->get_preferred_width(minW, natW);
            child->get_preferred_height(minH, natH);
            // The natural width, cut to the row's but never below the child's minimum: at width
            // 100, natural 150 becomes 100 with a minimum of 60, and 120 with a minimum of 120.
            const int w = std::min(natW, std::max(minW, width));
            // The x > 0 test keeps a child too wide for the row from leaving an empty line before
            // it.
            if (x > 0 && x + w > width) {
                // Must come before the resets: endLine reads lineStart, x and lineHeight as they
                // stand for the finished line.
                endLine();
                lineStart = placed.size();
                x = 0;
                y += lineHeight + options_.spacing;
                lineHeight = 0;
            }
            placed.push_back({child, x, y, w, natH});
            x += w + options_.spacing;
            lineHeight = std::max(lineHeight, natH);
        }
        // The loop closes a line only when another follows, so the last one is aligned here.
        if (!placed.empty()) endLine();
        return placed;
    }

    static int heightOf(const std::vector<Placed>& placed) {
        int bottom = 0;
        // The last child need not reach lowest in its line, so all are compared.
        for (const Placed& p : placed) bottom = std::max(bottom, p.y + p.height);
        return bottom;
    }

    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        int count = 0;
        for (Gtk::Widget* child : children_) {
            if (!child->get_visible()) continue;
            int minW = 0, natW = 0;
            child->get_preferred_width(minW, natW);
            // The minimum is the widest single child, as each can have its own line; the natural
            // width is everything on one line, so widths 40, 30 and 40 with spacing 10 give 130.
            minimum = std::max(minimum, minW);
            natural += natW + (count++ ? options_.spacing : 0);
        }
    }

    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = heightOf(layout(width));
    }

    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int minW = 0, natW = 0;
        // With no width given, the height is that of the natural width, where all children fit on
        // one line.
        get_preferred_width_vfunc(minW, natW);
        get_preferred_height_for_width_vfunc(natW, minimum, natural);
    }

    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        for (const Placed& p : layout(allocation.get_width())) {
            Gtk::Allocation child(allocation.get_x() + p.x, allocation.get_y() + p.y, p.width, p.height);
            p.child->size_allocate(child);
        }
    }

    void on_add(Gtk::Widget* child) override {
        children_.push_back(child);
        child->set_parent(*this);
    }

    void on_remove(Gtk::Widget* child) override {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it == children_.end()) return;
        // Read before unparent(), which may drop the last reference to the child.
        const bool visible = child->get_visible();
        child->unparent();
        children_.erase(it);
        if (visible) queue_resize();
    }

    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // The callback may remove or destroy children, which changes children_, so the loop runs
        // over a copy.
        const std::vector<Gtk::Widget*> snapshot = children_;
        for (Gtk::Widget* child : snapshot) callback(child->gobj(), data);
    }

    GType child_type_vfunc() const override { return Gtk::Widget::get_base_type(); }

    WrapRowOptions options_;
    std::vector<Gtk::Widget*> children_;
};

}  // namespace

Gtk::Container* newWrapRow(WrapRowOptions options) { return Gtk::manage(new WrapRow(options)); }

}  // namespace engine::ui
