/*
 * Asks the user yes-or-no questions over the current view and delivers the answer as a future
 * bool. showOverlayConfirmation builds its own card, whose buttons report through a completion
 * callback, while showArchiveConfirmDialog fills in the engine's standard dialog. Both read a
 * dialog that ends without an answer as false, so callers act only on an explicit yes.
 * openOverlayEntry is the untyped step below such dialogs: it puts a widget on the overlay layer
 * found from the context and hands back the call that closes it.
 */
#include "vondi_common/widgets/confirmation_dialogs.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include <string>

namespace vondi {

namespace detail {

// An empty function comes back when the context has no overlay layer, so check the result before
// calling it. In that case dismissed is dropped without being called.
std::function<void()> openOverlayEntry(Gtk::Widget& context, Gtk::Widget& content, const OverlayDialogOptions& options,
                                       std::function<void()> dismissed) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) {
        // Nobody will own the content: it goes now.
        if (!content.get_parent()) delete &content;
        return {};
    }
    const auto id = layer->openEntry(context, content,
                                     {.name = options.name,
                                      .barrierArgb = options.barrierColor,
                                      .barrierDismissible = options.barrierDismissible,
                                      .barrierLabel = options.barrierLabel,
                                      .contentStaysSensitive = options.contentStaysSensitive},
                                     std::move(dismissed));
    // The layer is held as a bare pointer, so the returned function may be called only while the
    // layer exists.
    return [layer, id] { layer->closeEntry(id); };
}

}  // namespace detail

namespace {

// The card's surface: elevation 6, the medium radius, its shape eased over 200 ms.
const Glib::RefPtr<Gtk::CssProvider>& cardStyle() {
    // Built on first use and shared by all cards. The cast drops any fraction of the radius, so
    // 12.5 would give 12px.
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        const std::string radius = std::to_string(static_cast<int>(AppShape::mdBorder.topLeft));
        css->load_from_data(
            ".confirmation-card { background-color: @theme_base_color; border-radius: " + radius + "px;"
            " box-shadow: 0 3px 6px rgba(0,0,0,0.23), 0 6px 18px rgba(0,0,0,0.19);"
            " padding: 20px 24px; margin: 16px; transition: border-radius 200ms ease-in-out; }"
            ".confirmation-title { font-size: 22px; }"
            ".confirmation-message { font-size: 14px; }");
        return css;
    }();
    return provider;
}

// In GTK 3 a provider added to a widget's own style context does not reach its children, so the
// card, the title and the message each pass through here.
void styleCardPart(Gtk::Widget& widget, const char* styleClass) {
    auto context = widget.get_style_context();
    context->add_provider(cardStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(styleClass);
}

// A centred, wrapping line of the card, 12 below what comes before it.
Gtk::Label* cardLabel(const std::string& text, const char* name, int maxWidthChars, const char* styleClass) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_max_width_chars(maxWidthChars);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_margin_top(12);
    styleCardPart(*label, styleClass);
    return label;
}

// Builds the card but does not close it: the buttons only call complete, with false for cancel and
// true for confirm. Each handler keeps its own copy of complete, since the reference passed in may
// not outlive this call. The card is returned without a parent, for the receiver to place.
Gtk::Widget* confirmationCard(const OverlayConfirmation& confirmation,
                              const std::function<void(std::optional<bool>)>& complete) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("overlay_confirmation");
    styleCardPart(*card, "confirmation-card");
    // A minimum width only; -1 leaves the height to the content.
    card->set_size_request(280, -1);
    GtkWidget* icon = materialIcon(confirmation.icon, 32);
    applyThemeRole(icon, ThemeRole::error);
    // The icon is a plain GtkWidget, so it is packed through the C call.
    gtk_box_pack_start(card->gobj(), icon, FALSE, FALSE, 0);
    card->pack_start(*cardLabel(confirmation.title, "overlay_confirmation_title", 28, "confirmation-title"), false,
                     false);
    // With the insets, at most 400 wide.
    auto* message = cardLabel(confirmation.message, "overlay_confirmation_message", 40, "confirmation-message");
    applyThemeRole(GTK_WIDGET(message->gobj()), ThemeRole::onSurfaceVariant);
    card->pack_start(*message, false, false);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_margin_top(24);
    auto* cancel = Gtk::manage(new Gtk::Button(confirmation.cancelLabel));
    cancel->set_name("overlay_confirmation_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->signal_clicked().connect([complete] { complete(false); });
    auto* confirm = Gtk::manage(new Gtk::Button(confirmation.confirmLabel));
    confirm->set_name("overlay_confirmation_confirm");
    // destructive matters only for a filled button, where it picks between the two theme classes.
    // An unfilled one gets the error colour on its label either way, even with destructive false.
    if (confirmation.filled) {
        confirm->get_style_context()->add_class(confirmation.destructive ? "destructive-action" : "suggested-action");
    } else {
        confirm->set_relief(Gtk::RELIEF_NONE);
        if (auto* label = confirm->get_child()) applyThemeRole(label->gobj(), ThemeRole::error);
    }
    confirm->signal_clicked().connect([complete] { complete(true); });
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*confirm, false, false);
    card->pack_start(*actions, false, false);
    // GTK 3 widgets start hidden, so the whole tree is shown before it is handed over.
    card->show_all();
    return card;
}

}  // namespace

engine::Future<bool> showOverlayConfirmation(Gtk::Widget& context, OverlayConfirmation confirmation) {
    // confirmation is taken by value and so lives in the coroutine's frame; the builder's
    // reference to it stays valid across the await.
    auto answer = showOverlayDialog<bool>(
        context, [&](std::function<void(std::optional<bool>)> complete) { return confirmationCard(confirmation, complete); },
        {.name = "overlay_confirmation_dialog"});
    // true gives true; false and no value both give false, so a caller cannot tell Cancel from a
    // dismissal.
    co_return (co_await answer).value_or(false);
}

// The fixed sentence about the filter follows the description after a blank line, so the
// description should read as a paragraph of its own.
engine::Future<bool> showArchiveConfirmDialog(Gtk::Widget& context, std::string description, std::string title) {
    auto answer = engine::ui::showDialog<bool>(
        context, {.title = std::move(title),
                  .message = std::move(description) +
                             "\n\nIt will be hidden by default and can be found again using the Archived filter.",
                  .buttons = {{"Cancel", "archive_cancel_button", false}, {"Archive", "archive_confirm_button", true}},
                  .name = "archive_dialog"});
    co_return (co_await answer).value_or(false);
}

}  // namespace vondi
