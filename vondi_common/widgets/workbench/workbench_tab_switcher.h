#pragma once

// The tab switcher: a small list of tabs in most-recently-used order that the
// user cycles through while holding Control and picks from by releasing it.

#include "engine/async/future.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

template <typename T>
struct WorkbenchSwitcherEntry {
    T tab;  // the result when the row is chosen
    std::string id;  // in the row's widget name "<keyPrefix>_tab_switcher_<id>"
    std::string title;
    std::string icon;  // a Material icon name
    std::optional<std::string> detail;  // shown at the row's right end
};

struct WorkbenchSwitcherRow {
    std::string id;
    std::string title;
    std::string icon;
    std::optional<std::string> detail;
};

// Opens the switcher in a popup window at the top centre of context's overlay
// layer and completes with the chosen row's index, or none when the user
// cancels (Escape, a click beside it, the window losing focus, the context
// leaving the screen). No rows, or no layer: none at once, nothing shown.
engine::Future<std::optional<std::size_t>> showWorkbenchTabSwitcherRows(Gtk::Widget& context,
                                                                       std::vector<WorkbenchSwitcherRow> rows,
                                                                       bool reverse, std::string keyPrefix);

// A switcher is open (the workbench's shortcuts rest while one is).
bool workbenchTabSwitcherOpen();

// The chosen entry's tab, or none.
template <typename T>
engine::Future<std::optional<T>> showWorkbenchTabSwitcher(Gtk::Widget& context,
                                                          std::vector<WorkbenchSwitcherEntry<T>> entries,
                                                          bool reverse, std::string keyPrefix) {
    std::vector<WorkbenchSwitcherRow> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) rows.push_back({entry.id, entry.title, entry.icon, entry.detail});
    auto chosen = co_await showWorkbenchTabSwitcherRows(context, std::move(rows), reverse, std::move(keyPrefix));
    if (!chosen || *chosen >= entries.size()) co_return std::nullopt;
    co_return entries[*chosen].tab;
}

}  // namespace vondi
