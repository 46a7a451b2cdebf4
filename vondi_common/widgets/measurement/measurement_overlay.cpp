#include "vondi_common/widgets/measurement/measurement_overlay.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <gtk/gtk.h>

#include <cmath>
#include <utility>

namespace vondi {

namespace {

const std::vector<painter::Drawable>& noDrawables() {
    static const std::vector<painter::Drawable> none;
    return none;
}

}  // namespace

MeasurementOverlay::Layer::Layer(std::function<void(const Cairo::RefPtr<Cairo::Context>&)> draw)
    : draw_(std::move(draw)) {
    // Drawn on the overlay's pass-through child window: no window of its own
    // that would take the pointer from the painter below.
    set_has_window(false);
    set_can_focus(false);
    // Shown only while it has something to paint, whatever shows its parent.
    set_no_show_all(true);
}

bool MeasurementOverlay::Layer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    draw_(cr);
    return false;
}

MeasurementOverlay::MeasurementOverlay(engine::Ref ref, MeasurementOverlaySettings settings, Gtk::Widget& child)
    : View(std::move(ref)),
      settings_(std::move(settings)),
      labels_([this](const Cairo::RefPtr<Cairo::Context>& cr) {
          cr->translate(transform_.offsetX, transform_.offsetY);
          cr->scale(transform_.scale, transform_.scale);
          CairoMeasurementCanvas canvas(cr->cobj());
          std::vector<PaintedLabel> painted;
          paintLabels(canvas, &painted);
          shown_ = std::move(painted);
      }),
      preview_([this](const Cairo::RefPtr<Cairo::Context>& cr) {
          cr->translate(transform_.offsetX, transform_.offsetY);
          cr->scale(transform_.scale, transform_.scale);
          CairoMeasurementCanvas canvas(cr->cobj());
          paintPolygonPreview(canvas);
      }) {
    set_name("measurement_overlay");
    // A window under the child's own, so presses, moves and the leaving of
    // the overlay arrive wherever the child takes no input itself.
    input_.set_name("measurement_overlay_input");
    input_.set_visible_window(true);
    input_.set_above_child(false);
    input_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                      Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    input_.add(child);
    add(input_);
    labels_.set_name("measurement_overlay_labels");
    preview_.set_name("measurement_overlay_polygon_preview");
    add_overlay(labels_);
    add_overlay(preview_);
    set_overlay_pass_through(labels_, true);
    set_overlay_pass_through(preview_, true);
    input_.show();
    child.show();

    // Capture-phase controllers see each event on its way to the painter and
    // never claim it.
    press_ = Gtk::GestureDrag::create(*this);
    press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    press_->set_button(GDK_BUTTON_PRIMARY);
    press_->signal_drag_begin().connect([this](double x, double y) {
        if (state_.onPointerDown(settings_, toCanvas(x, y))) changed();
    });
    press_->signal_drag_end().connect([this](double dx, double dy) {
        double x = 0, y = 0;
        press_->get_start_point(x, y);
        if (state_.onPointerUp(settings_, toCanvas(x + dx, y + dy))) changed();
    });
    motion_ = gtk_event_controller_motion_new(GTK_WIDGET(gobj()));
    gtk_event_controller_set_propagation_phase(motion_, GTK_PHASE_CAPTURE);
    g_signal_connect(motion_, "motion", G_CALLBACK(&MeasurementOverlay::onMotion), this);
    input_.signal_leave_notify_event().connect([this](GdkEventCrossing* crossing) {
        // Into the child's own window is no leaving.
        if (crossing->detail != GDK_NOTIFY_INFERIOR && state_.onPointerExit()) changed();
        return false;
    });

    listenToController();
    refreshLayers();
}

MeasurementOverlay::~MeasurementOverlay() {
    drawablesChanged_.cancel();
    if (motion_) {
        g_signal_handlers_disconnect_by_data(motion_, this);
        g_object_unref(motion_);
    }
}

void MeasurementOverlay::listenToController() {
    drawablesChanged_.cancel();
    if (!settings_.painterController) return;
    // Labels follow every edit, addition and removal of a shape.
    drawablesChanged_ = settings_.painterController->addListener([this] { labels_.queue_draw(); });
}

const std::vector<painter::Drawable>& MeasurementOverlay::drawables() const {
    return settings_.painterController ? settings_.painterController->drawables() : noDrawables();
}

void MeasurementOverlay::update(MeasurementOverlaySettings settings) {
    MeasurementOverlaySettings previous = std::exchange(settings_, std::move(settings));
    state_.didUpdateSettings(previous, settings_);
    if (previous.painterController != settings_.painterController) listenToController();
    refreshLayers();
}

std::optional<LabelHitTarget> MeasurementOverlay::hitTestMeasurement(CanvasPoint point) const {
    return hitTestMeasurements(settings_, drawables(), point);
}

