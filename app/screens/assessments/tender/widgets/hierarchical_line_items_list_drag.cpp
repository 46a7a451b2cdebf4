#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_drag.h"

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "engine/async/timer.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/tooltip.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

LineItemDragPlatform& platformSetting() {
    static LineItemDragPlatform platform = LineItemDragPlatform::desktop;
    return platform;
}

constexpr double kCornerRadius = 6;
constexpr int kLongPressMs = 500;

vondi::Argb withAlpha(vondi::Argb color, int alpha) {
    return (color & 0x00FFFFFFu) | (static_cast<vondi::Argb>(alpha & 0xFF) << 24);
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color) {
    cr->set_source_rgba(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    vondi::roundedRectPath(cr->cobj(), {.x = x, .y = y, .width = w, .height = h}, std::min({r, w / 2, h / 2}));
}

engine::Future<void> armAfterLongPress(std::weak_ptr<bool> armed) {
    co_await engine::delay(std::chrono::milliseconds(kLongPressMs));
    if (auto flag = armed.lock()) *flag = true;
}

std::string itemTitle(const vondi::LineItem& item, const char* fallback) {
    if (item.name && !item.name->empty()) return *item.name;
    if (item.description && !item.description->empty()) return *item.description;
    return fallback;
}

}  // namespace

LineItemDragPlatform lineItemDragPlatform() { return platformSetting(); }
void setLineItemDragPlatformForTesting(LineItemDragPlatform platform) { platformSetting() = platform; }

bool _usesLongPressDrag(LineItemDragPlatform platform) {
    return platform == LineItemDragPlatform::android || platform == LineItemDragPlatform::ios;
}

bool _usesTouchDropZones(LineItemDragPlatform platform, double width) {
    return width < 600 || _usesLongPressDrag(platform);
}

_LineItemDropIntent _intentForOffset(std::optional<double> rowHeight, bool touchZones, double y) {
    if (!rowHeight) return _LineItemDropIntent::makeChild;
    const double h = *rowHeight;
    const double edge = touchZones ? std::clamp(0.4 * h, 44.0, 96.0) : std::clamp(0.25 * h, 24.0, 44.0);
    const double guard = std::clamp((h - 24) / 2, 0.0, std::max(0.0, h / 2));
    const double band = std::min(edge, guard);
    if (y <= band) return _LineItemDropIntent::above;
    if (y >= h - band) return _LineItemDropIntent::below;
    return _LineItemDropIntent::makeChild;
}

std::string lineItemDragFeedbackLabel(const LineItems& group) {
    if (group.size() > 1) return std::to_string(group.size()) + " line items";
    if (group.empty() || !group.front()) return "Line item";
    return itemTitle(*group.front(), "Line item");
}

double lineItemDragSlop(bool touch, std::optional<double> deviceTouchSlop) {
    return touch ? deviceTouchSlop.value_or(18.0) : 1.0;
}

// The handle.

_LineItemDragHandle::_LineItemDragHandle(std::weak_ptr<_LineItemDragSession> session, vondi::LineItemPtr item,
                                         int size, bool longPress)
    : session_(std::move(session)), item_(std::move(item)), size_(size), longPress_(longPress) {
    set_name("line_item_drag_handle_" + item_->id);
    set_size_request(size_, size_);
    set_valign(Gtk::ALIGN_START);
    set_visible_window(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_MOTION_MASK);
    if (longPress_) {
        get_accessible()->set_name(kLineItemLongPressLabel);
        get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    } else {
        set_tooltip_text(kLineItemDragTooltip);
    }
    ink_ = vondi::appThemeOf(*this).colorScheme.onSurfaceVariant;
    signal_button_press_event().connect([this](GdkEventButton* event) {
        if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
        const bool touch = gdk_device_get_source(gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event))) ==
                           GDK_SOURCE_TOUCHSCREEN;
        const auto [x, y] = inRow(event->x, event->y);
        if (auto session = session_.lock(); session && row_) session->press(*row_, x, y, touch);
        // Claimed: nothing under the handle sees this press.
        return true;
    });
    signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        const auto [x, y] = inRow(event->x, event->y);
        if (auto session = session_.lock()) session->motion(x, y);
        return true;
    });
    signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1) return false;
        const auto [x, y] = inRow(event->x, event->y);
        if (auto session = session_.lock()) session->release(x, y);
        return true;
    });
}

