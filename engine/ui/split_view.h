#pragma once

// Panes side by side or stacked, with a draggable divider between each two.
// The controller holds the panes' sizes (its "areas"), in order; the view lays
// the panes out from it and changes it while a divider is dragged.

#include "engine/async/listenable.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Gtk {
class Widget;
}

namespace engine::ui {

enum class SplitAxis { horizontal, vertical };

// A pane's share of the length: a flex weight (relative to the other flex
// areas) or a fixed size in pixels. minimum and maximum bound the weight.
struct SplitArea {
    std::optional<double> flex;
    std::optional<double> size;
    std::optional<double> minimum;
    std::optional<double> maximum;

    friend bool operator==(const SplitArea&, const SplitArea&) = default;
};

// Tells its listeners of every change, including those a drag makes.
class SplitViewController : public ChangeNotifier {
public:
    explicit SplitViewController(std::vector<SplitArea> areas = {}) : areas_(std::move(areas)) {}

    const std::vector<SplitArea>& areas() const { return areas_; }
    void setAreas(std::vector<SplitArea> areas);
    // Sets several areas' weights with one notification; indexes past the end are ignored.
    void setFlex(const std::vector<std::pair<std::size_t, double>>& weights);
    void setSize(std::size_t index, double size);

private:
    std::vector<SplitArea> areas_;
};

// The widget drawn in one divider's slot. dividerAxis is the divider's own
// orientation: vertical between side-by-side panes. highlighted is true while
// the divider is dragged or under the pointer.
// A built divider that follows its state itself (to animate a change, say):
// the split view keeps it and hands it each new state instead of building
// another one.
class SplitDividerState {
public:
    virtual ~SplitDividerState() = default;
    virtual void setDividerState(bool dragging, bool highlighted) = 0;
};

using SplitDividerBuilder =
    std::function<Gtk::Widget*(SplitAxis dividerAxis, std::size_t index, bool dragging, bool highlighted)>;

struct SplitViewOptions {
    SplitAxis axis = SplitAxis::horizontal;  // horizontal: panes side by side
    int dividerThickness = 8;                // the slot that takes the pointer
    SplitDividerBuilder dividerBuilder;      // empty: a plain separator
    std::function<void(std::size_t dividerIndex)> onDividerDragEnd;
};

// panes: one per area, managed and taken over. The view keeps the controller.
Gtk::Widget* makeSplitView(std::shared_ptr<SplitViewController> controller, std::vector<Gtk::Widget*> panes,
                           SplitViewOptions options);

// Where the panes of length pixels go along the axis: each pane's length, in
// order (fixed sizes first, the rest shared by weight; an area without either
// counts as weight 1).
std::vector<int> splitPaneLengths(const std::vector<SplitArea>& areas, int length, int dividerThickness);

}  // namespace engine::ui
