#include "app/screens/assessments/widgets/line_items/line_item_card_frame.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory {

namespace {

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 const vondi::CornerRadius& r) {
    const double limit = std::max(0.0, std::min(w, h) / 2);
    const double tl = std::min(r.topLeft, limit), tr = std::min(r.topRight, limit);
    const double br = std::min(r.bottomRight, limit), bl = std::min(r.bottomLeft, limit);
    cr->begin_new_sub_path();
    cr->arc(x + tl, y + tl, tl, M_PI, 1.5 * M_PI);
    cr->arc(x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cr->arc(x + w - br, y + h - br, br, 0, M_PI / 2);
    cr->arc(x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cr->close_path();
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color) {
    cr->set_source_rgba(vondi::redOf(color) / 255.0, vondi::greenOf(color) / 255.0, vondi::blueOf(color) / 255.0,
                        vondi::alphaOf(color) / 255.0);
}

}  // namespace

LineItemCardFrame::LineItemCardFrame(engine::Ref ref, const char* name) : View(std::move(ref)) {
    set_has_window(false);
    set_redraw_on_allocate(false);
    set_name(name);
}

LineItemCardFrame::~LineItemCardFrame() {
    // Deleted directly, GTK's own teardown no longer reaches the layouts.
    dropLayouts();
}

Gtk::Widget* LineItemCardFrame::activeLayout() const {
    auto it = built_.find(active_);
    return it == built_.end() ? nullptr : it->second.layout;
}

void LineItemCardFrame::setSurface(const vondi::BoxDecoration& surface, int indent, int paddingX, int paddingY) {
    const bool resize = indent != indent_ || paddingX != paddingX_ || paddingY != paddingY_;
    surface_ = surface;
    indent_ = indent;
    paddingX_ = paddingX;
    paddingY_ = paddingY;
    for (auto& [kind, built] : built_) {
        built.layout->set_margin_start(paddingX_);
        built.layout->set_margin_end(paddingX_);
        built.layout->set_margin_top(paddingY_);
        built.layout->set_margin_bottom(paddingY_);
    }
    if (resize) queue_resize();
    queue_draw();
}

void LineItemCardFrame::dropLayouts() {
    // Deleted from code, the layouts are still here and the window may focus one of them.
    if (!built_.empty()) dropFocus();
    std::vector<Gtk::EventBox*> taps;
    for (auto& [kind, built] : built_) taps.push_back(built.tap);
    built_.clear();
    active_ = -1;
    for (Gtk::EventBox* tap : taps) delete tap;
}

void LineItemCardFrame::relayout() {
    engine::ui::queueResizeAfterChildChange(*this);
    queue_draw();
}

LineItemCardFrame::Built& LineItemCardFrame::ensure(int kind) {
    auto it = built_.find(kind);
    if (it != built_.end()) return it->second;
    Built built;
    built.layout = buildKind(kind);
    built.layout->set_margin_start(paddingX_);
    built.layout->set_margin_end(paddingX_);
    built.layout->set_margin_top(paddingY_);
    built.layout->set_margin_bottom(paddingY_);
    built.layout->show();
    built.tap = Gtk::manage(new Gtk::EventBox());
    built.tap->set_name(get_name() + "_tap");
    built.tap->set_visible_window(false);
    built.tap->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    built.tap->add(*built.layout);
    built.tap->signal_button_press_event().connect(sigc::mem_fun(*this, &LineItemCardFrame::pressed));
    built.tap->signal_button_release_event().connect(sigc::mem_fun(*this, &LineItemCardFrame::released));
    built.tap->show();
    built.tap->set_child_visible(false);
    built.tap->set_parent(*this);
    return built_.emplace(kind, built).first->second;
}

void LineItemCardFrame::showKind(int kind) {
    Built& shown = ensure(kind);
    active_ = kind;
    for (auto& [k, built] : built_) built.tap->set_child_visible(k == kind);
    kindShown(kind, *shown.layout);
}

bool LineItemCardFrame::pressed(GdkEventButton* event) {
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    pressedHere_ = true;
    return true;
}

bool LineItemCardFrame::released(GdkEventButton* event) {
    if (event->button != 1 || !std::exchange(pressedHere_, false)) return false;
    // The pointer is held from the press: a release off the row is a press taken back.
    if (!releasedOverActiveRow(*event)) return true;
    // The action may rebuild or remove this row: nothing of it is touched afterwards.
    if (auto onTap = onTap_) onTap();
    return true;
}

bool LineItemCardFrame::releasedOverActiveRow(const GdkEventButton& event) const {
    auto it = built_.find(active_);
    if (it == built_.end()) return false;
    Gtk::EventBox& tap = *it->second.tap;
    const Glib::RefPtr<const Gdk::Window> window = tap.get_window();
    if (!window) return false;
    int originX = 0, originY = 0;
    window->get_origin(originX, originY);
    const Gtk::Allocation area = tap.get_allocation();
    const double x = event.x_root - originX - area.get_x();
    const double y = event.y_root - originY - area.get_y();
    return x >= 0 && y >= 0 && x < area.get_width() && y < area.get_height();
}

Gtk::SizeRequestMode LineItemCardFrame::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LineItemCardFrame::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Rows fill the width they are offered; the layouts ellipsize what does not fit.
    minimum = indent_ + 2 * paddingX_ + 24;
    natural = minimum;
    if (Gtk::Widget* layout = activeLayout()) {
        int childMinimum = 0, childNatural = 0;
        layout->get_parent()->get_preferred_width(childMinimum, childNatural);
        natural = std::max(natural, indent_ + childNatural);
    }
}

