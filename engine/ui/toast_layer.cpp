/*
 * Toasts are laid over the held content: each one becomes an Entry that waits in queued_ until
 * showNext finds room, and present then builds its widget and moves it to visible_. Timer, button,
 * owner hooks and callers all refer to a toast by id, so a late call for one already gone finds
 * nothing and does nothing. Taking down a visible toast goes through remove, which frees the slot
 * and calls showNext again, so the queue drains without outside help.
 */
#include "engine/ui/toast_layer.h"

#include "engine/async/uncaught.h"
#include "engine/router/page_scope.h"
#include "engine/ui/widget_signals.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <utility>

namespace engine::ui {

// Shared between the two deques and the running code; the button handler holds it weakly. widget
// is null while queued and again once removed, and the subscriptions stay empty for a toast
// without an owner.
struct ToastLayer::Entry {
    std::uint64_t id = 0;
    Toast toast;
    Gtk::Box* widget = nullptr;
    Timer timer;
    bool acted = false;
    std::function<void()> action;
    Subscription ownerGone;
    Subscription ownerLeft;
};

ToastLayer::ToastLayer() : stack_(Gtk::ORIENTATION_VERTICAL, 6) {
    set_name("toast-layer");
    stack_.set_name("toasts");
    stack_.set_halign(Gtk::ALIGN_CENTER);
    stack_.set_valign(Gtk::ALIGN_END);
    stack_.set_margin_bottom(16);
    add_overlay(stack_);
    // Pointer input over the stack's empty area reaches the content below.
    set_overlay_pass_through(stack_, true);
    stack_.show();
}

ToastLayer::~ToastLayer() {
    // Timer callbacks capture this, so they stop before anything is torn down.
    for (auto& entry : visible_) entry->timer.cancel();
    // Before the toasts' owners go with the content: their hooks call back into this layer.
    queued_.clear();
    visible_.clear();
}

void ToastLayer::setContent(Gtk::Widget& child) {
    // Qualified because this class's own remove(id) hides the container's.
    if (auto* current = get_child()) Gtk::Container::remove(*current);
    add(child);
    child.show();
}

void ToastLayer::setMaxVisible(int count) {
    // With 0, showNext would never find room and every toast would wait for good.
    maxVisible_ = std::max(1, count);
    showNext();
}

void ToastLayer::setPlacement(ToastPlacement placement) {
    placement_ = placement;
    stack_.set_halign(placement.topRight ? Gtk::ALIGN_END : Gtk::ALIGN_CENTER);
    stack_.set_valign(placement.topRight ? Gtk::ALIGN_START : Gtk::ALIGN_END);
    // Both branches set each margin, so switching back leaves nothing from the other corner.
    stack_.set_margin_bottom(placement.topRight ? 0 : 16);
    stack_.set_margin_top(placement.topRight ? 16 : 0);
    stack_.set_margin_end(placement.topRight ? 16 : 0);
}

std::uint64_t ToastLayer::show(Toast toast) { return show(std::make_shared<Entry>(), std::move(toast)); }

std::uint64_t ToastLayer::showOwned(Gtk::Widget& owner, Toast toast, std::function<void()> action) {
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    // The hooks need the id before show assigns it; nothing between here and that call may take
    // another from nextId_.
    const auto id = nextId_;
    entry->ownerGone = onWidgetDestroy(owner, [this, id] { dismiss(id); });
    entry->ownerLeft = onPageLeft(owner, [this, id] { dismiss(id); });
    return show(std::move(entry), std::move(toast));
}

std::uint64_t ToastLayer::show(std::shared_ptr<Entry> entry, Toast toast) {
    entry->id = nextId_++;
    entry->toast = std::move(toast);
    // With a limit of 3 and three visible, the front one goes, leaving two, and the new one
    // becomes the third. With a limit of 1 this is skipped and the toast waits its turn.
    if (maxVisible_ > 1 && static_cast<int>(visible_.size()) >= maxVisible_) {
        // A stack: the newest shows at once and the oldest makes room.
        remove(visible_.front()->id);
    }
    queued_.push_back(entry);
    showNext();
    return entry->id;
}

void ToastLayer::showNext() {
    while (!queued_.empty() && static_cast<int>(visible_.size()) < maxVisible_) {
        auto entry = queued_.front();
        // Off the queue before present, which runs the toast's decorate callback.
        queued_.pop_front();
        present(entry);
    }
}

void ToastLayer::present(std::shared_ptr<Entry> entry) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    box->set_name("toast");
    box->get_style_context()->add_class("app-notification");
    if (entry->toast.errorStyle) box->get_style_context()->add_class("error");
    // The box is still empty here and outside the stack, so decorate can style only the box
    // itself.
    if (entry->toast.decorate) entry->toast.decorate(*box);
    if (placement_.width > 0) box->set_size_request(placement_.width, -1);
    const auto limitLines = [this](Gtk::Label& label) {
        if (placement_.maxLines <= 0) return;
        label.set_lines(placement_.maxLines);
        // GTK applies the line limit only to a label that both wraps and ellipsizes.
        label.set_ellipsize(Pango::ELLIPSIZE_END);
        if (placement_.width > 0) {
            label.set_max_width_chars(1);  // wrap at the toast's width, not the text's
            label.set_xalign(0);
        }
    };
    auto* text = Gtk::manage(new Gtk::Label(entry->toast.text));
    text->set_name("toast-text");
    text->set_line_wrap(true);
    limitLines(*text);
    if (entry->toast.description.empty()) {
        box->pack_start(*text, true, true);
    } else {
        auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* description = Gtk::manage(new Gtk::Label(entry->toast.description));
        description->set_name("toast-description");
        description->set_line_wrap(true);
        limitLines(*description);
        description->set_xalign(0);
        text->set_xalign(0);
        lines->pack_start(*text, false, false);
        lines->pack_start(*description, false, false);
        box->pack_start(*lines, true, true);
    }
    if (!entry->toast.actionLabel.empty()) {
        auto* action = Gtk::manage(new Gtk::Button(entry->toast.actionLabel));
        action->set_name("toast-action");
        // Once remove has dropped the entry, a click on the button still awaiting destruction
        // finds nothing to run.
        std::weak_ptr<Entry> weak = entry;
        action->signal_clicked().connect([this, weak] {
            auto e = weak.lock();
            if (!e || e->acted) return;
            e->acted = true;
            // Moved out so the action outlives the entry's removal and can't run twice. remove
            // also shows the next queued toast, so one shown by the action lines up behind it.
            auto callback = std::move(e->action);
            auto id = e->id;
            remove(id);  // before the callback, which may show another toast
            if (callback) {
                try {
                    callback();
                } catch (...) {
                    reportUncaughtError(std::current_exception(), captureStackText());
                }
            }
        });
        box->pack_end(*action, false, false);
    }
    entry->widget = box;
    stack_.pack_start(*box, false, false);
    box->show_all();
    visible_.push_back(entry);
    // Time spent in the queue doesn't count; without a duration no timer starts.
    if (entry->toast.duration) {
        auto id = entry->id;
        entry->timer.start(*entry->toast.duration, [this, id] { remove(id); });
    }
}