_LineItemDragHandle::~_LineItemDragHandle() {
    if (auto session = session_.lock()) session->removeHandle(*this);
}

std::pair<double, double> _LineItemDragHandle::inRow(double x, double y) const {
    if (!row_) return {x, y};
    const auto own = get_allocation();
    const auto row = row_->get_allocation();
    return {x + own.get_x() - row.get_x(), y + own.get_y() - row.get_y()};
}

void _LineItemDragHandle::on_realize() {
    Gtk::EventBox::on_realize();
    // One cursor per display, shared by every row's handle.
    static Glib::RefPtr<Gdk::Cursor> grab;
    if (!grab || grab->get_display() != get_display()) grab = Gdk::Cursor::create(get_display(), "grab");
    if (auto window = get_window()) window->set_cursor(grab);
}

void _LineItemDragHandle::setDragging(bool on) {
    if (on == dragging_) return;
    dragging_ = on;
    queue_draw();
}

// The empty box's size already holds its size request: the grip widens it
// only past that, as a child did (the box adds no frame around a child).
void _LineItemDragHandle::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::EventBox::get_preferred_width_vfunc(minimum, natural);
    minimum = std::max(minimum, gripSize());
    natural = std::max(natural, gripSize());
}

void _LineItemDragHandle::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::EventBox::get_preferred_height_vfunc(minimum, natural);
    minimum = std::max(minimum, gripSize());
    natural = std::max(natural, gripSize());
}

void _LineItemDragHandle::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void _LineItemDragHandle::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

namespace {

// The grip where a centred icon child of a box of that size would sit: whole
// pixels, clipped to the box.
void paintGrip(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, int gripSize, vondi::Argb ink, int boxX,
               int boxY, int boxWidth, int boxHeight) {
    static const vondi::IconGlyph grips[] = {
        {vondi::kMaterialIconsFamily, "drag_indicator", "MaterialIcons", vondi::materialIconCodepoint("drag_indicator"),
         16, "material-icon"},
        {vondi::kMaterialIconsFamily, "drag_indicator", "MaterialIcons", vondi::materialIconCodepoint("drag_indicator"),
         18, "material-icon"}};
    const vondi::IconGlyph& grip = grips[gripSize == 18 ? 1 : 0];
    const int width = std::min(boxWidth, grip.size);
    const int height = std::min(boxHeight, grip.size);
    const int left = boxX + (boxWidth - width) / 2;
    const int top = boxY + (boxHeight - height) / 2;
    cr->save();
    cr->rectangle(left, top, width, height);
    cr->clip();
    cr->translate(left, top);
    // As a stylesheet colour comes out: each channel a byte.
    setSource(cr, ink);
    vondi::paintIconGlyph(GTK_WIDGET(widget.gobj()), cr->cobj(), grip, width, height);
    cr->restore();
}

int gripSizeFor(int handleSize) { return handleSize >= 28 ? 18 : 16; }

}  // namespace

bool _LineItemDragHandle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::EventBox::on_draw(cr);
    if (dragging_) return true;
    paintGrip(*this, cr, gripSize(), ink_, 0, 0, get_allocated_width(), get_allocated_height());
    return true;
}

// The row.

_LineItemDropRow::_LineItemDropRow(std::shared_ptr<_LineItemDragSession> session, vondi::LineItemPtr item,
                                   bool touchZones, bool isTableRow)
    : session_(session), item_(std::move(item)), touchZones_(touchZones), isTableRow_(isTableRow) {
    if (!isTableRow_) {
        longPress_ = _usesLongPressDrag(lineItemDragPlatform());
        handleSize_ = touchZones_ ? 28 : 24;
    }
    if (session) session->addRow(*this);
}

_LineItemDropRow::~_LineItemDropRow() {
    if (auto session = session_.lock()) session->removeRow(*this);
}

