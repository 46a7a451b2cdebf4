#pragma once

// The one share dialog: who has access, a restricted or public link, sharing
// by e-mail. This form honours a link section fixed to public sharing.

#include "app/services/api/share_link.h"
#include "engine/async/future.h"

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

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

struct ShareConfig {
    std::string title;
    std::optional<ShareLinkSection> link{};
};

class ShareDialog {
public:
    // Opens the modal dialog over context's overlay layer; completes when it closes.
    static engine::Future<void> show(Gtk::Widget& context, ShareConfig config);

    static constexpr int kMaxWidth = 560;
    static constexpr int kMaxHeight = 720;
    static constexpr int kMargin = 24;
};

}  // namespace quillory