void LineItemCardFrame::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    auto* self = const_cast<LineItemCardFrame*>(this);
    lastWidth_ = width;
    const int kind = kindForWidth(width);
    Built& built = self->ensure(kind);
    if (active_ < 0) self->showKind(kind);
    built.tap->get_preferred_height_for_width(std::max(1, width - indent_), minimum, natural);
}

void LineItemCardFrame::get_preferred_height_vfunc(int& minimum, int& natural) const {
    const int known = get_allocated_width() > 1 ? get_allocated_width() : lastWidth_;
    if (known > 0) {
        get_preferred_height_for_width_vfunc(known, minimum, natural);
        return;
    }
    const int guess = active_ >= 0 ? active_ : kindBeforeWidth();
    if (guess >= 0) {
        auto* self = const_cast<LineItemCardFrame*>(this);
        Built& built = self->ensure(guess);
        if (active_ < 0) self->showKind(guess);
        int childMinimum = 0, childNatural = 0;
        built.tap->get_preferred_width(childMinimum, childNatural);
        built.tap->get_preferred_height_for_width(std::max(1, childNatural), minimum, natural);
        return;
    }
    int widthMinimum = 0, widthNatural = 0;
    get_preferred_width_vfunc(widthMinimum, widthNatural);
    get_preferred_height_for_width_vfunc(widthNatural, minimum, natural);
}

void LineItemCardFrame::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void LineItemCardFrame::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    lastWidth_ = allocation.get_width();
    const int kind = kindForWidth(allocation.get_width());
    if (kind != active_) showKind(kind);
    Built& built = built_.at(active_);
    Gtk::Allocation inner(allocation.get_x() + indent_, allocation.get_y(),
                          std::max(1, allocation.get_width() - indent_), allocation.get_height());
    int minimum = 0, natural = 0;
    built.tap->get_preferred_height_for_width(inner.get_width(), minimum, natural);
    built.tap->size_allocate(inner);
}

bool LineItemCardFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double x = indent_;
    const double w = get_allocated_width() - indent_;
    const double h = get_allocated_height();
    if (w > 0 && h > 0) {
        const vondi::CornerRadius radius = surface_.borderRadius.value_or(vondi::CornerRadius{});
        if (surface_.color) {
            roundedRect(cr, x, 0, w, h, radius);
            setSource(cr, *surface_.color);
            cr->fill();
        }
        if (surface_.border && surface_.border->width > 0) {
            // Inside the box, so the whole stroke shows.
            const double half = surface_.border->width / 2;
            vondi::CornerRadius inset = radius;
            for (double* r : {&inset.topLeft, &inset.topRight, &inset.bottomRight, &inset.bottomLeft}) {
                *r = std::max(0.0, *r - half);
            }
            roundedRect(cr, x + half, half, w - 2 * half, h - 2 * half, inset);
            setSource(cr, surface_.border->color);
            cr->set_line_width(surface_.border->width);
            cr->stroke();
        }
    }
    if (auto it = built_.find(active_); it != built_.end()) propagate_draw(*it->second.tap, cr);
    return true;
}

void LineItemCardFrame::dropFocus() {
    // GTK would leave the window pointing at a focused control of rows that go.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        Gtk::Widget* focus = window->get_focus();
        if (focus && focus->is_ancestor(*this)) window->unset_focus();
    }
}

void LineItemCardFrame::on_unmap() {
    dropFocus();
    View::on_unmap();
}

void LineItemCardFrame::on_add(Gtk::Widget*) {
    g_warning("LineItemCardFrame builds its own children");
}

void LineItemCardFrame::on_remove(Gtk::Widget* child) {
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        if (it->second.tap != child) continue;
        if (it->first == active_) active_ = -1;
        built_.erase(it);
        child->set_child_visible(true);
        child->unparent();
        if (!in_destruction()) queue_resize();
        return;
    }
}

void LineItemCardFrame::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    std::vector<Gtk::EventBox*> taps;
    for (auto& [kind, built] : built_) taps.push_back(built.tap);
    for (Gtk::EventBox* tap : taps) callback(GTK_WIDGET(tap->gobj()), data);
}

GType LineItemCardFrame::child_type_vfunc() const { return G_TYPE_NONE; }

}  // namespace quillory