void _LineItemDropRow::setHandleDragging(bool on) {
    if (on == handleDragging_) return;
    handleDragging_ = on;
    const auto place = handlePlace();
    if (place.get_width() <= 0) return;
    widget().queue_draw_area(place.get_x(), place.get_y(), place.get_width(), place.get_height());
}

std::optional<std::string> _LineItemDropRow::tooltipAt(int x, int y) const {
    if (!paintsHandle()) return std::nullopt;
    const auto place = handlePlace();
    if (x < place.get_x() || y < place.get_y() || x >= place.get_x() + place.get_width() ||
        y >= place.get_y() + place.get_height()) {
        return std::nullopt;
    }
    return std::string(kLineItemDragTooltip);
}

bool _LineItemDropRow::handleEvent(GdkEvent* event, double x, double y) {
    auto session = session_.lock();
    switch (event->type) {
    case GDK_BUTTON_PRESS: {
        if (event->button.button != 1) return false;
        const bool touch = gdk_device_get_source(gdk_event_get_source_device(event)) == GDK_SOURCE_TOUCHSCREEN;
        if (session) session->press(*this, x, y, touch);
        // Claimed: nothing under the handle sees this press.
        return true;
    }
    case GDK_MOTION_NOTIFY:
        if (session) session->motion(x, y);
        return true;
    case GDK_BUTTON_RELEASE:
        if (event->button.button != 1) return false;
        if (session) session->release(x, y);
        return true;
    default: return false;
    }
}

_DraggableLineItemRow::_DraggableLineItemRow(std::shared_ptr<_LineItemDragSession> session, vondi::LineItemPtr item,
                                             Gtk::Widget& content, bool touchZones, bool isTableRow)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), _LineItemDropRow(session, std::move(item), touchZones, isTableRow) {
    // One name for every row, so rows side by side can share one computed style; the id is in the test key.
    set_name("line_item_drop_target");
    engine::ui::setTestKey(*this, "line_item_drop_target_" + item_->id);
    if (handleSize_ > 0) {
        if (longPress_) {
            handle_ = Gtk::manage(new _LineItemDragHandle(session, item_, handleSize_, longPress_));
            handle_->setRow(this);
            pack_start(*handle_, false, false);
        } else {
            ink_ = vondi::appThemeOf(*this).colorScheme.onSurfaceVariant;
            set_has_tooltip(true);
            signal_query_tooltip().connect([this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
                if (keyboard) return false;
                const auto text = tooltipAt(x, y);
                if (!text) return false;
                tooltip->set_text(*text);
                return true;
            });
            signal_event().connect([this](GdkEvent* event) { return onHandleEvent(event); }, false);
        }
    }
    pack_start(content, true, true);
    signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            paintFill(cr, get_allocated_width(), get_allocated_height());
            return false;
        },
        false);
    signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            paintFeedback(cr, get_allocated_width(), get_allocated_height());
            return false;
        },
        true);
}

_DraggableLineItemRow::~_DraggableLineItemRow() {
    if (auto session = session_.lock()) session->removeRow(*this);
}

// The painted handle stands where the handle widget was packed first in the box:
// its size across, its natural height from the top (aligned to the start).
Gdk::Rectangle _DraggableLineItemRow::paintedHandleRect(const Gtk::Allocation& allocation) const {
    const int width = std::min(handleSize_, allocation.get_width());
    const int x = get_direction() == Gtk::TEXT_DIR_RTL ? allocation.get_width() - width : 0;
    return {x, 0, width, std::min(handleSize_, allocation.get_height())};
}

Gdk::Rectangle _DraggableLineItemRow::handlePlace() const {
    if (handle_) {
        const auto own = handle_->get_allocation(), row = get_allocation();
        return {own.get_x() - row.get_x(), own.get_y() - row.get_y(), own.get_width(), own.get_height()};
    }
    if (!paintsHandle() || get_allocated_width() <= 0) return {0, 0, 0, 0};
    return paintedHandleRect(get_allocation());
}

void _DraggableLineItemRow::setHandleDragging(bool on) {
    if (handle_) {
        handle_->setDragging(on);
        return;
    }
    _LineItemDropRow::setHandleDragging(on);
}

