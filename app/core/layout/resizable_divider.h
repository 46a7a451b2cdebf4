#pragma once

// The divider between the panes of a resizable split view: a thin line that
// thickens and takes the primary colour under the pointer or while dragged.

#include "engine/ui/split_view.h"

#include <cstdint>
#include <optional>

namespace Gtk {
class Widget;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory {

struct ResizableDividerLook {
    double thickness = 1;    // across the divider; its length fills the slot
    std::uint32_t argb = 0;  // 0xAARRGGBB

    friend bool operator==(const ResizableDividerLook&, const ResizableDividerLook&) = default;
};

// 4 px in the primary colour while dragged, 4 px primary at half opacity while
// only highlighted, else 1 px in the theme's divider colour.
ResizableDividerLook resizableDividerLook(bool dragging, bool highlighted, const vondi::AppThemeData& theme);

// A managed widget named "resizable_divider", centred in the divider's slot.
// A split view keeps it and hands it later states (engine::ui::SplitDividerState):
// it changes to the new look over 150 ms on the engine clock.
Gtk::Widget* buildResizableDivider(engine::ui::SplitAxis axis, bool dragging, bool highlighted,
                                   const vondi::AppThemeData& theme);

// The look a divider of buildResizableDivider shows now, part way through a
// change included; none for another widget.
std::optional<ResizableDividerLook> drawnResizableDividerLook(const Gtk::Widget& divider);

}  // namespace quillory
