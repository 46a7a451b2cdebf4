#pragma once

// The host's hooks into the calendar views. Empty until the hooks a host
// fills (accounts to connect, toasts, contact suggestions, entry links) land.

namespace vondi {

struct CalendarConfig {};

}  // namespace vondi
