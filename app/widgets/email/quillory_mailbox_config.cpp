/*
 * Connects the shared mailbox to this product's toasts, alerts, router and file picker.
 * buildQuilloryMailboxConfig packs these into callbacks that look up their widget again when they
 * run, and the compose entry point passes that config to the shared dialog. Two small coroutines
 * adapt dialog futures: one drops the alert's answer, the other turns picked files into mailbox
 * library files. Picking needs the global provider container to be set up first.
 */
#include "app/widgets/email/quillory_mailbox_config.h"

#include "app/core/build_context_extensions.h"
#include "app/widgets/email/library_files.h"
#include "app/widgets/file_picker/file_picker_dialog.h"
#include "engine/async/subscription.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/shown_widget.h"
#include "vondi_common/mailbox/widgets/mailbox_compose_dialog.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <memory>
#include <utility>

namespace quillory {

namespace {

constexpr char32_t kErrorIcon = 0xE077;     // Lucide circle-alert
constexpr char32_t kMailReadIcon = 0xE363;  // Lucide mail-open
constexpr int kAlertIconSize = 36;

using engine::ui::ShownWidget;

// The colour is set through a stylesheet on this one widget, so the same glyph can be red for a
// failure and primary for a success without touching other icons.
Gtk::Widget* tintedIcon(char32_t codePoint, vondi::Argb color) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::lucideIcon(codePoint, kAlertIconSize)));
    icon->set_name("mailbox_delivery_alert_icon");
    vondi::setOwnStylesheet(*icon, "delivery-icon", "* { color: " + vondi::cssColor(color) + "; }");
    return icon;
}

// Only the error level counts as a failure. A warning, for example, gets the mail-open icon, the
// primary colour and "Message sent", just as success and info do.
Gtk::Widget* deliveryAlertCard(Gtk::Widget& context, vondi::MailboxToastLevel level, const std::string& text,
                               const std::function<void(std::optional<bool>)>& complete) {
    const auto& theme = vondi::appThemeOf(context);
    const bool failed = level == vondi::MailboxToastLevel::error;
    auto* card = Gtk::manage(new vondi::CardSurface());
    card->set_name("mailbox_delivery_alert");
    card->set_orientation(Gtk::ORIENTATION_VERTICAL);
    card->setDecoration(vondi::dec(theme)->cardElevated(), vondi::EdgeInsets::all(24));
    card->set_spacing(12);
    // A height of -1 leaves the card at its natural height, so it grows with the wrapped message.
    card->set_size_request(360, -1);
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);

    card->pack_start(*tintedIcon(failed ? kErrorIcon : kMailReadIcon,
                                 failed ? theme.colorScheme.error : theme.colorScheme.primary),
                     false, false);
    auto* title = Gtk::manage(new Gtk::Label(failed ? "Message not sent" : "Message sent"));
    title->set_name("mailbox_delivery_alert_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    card->pack_start(*title, false, false);
    auto* message = Gtk::manage(new Gtk::Label());
    message->set_name("mailbox_delivery_alert_text");
    // Plain text: it can quote the recipients and the server's reason.
    message->set_text(text);
    message->set_line_wrap(true);
    message->set_max_width_chars(48);
    message->set_justify(Gtk::JUSTIFY_CENTER);
    vondi::setLabelTextStyle(*message, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    card->pack_start(*message, false, false);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* ok = Gtk::manage(new Gtk::Button("OK"));
    ok->set_name("mailbox_delivery_alert_ok");
    // Copies the callback, since the reference parameter does not outlive the building of the
    // card. The value true only ends the dialog; awaitAlert discards it.
    ok->signal_clicked().connect([complete] { complete(true); });
    actions->pack_end(*ok, false, false);
    card->pack_start(*actions, false, false);
    card->show_all();
    return card;
}

// Takes the future by value so that the coroutine's own frame holds it while it waits, then
// completes without a value.
engine::Future<void> awaitAlert(engine::Future<std::optional<bool>> shown) { co_await shown; }

// Both parameters are taken by value: the frame keeps the future and the provider scope alive
// across the wait. A reference to the scope would dangle once pickQuilloryUserFiles returns.
engine::Future<std::optional<vondi::MailboxLibraryFiles>> pickFiles(engine::Future<std::optional<PickedFiles>> picking,
                                                                    std::shared_ptr<engine::ListenerScope> scope) {
    std::optional<PickedFiles> picked = co_await picking;
    // The picker has answered, so its provider listening can end here, before the result is
    // converted.
    scope.reset();
    // A cancelled pick stays distinct from a pick of no files, which would come back as an empty
    // list.
    if (!picked) co_return std::nullopt;
    co_return mailboxLibraryFiles(*picked);
}

}  // namespace

