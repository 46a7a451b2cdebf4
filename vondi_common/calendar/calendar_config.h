#pragma once

// The host's hooks into the calendar views: connecting accounts, toasts,
// guest suggestions, entry actions and opening addresses. Each is optional; a
// missing hook is not offered.

#include "engine/async/future.h"
#include "vondi_common/calendar/models/calendar_enums.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

struct CalendarEntry;

// A chosen suggestion becomes a guest of the edited event.
struct CalendarContactSuggestion {
    std::string email;
    std::string displayName;
    std::string contactId;
    bool operator==(const CalendarContactSuggestion&) const = default;
};

struct CalendarConfig {
    std::function<engine::Future<void>(Gtk::Widget&, CalendarProviderKind)> connectAccount{};
    std::function<void(CalendarToastLevel, const std::string&)> onToast{};
    std::function<void(Gtk::Widget&, const CalendarEntry&)> openEntry{};
    std::function<engine::Future<std::vector<CalendarContactSuggestion>>(const std::string&)> searchContacts{};
    // Widgets made for the caller to pack (managed); an empty list shows nothing.
    std::function<std::vector<Gtk::Widget*>(Gtk::Widget&, const CalendarEntry&)> extraActions{};
    // The first and last working hour of a day.
    std::function<std::optional<std::pair<int, int>>()> workingHours{};
    std::function<engine::Future<void>(const std::string&)> openExternalUrl{};

    // The toast hook when there is one.
    void toast(CalendarToastLevel level, const std::string& text) const {
        if (onToast) onToast(level, text);
    }
};

}  // namespace vondi
