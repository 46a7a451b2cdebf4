#pragma once

#include "engine/async/future.h"
#include "engine/async/subscription.h"

#include <gtkmm/container.h>
#include <gtkmm/overlay.h>

namespace Gtk {
class EventBox;
}

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {

enum class PopupKind { dialog, popover };

// Told of every dialog and popover the layers open and close (the popup
// route observer of the application listens here).
class PopupListener {
public:
    virtual ~PopupListener() = default;
    virtual void popupOpened(const void* owner, std::uint64_t id, PopupKind kind) = 0;
    virtual void popupClosed(const void* owner, std::uint64_t id, PopupKind kind) = 0;
};

// Adds a listener for every layer of the process; ends with the subscription.
Subscription addPopupListener(std::shared_ptr<PopupListener> listener);

template <typename R>
struct DialogButton {
    std::string label;
    std::string name;  // the widget name, for tests and accessibility
    R result;
};

template <typename R>
struct DialogSpec {
    std::string title{};
    std::string message{};
    std::vector<DialogButton<R>> buttons{};
    std::string name = "dialog";
};

// How an entry of the layer (a dialog with content of its own) sits over the content.
struct OverlayEntryOptions {
    std::string name = "overlay-entry";  // the content's frame; its barrier is name + "-scrim"
    std::uint32_t barrierArgb = 0x8A000000;  // black at 54 %
    bool barrierDismissible = true;          // a tap on the barrier or Escape closes the entry
    std::string barrierLabel{};              // the barrier's accessible name
    PopupKind kind = PopupKind::dialog;      // how popup listeners hear of it (an anchored panel is a popover)
    // The content below keeps its sensitivity: for a short-lived entry that takes its keys at the window.
    // Its barrier still takes every press and the focus moves only within the entry; the content is
    // spared restyling every widget twice (as insensitive and back).
    bool contentStaysSensitive = false;
    // The barrier draws nothing and covers only the entry: presses beside it reach it through a grab
    // instead, so opening and closing lay out and repaint the entry's own area, not the whole layer.
    // For a transparent barrier only (barrierArgb is not drawn); the entry is placed by its frame's
    // alignment and margins within the layer.
    bool inputOnlyBarrier = false;
};

// The layer above the routed content that holds dialogs. A dialog is modal
// (the content below takes no input while it is open), awaited as a Future of
// the button's result, dismissed by Escape (the newest one), and closed with the layer (the window) or with the
// widget that opened it (its route's page, a list row given another item): then the result is empty.
// A button the user chose counts: when the page leaves in the same turn (Back
// right after Delete), the task awaiting the answer still acts on it, up to
// its next co_await, rather than losing it unsaid; start the write there
// through outlivingTheCaller or the state holder, as any save that must outlive its page.
class OverlayLayer : public Gtk::Overlay {
public:
    OverlayLayer();
    ~OverlayLayer() override;

    void setContent(Gtk::Widget& child);

    template <typename R>
    Future<std::optional<R>> showDialog(Gtk::Widget& opener, DialogSpec<R> dialog) {
        Completer<std::optional<R>> completer;
        std::vector<Choice> choices;
        for (auto& button : dialog.buttons) {
            auto result = std::make_shared<R>(std::move(button.result));
            choices.push_back(Choice{button.label, button.name, [completer, result] {
                                         if (completer.isCompleted()) return;
                                         // The user chose: the task awaiting it acts on it even
                                         // when its page leaves before it resumes (TaskScope).
                                         completer.future().state()->answersTheUser = true;
                                         completer.complete(*result);
                                     }});
        }
        open(opener, dialog.title, dialog.message, dialog.name, std::move(choices), [completer] {
            if (!completer.isCompleted()) completer.complete(std::nullopt);
        });
        return completer.future();
    }

    // Shows content (managed: the layer owns it from now on) centred over a
    // barrier that fills the layer, modal like a dialog; gives the entry's id.
    // dismissed runs when the entry closes other than through closeEntry: a
    // tap on a dismissible barrier, or the opener or the layer going away.
    std::uint64_t openEntry(Gtk::Widget& opener, Gtk::Widget& content, OverlayEntryOptions options,
                            std::function<void()> dismissed);
    // Closes the entry without calling its dismissed; nothing when it is closed already.
    void closeEntry(std::uint64_t id) { close(id, true); }

    std::size_t openDialogs() const { return dialogs_.size(); }
    // Closes the newest dialog as if dismissed (empty result).
    void closeTop();

    // The layer at or above widget, or null.
    static OverlayLayer* of(Gtk::Widget& widget);

private:
    struct Choice {
        std::string label;
        std::string name;
        std::function<void()> choose;
    };
    struct Dialog;
    void open(Gtk::Widget& opener, const std::string& title, const std::string& message, const std::string& name,
              std::vector<Choice> choices, std::function<void()> dismissed);
    void close(std::uint64_t id, bool chosen);
    void track(std::uint64_t id, Gtk::Widget& opener, Gtk::EventBox& scrim, PopupKind kind,
               std::function<void()> dismissed, bool disablesContent = true, bool grabs = false);
    bool disablingContent() const;
    bool on_focus(Gtk::DirectionType direction) override;

    void focusInto(Gtk::Widget& scrim);
    void rememberFocus();
    void restoreFocus();
    bool comingDown();

    std::map<std::uint64_t, std::unique_ptr<Dialog>> dialogs_;
    std::uint64_t nextId_ = 1;
    Gtk::Widget* previousFocus_ = nullptr;  // given back its focus when the last entry closes
    Subscription previousFocusGone_;
};

// Opens an anchored popover beside anchor; reported as a popup while open.
// The subscription closes it.
Subscription showPopover(Gtk::Widget& anchor, Gtk::Widget& content);

// Finds the nearest OverlayLayer above opener and shows the dialog there; a
// dialog that finds no layer completes empty at once.
template <typename R>
Future<std::optional<R>> showDialog(Gtk::Widget& opener, DialogSpec<R> dialog) {
    if (auto* layer = OverlayLayer::of(opener)) return layer->showDialog(opener, std::move(dialog));
    return makeReadyFuture(std::optional<R>());
}

namespace detail {
void notifyPopup(const void* owner, std::uint64_t id, PopupKind kind, bool open);
}

}  // namespace engine::ui
