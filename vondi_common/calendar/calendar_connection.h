#pragma once

// Connecting a calendar account, opening calendar addresses, and the texts a
// failed calendar call shows.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/calendar/models/calendar_enums.h"

#include <exception>
#include <string>

namespace vondi {

// What the user reads for a failed calendar call: a reconnection, throttling
// or organizer-only text for those errors, else the server's "error" or
// "message", else the error's own message, else fallback (errors that are
// not the backend's give the fallback).
std::string calendarErrorMessage(std::exception_ptr error, const std::string& fallback);

// Opens an http or https address in the browser. Anything else, or an address
// the desktop cannot open, is logged and dropped; the log leaves the query
// out (a sign-in address carries its state there).
engine::Future<void> openCalendarUrlExternally(std::string url);

// Asks the send-from identities service for the provider's sign-in address
// (feature "calendar") and opens it. Without an address it fails with a
// StateError "<Google|Outlook> calendar sign-in is not available.".
engine::Future<void> startCalendarConnection(engine::Ref ref, CalendarProviderKind kind);

}  // namespace vondi
