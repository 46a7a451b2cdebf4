/*
 * Builds an email form as a card and shows it as an overlay dialog whose future carries the
 * outcome. The entry point hands showOverlayDialog a builder; the builder makes the card, fills
 * its fields from the prefill and gives the Close button the completion callback, which answers
 * with no result. The card is sized once, while it is being built, from the screen width and, when
 * that is narrow, from the height of the window.
 */
#include "app/widgets/email/quillory_mailbox_compose.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 720;

// The label is managed, so the container it is packed into owns it. A theme without a size for
// labelMedium falls back to 12.
Gtk::Label* caption(const vondi::AppThemeData& theme, const char* text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    setLabelStyle(*label, theme.textTheme.labelMedium.fontSize.value_or(12), PANGO_WEIGHT_SEMIBOLD,
                  theme.colorScheme.onSurfaceVariant);
    return label;
}

Gtk::Widget* composeCard(Gtk::Widget& context, const vondi::MailboxComposePrefill& prefill,
                         const std::function<void(std::optional<vondi::MailboxComposeResult>)>& complete) {
    const auto& theme = vondi::appThemeOf(context);
    auto* card = Gtk::manage(new vondi::CardSurface());
    card->set_name("MailboxComposeDialog");
    card->set_orientation(Gtk::ORIENTATION_VERTICAL);
    card->setDecoration(vondi::dec(theme)->cardElevated(), vondi::EdgeInsets::all(24));
    card->set_spacing(8);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = Gtk::manage(new Gtk::Label("New email"));
    title->set_name("mailbox-compose-title");
    title->set_xalign(0);
    setLabelStyle(*title, theme.textTheme.titleLarge.fontSize.value_or(22), PANGO_WEIGHT_NORMAL,
                  theme.colorScheme.onSurface);
    header->pack_start(*title, true, true);
    auto* close = Gtk::manage(new Gtk::Button("Close"));
    close->set_name("mailbox-compose-close");
    close->set_relief(Gtk::RELIEF_NONE);
    // The callback is captured by copy: the parameter is a reference, while the click comes long
    // after this function has returned.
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
    // With no horizontal scrolling the text has to wrap inside the view, and long messages scroll
    // vertically.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    // Keeps the message area usable when the card is short; without a minimum the scroller could
    // shrink to almost nothing.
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

    const double width = BuildContextExtensions::screenWidth(context);
    // The width decides between two layouts, and a width equal to the threshold already floats. A
    // size request is a minimum in GTK, so the floating card asks for 640 by 520.
    if (width >= kMailboxComposeFloatingWidth) {
        // Floating: as wide as it may be, no taller than the window leaves room for.
        card->set_size_request(kMaxWidth, std::min(kMaxHeight, 520));
        card->set_halign(Gtk::ALIGN_CENTER);
        card->set_valign(Gtk::ALIGN_CENTER);
    } else {
        // The layer centres its entries: full screen is the window's own size.
        const Gtk::Widget* top = context.get_toplevel();
        // The window's allocated height is used as it is now, so the window must have been laid
        // out before compose opens. Without a toplevel the height falls back to 720.
        const int height = top ? top->get_allocated_height() : kMaxHeight;
        card->set_size_request(static_cast<int>(width), height);
    }
    card->show_all();
    return card;
}

}  // namespace

engine::Future<std::optional<vondi::MailboxComposeResult>> showQuilloryMailboxCompose(
    Gtk::Widget& context, vondi::MailboxComposePrefill prefill) {
    return vondi::showOverlayDialog<vondi::MailboxComposeResult>(
        context,
        [&](std::function<void(std::optional<vondi::MailboxComposeResult>)> complete) {
            return composeCard(context, prefill, complete);
        },
        {.name = "MailboxComposeDialog-frame"});
}

}  // namespace quillory
