#pragma once

// A modal sheet rising from the bottom of the window, over the overlay
// layer's barrier: width capped, a height cap as a fraction of the window (or
// the full height), a drag handle when asked. A tap on the barrier, Escape, or
// the opener going away closes it with no result; the content closes it with
// one through the finish it is built with. The sheet's look comes from the
// style classes "engine-bottom-sheet" and "engine-bottom-sheet-handle".
//
//   auto picked = co_await engine::ui::showModalBottomSheet<std::string>(*this,
//       [](std::function<void(std::string)> finish) { return buildChoices(finish); });

#include "engine/async/future.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace engine::ui {

struct ModalBottomSheetOptions {
    std::string name = "bottom-sheet";
    bool showDragHandle = true;
    // Of the window's height; 1 or more lets the sheet fill it.
    double maxHeightFraction = 9.0 / 16.0;
    int maxWidth = 640;
    // The content below keeps its sensitivity: its barrier still takes every press and the focus stays in
    // the sheet, and opening and closing restyle and lay out nothing of the page (see OverlayEntryOptions).
    bool contentStaysSensitive = false;
    // The content scrolls itself within its own height cap (a virtual list in its scroller): the
    // sheet wraps it in no scroller of its own, sparing a scroller and a viewport at each opening.
    bool contentScrolls = false;
};

namespace detail {
// Opens content (managed: the sheet owns it) and gives what closes it without
// calling dismissed; an empty function when no layer is above opener.
std::function<void()> openBottomSheet(Gtk::Widget& opener, Gtk::Widget& content, const ModalBottomSheetOptions& options,
                                      std::function<void()> dismissed);
void discardUnshown(Gtk::Widget& content);
}  // namespace detail

template <typename R>
Future<std::optional<R>> showModalBottomSheet(Gtk::Widget& opener,
                                              std::function<Gtk::Widget*(std::function<void(R)> finish)> content,
                                              ModalBottomSheetOptions options = {}) {
    Completer<std::optional<R>> completer;
    auto close = std::make_shared<std::function<void()>>();
    auto finish = [completer, close](R result) {
        if (completer.isCompleted()) return;
        // The user chose: the awaiting task acts on it even if its page leaves meanwhile.
        completer.future().state()->answersTheUser = true;
        completer.complete(std::optional<R>(std::move(result)));
        if (auto shut = std::exchange(*close, nullptr)) shut();
    };
    Gtk::Widget* built = content(std::move(finish));
    *close = detail::openBottomSheet(opener, *built, options, [completer, close] {
        *close = nullptr;
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    });
    if (!*close) {
        detail::discardUnshown(*built);
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    }
    return completer.future();
}

}  // namespace engine::ui
