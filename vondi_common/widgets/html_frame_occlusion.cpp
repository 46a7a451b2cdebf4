#include "vondi_common/widgets/html_frame_occlusion.h"

#include "engine/async/uncaught.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace vondi {

namespace {

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return !(left < right && top < bottom); }
    bool contains(double x, double y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect intersect(const Rect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
};

constexpr Rect kEverywhere{-1e9, -1e9, 1e9, 1e9};

// The widget's box in its toplevel's coordinates; empty when it cannot be placed.
Rect boxInToplevel(GtkWidget* widget, GtkWidget* toplevel) {
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y)) return {};
    return {double(x), double(y), double(x + gtk_widget_get_allocated_width(widget)),
            double(y + gtk_widget_get_allocated_height(widget))};
}

bool clipsChildren(GtkWidget* widget) {
    return gtk_widget_get_has_window(widget) || GTK_IS_VIEWPORT(widget) || GTK_IS_SCROLLED_WINDOW(widget);
}

bool passesPointerThrough(GtkWidget* widget) {
    GtkWidget* parent = gtk_widget_get_parent(widget);
    return parent && GTK_IS_OVERLAY(parent) && gtk_overlay_get_overlay_pass_through(GTK_OVERLAY(parent), widget);
}

// The toplevel's widgets on screen, each with its box, its clip and its children in drawing order.
class WidgetTree {
public:
    explicit WidgetTree(GtkWidget* toplevel) : toplevel_(toplevel) { add(toplevel, -1, kEverywhere); }

    int indexOf(GtkWidget* widget) const {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (nodes_[i].widget == widget) return static_cast<int>(i);
        }
        return -1;
    }

    // The hit path at a point, front-most and deepest first.
    std::vector<int> hitPath(double x, double y) const {
        std::vector<int> path;
        hit(0, x, y, path);
        return path;
    }

    // Whether target paints above the frame, by common ancestor and sibling order.
    bool paintsAbove(int target, int frame) const {
        std::vector<int> frameChain;
        for (int n = frame; n >= 0; n = nodes_[n].parent) frameChain.push_back(n);
        auto onFrameSide = [&](int n) { return std::find(frameChain.begin(), frameChain.end(), n) != frameChain.end(); };
        int passed = -1;
        int common = target;
        while (common >= 0 && !onFrameSide(common)) {
            passed = common;
            common = nodes_[common].parent;
        }
        if (common < 0) return true;
        if (passed < 0 || common == frame) return false;
        int frameBranch = frame;
        while (nodes_[frameBranch].parent != common) frameBranch = nodes_[frameBranch].parent;
        for (int child : nodes_[common].children) {
            if (child == frameBranch) return true;  // the frame's branch comes first: the target's is later
            if (child == passed) return false;
        }
        return false;
    }

private:
    struct Node {
        GtkWidget* widget;
        int parent;
        std::vector<int> children;
        Rect area;  // the box within every clipping ancestor
        bool opaque;
        bool passThrough;
    };

    void add(GtkWidget* widget, int parent, const Rect& clip) {
        const Rect box = parent < 0 ? Rect{0, 0, double(gtk_widget_get_allocated_width(widget)),
                                           double(gtk_widget_get_allocated_height(widget))}
                                    : boxInToplevel(widget, toplevel_);
        const int index = static_cast<int>(nodes_.size());
        // A container without a window of its own paints nothing between its children.
        const bool opaque = gtk_widget_get_has_window(widget) || !GTK_IS_CONTAINER(widget);
        nodes_.push_back({widget, parent, {}, box.intersect(clip), opaque, passesPointerThrough(widget)});
        if (parent >= 0) nodes_[parent].children.push_back(index);
        if (!GTK_IS_CONTAINER(widget)) return;
        const Rect inner = clipsChildren(widget) ? clip.intersect(box) : clip;
        struct Walk {
            WidgetTree* tree;
            int index;
            Rect inner;
        } walk{this, index, inner};
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                auto* w = static_cast<Walk*>(data);
                if (gtk_widget_get_visible(child) && gtk_widget_get_mapped(child)) w->tree->add(child, w->index, w->inner);
            },
            &walk);
    }

    bool hit(int n, double x, double y, std::vector<int>& path) const {
        const Node& node = nodes_[n];
        if (node.passThrough || !node.area.contains(x, y)) return false;
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
            if (hit(*it, x, y, path)) {
                path.push_back(n);
                return true;
            }
        }
        if (!node.opaque) return false;
        path.push_back(n);
        return true;
    }

    GtkWidget* toplevel_;
    std::vector<Node> nodes_;
};

