/*
 * Maps the pointer position of a tab drag to one of three zones, shows a tinted box over the space
 * the drop would take and, on the drop, calls the host's callback for that zone. Moves go through
 * zoneAt into showZone, while leaving or dropping clears the box. showZone alone changes zone_ and
 * zoneView_, and between its calls the box exists exactly while zone_ has a value. The position
 * handler set up in the constructor reads both when GTK lays out the overlay.
 */
#include "vondi_common/widgets/workbench/workbench_pane_drop_target.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/workbench/workbench_style.h"

#include <gtkmm/drawingarea.h>

#include <algorithm>

namespace vondi {

const char* workbenchDropZoneName(WorkbenchDropZone zone) {
    switch (zone) {
        case WorkbenchDropZone::left: return "left";
        case WorkbenchDropZone::right: return "right";
        case WorkbenchDropZone::center: return "center";
    }
    return "center";
}

// For a pane of 1000 x 400 the edge is 80: x 79 is left, 80 to 920 is center and 921 is right. The
// edge is at most a fifth of the width, so the side strips never meet. The height counts only as
// the shorter side, and y is not used.
WorkbenchDropZone workbenchZoneAt(double width, double height, double x, double, bool canSplit) {
    if (!canSplit || width <= 0 || height <= 0) return WorkbenchDropZone::center;
    const double edge = 0.2 * std::min(width, height);
    if (x < edge) return WorkbenchDropZone::left;
    if (x > width - edge) return WorkbenchDropZone::right;
    return WorkbenchDropZone::center;
}

// The translucent box over the part of the pane that a drop would use.
class WorkbenchPaneDropTargetCore::ZoneView : public Gtk::DrawingArea {
protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        setSourceArgb(cr->cobj(), withOpacity(appThemeOf(*this).colorScheme.primary, 0.14));
        workbench_detail::fillWidget(cr, *this);
        return true;
    }
};

WorkbenchPaneDropTargetCore::WorkbenchPaneDropTargetCore() : WorkbenchDropTarget(*this, WorkbenchDropLayer::pane) {
    // Places the zone box over the whole pane or its left or right half.
    signal_get_child_position().connect(
        [this](Gtk::Widget* widget, Gdk::Rectangle& allocation) {
            if (!zoneView_ || widget != zoneView_.get() || !zone_) return false;
            const int width = get_allocated_width();
            const int height = get_allocated_height();
            // At an odd width both halves stay equal: at 801 each is 400 wide and the right one
            // starts at 401.
            const int half = width / 2;
            switch (*zone_) {
                case WorkbenchDropZone::left: allocation = Gdk::Rectangle(0, 0, half, height); break;
                case WorkbenchDropZone::right: allocation = Gdk::Rectangle(width - half, 0, half, height); break;
                case WorkbenchDropZone::center: allocation = Gdk::Rectangle(0, 0, width, height); break;
            }
            // True ends the signal here, before GTK's default handler would place the box by its
            // alignment.
            return true;
        },
        false);
}

WorkbenchPaneDropTargetCore::~WorkbenchPaneDropTargetCore() {
    // The unique_ptr owns the box, so it leaves the overlay before the member is destroyed.
    if (zoneView_ && zoneView_->get_parent()) Gtk::Container::remove(*zoneView_);
}

// Can run while a drag hovers: the same child stays in place, and the box is renamed at the end
// because the prefix may have changed.
void WorkbenchPaneDropTargetCore::configure(Gtk::Widget* child, Settings settings) {
    settings_ = std::move(settings);
    if (child != child_) {
        if (child_) {
            Gtk::Container::remove(*child_);
            workbench_detail::deleteWhenIdleUnlessAdopted(*child_);
        }
        child_ = child;
        if (child_) {
            add(*child_);
            child_->show();
        }
    }
    if (zone_ && zoneView_) zoneView_->set_name(settings_.keyPrefix + "_drop_zone_" + workbenchDropZoneName(*zone_));
}

bool WorkbenchPaneDropTargetCore::acceptsDrag(const WorkbenchDragData& drag) {
    return settings_.acceptsDrag && settings_.acceptsDrag(drag);
}

WorkbenchDropZone WorkbenchPaneDropTargetCore::zoneAt(const WorkbenchDragData& drag, double x, double y) const {
    // Before the first layout there is no box to measure.
    if (!get_realized() || get_allocated_width() <= 1) return WorkbenchDropZone::center;
    const bool canSplit = settings_.canSplit && settings_.canSplit(drag);
    return workbenchZoneAt(get_allocated_width(), get_allocated_height(), x, y, canSplit);
}

void WorkbenchPaneDropTargetCore::showZone(std::optional<WorkbenchDropZone> zone) {
    // Moves within one zone end here and cause no new layout.
    if (zone == zone_) return;
    zone_ = zone;
    if (!zone_) {
        if (zoneView_) {
            Gtk::Container::remove(*zoneView_);
            zoneView_.reset();
        }
        return;
    }
    if (!zoneView_) {
        zoneView_ = std::make_unique<ZoneView>();
        add_overlay(*zoneView_);
        set_overlay_pass_through(*zoneView_, true);
        zoneView_->show();
    }
    zoneView_->set_name(settings_.keyPrefix + "_drop_zone_" + workbenchDropZoneName(*zone_));
    // A box that is already there changes place only at the next layout, when the position handler
    // reads the new zone_.
    queue_resize();
}

void WorkbenchPaneDropTargetCore::dragMoved(const WorkbenchDragData& drag, double x, double y) {
    showZone(zoneAt(drag, x, y));
}

void WorkbenchPaneDropTargetCore::dragLeft() { showZone(std::nullopt); }

void WorkbenchPaneDropTargetCore::dragDropped(const WorkbenchDragData& drag, double x, double y) {
    // Measured afresh at the drop point, not read from zone_, which holds the zone of an earlier
    // move.
    const WorkbenchDropZone zone = zoneAt(drag, x, y);
    showZone(std::nullopt);
    // Copies: the host may rebuild this target from inside its handlers.
    switch (zone) {
        case WorkbenchDropZone::center:
            if (auto onDropCenter = settings_.onDropCenter) onDropCenter(drag);
            break;
        case WorkbenchDropZone::left:
            if (auto onSplit = settings_.onSplit) onSplit(drag, WorkbenchSplitSide::left);
            break;
        case WorkbenchDropZone::right:
            if (auto onSplit = settings_.onSplit) onSplit(drag, WorkbenchSplitSide::right);
            break;
    }
}

}  // namespace vondi
