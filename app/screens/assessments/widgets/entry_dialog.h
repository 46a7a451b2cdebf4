#pragma once

// A card of content opened as an entry of the nearest dialog layer, awaited
// for the value its own controls close it with; none when it is dismissed
// (a tap outside, its opener or the layer going) or when there is no layer.

#include "engine/async/future.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

namespace detail {
// Gives card the dialog look: surface colour, rounded corners, padding.
void styleDialogCard(Gtk::Widget& opener, Gtk::Widget& card, int radius);
}  // namespace detail

template <typename T>
using EntryClose = std::function<void(std::optional<T>)>;

// content is managed and unparented; connect(close) wires its controls.
template <typename T>
engine::Future<std::optional<T>> openEntryDialog(Gtk::Widget& opener, Gtk::Widget& content,
                                                 engine::ui::OverlayEntryOptions options,
                                                 const std::function<void(EntryClose<T>)>& connect) {
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) {
        // Not at once: the caller may still touch its content in this turn.
        engine::ui::destroyOnIdle(content);
        return engine::makeReadyFuture(std::optional<T>());
    }
    engine::Completer<std::optional<T>> completer;
    auto id = std::make_shared<std::uint64_t>(0);
    connect([completer, layer, id](std::optional<T> value) mutable {
        if (completer.isCompleted()) return;
        completer.complete(std::move(value));
        layer->closeEntry(*id);
    });
    *id = layer->openEntry(opener, content, std::move(options), [completer]() mutable {
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    });
    return completer.future();
}

}  // namespace quillory