// Sizes as the box holding the handle widget did: the handle takes its size
// across and at least its size down, the content the rest.
void _DraggableLineItemRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    if (!paintsHandle()) return;
    minimum += handleSize_;
    natural += handleSize_;
}

void _DraggableLineItemRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_vfunc(minimum, natural);
    if (!paintsHandle()) return;
    minimum = std::max(minimum, handleSize_);
    natural = std::max(natural, handleSize_);
}

void _DraggableLineItemRow::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_for_height_vfunc(height, minimum, natural);
    if (!paintsHandle()) return;
    minimum += handleSize_;
    natural += handleSize_;
}

void _DraggableLineItemRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    if (!paintsHandle()) {
        Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
        return;
    }
    Gtk::Box::get_preferred_height_for_width_vfunc(std::max(0, width - handleSize_), minimum, natural);
    minimum = std::max(minimum, handleSize_);
    natural = std::max(natural, handleSize_);
}

void _DraggableLineItemRow::on_size_allocate(Gtk::Allocation& allocation) {
    if (!paintsHandle()) {
        Gtk::Box::on_size_allocate(allocation);
        return;
    }
    // The box lays the content out beside the handle's place, then the row takes its whole allocation back.
    const Gdk::Rectangle place = paintedHandleRect(allocation);
    Gtk::Allocation content(allocation.get_x() + (place.get_x() == 0 ? place.get_width() : 0), allocation.get_y(),
                            allocation.get_width() - place.get_width(), allocation.get_height());
    Gtk::Box::on_size_allocate(content);
    Gtk::Allocation clip = get_clip();
    clip.join(allocation);
    set_allocation(allocation);
    set_clip(clip);
    if (handleWindow_) {
        handleWindow_->move_resize(allocation.get_x() + place.get_x(), allocation.get_y() + place.get_y(),
                                   std::max(1, place.get_width()), std::max(1, place.get_height()));
    }
}

void _DraggableLineItemRow::on_realize() {
    Gtk::Box::on_realize();
    if (!paintsHandle()) return;
    // An input-only window over the painted grip takes the handle's presses and shows its cursor.
    const auto allocation = get_allocation();
    const auto place = paintedHandleRect(allocation);
    // One cursor per display, shared by every row's handle.
    static Glib::RefPtr<Gdk::Cursor> grab;
    if (!grab || grab->get_display() != get_display()) grab = Gdk::Cursor::create(get_display(), "grab");
    // The events the handle's event box took.
    GdkWindow* window = engine::ui::inputOnlyWindow(*this, allocation.get_x() + place.get_x(),
                                                    allocation.get_y() + place.get_y(), place.get_width(),
                                                    place.get_height(), 0, grab->gobj());
    // Our own reference: destroying the window drops the one it was made with.
    handleWindow_ = Glib::wrap(window, true);
}

void _DraggableLineItemRow::on_unrealize() {
    if (handleWindow_) {
        gtk_widget_unregister_window(GTK_WIDGET(gobj()), handleWindow_->gobj());
        gdk_window_destroy(handleWindow_->gobj());
        handleWindow_.reset();
    }
    Gtk::Box::on_unrealize();
}

void _DraggableLineItemRow::on_map() {
    Gtk::Box::on_map();
    if (handleWindow_) handleWindow_->show();
}

void _DraggableLineItemRow::on_unmap() {
    if (handleWindow_) handleWindow_->hide();
    Gtk::Box::on_unmap();
}

bool _DraggableLineItemRow::onHandleEvent(GdkEvent* event) {
    if (!handleWindow_ || event->any.window != handleWindow_->gobj()) return false;
    const auto place = handlePlace();
    double x = 0, y = 0;
    gdk_event_get_coords(event, &x, &y);
    return handleEvent(event, x + place.get_x(), y + place.get_y());
}

_LineItemFrameDropRow::_LineItemFrameDropRow(std::shared_ptr<_LineItemDragSession> session, vondi::LineItemPtr item,
                                             LineItemCardFrame& frame, bool touchZones)
    : _LineItemDropRow(std::move(session), std::move(item), touchZones, false), frame_(frame) {
    ink_ = vondi::appThemeOf(frame_).colorScheme.onSurfaceVariant;
}

