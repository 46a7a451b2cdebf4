#include "engine/ui/overlay_layer.h"

#include "engine/async/uncaught.h"
#include "engine/router/page_scope.h"
#include "engine/ui/widget_signals.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>
#include <atkmm/object.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace engine::ui {

namespace {

struct PopupListeners {
    std::map<std::uint64_t, std::shared_ptr<PopupListener>> listeners;
    std::uint64_t nextId = 1;
};

PopupListeners& popupListeners() {
    static auto* listeners = new PopupListeners();
    return *listeners;
}

}  // namespace

Subscription addPopupListener(std::shared_ptr<PopupListener> listener) {
    auto& all = popupListeners();
    auto id = all.nextId++;
    all.listeners.emplace(id, std::move(listener));
    return Subscription([id] { popupListeners().listeners.erase(id); });
}

namespace detail {
void notifyPopup(const void* owner, std::uint64_t id, PopupKind kind, bool open) {
    auto listeners = popupListeners().listeners;
    for (auto& [key, listener] : listeners) {
        try {
            if (open) {
                listener->popupOpened(owner, id, kind);
            } else {
                listener->popupClosed(owner, id, kind);
            }
        } catch (...) {
            reportUncaughtError(std::current_exception(), captureStackText());
        }
    }
}
}  // namespace detail

namespace {

// The dialog's own surface and the dimmed scrim under it, until the theme's
// stylesheet names them.
const Glib::RefPtr<Gtk::CssProvider>& dialogStyle() {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            ".engine-scrim { background-color: rgba(0, 0, 0, 0.32); }"
            ".engine-dialog { background-color: @theme_base_color; border-radius: 6px;"
            " border: 1px solid @borders; box-shadow: 0 4px 16px rgba(0, 0, 0, 0.35); }");
        return css;
    }();
    return provider;
}

// One style a barrier colour, parsed once: an entry opened again only looks it up.
const Glib::RefPtr<Gtk::CssProvider>& barrierStyle(std::uint32_t argb) {
    static auto* styles = new std::map<std::uint32_t, Glib::RefPtr<Gtk::CssProvider>>();
    auto& css = (*styles)[argb];
    if (css) return css;
    css = Gtk::CssProvider::create();
    // The opacity in thousandths, written without the locale's decimal mark.
    const unsigned alpha = (((argb >> 24) & 0xFF) * 1000 + 127) / 255;
    const std::string opacity = std::to_string(alpha / 1000) + "." + std::to_string(1000 + alpha % 1000).substr(1);
    css->load_from_data(".engine-barrier-content { background: none; } .engine-barrier { background-color: rgba(" +
                        std::to_string((argb >> 16) & 0xFF) + "," + std::to_string((argb >> 8) & 0xFF) + "," +
                        std::to_string(argb & 0xFF) + "," + opacity + "); }");
    return css;
}

void styleAs(Gtk::Widget& widget, const char* styleClass) {
    auto context = widget.get_style_context();
    context->add_provider(dialogStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(styleClass);
}

}  // namespace

namespace {

// The control a menu or popover opened from keeps its tooltip off while it is open: shown
// again under the still pointer, the tooltip would sit over the menu's first entry.
class TooltipHold {
public:
    explicit TooltipHold(Gtk::Widget& anchor) {
        if (!anchor.get_has_tooltip()) return;
        anchor_ = GTK_WIDGET(anchor.gobj());
        g_object_add_weak_pointer(G_OBJECT(anchor_), reinterpret_cast<gpointer*>(&anchor_));
        gtk_widget_set_has_tooltip(anchor_, FALSE);
        // One already shown goes now.
        gtk_widget_trigger_tooltip_query(anchor_);
    }
    ~TooltipHold() { release(); }
    TooltipHold(const TooltipHold&) = delete;
    TooltipHold& operator=(const TooltipHold&) = delete;
    void release() {
        if (!anchor_) return;
        g_object_remove_weak_pointer(G_OBJECT(anchor_), reinterpret_cast<gpointer*>(&anchor_));
        gtk_widget_set_has_tooltip(std::exchange(anchor_, nullptr), TRUE);
    }

private:
    GtkWidget* anchor_ = nullptr;
};

}  // namespace