// Menus and popovers as they are mapped: they live in windows of their own, above everything.
std::set<GtkWidget*>& openPopups() {
    static std::set<GtkWidget*> popups;
    return popups;
}

void watchPopupsOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    auto hook = [](GSignalInvocationHint* hint, guint, const GValue* values, gpointer) -> gboolean {
        auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
        if (!GTK_IS_MENU(widget) && !GTK_IS_POPOVER(widget)) return TRUE;
        if (hint->signal_id == g_signal_lookup("map", GTK_TYPE_WIDGET)) {
            if (openPopups().insert(widget).second) {
                g_object_weak_ref(G_OBJECT(widget), [](gpointer, GObject* gone) {
                    openPopups().erase(reinterpret_cast<GtkWidget*>(gone));
                }, nullptr);
            }
        }
        return TRUE;
    };
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, hook, nullptr, nullptr);
}

bool ownedBy(GtkWidget* popup, GtkWidget* toplevel) {
    if (GTK_IS_MENU(popup)) {
        if (GtkWidget* attach = gtk_menu_get_attach_widget(GTK_MENU(popup))) {
            return gtk_widget_get_toplevel(attach) == toplevel;
        }
        GtkWidget* window = gtk_widget_get_toplevel(popup);
        GtkWindow* parent = GTK_IS_WINDOW(window) ? gtk_window_get_transient_for(GTK_WINDOW(window)) : nullptr;
        return parent == nullptr || GTK_WIDGET(parent) == toplevel;
    }
    return gtk_widget_get_toplevel(popup) == toplevel;
}

// Screen rectangles of the open menus and popovers over toplevel.
std::vector<Rect> popupRects(GtkWidget* toplevel) {
    std::vector<Rect> rects;
    for (GtkWidget* popup : openPopups()) {
        if (!gtk_widget_get_mapped(popup) || !ownedBy(popup, toplevel)) continue;
        GtkWidget* holder = GTK_IS_MENU(popup) ? gtk_widget_get_toplevel(popup) : popup;
        GdkWindow* window = gtk_widget_get_window(holder);
        if (window == nullptr || !gdk_window_is_viewable(window)) continue;
        int x = 0, y = 0;
        gdk_window_get_origin(window, &x, &y);
        rects.push_back({double(x), double(y), double(x + gdk_window_get_width(window)),
                         double(y + gdk_window_get_height(window))});
    }
    return rects;
}

// The frame's box within every clipping ancestor; empty when an ancestor hides it.
Rect visibleRect(GtkWidget* frame, GtkWidget* toplevel) {
    Rect rect = boxInToplevel(frame, toplevel);
    if (!std::isfinite(rect.left) || !std::isfinite(rect.top)) return {};
    for (GtkWidget* a = gtk_widget_get_parent(frame); a; a = gtk_widget_get_parent(a)) {
        if (!gtk_widget_get_visible(a) || !gtk_widget_get_mapped(a)) return {};
        if (a == toplevel) {
            rect = rect.intersect({0, 0, double(gtk_widget_get_allocated_width(a)),
                                   double(gtk_widget_get_allocated_height(a))});
        } else if (clipsChildren(a)) {
            rect = rect.intersect(boxInToplevel(a, toplevel));
        }
        if (rect.empty()) return {};
    }
    return rect;
}

}  // namespace

