/*
 * Turns toolkit events over one page into calls on the gesture state, paints the marks and places
 * the delete button. The answer of state_.pointerDown() to a primary press is held in claimed_ and
 * decides whether its moves and release go on to the widgets beneath. Controller notifications
 * arrive at changed(), which asks for a new frame and shows or hides the button. Once a drag has
 * altered marks, draw() may keep an image of the others and repaint just the moving ones over it;
 * endPress() throws that image away.
 */
#include "app/screens/assessments/tender/widgets/direct_select_overlay.h"

#include "app/screens/assessments/tender/widgets/direct_select_painter.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>
#include <gdk/gdkkeysyms.h>

#include <cmath>

namespace quillory {

using vondi::AnnotationPtr;
using vondi::MarkPoint;
using vondi::MarkSize;

namespace {

// Above this many device pixels a drag repaints everything rather than keep an image.
constexpr double kMaxKeptPixels = 16e6;

}  // namespace

// state_ is built from fields_, not from the parameter, which has been moved from by then; this
// relies on fields_ being declared first. The focus callback uses area_, which is built after
// state_, so it must not run during construction.
DirectSelectOverlay::DirectSelectOverlay(engine::Ref ref, DirectSelectOverlayFields fields)
    : View(std::move(ref)),
      fields_(std::move(fields)),
      state_(fields_.controller, fields_.savedAnnotations,
             {fields_.ensureSession, fields_.onExit, fields_.onDeleteSelected, fields_.onToggleFocus},
             [this] {
                 // Grabbing the focus does nothing on a widget that cannot take it, so this comes
                 // first.
                 area_.set_can_focus(true);
                 area_.grab_focus();
             }) {
    area_.set_name("direct_select_area");
    // Focusable only once editing starts, so a window never gives it the focus first.
    area_.set_can_focus(false);
    area_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                     Gdk::BUTTON_MOTION_MASK | Gdk::KEY_PRESS_MASK | Gdk::LEAVE_NOTIFY_MASK);
    add(area_);

    delete_ = Gtk::manage(new Gtk::Button());
    delete_->set_name("direct_select_delete_button");
    delete_->set_tooltip_text("Delete");
    delete_->set_relief(Gtk::RELIEF_NONE);
    // The show_all() below must not reveal the button; changed() decides when it shows.
    delete_->set_no_show_all(true);
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("delete_outline", 18)));
    icon->set_name("direct_select_delete_icon");
    delete_->add(*icon);
    // show_all() does not go into a widget marked no-show-all, so the icon has to be shown here.
    icon->show();
    add_overlay(*delete_);
    delete_->signal_clicked().connect([this] {
        if (fields_.onDeleteSelected) fields_.onDeleteSelected();
    });
    // Connected ahead of the toolkit's default placement, hence the false at the end. Returning
    // true fixes the place; returning false leaves it to that default.
    signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& place) {
            if (child != delete_) return false;
            const AnnotationPtr selected = editing() ? fields_.controller->selectedAnnotation() : nullptr;
            const auto centre =
                selected ? DirectSelectOverlayState::deleteButtonCentre(*selected, size()) : std::nullopt;
            if (!centre) return false;
            const int side = static_cast<int>(DirectSelectOverlayState::kDeleteButtonSize);
            place = Gdk::Rectangle(static_cast<int>(std::lround(centre->x - side / 2.0)),
                                   static_cast<int>(std::lround(centre->y - side / 2.0)), side, side);
            return true;
        },
        false);

    area_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return draw(cr); });
    area_.signal_button_press_event().connect([this](GdkEventButton* event) {
        if (event->button != 1) return false;
        // The toolkit's extra double-press events belong to the press already taken.
        if (event->type != GDK_BUTTON_PRESS) return claimed_;
        claimed_ = state_.pointerDown({event->x, event->y}, size());
        pressAt_ = {event->x, event->y};
        pressOnScreen_ = {event->x_root, event->y_root};
        // Taken after pointerDown(), which is what starts a drag. Holding the pointers lets
        // movingDuringDrag() tell changed marks by identity.
        if (state_.dragging()) dragStart_ = fields_.controller->annotations();
        return claimed_;
    });
    area_.signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        if (!state_.pressActive()) return false;
        // A press left to the page view pans it, and the overlay moves along
        // under the pointer: what counts then is how far the pointer went on
        // the screen. Such a press drags no mark.
        const MarkPoint at = claimed_ ? MarkPoint{event->x, event->y}
                                      : MarkPoint{pressAt_.x + event->x_root - pressOnScreen_.x,
                                                  pressAt_.y + event->y_root - pressOnScreen_.y};
        // An unclaimed press at x = 100, screen x 500, that reaches screen x 530 counts as 130,
        // even if the overlay moved 30 along and event->x still says 100. Otherwise a pan would
        // look like a still press and could end as a tap.
        state_.pointerMove(at, size());
        return claimed_;
    });
    area_.signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1 || !state_.pressActive()) return false;
        const bool claimed = claimed_;
        endPress();
        return claimed;
    });
    // Once the grab is lost the release may not arrive, so the press ends here, along with a drag
    // under way.
    area_.signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
        if (state_.pressActive()) endPress();
        return false;
    });
    area_.signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
        // Another widget took the pointer (a dialog opened): the press is cancelled.
        if (event->mode == GDK_CROSSING_GTK_GRAB && state_.pressActive()) endPress();
        return false;
    });
    area_.signal_key_press_event().connect(
        [this](GdkEventKey* event) { return state_.keyDown(event->keyval == GDK_KEY_Escape); });
    // Off screen (the viewer hides the overlay of a page scrolled away, or drops
    // it): no long press or double tap outlives it.
    signal_unmap().connect([this] { state_.dispose(); });
    show_all();
    controllerChanged_ = fields_.controller->addListener([this] { changed(); });
    changed();
}