_LineItemFrameDropRow& _LineItemFrameDropRow::attach(std::shared_ptr<_LineItemDragSession> session,
                                                     vondi::LineItemPtr item, LineItemCardFrame& frame,
                                                     bool touchZones) {
    auto* row = new _LineItemFrameDropRow(std::move(session), std::move(item), frame, touchZones);
    frame.setDecoration(std::unique_ptr<LineItemFrameDecoration>(row));
    engine::ui::addTestKey(frame, "line_item_drop_target_" + row->item()->id);
    return *row;
}

void _LineItemFrameDropRow::rebind(vondi::LineItemPtr item) {
    const std::string oldKey = "line_item_drop_target_" + (item_ ? item_->id : std::string());
    item_ = std::move(item);
    engine::ui::replaceTestKey(frame_, oldKey, "line_item_drop_target_" + item_->id);
    clearDragState();
    setHandleDragging(false);
}

Glib::RefPtr<Gdk::Window> _LineItemFrameDropRow::handleWindow() const {
    return frame_.stripWindow() ? Glib::wrap(frame_.stripWindow(), true) : Glib::RefPtr<Gdk::Window>();
}

void _LineItemFrameDropRow::paintUnder(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    paintFill(cr, width, height);
}

void _LineItemFrameDropRow::paintOver(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    paintFeedback(cr, width, height);
}

void _LineItemFrameDropRow::stripWindowMade(GdkWindow* window) {
    // One cursor per display, shared by every row's handle.
    static Glib::RefPtr<Gdk::Cursor> grab;
    if (!grab || grab->get_display() != frame_.get_display()) grab = Gdk::Cursor::create(frame_.get_display(), "grab");
    gdk_window_set_cursor(window, grab->gobj());
}

bool _LineItemFrameDropRow::stripEvent(GdkEvent* event, double x, double y) { return handleEvent(event, x, y); }

_LineItemDropRow* _lineItemDropRowOf(Gtk::Widget& widget) {
    if (auto* row = dynamic_cast<_DraggableLineItemRow*>(&widget)) return row;
    if (auto* frame = dynamic_cast<LineItemCardFrame*>(&widget)) {
        return dynamic_cast<_LineItemFrameDropRow*>(frame->decoration());
    }
    return nullptr;
}

void _LineItemDropRow::setDragState(bool hovered, std::optional<_LineItemDropIntent> intent, bool rejected) {
    if (hovered == hovered_ && intent == intent_ && rejected == rejected_) return;
    hovered_ = hovered;
    intent_ = intent;
    rejected_ = rejected;
    widget().queue_draw();
}

LineItemRowFeedback _LineItemDropRow::feedback() const {
    const auto& colors = vondi::appThemeOf(widget()).colorScheme;
    LineItemRowFeedback out;
    const bool child = intent_ == _LineItemDropIntent::makeChild;
    if (rejecting()) out.border = withAlpha(colors.error, 170);
    else if (child || hovered_) out.border = withAlpha(colors.primary, 170);
    if (child) out.fill = withAlpha(colors.secondaryContainer ? colors.secondaryContainer : colors.secondary, 42);
    else if (hovered_) out.fill = withAlpha(colors.primary, 28);
    if (intent_ == _LineItemDropIntent::above) out.line = _LineItemDropPosition::above;
    if (intent_ == _LineItemDropIntent::below) out.line = _LineItemDropPosition::below;
    out.lineIndent = touchZones_ || isTableRow_ ? 0 : 24;
    out.badge = child;
    return out;
}

void _LineItemDropRow::paintFill(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    const auto look = feedback();
    if (look.fill) {
        cr->save();
        roundedRect(cr, 0, 0, width, height, kCornerRadius);
        setSource(cr, *look.fill);
        cr->fill();
        cr->restore();
    }
    // Over the fill and under the content, where the handle widget drew it.
    if (!paintsHandle() || handleDragging_) return;
    const auto place = handlePlace();
    if (place.get_width() <= 0 || place.get_height() <= 0) return;
    paintGrip(widget(), cr, gripSizeFor(handleSize_), ink_, place.get_x(), place.get_y(), place.get_width(),
              place.get_height());
}

