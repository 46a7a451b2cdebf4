#pragma once

// What a caller shares through the share dialog: up to three sections, each
// with the caller's own callbacks and texts.

#include "app/services/api/share_link.h"
#include "engine/async/future.h"

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// Who has access: the caller's view (normally the people panel), built from a
// widget inside the dialog so it finds the dialog's commit controller.
struct ShareAccessSection {
    std::function<Gtk::Widget*(Gtk::Widget& context)> builder;
};

struct ShareLinkSection {
    using LinkLoader = std::function<engine::Future<std::optional<std::string>>()>;

    // Whether the user may switch between restricted and public.
    bool canChangeMode = true;
    ShareLinkMode initialMode = ShareLinkMode::restricted;
    std::function<engine::Future<ShareLinkMode>()> loadMode{};
    LinkLoader loadPublicLink{};
    LinkLoader createRestrictedLink{};
    LinkLoader createPublicLink{};
    std::function<engine::Future<void>()> revokePublicLink{};
    std::string restrictedDescription{};
    std::string publicDescription{};
};

struct ShareEmailSection {
    // Completes once the server accepted the share; fails by throwing.
    std::function<engine::Future<void>(std::string recipient, std::string message, ShareLinkMode mode)> send;
};

struct ShareConfig {
    std::string title;
    std::optional<ShareAccessSection> access{};
    std::optional<ShareLinkSection> link{};
    std::optional<ShareEmailSection> email{};
};

}  // namespace quillory
