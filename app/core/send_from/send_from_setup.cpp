/*
 * Recognises the backend's "no mailbox" refusal, explains it in a dialog and can lead the user to
 * the e-mail settings. Both handleSendFromSetupError overloads first test the error code and give
 * false without a dialog when it differs; otherwise they wait for showSendFromSetupDialog and give
 * true, whichever button was pressed. The card's buttons report through a completion callback, and
 * the dialog coroutine resumes with that answer. Because the calling page may vanish during the
 * wait, it is checked again before navigation.
 */
#include "app/core/send_from/send_from_setup.h"

#include "engine/router/router_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

namespace quillory {

namespace {

constexpr const char* kStandardMessage =
    "Set up a general mailbox in Email settings, or connect your own mailbox, then send again.";

// Both buttons keep their own copy of complete, as the clicks come long after this function has
// returned. The widget names let the demo find the buttons.
Gtk::Widget* sendFromSetupCard(const std::string& body, const std::function<void(std::optional<bool>)>& complete) {
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    auto* title = vondi::appearance::makeText("No mailbox to send from", "headlineSmall");
    title->set_name("send_from_setup_title");
    title->set_xalign(0);
    title->set_line_wrap(true);
    content->pack_start(*title, false, false);

    auto* message = vondi::appearance::makeText(body, "bodyMedium");
    message->set_name("send_from_setup_message");
    message->set_xalign(0);
    message->set_line_wrap(true);
    // Limits the label's natural width, so a long server message wraps instead of stretching the
    // card.
    message->set_max_width_chars(52);
    vondi::applyThemeRole(GTK_WIDGET(message->gobj()), vondi::ThemeRole::onSurfaceVariant);
    content->pack_start(*message, false, false);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_margin_top(8);
    auto* notNow = Gtk::manage(new Gtk::Button("Not now"));
    notNow->set_name("send_from_setup_not_now");
    notNow->get_style_context()->add_class("flat");
    notNow->signal_clicked().connect([complete] { complete(false); });
    auto* settings = Gtk::manage(new Gtk::Button("Email settings"));
    settings->set_name("send_from_setup_email_settings");
    settings->get_style_context()->add_class("filled");
    settings->signal_clicked().connect([complete] { complete(true); });
    actions->pack_start(*notNow, false, false);
    actions->pack_start(*settings, false, false);
    content->pack_start(*actions, false, false);

    auto* card = Gtk::manage(new vondi::AppCard(
        *content, {.padding = vondi::EdgeInsets::all(24), .margin = vondi::EdgeInsets::all(24), .elevated = true}));
    card->set_name("send_from_setup_card");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->show_all();
    return card;
}

// Still shown in a window: not destroyed, and not taken off its page stack.
bool stillMounted(const bool& destroyed, Gtk::Widget& context) {
    return !destroyed && gtk_widget_is_toplevel(gtk_widget_get_toplevel(context.gobj()));
}

engine::Future<bool> showAndHandled(Gtk::Widget& context, std::optional<std::string> message) {
    co_await showSendFromSetupDialog(context, std::move(message));
    co_return true;
}

}  // namespace

// Exact match: a different case or a stray space makes it another error.
bool isNoSendFromAddressError(std::string_view text) { return text == kNoSendFromAddressCode; }

bool isNoSendFromAddressError(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined, so none is answered first.
    if (!error) return false;
    try {
        // An exception_ptr can only be inspected by rethrowing it; the handlers then sort it by
        // type, and nothing escapes from here.
        std::rethrow_exception(error);
    } catch (const vondi::ApiError& e) {
        return e.code() == kNoSendFromAddressCode;
    } catch (const std::string& text) {
        return isNoSendFromAddressError(std::string_view(text));
    } catch (const char* text) {
        // A string_view must not be built from a null pointer, so null is tested before the call.
        return text != nullptr && isNoSendFromAddressError(std::string_view(text));
    } catch (...) {
        return false;
    }
}

std::string sendFromSetupMessage(const std::optional<std::string>& message) {
    if (message) {
        // The view is copied into a string on return. "  Add one  " gives "Add one", while "   "
        // trims to nothing and falls through to the standard text.
        const std::string_view trimmed = vondi::trimWhitespace(*message);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return kStandardMessage;
}

engine::Future<bool> handleSendFromSetupError(Gtk::Widget& context, std::exception_ptr error,
                                              std::optional<std::string> message) {
    if (!isNoSendFromAddressError(error)) co_return false;
    // A message from the caller wins, even a blank one, which then shows the standard text. An
    // error thrown as plain text carries no message, so it also ends there.
    if (!message) {
        try {
            std::rethrow_exception(error);
        } catch (const vondi::ApiError& e) {
            message = e.message();
        } catch (...) {
        }
    }
    // Stands outside the handler above because co_await is not allowed inside a catch block; the
    // message is copied out first.
    co_await showSendFromSetupDialog(context, std::move(message));
    co_return true;
}

engine::Future<bool> handleSendFromSetupError(Gtk::Widget& context, const std::optional<std::string>& code,
                                              std::optional<std::string> message) {
    // Not a coroutine itself: the code, held by reference, is read before returning, and only
    // context and the moved message go on into showAndHandled.
    if (!code || !isNoSendFromAddressError(std::string_view(*code))) return engine::makeReadyFuture(false);
    return showAndHandled(context, std::move(message));
}

engine::Future<void> showSendFromSetupDialog(Gtk::Widget& context, std::optional<std::string> message) {
    // Shared with the destroy callback, so the flag stays valid for whichever of the two lives
    // longer. watch stays in the coroutine's frame until the end, covering the whole wait.
    auto destroyed = std::make_shared<bool>(false);
    const engine::Subscription watch = engine::ui::onWidgetDestroy(context, [destroyed] { *destroyed = true; });
    const std::string body = sendFromSetupMessage(message);
    auto answer = vondi::showOverlayDialog<bool>(
        context,
        [&body](std::function<void(std::optional<bool>)> complete) { return sendFromSetupCard(body, complete); },
        {.name = "send_from_setup_dialog"});
    // An answer without a value counts as "Not now".
    const bool openSettings = (co_await answer).value_or(false);
    // context may be gone by now: look at it only through the flag first.
    if (!openSettings || !stillMounted(*destroyed, context)) co_return;
    // Does nothing when context has no router.
    if (auto router = engine::routerOf(context)) router->push("/settings/email");
}

}  // namespace quillory