void _LineItemDropRow::paintFeedback(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    if (!hovered_ && !intent_ && !rejected_) return;
    const auto look = feedback();
    const auto& colors = vondi::appThemeOf(widget()).colorScheme;
    const double w = width, h = height;
    cr->save();
    if (look.border) {
        roundedRect(cr, 0.5, 0.5, w - 1, h - 1, kCornerRadius);
        setSource(cr, *look.border);
        cr->set_line_width(1);
        cr->stroke();
    }
    if (look.line) {
        const double y = *look.line == _LineItemDropPosition::above ? 1.5 : h - 1.5;
        const double x0 = look.lineIndent, x1 = w - 8;
        setSource(cr, colors.primary);
        cr->arc(x0 + 4.5, y, 4.5, 0, 2 * M_PI);
        cr->fill();
        roundedRect(cr, x0 + 9, y - 1.5, std::max(0.0, x1 - x0 - 9), 3, 1.5);
        cr->fill();
    }
    if (look.badge) {
        auto layout = widget().create_pango_layout("make subitem");
        Pango::FontDescription font;
        font.set_size(11 * PANGO_SCALE);
        font.set_weight(Pango::WEIGHT_SEMIBOLD);
        layout->set_font_description(font);
        int tw = 0, th = 0;
        layout->get_pixel_size(tw, th);
        const double bw = 8 + 12 + 4 + tw + 8, bh = std::max(12, th) + 6;
        const double bx = w - 12 - bw, by = (h - bh) / 2;
        roundedRect(cr, bx, by, bw, bh, bh / 2);
        setSource(cr, colors.secondary);
        cr->fill();
        setSource(cr, colors.onSecondary);
        // The icon: a small corner arrow into the row.
        cr->set_line_width(1.5);
        cr->move_to(bx + 10, by + 4);
        cr->line_to(bx + 10, by + bh / 2);
        cr->line_to(bx + 18, by + bh / 2);
        cr->stroke();
        cr->move_to(bx + 8 + 12 + 4, by + 3);
        layout->show_in_cairo_context(cr);
    }
    cr->restore();
}

// The session.

_LineItemDragSession::_LineItemDragSession(HierarchicalLineItemsList& list) : list_(list) {}

_LineItemDragSession::~_LineItemDragSession() { cancel(); }

void _LineItemDragSession::removeRow(_LineItemDropRow& row) {
    rows_.erase(&row);
    if (over_ == &row) over_ = nullptr;
    if (source_ == &row) {
        // Going: its grip is not touched again.
        source_ = nullptr;
        cancel();
    }
}

void _LineItemDragSession::rowLeft(_LineItemDropRow& row) {
    if (over_ == &row) {
        row.clearDragState();
        over_ = nullptr;
    }
    if (source_ == &row) cancel();
}

void _LineItemDragSession::removeHandle(_LineItemDragHandle& handle) {
    if (!source_ || source_->handle() != &handle) return;
    source_ = nullptr;
    cancel();
}

void _LineItemDragSession::press(_LineItemDropRow& row, double x, double y, bool touch) {
    cancel();
    source_ = &row;
    startX_ = x;
    startY_ = y;
    touch_ = touch;
    armed_ = !row.longPress();
    if (!armed_) {
        auto flag = std::make_shared<bool>(false);
        longPressFlag_ = flag;
        engine::unawaited(armAfterLongPress(flag));
    }
}

void _LineItemDragSession::motion(double x, double y) {
    if (!source_) return;
    if (!dragging_) {
        if (!armed_ && !(longPressFlag_ && *longPressFlag_)) {
            // Moving before the long press completes is a scroll, not a drag.
            if (std::hypot(x - startX_, y - startY_) > lineItemDragSlop(true, std::nullopt)) cancel();
            return;
        }
        if (std::hypot(x - startX_, y - startY_) <= lineItemDragSlop(touch_, std::nullopt)) return;
        start();
    }
    track(x, y);
}

