#pragma once

// Dialogs shown as entries of the nearest overlay layer rather than as
// routes: a general one with content of its own, the yes/no confirmation
// card built on it, and the standard question before archiving.

#include "engine/async/future.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Gtk {
class Widget;
}

namespace vondi {

struct OverlayDialogOptions {
    std::uint32_t barrierColor = 0x8A000000;  // black at 54 %
    bool barrierDismissible = true;
    std::string barrierLabel{};
    std::string name = "overlay_dialog";
    // The content below keeps its sensitivity (see engine::ui::OverlayEntryOptions): for a
    // picker over a large page, which would otherwise be restyled as it opens and closes.
    bool contentStaysSensitive = false;
};

namespace detail {
// Shows content over a barrier in the nearest overlay layer above context;
// dismissed runs when the barrier or the layer closes it. Gives the function
// that closes it, or none when context has no layer above it.
std::function<void()> openOverlayEntry(Gtk::Widget& context, Gtk::Widget& content, const OverlayDialogOptions& options,
                                       std::function<void()> dismissed);
}  // namespace detail

// The builder gets the complete function: the first call closes the dialog
// with its result (none when called without one); later calls do nothing.
// Without a layer above context the result is none at once.
template <typename R>
engine::Future<std::optional<R>> showOverlayDialog(
    Gtk::Widget& context, const std::function<Gtk::Widget*(std::function<void(std::optional<R>)> complete)>& builder,
    OverlayDialogOptions options = {}) {
    engine::Completer<std::optional<R>> completer;
    auto close = std::make_shared<std::function<void()>>();
    auto complete = [completer, close](std::optional<R> result = std::nullopt) {
        if (completer.isCompleted()) return;
        if (*close) (*close)();
        completer.complete(std::move(result));
    };
    Gtk::Widget* content = builder(complete);
    *close = detail::openOverlayEntry(context, *content, options, [completer] {
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    });
    if (!*close && !completer.isCompleted()) completer.complete(std::nullopt);
    // A builder that completed at once: its entry was opened after the fact and must not stay up.
    if (*close && completer.isCompleted()) (*close)();
    return completer.future();
}

struct OverlayConfirmation {
    std::string title;
    std::string message;
    std::string icon;  // a Material icon name
    std::string confirmLabel;
    // A filled confirm button: in the error colour when destructive, else the
    // primary one. Unfilled, it is the flat button in the error colour.
    bool filled = false;
    bool destructive = false;
    std::string cancelLabel = "Cancel";
};

// True for the confirm button; false for "Cancel" or a tap on the barrier.
engine::Future<bool> showOverlayConfirmation(Gtk::Widget& context, OverlayConfirmation confirmation);

// The question before archiving an assessment, report or project: true only
// when "Archive" was pressed.
engine::Future<bool> showArchiveConfirmDialog(Gtk::Widget& context, std::string description, std::string title);

}  // namespace vondi
