#pragma once

// A row that lays its children out at their natural widths and starts a new
// line when the width runs out, each line aligned to the start, the end or the
// middle. Its minimum is its widest child, so it never holds its window wider
// (a flow box asks for its columns' width and aligns them in columns).

namespace Gtk {
class Container;
}

namespace engine::ui {

enum class WrapAlign { start, end, center };

struct WrapRowOptions {
    int spacing = 8;
    WrapAlign align = WrapAlign::start;
    // Each child centred in its line's height rather than at the line's top.
    bool centreInLine = false;
};

// A new managed container; children go in with add().
Gtk::Container* newWrapRow(WrapRowOptions options);

}  // namespace engine::ui