struct OverlayLayer::Dialog {
    Gtk::EventBox* scrim = nullptr;  // takes the clicks meant for the content below
    PopupKind kind = PopupKind::dialog;
    bool escapeCloses = true;
    // The content below is insensitive while this entry is open.
    bool disablesContent = true;
    // The scrim holds a grab (an input-only barrier).
    bool grabs = false;
    std::function<void()> dismissed;
    Subscription openerGone;
    Subscription openerPageLeft;
    Subscription scrimGone;
    sigc::connection openerHidden;
    std::unique_ptr<TooltipHold> openerTooltip;  // an anchored panel's opener only
};

OverlayLayer::OverlayLayer() {
    set_name("overlay-layer");
    // Key presses bubble up from the focus widget, which is inside the newest entry.
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Escape || dialogs_.empty()) return false;
            const auto& [id, top] = *dialogs_.rbegin();
            if (top->escapeCloses) close(id, false);
            return true;
        },
        false);
}

OverlayLayer::~OverlayLayer() {
    // Closed with the window: whoever awaits a dialog gets an empty result.
    while (!dialogs_.empty()) close(dialogs_.rbegin()->first, false);
}

void OverlayLayer::setContent(Gtk::Widget& child) {
    if (auto* current = get_child()) Gtk::Container::remove(*current);
    add(child);
    child.show();
}

void OverlayLayer::open(Gtk::Widget& opener, const std::string& title, const std::string& message,
                        const std::string& name, std::vector<Choice> choices, std::function<void()> dismissed) {
    auto id = nextId_++;
    auto* scrim = Gtk::manage(new Gtk::EventBox());
    scrim->set_name(name + "-scrim");
    scrim->set_hexpand(true);
    scrim->set_vexpand(true);
    styleAs(*scrim, "engine-scrim");
    auto* frame = Gtk::manage(new Gtk::Frame());
    frame->set_name(name);
    frame->set_halign(Gtk::ALIGN_CENTER);
    frame->set_valign(Gtk::ALIGN_CENTER);
    styleAs(*frame, "engine-dialog");
    frame->set_shadow_type(Gtk::SHADOW_NONE);
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    body->set_border_width(18);
    auto* heading = Gtk::manage(new Gtk::Label());
    heading->set_name(name + "-title");
    heading->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    body->pack_start(*heading, false, false);
    if (!message.empty()) {
        auto* text = Gtk::manage(new Gtk::Label(message));
        text->set_name(name + "-message");
        text->set_line_wrap(true);
        body->pack_start(*text, false, false);
    }
    auto* buttons = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    buttons->set_layout(Gtk::BUTTONBOX_END);
    buttons->set_spacing(6);
    for (auto& choice : choices) {
        auto* button = Gtk::manage(new Gtk::Button(choice.label));
        button->set_name(choice.name);
        button->signal_clicked().connect([this, id, choose = choice.choose] {
            choose();
            close(id, true);
        });
        buttons->pack_start(*button, false, false);
    }
    body->pack_start(*buttons, false, false);
    frame->add(*body);
    scrim->add(*frame);
    track(id, opener, *scrim, PopupKind::dialog, std::move(dismissed));
}