vondi::MailboxLibraryFiles mailboxLibraryFiles(const std::vector<PickedFile>& picked) {
    vondi::MailboxLibraryFiles files;
    files.reserve(picked.size());
    for (const PickedFile& file : picked) {
        // Only the name gets a substitute. An empty content type and a size of 0 are passed on
        // unchanged, so {"f-1", "", "", 0} becomes {"f-1", "Unnamed file", "", 0}.
        files.push_back({file.id, file.name.empty() ? std::string("Unnamed file") : file.name, file.contentType,
                         file.size});
    }
    return files;
}

void showQuilloryMailboxToast(Gtk::Widget& context, vondi::MailboxToastLevel level, const std::string& text) {
    // There is no default case, so a level added to the enum shows no toast until it gets a case
    // here.
    switch (level) {
        case vondi::MailboxToastLevel::success: BuildContextExtensions::showSuccessToast(context, text); break;
        case vondi::MailboxToastLevel::error: BuildContextExtensions::showErrorToast(context, text); break;
        case vondi::MailboxToastLevel::warning: BuildContextExtensions::showWarningToast(context, text); break;
        case vondi::MailboxToastLevel::info: BuildContextExtensions::showInfoToast(context, text); break;
    }
}

engine::Future<void> showQuilloryMailboxDeliveryAlert(Gtk::Widget& context, vondi::MailboxToastLevel level,
                                                      std::string text) {
    return awaitAlert(vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) {
            return deliveryAlertCard(context, level, text, complete);
        },
        {.barrierDismissible = false, .name = "mailbox_delivery_alert-frame"}));
}

engine::Future<std::optional<vondi::MailboxLibraryFiles>> pickQuilloryUserFiles(Gtk::Widget& context) {
    auto container = engine::globalProviderContainer();
    // This function is not a coroutine, so the exception reaches the caller directly and not
    // through the returned future.
    if (!container) throw vondi::StateError("Global provider container not initialized.");
    // The picker reads the user's library for as long as it is open.
    auto scope = std::make_shared<engine::ListenerScope>(*container);
    // The scope is shared with pickFiles, whose copy outlasts this function's and keeps the
    // picker's ref usable while the dialog is open.
    return pickFiles(FilePickerDialog::show(context, scope->ref()), scope);
}

vondi::MailboxConfig buildQuilloryMailboxConfig(Gtk::Widget& context) {
    // The hooks copy this handle instead of keeping a reference to context, because the config can
    // outlive the widget. Each of the three hooks that use it asks for the widget when it runs and
    // does nothing if it gets null.
    ShownWidget shown(context);
    vondi::MailboxConfig config;
    config.onToast = [shown](vondi::MailboxToastLevel level, const std::string& text) {
        if (Gtk::Widget* widget = shown.get()) showQuilloryMailboxToast(*widget, level, text);
    };
    config.onDelivery = [shown](vondi::MailboxToastLevel level, const std::string& text) {
        // The hook returns nothing, so the alert's future is deliberately let go; the alert still
        // stays up until it is answered.
        if (Gtk::Widget* widget = shown.get()) engine::unawaited(showQuilloryMailboxDeliveryAlert(*widget, level, text));
    };
    config.openEmailPreferences = [shown] {
        Gtk::Widget* widget = shown.get();
        if (!widget) return;
        // The compose dialog is the newest entry of the layer; it goes before the page opens.
        if (auto* layer = engine::ui::OverlayLayer::of(*widget)) layer->closeTop();
        if (auto router = engine::routerOf(*widget)) engine::unawaited(router->push(kEmailPreferencesLocation));
    };
    // Captures no widget: the picker opens from the one the mailbox passes in at the time of the
    // call.
    config.pickLibraryFiles = [](Gtk::Widget& from) { return pickQuilloryUserFiles(from); };
    return config;
}

engine::Future<std::optional<vondi::MailboxComposeResult>> showQuilloryMailboxCompose(
    Gtk::Widget& context, std::optional<vondi::MailboxComposePrefill> prefill) {
    return vondi::showMailboxComposeDialog(context, buildQuilloryMailboxConfig(context), std::move(prefill));
}

}  // namespace quillory
