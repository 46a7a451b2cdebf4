#pragma once

// The prompt shown when the backend refuses to send mail because the company
// has no mailbox to send from: it explains the refusal and offers the e-mail
// settings.

#include "engine/async/future.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Widget;
}

namespace quillory {

inline constexpr const char* kNoSendFromAddressCode = "no_send_from_address";

// True for an ApiError whose code is "no_send_from_address", and for that
// text thrown by itself; false for every other failure (and for none).
bool isNoSendFromAddressError(const std::exception_ptr& error);
bool isNoSendFromAddressError(std::string_view text);

// False at once, showing nothing, unless isNoSendFromAddressError. Otherwise
// shows the dialog with message, else the ApiError's own message, and gives
// true once it has closed: the caller treats the failure as handled.
engine::Future<bool> handleSendFromSetupError(Gtk::Widget& context, std::exception_ptr error,
                                              std::optional<std::string> message = std::nullopt);
// The same for an error code the backend gave as text (a per-entry reply):
// only "no_send_from_address" shows the dialog, with message as its text.
engine::Future<bool> handleSendFromSetupError(Gtk::Widget& context, const std::optional<std::string>& code,
                                              std::optional<std::string> message);

// Shows "No mailbox to send from" (named "send_from_setup_dialog") with the
// message trimmed, or the standard text when it is blank or none. When the
// user picks "Email settings" and context is still in its window, pushes
// "/settings/email" on the router holding context.
engine::Future<void> showSendFromSetupDialog(Gtk::Widget& context, std::optional<std::string> message = std::nullopt);

// The dialog's body for a message: trimmed, or the standard text.
std::string sendFromSetupMessage(const std::optional<std::string>& message);

}  // namespace quillory
