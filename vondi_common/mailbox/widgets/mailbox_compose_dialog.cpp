/*
 * Builds the compose card in code and opens it as an overlay dialog. showMailboxComposeDialog
 * passes a builder to showOverlayDialog; the builder receives a completion callback and returns
 * the card made by composeCard. Within the card, the Close button is what calls that callback,
 * with no result. The card is sized once, from the window as it is when the card is built.
 */
#include "vondi_common/mailbox/widgets/mailbox_compose_dialog.h"

#include "engine/ui/window_width.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 720;

Gtk::Label* caption(const AppThemeData& theme, const char* text) {
    // Managed, so the container it is packed into owns and frees it.
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    setLabelTextStyle(*label, theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant);
    return label;
}

Gtk::Widget* composeCard(Gtk::Widget& context, const MailboxComposePrefill& prefill,
                         const std::function<void(std::optional<MailboxComposeResult>)>& complete) {
    const auto& theme = appThemeOf(context);
    auto* card = Gtk::manage(new CardSurface());
    card->set_name("MailboxComposeDialog");
    card->set_orientation(Gtk::ORIENTATION_VERTICAL);
    card->setDecoration(dec(theme)->cardElevated(), EdgeInsets::all(24));
    card->set_spacing(8);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = Gtk::manage(new Gtk::Label("New email"));
    title->set_name("mailbox-compose-title");
    title->set_xalign(0);
    setLabelTextStyle(*title, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    // Packed to expand, the title takes the spare width and pushes Close to the far edge.
    header->pack_start(*title, true, true);
    auto* close = Gtk::manage(new Gtk::Button("Close"));
    close->set_name("mailbox-compose-close");
    close->set_relief(Gtk::RELIEF_NONE);
    // complete is captured by value because the button's handler outlives this call.
    close->signal_clicked().connect([complete] { complete(std::nullopt); });
    header->pack_end(*close, false, false);
    card->pack_start(*header, false, false);

    // Each field keeps what the user types; nothing is sent from here.
    auto entry = [&](const char* label, const char* name, const std::string& text) {
        card->pack_start(*caption(theme, label), false, false);
        auto* field = Gtk::manage(new Gtk::Entry());
        field->set_name(name);
        field->set_text(text);
        card->pack_start(*field, false, false);
    };
    entry("To", "mailbox-compose-to", prefill.toFieldText());
    entry("Subject", "mailbox-compose-subject", prefill.subject);
    card->pack_start(*caption(theme, "Message"), false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // No sideways scrolling: long lines wrap at the card's width and only the height scrolls.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->set_min_content_height(160);
    auto* body = Gtk::manage(new Gtk::TextView());
    body->set_name("mailbox-compose-body");
    body->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    body->set_left_margin(8);
    body->set_right_margin(8);
    body->set_top_margin(8);
    body->get_buffer()->set_text(prefill.body);
    scroller->add(*body);
    card->pack_start(*scroller, true, true);

    const double width = engine::ui::windowWidthOf(context);
    // The limit itself floats: a width of 980 takes this branch, 979 fills the window.
    if (width >= kMailboxComposeFloatingWidth) {
        // Floating: as wide as it may be, no taller than the window leaves room for.
        card->set_size_request(kMaxWidth, std::min(kMaxHeight, 520));
        card->set_halign(Gtk::ALIGN_CENTER);
        card->set_valign(Gtk::ALIGN_CENTER);
    } else {
        // The layer centres its entries: full screen is the window's own size.
        const Gtk::Widget* top = context.get_toplevel();
        // The height comes from the widget at the top of the tree; kMaxHeight is used when there
        // is none.
        const int height = top ? top->get_allocated_height() : kMaxHeight;
        card->set_size_request(static_cast<int>(width), height);
    }
    // These widgets start hidden, so without this call the card's children would not appear.
    card->show_all();
    return card;
}

}  // namespace

engine::Future<std::optional<MailboxComposeResult>> showMailboxComposeDialog(
    Gtk::Widget& context, MailboxConfig config, std::optional<MailboxComposePrefill> prefill) {
    // Held for the stand-in's lifetime: the mailbox calls back into them once it sends.
    auto hooks = std::make_shared<MailboxConfig>(std::move(config));
    // No prefill gives an empty form, through the same path as a filled one.
    const MailboxComposePrefill shown = prefill.value_or(MailboxComposePrefill{});
    return showOverlayDialog<MailboxComposeResult>(
        context,
        [&](std::function<void(std::optional<MailboxComposeResult>)> complete) {
            // The outer lambda borrows context and shown, so it has to run before this function
            // returns; the inner one copies hooks and complete, since the card's button keeps it.
            return composeCard(context, shown, [hooks, complete](std::optional<MailboxComposeResult> result) {
                complete(std::move(result));
            });
        },
        {.name = "MailboxComposeDialog-frame"});
}

}  // namespace vondi