std::uint64_t OverlayLayer::openEntry(Gtk::Widget& opener, Gtk::Widget& content, OverlayEntryOptions options,
                                      std::function<void()> dismissed) {
    auto id = nextId_++;
    auto* scrim = Gtk::manage(new Gtk::EventBox());
    scrim->set_name(options.name + "-scrim");
    if (options.inputOnlyBarrier) {
        // As small as the entry: the layer places it by these, and a grab stands in for the rest.
        scrim->set_halign(Gtk::ALIGN_CENTER);
        scrim->set_valign(Gtk::ALIGN_CENTER);
        options.barrierArgb = 0;
    } else {
        scrim->set_hexpand(true);
        scrim->set_vexpand(true);
    }
    const Glib::RefPtr<Gtk::CssProvider>& css = barrierStyle(options.barrierArgb);
    scrim->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    scrim->get_style_context()->add_class("engine-barrier");
    if (!options.barrierLabel.empty()) scrim->get_accessible()->set_name(options.barrierLabel);
    // The content's own box takes the presses made on it, so only the barrier's reach the scrim.
    auto* holder = Gtk::manage(new Gtk::EventBox());
    holder->set_name(options.name);
    holder->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    holder->get_style_context()->add_class("engine-barrier-content");
    holder->set_halign(Gtk::ALIGN_CENTER);
    holder->set_valign(Gtk::ALIGN_CENTER);
    holder->signal_button_press_event().connect([](GdkEventButton*) { return true; }, false);
    holder->add(content);
    scrim->add(*holder);
    if (options.barrierDismissible) {
        scrim->signal_button_press_event().connect(
            [this, id](GdkEventButton*) {
                close(id, false);  // the scrim itself is deleted on an idle turn
                return true;
            },
            false);
    } else if (options.inputOnlyBarrier) {
        // A press beside the entry comes here through the grab and goes no further.
        scrim->signal_button_press_event().connect([](GdkEventButton*) { return true; }, false);
    }
    track(id, opener, *scrim, options.kind, std::move(dismissed), !options.contentStaysSensitive,
          options.inputOnlyBarrier);
    dialogs_.at(id)->escapeCloses = options.barrierDismissible;
    return id;
}

void OverlayLayer::track(std::uint64_t id, Gtk::Widget& opener, Gtk::EventBox& scrim, PopupKind kind,
                         std::function<void()> dismissed, bool disablesContent, bool grabs) {
    auto dialog = std::make_unique<Dialog>();
    dialog->kind = kind;
    dialog->disablesContent = disablesContent;
    dialog->grabs = grabs;
    dialog->dismissed = std::move(dismissed);
    dialog->scrim = &scrim;
    // Closed with the page that opened it: the router takes a page off its
    // stack (unparented) and destroys it on the next idle turn.
    dialog->openerGone = onWidgetDestroy(opener, [this, id] { close(id, false); });
    // Opened from anywhere inside a page: it closes, and its content's scopes end, as the page leaves.
    dialog->openerPageLeft = onPageLeft(opener, [this, id, &scrim] {
        endPageScopes(scrim);
        close(id, false);
    });
    // The layer tears its overlays down with the window, and an entry opened
    // from inside another outlives its opener's scrim: forget a scrim once gone.
    dialog->scrimGone = onWidgetDestroy(scrim, [this, id, &scrim] {
        if (auto it = dialogs_.find(id); it != dialogs_.end()) {
            if (it->second->grabs) scrim.remove_modal_grab();
            it->second->scrim = nullptr;
        }
        close(id, false);
    });
    dialog->openerHidden = opener.signal_hierarchy_changed().connect([this, id, &opener](Gtk::Widget*) {
        if (!opener.get_parent()) close(id, false);
    });
    if (kind == PopupKind::popover) dialog->openerTooltip = std::make_unique<TooltipHold>(opener);

    if (dialogs_.empty()) rememberFocus();  // before the content turns insensitive and drops it
    add_overlay(scrim);
    scrim.show_all();
    // Presses and scrolls anywhere else in the window are given to the scrim (as a modal popover's).
    if (grabs) scrim.add_modal_grab();
    if (auto* content = get_child(); content && disablesContent) content->set_sensitive(false);
    scrim.set_can_focus(true);
    focusInto(scrim);
    dialogs_.emplace(id, std::move(dialog));
    detail::notifyPopup(this, id, kind, true);
}

void OverlayLayer::close(std::uint64_t id, bool chosen) {
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return;
    auto dialog = std::move(it->second);
    dialogs_.erase(it);
    dialog->openerGone.cancel();
    dialog->openerPageLeft.cancel();
    dialog->scrimGone.cancel();
    dialog->openerHidden.disconnect();
    dialog->openerTooltip.reset();
    if (dialog->scrim && dialog->grabs) dialog->scrim->remove_modal_grab();
    // The button's own handler may be running in it.
    if (dialog->scrim) destroyOnIdle(*dialog->scrim);
    if (auto* content = get_child(); content && !content->is_sensitive() && !disablingContent())
        content->set_sensitive(true);
    if (dialogs_.empty()) {
        restoreFocus();
    } else if (auto* below = dialogs_.rbegin()->second->scrim; below && !comingDown()) {
        focusInto(*below);
    }
    detail::notifyPopup(this, id, dialog->kind, false);
    if (!chosen && dialog->dismissed) dialog->dismissed();
}