void _LineItemDragSession::release(double x, double y) {
    if (!source_) return;
    if (!dragging_) {
        cancel();
        return;
    }
    track(x, y);
    auto* target = over_;
    const auto intent = target ? target->dropIntent() : std::nullopt;
    const auto dragged = group_.empty() ? nullptr : group_.front();
    const auto item = target ? target->item() : nullptr;
    cancel();
    if (intent && dragged && item) engine::unawaited(list_.dropForIntent(dragged, item, *intent));
}

void _LineItemDragSession::cancel() {
    if (over_) over_->clearDragState();
    over_ = nullptr;
    if (source_) source_->setHandleDragging(false);
    source_ = nullptr;
    dragging_ = false;
    group_.clear();
    longPressFlag_.reset();
    if (image_) {
        if (auto* parent = image_->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*image_);
        delete image_;
        image_ = nullptr;
    }
}

void _LineItemDragSession::start() {
    dragging_ = true;
    group_ = _dragGroupFor(list_.dropContext(), source_->item());
    source_->setHandleDragging(true);
    if (auto* layer = engine::ui::OverlayLayer::of(list_)) {
        image_ = makeLineItemDragFeedback(group_);
        image_->set_halign(Gtk::ALIGN_START);
        image_->set_valign(Gtk::ALIGN_START);
        layer->add_overlay(*image_);
        layer->set_overlay_pass_through(*image_, true);
        image_->show_all();
    }
}

void _LineItemDragSession::track(double x, double y) {
    if (image_) {
        // The image's top-left corner sits at the pointer.
        int lx = 0, ly = 0;
        if (auto* layer = image_->get_parent(); layer && source_->widget().translate_coordinates(*layer, int(x), int(y), lx, ly)) {
            image_->set_margin_start(std::max(0, lx));
            image_->set_margin_top(std::max(0, ly));
        }
    }
    double rowY = 0;
    auto* row = rowAt(x, y, rowY);
    if (over_ && over_ != row) over_->clearDragState();
    over_ = row;
    if (!row || group_.empty()) return;
    const Gtk::Widget& widget = row->widget();
    const auto intent = _intentForOffset(widget.get_allocated_height() > 0
                                             ? std::optional<double>(widget.get_allocated_height())
                                             : std::nullopt,
                                         _usesTouchDropZones(lineItemDragPlatform(), widget.get_allocated_width()), rowY);
    const auto context = list_.dropContext();
    const auto& dragged = group_.front();
    const bool accepted = _canAcceptForIntent(context, dragged, *row->item(), intent);
    // Refused only when the row takes the drag nowhere; else just no intent here.
    const bool willing = accepted || _canDropRelativeTo(context, dragged, *row->item()) ||
                         _canDropOnParent(context, dragged, *row->item());
    row->setDragState(true, accepted ? std::optional(intent) : std::nullopt, !willing);
}

_LineItemDropRow* _LineItemDragSession::rowAt(double x, double y, double& rowY) {
    for (auto* row : rows_) {
        Gtk::Widget& widget = row->widget();
        if (!widget.get_mapped()) continue;
        int rx = 0, ry = 0;
        if (!source_->widget().translate_coordinates(widget, int(std::floor(x)), int(std::floor(y)), rx, ry)) continue;
        if (rx >= 0 && ry >= 0 && rx < widget.get_allocated_width() && ry < widget.get_allocated_height()) {
            rowY = ry;
            return row;
        }
    }
    return nullptr;
}

Gtk::Widget* makeLineItemDragFeedback(const LineItems& group) {
    auto* sheet = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
    sheet->set_name("line_item_drag_feedback");
    sheet->get_style_context()->add_class("quillory-drag-feedback");
    sheet->set_size_request(-1, -1);
    sheet->set_margin_start(0);
    sheet->property_width_request() = -1;
    const auto& colors = vondi::appThemeOf(*sheet).colorScheme;
    sheet->pack_start(*lineItemIcon(group.size() > 1 ? "layers" : "drag_indicator", 14, colors.primary), false, false);
    auto* label = Gtk::manage(new Gtk::Label(lineItemDragFeedbackLabel(group)));
    label->set_name("line_item_drag_feedback_label");
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(36);
    sheet->pack_start(*label, false, false);
    sheet->set_border_width(8);
    sheet->signal_draw().connect(
        [sheet](const Cairo::RefPtr<Cairo::Context>& cr) {
            const auto& scheme = vondi::appThemeOf(*sheet).colorScheme;
            roundedRect(cr, 0.5, 0.5, sheet->get_allocated_width() - 1, sheet->get_allocated_height() - 1, kCornerRadius);
            setSource(cr, scheme.surface);
            cr->fill_preserve();
            setSource(cr, scheme.outlineVariant);
            cr->set_line_width(1);
            cr->stroke();
            return false;
        },
        false);
    return sheet;
}