void ToastLayer::dismiss(std::uint64_t id) {
    auto queued = std::find_if(queued_.begin(), queued_.end(), [id](const auto& e) { return e->id == id; });
    if (queued != queued_.end()) {
        // A queued toast has no widget or running timer and holds no slot, so erasing it is
        // enough.
        queued_.erase(queued);
        return;
    }
    remove(id);
}

void ToastLayer::dismissCurrent() {
    if (!visible_.empty()) remove(visible_.front()->id);
}

void ToastLayer::remove(std::uint64_t id) {
    auto it = std::find_if(visible_.begin(), visible_.end(), [id](const auto& e) { return e->id == id; });
    if (it == visible_.end()) return;
    // This copy keeps the entry alive after the erase.
    auto entry = *it;
    visible_.erase(it);
    entry->timer.cancel();
    entry->ownerGone.cancel();
    entry->ownerLeft.cancel();
    if (entry->widget) {
        // Not at once: this may run inside the toast's own button handler.
        destroyOnIdle(*std::exchange(entry->widget, nullptr));
    }
    showNext();
}

ToastLayer* ToastLayer::of(Gtk::Widget& widget) {
    // Starts at the widget itself, so the nearest of nested layers wins.
    for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
        if (auto* layer = dynamic_cast<ToastLayer*>(w)) return layer;
    }
    return nullptr;
}

}  // namespace engine::ui