void MeasurementOverlay::changed() {
    // Under zoom the changed areas are not in widget pixels: the whole layer repaints.
    const bool shown = labels_.get_visible() && labels_.get_mapped() && shown_ && transform_ == painter::CanvasTransform{};
    if (!shown) return refreshLayers();
    preview_.set_visible(settings_.currentTool == "polygon" && settings_.isDrawingPolygon);
    preview_.queue_draw();
    // Placed as the next paint will place them, drawing nothing.
    std::vector<PaintedLabel> next;
    LayoutOnlyCanvas canvas(LabelLayoutCache::shared());
    paintLabels(canvas, &next);
    for (const CanvasRect& area : changedAreas(*shown_, next)) {
        // Room for the antialiased chip outline.
        const CanvasRect r = area.inflated(2);
        const int left = static_cast<int>(std::floor(r.left)), top = static_cast<int>(std::floor(r.top));
        labels_.queue_draw_area(left, top, static_cast<int>(std::ceil(r.right)) - left + 1,
                                static_cast<int>(std::ceil(r.bottom)) - top + 1);
    }
}

void MeasurementOverlay::refreshLayers() {
    labels_.set_visible(settings_.canMeasure());
    preview_.set_visible(settings_.currentTool == "polygon" && settings_.isDrawingPolygon);
    labels_.queue_draw();
    preview_.queue_draw();
}

void MeasurementOverlay::paintLabels(MeasurementCanvas& canvas, std::vector<PaintedLabel>* painted) {
    if (painted) painted->clear();
    if (!settings_.canMeasure()) return;
    const AppSemanticColors palette = semanticColors(*this);
    MeasurementLabelPainter painter(settings_, drawables(), state_.gesture(),
                                    {.area = palette.warning, .length = palette.info, .highlight = palette.info});
    painter.collectPainted(painted);
    labelHitTargets_.setValue(
        painter.paint(canvas, {static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())}));
}

void MeasurementOverlay::paintPolygonPreview(MeasurementCanvas& canvas) const {
    if (settings_.currentTool != "polygon" || !settings_.isDrawingPolygon) return;
    const AppSemanticColors palette = semanticColors(*this);
    const PolygonPreviewPainter painter{.points = settings_.polygonPoints,
                                        .cursor = state_.gesture().polygonCursor,
                                        .closeRadius = 20,
                                        .lineColor = palette.severityHigh,
                                        .closeColor = palette.success,
                                        .labelColor = palette.info,
                                        .scale = settings_.scale()};
    painter.paint(canvas, {static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())});
}

std::optional<CanvasPoint> MeasurementOverlay::pointerOfCurrentEvent() const {
    GdkEvent* event = gtk_get_current_event();
    if (!event) return std::nullopt;
    double x = 0, y = 0;
    GdkWindow* window = event->any.window;
    const bool located = gdk_event_get_coords(event, &x, &y);
    // From the event's window up to the one the overlay is drawn on.
    GdkWindow* own = gtk_widget_get_window(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    while (located && window && window != own) {
        int wx = 0, wy = 0;
        gdk_window_get_position(window, &wx, &wy);
        x += wx;
        y += wy;
        window = gdk_window_get_parent(window);
    }
    gdk_event_free(event);
    if (!located || !window) return std::nullopt;
    GtkAllocation allocation;
    gtk_widget_get_allocation(const_cast<GtkWidget*>(GTK_WIDGET(gobj())), &allocation);
    return toCanvas(x - allocation.x, y - allocation.y);
}

CanvasPoint MeasurementOverlay::toCanvas(double x, double y) const {
    return {(x - transform_.offsetX) / transform_.scale, (y - transform_.offsetY) / transform_.scale};
}

void MeasurementOverlay::setTransform(painter::CanvasTransform transform) {
    if (!(transform.scale > 0) || !std::isfinite(transform.scale) || !std::isfinite(transform.offsetX) ||
        !std::isfinite(transform.offsetY) || transform == transform_)
        return;
    transform_ = transform;
    refreshLayers();
}

void MeasurementOverlay::onMotion(GtkEventController*, double, double, gpointer self) {
    auto* overlay = static_cast<MeasurementOverlay*>(self);
    const std::optional<CanvasPoint> at = overlay->pointerOfCurrentEvent();
    if (!at) return;
    GdkModifierType state = GdkModifierType(0);
    gtk_get_current_event_state(&state);
    const bool pressed = state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
    const bool repaint = pressed ? overlay->state_.onPointerMove(overlay->settings_, *at)
                                 : overlay->state_.onPointerHover(overlay->settings_, overlay->drawables(), *at);
    if (repaint) overlay->changed();
}

}  // namespace vondi