HtmlFrameOcclusion::HtmlFrameOcclusion(engine::Ref ref, std::function<void(bool)> onOcclusionChanged,
                                       Gtk::Widget& child)
    : View(std::move(ref)), onOcclusionChanged_(std::move(onOcclusionChanged)) {
    watchPopupsOnce();
    set_name("html_frame_occlusion");
    set_visible_window(false);
    set_above_child(false);
    // Every pointer event over the frame ends here: nothing behind or around it receives one.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK |
               Gdk::SMOOTH_SCROLL_MASK | Gdk::TOUCH_MASK);
    signal_button_press_event().connect([](GdkEventButton*) { return true; }, false);
    signal_button_release_event().connect([](GdkEventButton*) { return true; }, false);
    signal_motion_notify_event().connect([](GdkEventMotion*) { return true; }, false);
    signal_scroll_event().connect([](GdkEventScroll*) { return true; }, false);
    signal_touch_event().connect([](GdkEventTouch*) { return true; }, false);
    add(child);
    child.show();
    signal_map().connect([this] { watchFrames(); });
    signal_unmap().connect([this] { stopWatchingFrames(); });
}

HtmlFrameOcclusion::~HtmlFrameOcclusion() { stopWatchingFrames(); }

int HtmlFrameOcclusion::sampleCount(double extent) {
    return std::clamp(static_cast<int>(std::ceil(extent / 48)) + 1, 2, 8);
}

void HtmlFrameOcclusion::watchFrames() {
    if (scheduled_) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
    if (clock == nullptr) return;
    scheduled_ = true;
    // After the window's own frames only: nothing here asks for one.
    clock_ = g_object_ref(clock);
    paintHandler_ = g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), this);
}

void HtmlFrameOcclusion::stopWatchingFrames() {
    scheduled_ = false;
    if (clock_ == nullptr) return;
    g_signal_handler_disconnect(clock_, paintHandler_);
    g_object_unref(clock_);
    clock_ = nullptr;
    paintHandler_ = 0;
}

void HtmlFrameOcclusion::onAfterPaint(void*, void* self) { static_cast<HtmlFrameOcclusion*>(self)->afterPaint(); }

void HtmlFrameOcclusion::afterPaint() {
    scheduled_ = false;
    if (scopes().ended() || !get_mapped()) {
        stopWatchingFrames();
        return;
    }
    ++checks_;
    try {
        evaluateNow();
    } catch (...) {
        scheduled_ = true;
        engine::reportUncaughtError(std::current_exception());
        return;
    }
    scheduled_ = true;
}

std::optional<bool> HtmlFrameOcclusion::evaluateNow() {
    if (hook_) hook_();
    GtkWidget* frame = GTK_WIDGET(gobj());
    if (!gtk_widget_get_realized(frame) || gtk_widget_get_allocated_width(frame) <= 0 ||
        gtk_widget_get_allocated_height(frame) <= 0) {
        return std::nullopt;
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(frame);
    if (!gtk_widget_is_toplevel(toplevel) || gtk_widget_get_window(toplevel) == nullptr) return std::nullopt;

    bool covered = false;
    Rect visible = visibleRect(frame, toplevel);
    const Rect shrunk{visible.left + 1, visible.top + 1, visible.right - 1, visible.bottom - 1};
    if (visible.empty() || shrunk.empty()) {
        covered = true;
    } else {
        const WidgetTree tree(toplevel);
        const int frameNode = tree.indexOf(frame);
        const std::vector<Rect> popups = popupRects(toplevel);
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
        const double width = shrunk.right - shrunk.left, height = shrunk.bottom - shrunk.top;
        const int columns = sampleCount(width), rows = sampleCount(height);
        auto topMostAt = [&](double x, double y) {
            for (const Rect& popup : popups) {
                if (popup.contains(x + originX, y + originY)) return false;
            }
            if (frameNode < 0) return false;
            const std::vector<int> path = tree.hitPath(x, y);
            if (path.empty()) return false;
            return !tree.paintsAbove(path.front(), frameNode);
        };
        for (int i = 0; i < rows && !covered; ++i) {
            const double y = shrunk.top + i * height / (rows - 1);
            for (int j = 0; j < columns && !covered; ++j) {
                const double x = shrunk.left + j * width / (columns - 1);
                covered = !topMostAt(x, y);
            }
        }
    }
    if (last_ != covered) {
        last_ = covered;
        if (onOcclusionChanged_) onOcclusionChanged_(covered);
    }
    return covered;
}

}  // namespace vondi
