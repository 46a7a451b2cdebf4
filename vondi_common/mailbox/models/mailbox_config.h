#pragma once

// The host's hooks into the shared mailbox: how it shows toasts and delivery
// reports, opens the e-mail preferences and picks files from the library.

#include "engine/async/future.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

enum class MailboxToastLevel { success, error, warning, info };

// A file of the user's library offered as an attachment.
struct MailboxLibraryFile {
    std::string id;
    std::string name;
    std::string contentType;
    std::int64_t size = 0;
    bool operator==(const MailboxLibraryFile&) const = default;
};

using MailboxLibraryFiles = std::vector<MailboxLibraryFile>;

struct MailboxConfig {
    using Toast = std::function<void(MailboxToastLevel, const std::string&)>;
    // None when the user cancelled.
    using PickLibraryFiles = std::function<engine::Future<std::optional<MailboxLibraryFiles>>(Gtk::Widget&)>;

    // Every hook is optional; a missing one is simply not offered.
    Toast onToast{};
    Toast onDelivery{};
    std::function<void()> openEmailPreferences{};
    PickLibraryFiles pickLibraryFiles{};

    // The toast hook when there is one.
    void toast(MailboxToastLevel level, const std::string& text) const;
    // The delivery hook, else the toast hook.
    void reportDelivery(MailboxToastLevel level, const std::string& text) const;
};

}  // namespace vondi
