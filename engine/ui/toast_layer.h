#pragma once

#include "engine/async/clock.h"
#include "engine/async/timer.h"

#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine::ui {

namespace detail {
template <typename T> struct IsReferenceWrapper : std::false_type {};
template <typename T> struct IsReferenceWrapper<std::reference_wrapper<T>> : std::true_type {};
// What a toast action may keep until it runs: a value, not something that points into a page.
template <typename A>
concept ToastArgument = !std::is_pointer_v<A> && !std::is_member_pointer_v<A> && !IsReferenceWrapper<A>::value &&
                        !std::is_base_of_v<Gtk::Widget, A>;
}  // namespace detail

struct Toast {
    std::string text{};
    // Shown under the text when not empty ("toast-description").
    std::string description{};
    // How long it shows; none keeps it until dismissed.
    std::optional<Duration> duration = std::chrono::seconds(4);
    bool errorStyle = false;
    // Called with the toast's widget when it shows, to style it (theme roles).
    std::function<void(Gtk::Widget& toast)> decorate{};
    // A button with this label ("toast-action") that dismisses the toast; an
    // action of its own comes with an owner (ToastLayer::show(owner, ...)).
    std::string actionLabel{};
};

// Where toasts stand and how big they get. The default: bottom centre, as
// wide as their text, texts unlimited.
struct ToastPlacement {
    bool topRight = false;
    int width = -1;    // fixed width in pixels; -1 follows the text
    int maxLines = 0;  // text and description each cut after this many lines; 0 = no limit
};

// Toasts above the content it holds. By default one shows at a time and the
// others wait their turn, in order; setMaxVisible(3) lets up to three show at
// once, a fourth dismissing the oldest. Widgets: "toast" (one per toast),
// "toast-text", "toast-description", "toast-action".
class ToastLayer : public Gtk::Overlay {
public:
    ToastLayer();
    ~ToastLayer() override;

    // Puts child under the toasts.
    void setContent(Gtk::Widget& child);
    void setMaxVisible(int count);
    // Applies to toasts shown from now on (and moves the stack at once).
    void setPlacement(ToastPlacement placement);

    // Shows (or queues) the toast; returns its id.
    std::uint64_t show(Toast toast);
    // A toast whose button (labelled toast.actionLabel) runs action once, then
    // the toast goes. The action belongs to owner, as a dialog to its opener:
    // the toast is dismissed, its action never run, once owner is destroyed or
    // its page leaves the router's stack.
    //
    // The action may run after the page that showed it is gone (an owner that
    // outlives the page: the shell, this layer), so it captures nothing and
    // takes what it needs as arguments, kept here by value until it runs: the
    // container's Ref (containerRef()), ids, shared holders; never a pointer to
    // a page or a widget. Anything else does not compile.
    //
    //   layer->show(*this, {.text = "Removed", .actionLabel = "Undo"},
    //               [](const engine::Ref& ref, std::string id) { ref.read(itemsProvider.notifier())->restore(id); },
    //               containerRef(), id);
    template <typename F, typename... A>
    std::uint64_t show(Gtk::Widget& owner, Toast toast, F action, A... arguments) {
        static_assert(std::is_empty_v<F> || std::is_function_v<std::remove_pointer_t<F>>,
                      "a toast action captures nothing (it may run after its page is gone): pass what it needs "
                      "as arguments after it, containerRef() and ids");
        static_assert((detail::ToastArgument<A> && ...),
                      "a toast action's arguments are values it keeps (a Ref, ids, shared holders), not pointers "
                      "or references to a page or a widget");
        return showOwned(owner, std::move(toast),
                         [action, ... arguments = std::move(arguments)]() mutable { std::invoke(action, arguments...); });
    }
    void dismiss(std::uint64_t id);
    // Dismisses the oldest visible toast.
    void dismissCurrent();

    std::size_t visibleCount() const { return visible_.size(); }
    std::size_t queuedCount() const { return queued_.size(); }

    // The layer at or above widget, or null.
    static ToastLayer* of(Gtk::Widget& widget);

private:
    struct Entry;
    std::uint64_t showOwned(Gtk::Widget& owner, Toast toast, std::function<void()> action);
    std::uint64_t show(std::shared_ptr<Entry> entry, Toast toast);
    void showNext();
    void present(std::shared_ptr<Entry> entry);
    void remove(std::uint64_t id);

    Gtk::Box stack_;
    int maxVisible_ = 1;
    ToastPlacement placement_{};
    std::uint64_t nextId_ = 1;
    std::deque<std::shared_ptr<Entry>> queued_;
    std::deque<std::shared_ptr<Entry>> visible_;
};

}  // namespace engine::ui
