#pragma once

// The standard page frame and content card of the product's screens, and a
// tab page that keeps its state while hidden.

#include <optional>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// The theme's scaffold background with `child` inset on all four sides by
// `inset`, or without one by the window's responsive spacing (16, 20 or 24 px
// below 768, below 1024 and from 1024 px). Named "content_layout".
Gtk::Widget* makeContentLayout(const engine::Ref& ref, Gtk::Widget* child, std::optional<double> inset = std::nullopt);

// A plain (neither selected nor elevated) card clipping `child` with
// anti-aliasing, inset by `inset` or 24 px. Named "content_card".
Gtk::Widget* makeContentCard(const engine::Ref& ref, Gtk::Widget* child, std::optional<double> inset = std::nullopt);

// `child` as a page of a stack or notebook whose state survives switching
// tabs: the page is hidden, never unmounted. Named "keep_alive_tab_page".
Gtk::Widget* makeKeepAliveTabPage(const engine::Ref& ref, Gtk::Widget* child);

}  // namespace quillory
