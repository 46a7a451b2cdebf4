#pragma once

// Helpers the site-visit views share for their job actions. For now the one
// dialog helper: a dialog of the view's own content over the overlay layer,
// awaited for its result.

#include "engine/async/future.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Gtk {
class Widget;
}

namespace quillory {

// Builds a dialog's managed content, given how to close it with a result
// (none: closed without one).
template <typename R>
using InspectionDialogBuilder = std::function<Gtk::Widget*(std::function<void(std::optional<R>)> close)>;

namespace detail {
// Opens what build makes over the overlay layer above context; completes once
// it has closed, by its close, a dismissal or its opener going. Completes at
// once when there is no layer.
engine::Future<void> openInspectionDialog(Gtk::Widget& context,
                                          std::function<Gtk::Widget*(std::function<void()> close)> build);
}  // namespace detail

// Shows the dialog and answers its result once it has fully closed; none when
// it was dismissed or could not be shown.
template <typename R>
engine::Future<std::optional<R>> showInspectionDialog(Gtk::Widget& context, InspectionDialogBuilder<R> builder) {
    auto result = std::make_shared<std::optional<R>>();
    engine::Future<void> closed =
        detail::openInspectionDialog(context, [builder = std::move(builder), result](std::function<void()> close) {
            return builder([result, close = std::move(close)](std::optional<R> value) {
                *result = std::move(value);
                close();
            });
        });
    return [](engine::Future<void> closed, std::shared_ptr<std::optional<R>> result) -> engine::Future<std::optional<R>> {
        co_await closed;
        co_return std::move(*result);
    }(std::move(closed), std::move(result));
}

}  // namespace quillory