bool OverlayLayer::disablingContent() const {
    for (const auto& [id, dialog] : dialogs_)
        if (dialog->disablesContent) return true;
    return false;
}

// Over a content that stays sensitive, focus moves (Tab, arrows) stay inside the newest entry.
bool OverlayLayer::on_focus(Gtk::DirectionType direction) {
    if (dialogs_.empty() || disablingContent()) return Gtk::Overlay::on_focus(direction);
    Gtk::EventBox* top = dialogs_.rbegin()->second->scrim;
    if (!top) return Gtk::Overlay::on_focus(direction);
    if (!top->child_focus(direction)) top->grab_focus();
    return true;
}

// The focus moves into the newest entry unless its content took it already: the content
// drops its focus as it turns insensitive, and keys (Escape, Tab) belong to the dialog.
void OverlayLayer::focusInto(Gtk::Widget& scrim) {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    auto* focus = window ? window->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(scrim)) scrim.grab_focus();
}

void OverlayLayer::rememberFocus() {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    previousFocus_ = window ? window->get_focus() : nullptr;
    previousFocusGone_ = previousFocus_ ? onWidgetDestroy(*previousFocus_, [this] { previousFocus_ = nullptr; }) : Subscription();
}

void OverlayLayer::restoreFocus() {
    auto* widget = std::exchange(previousFocus_, nullptr);
    previousFocusGone_.cancel();
    if (comingDown()) return;
    if (widget && widget->is_ancestor(*this) && widget->is_sensitive()) widget->grab_focus();
}

// No focus is given into a window that is hidden or going: its dispose hides it (closing
// the entries) after it has let go of its focus, so a focus given then outlives the widget.
bool OverlayLayer::comingDown() {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    return in_destruction() || !window || !window->get_visible() || window->in_destruction();
}

void OverlayLayer::closeTop() {
    if (!dialogs_.empty()) close(dialogs_.rbegin()->first, false);
}

OverlayLayer* OverlayLayer::of(Gtk::Widget& widget) {
    for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
        if (auto* layer = dynamic_cast<OverlayLayer*>(w)) return layer;
    }
    return nullptr;
}

Subscription showPopover(Gtk::Widget& anchor, Gtk::Widget& content) {
    static std::uint64_t nextId = 1;
    auto id = nextId++;
    // Managed: when its window goes first, GTK destroys the popover and gtkmm frees the
    // wrapper, so nothing here may touch it after that.
    auto* popover = Gtk::manage(new Gtk::Popover(anchor));
    popover->set_name("popover");
    popover->add(content);
    content.show();
    detail::notifyPopup(popover, id, PopupKind::popover, true);
    auto open = std::make_shared<bool>(true);
    auto alive = std::make_shared<bool>(true);
    auto tooltip = std::make_shared<TooltipHold>(anchor);
    auto finish = [popover, id, open, tooltip] {
        if (!*open) return;
        *open = false;
        tooltip->release();
        detail::notifyPopup(popover, id, PopupKind::popover, false);
    };
    auto destroyed = std::make_shared<Subscription>(onWidgetDestroy(*popover, [alive, finish] {
        *alive = false;
        finish();
    }));
    auto close = [popover, open, alive, finish, destroyed] {
        if (!*open) return;
        finish();
        if (!*alive) return;
        popover->popdown();
        // The destroy hook stays connected until the deferred clean-up has run.
        Glib::signal_idle().connect_once([popover, alive, destroyed] {
            if (*alive) gtk_widget_destroy(GTK_WIDGET(popover->gobj()));
        });
    };
    // Closed by the user (Escape, a press outside): it goes as when its owner closes it.
    popover->signal_closed().connect(close);
    // Its anchor's page left the router's stack: it closes, and its content's scopes end, now.
    auto pageLeft = std::make_shared<Subscription>(onPageLeft(anchor, [popover, alive, close] {
        if (*alive) endPageScopes(*popover);
        close();
    }));
    popover->popup();
    return Subscription([close, pageLeft] {
        pageLeft->cancel();
        close();
    });
}

}  // namespace engine::ui
