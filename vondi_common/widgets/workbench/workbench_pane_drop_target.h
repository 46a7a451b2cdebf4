#pragma once

// Lies over a pane's content and turns a tab dropped on it into a move into
// the pane (its middle) or a split (near its left or right edge), showing
// the zone that a drop would use.

#include "vondi_common/widgets/workbench/workbench_drag.h"

#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

enum class WorkbenchDropZone { left, right, center };
enum class WorkbenchSplitSide { left, right };

const char* workbenchDropZoneName(WorkbenchDropZone zone);

// The zone of a pane of width x height under (x, y): within 0.2 of the
// shorter side of the left or right edge when the drag may split, else center.
WorkbenchDropZone workbenchZoneAt(double width, double height, double x, double y, bool canSplit);

template <typename T>
struct WorkbenchPaneDropTargetSettings {
    Gtk::Widget* child = nullptr;  // the pane's content; managed, deleted once replaced
    std::function<void(const WorkbenchTabDrag<T>&)> onDropCenter;
    std::function<void(const WorkbenchTabDrag<T>&, WorkbenchSplitSide)> onSplit;
    std::function<bool(const WorkbenchTabDrag<T>&)> canSplit;     // unset: never
    std::string keyPrefix;
    std::function<bool(const WorkbenchTabDrag<T>&)> acceptsDrag;  // unset: every tab drag
};

// The drop target without its tab type.
class WorkbenchPaneDropTargetCore : public Gtk::Overlay, public WorkbenchDropTarget {
public:
    struct Settings {
        std::function<void(const WorkbenchDragData&)> onDropCenter;
        std::function<void(const WorkbenchDragData&, WorkbenchSplitSide)> onSplit;
        std::function<bool(const WorkbenchDragData&)> canSplit;
        std::function<bool(const WorkbenchDragData&)> acceptsDrag;  // includes the payload's type
        std::string keyPrefix;
    };

    WorkbenchPaneDropTargetCore();
    ~WorkbenchPaneDropTargetCore() override;

    // The zone shown now, if a drag hovers.
    std::optional<WorkbenchDropZone> shownZone() const { return zone_; }

protected:
    void configure(Gtk::Widget* child, Settings settings);

private:
    bool acceptsDrag(const WorkbenchDragData& drag) override;
    void dragMoved(const WorkbenchDragData& drag, double x, double y) override;
    void dragLeft() override;
    void dragDropped(const WorkbenchDragData& drag, double x, double y) override;
    WorkbenchDropZone zoneAt(const WorkbenchDragData& drag, double x, double y) const;
    void showZone(std::optional<WorkbenchDropZone> zone);

    class ZoneView;
    Settings settings_;
    Gtk::Widget* child_ = nullptr;
    std::unique_ptr<ZoneView> zoneView_;
    std::optional<WorkbenchDropZone> zone_;
};

template <typename T>
class WorkbenchPaneDropTarget : public WorkbenchPaneDropTargetCore {
public:
    explicit WorkbenchPaneDropTarget(WorkbenchPaneDropTargetSettings<T> settings) { update(std::move(settings)); }

    void update(WorkbenchPaneDropTargetSettings<T> settings) {
        auto s = std::make_shared<const WorkbenchPaneDropTargetSettings<T>>(std::move(settings));
        Settings core;
        core.keyPrefix = s->keyPrefix;
        core.onDropCenter = [s](const WorkbenchDragData& data) {
            if (const auto* drag = data.as<T>(); drag && s->onDropCenter) s->onDropCenter(*drag);
        };
        core.onSplit = [s](const WorkbenchDragData& data, WorkbenchSplitSide side) {
            if (const auto* drag = data.as<T>(); drag && s->onSplit) s->onSplit(*drag, side);
        };
        core.canSplit = [s](const WorkbenchDragData& data) {
            const auto* drag = data.as<T>();
            return drag && s->canSplit && s->canSplit(*drag);
        };
        core.acceptsDrag = [s](const WorkbenchDragData& data) {
            const auto* drag = data.as<T>();
            return drag && (!s->acceptsDrag || s->acceptsDrag(*drag));
        };
        configure(s->child, std::move(core));
    }
};

}  // namespace vondi