// The move dialog.

std::pair<int, int> _MoveLineItemsDialog::contentSize(int screenWidth, int screenHeight) {
    const int width = screenWidth >= 520 ? 420 : static_cast<int>(screenWidth * 0.9);
    const int height = screenHeight >= 520 ? 320 : static_cast<int>(screenHeight * 0.55);
    return {width, height};
}

engine::Future<std::optional<vondi::LineItemPtr>> _MoveLineItemsDialog::show(Gtk::Widget& opener,
                                                                            std::vector<_MoveTargetOption> targets,
                                                                            int count) {
    engine::Completer<std::optional<vondi::LineItemPtr>> done;
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) {
        done.complete(std::nullopt);
        return done.future();
    }
    struct State {
        engine::Completer<std::optional<vondi::LineItemPtr>> done;
        engine::ui::OverlayLayer* layer = nullptr;
        std::uint64_t entry = 0;
        void finish(std::optional<vondi::LineItemPtr> item, bool close) {
            if (done.isCompleted()) return;
            if (close) layer->closeEntry(entry);
            done.complete(std::move(item));
        }
    };
    auto state = std::make_shared<State>();
    state->done = done;
    state->layer = layer;

    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    card->set_name("move_line_items_dialog");
    card->get_style_context()->add_class("quillory-dialog");
    card->set_border_width(20);
    auto* title = Gtk::manage(new Gtk::Label("Move line items"));
    title->set_name("move_line_items_title");
    title->set_halign(Gtk::ALIGN_START);
    title->get_style_context()->add_class("title");
    card->pack_start(*title, false, false);
    auto* message = Gtk::manage(new Gtk::Label("Select a parent for " + std::to_string(count) + " selected line item(s)."));
    message->set_name("move_line_items_message");
    message->set_halign(Gtk::ALIGN_START);
    card->pack_start(*message, false, false);
    const auto screen = opener.get_toplevel();
    const auto [width, height] = contentSize(screen->get_allocated_width(), screen->get_allocated_height());
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_name("move_line_items_targets");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_size_request(width, height);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    const auto& colors = vondi::appThemeOf(opener).colorScheme;
    for (const auto& target : targets) {
        auto* option = Gtk::manage(new Gtk::Button());
        option->set_name("move_line_items_option_" + target.item->id);
        option->set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_margin_start(optionIndent(target.depth));
        row->set_margin_end(8);
        row->pack_start(*lineItemIcon("subdirectory_arrow_right", 14, colors.secondary), false, false);
        auto* label = Gtk::manage(new Gtk::Label(itemTitle(*target.item, "Line Item")));
        label->set_name("move_line_items_option_label");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_halign(Gtk::ALIGN_START);
        row->pack_start(*label, true, true);
        option->add(*row);
        option->signal_clicked().connect([state, item = target.item] { state->finish(item, true); });
        list->pack_start(*option, false, false);
    }
    scroll->add(*list);
    card->pack_start(*scroll, true, true);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("move_line_items_cancel");
    cancel->set_halign(Gtk::ALIGN_END);
    cancel->signal_clicked().connect([state] { state->finish(std::nullopt, true); });
    card->pack_start(*cancel, false, false);
    auto* sheet = Gtk::manage(new vondi::AppCard(
        *card, {.padding = vondi::EdgeInsets::all(4), .margin = vondi::EdgeInsets::all(24), .elevated = true}));
    sheet->show_all();
    state->entry = layer->openEntry(opener, *sheet, {.name = "move_line_items_entry"},
                                    [state] { state->finish(std::nullopt, false); });
    return done.future();
}

}  // namespace quillory