// area_ is destroyed before state_, and a timer's callback can reach area_ through the focus
// request, so the timers stop before the members go.
DirectSelectOverlay::~DirectSelectOverlay() { state_.dispose(); }

void DirectSelectOverlay::onMount() {
    styleDeleteButton();
    themeChanged_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { styleDeleteButton(); });
}

void DirectSelectOverlay::styleDeleteButton() {
    const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setOwnStylesheet(*delete_, "direct-select-delete",
                            "* { background-color: " + vondi::cssColor(scheme.errorContainer) +
                                "; background-image: none; border: none; box-shadow: none; border-radius: 16px;"
                                " min-width: 32px; min-height: 32px; padding: 0; }");
    vondi::setOwnStylesheet(*delete_->get_child(), "direct-select-delete-icon",
                            "* { color: " + vondi::cssColor(scheme.onErrorContainer) + "; }");
}

MarkSize DirectSelectOverlay::size() const {
    return {static_cast<double>(area_.get_allocated_width()), static_cast<double>(area_.get_allocated_height())};
}

DirectSelectPainter DirectSelectOverlay::painter() const {
    return DirectSelectPainter(*fields_.controller, fields_.unitSystem, fields_.areaLabelColor,
                               fields_.lengthLabelColor, fields_.highlightColor, fields_.labelDetail);
}

void DirectSelectOverlay::changed() {
    area_.queue_draw();
    const AnnotationPtr selected = editing() ? fields_.controller->selectedAnnotation() : nullptr;
    const bool shown = selected && DirectSelectOverlayState::markHitRegion(*selected, size()).has_value();
    delete_->set_visible(shown);
    // A button that is already visible would keep its old place when the mark moves; the resize
    // makes the overlay ask for the child position again.
    if (shown) delete_->queue_resize();
}

// The state goes first, so its drag is over when changed() runs. kept_ must be dropped: if the
// next drag moved the same indices, keptMoving_ would match and an old picture of the other marks
// would be painted.
void DirectSelectOverlay::endPress() {
    state_.pointerUp();
    claimed_ = false;
    dragStart_.clear();
    keptMoving_.clear();
    kept_.clear();
    changed();
}

// Compares pointers, not contents, since an edited mark is a new object. With A, B, C at the start
// and A, B2, C now, the result is {1}. If the count changed, the indices no longer pair up, so it
// gives none and the whole frame is painted.
std::optional<std::vector<std::size_t>> DirectSelectOverlay::movingDuringDrag() const {
    if (!state_.dragging() || !editing()) return std::nullopt;
    const std::vector<AnnotationPtr> marks = fields_.controller->annotations();
    if (marks.size() != dragStart_.size()) return std::nullopt;
    std::vector<std::size_t> moving;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i] != dragStart_[i]) moving.push_back(i);
    }
    if (moving.empty()) return std::nullopt;
    return moving;
}

// Walks marks and indices together, so the indices must ascend without repeats, as
// movingDuringDrag() builds them. For five marks and {1, 3}, taken gives marks 1 and 3, and not
// taken gives 0, 2 and 4, in list order.
std::vector<AnnotationPtr> DirectSelectOverlay::marksAt(const std::vector<std::size_t>& indices, bool taken) const {
    const std::vector<AnnotationPtr> marks = fields_.controller->annotations();
    std::vector<AnnotationPtr> out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const bool listed = next < indices.size() && indices[next] == i;
        if (listed) ++next;
        if (listed == taken) out.push_back(marks[i]);
    }
    return out;
}

void DirectSelectOverlay::paintFrame(vondi::MeasurementCanvas& canvas) const {
    if (const auto moving = movingDuringDrag()) {
        painter().paintOnly(canvas, size(), marksAt(*moving, true), true);
    } else {
        painter().paint(canvas, size());
    }
}

bool DirectSelectOverlay::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const MarkSize at = size();
    const int scale = std::max(1, area_.get_scale_factor());
    const auto moving = movingDuringDrag();
    // The limit counts device pixels: 2000 by 2000 logical at scale 2 is exactly 16 million and
    // still keeps an image.
    if (moving && at.width * at.height * scale * scale <= kMaxKeptPixels) {
        // Built at the first frame in which a mark has moved, and again when another set of marks
        // moves or the size or scale changes. In between, the marks at rest are not painted again.
        if (!kept_ || keptMoving_ != *moving || kept_->get_width() != static_cast<int>(std::ceil(at.width)) * scale ||
            kept_->get_height() != static_cast<int>(std::ceil(at.height)) * scale) {
            kept_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(std::ceil(at.width)) * scale,
                                                static_cast<int>(std::ceil(at.height)) * scale);
            // Lets the painter use logical coordinates on the image, and makes the image cover the
            // widget at its logical size when painted back.
            cairo_surface_set_device_scale(kept_->cobj(), scale, scale);
            auto keptContext = Cairo::Context::create(kept_);
            vondi::CairoMeasurementCanvas keptCanvas(keptContext->cobj());
            painter().paintOnly(keptCanvas, at, marksAt(*moving, false), false);
            kept_->flush();
            keptMoving_ = *moving;
        }
        cr->set_source(kept_, 0, 0);
        cr->paint();
        vondi::CairoMeasurementCanvas canvas(cr->cobj());
        // Painted after the image, so during the drag the moving marks sit above marks that come
        // later in the list.
        painter().paintOnly(canvas, at, marksAt(*moving, true), true);
        return true;
    }
    vondi::CairoMeasurementCanvas canvas(cr->cobj());
    painter().paint(canvas, at);
    return true;
}

}  // namespace quillory
