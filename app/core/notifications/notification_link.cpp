// Opening a notification's link, apart from the text rules so that those
// stay free of coroutines and of the launcher.
#include "app/core/notifications/notification_text.h"

#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/logging/app_logging_service.h"

namespace quillory {

engine::Future<void> openSystemNotificationLink(std::optional<std::string> text) {
    if (!text || text->empty()) co_return;
    const std::optional<std::string> url = parseSystemNotificationUri(*text);
    if (!url) {
        vondi::logWarning("Invalid system notification link: " + vondi::redactUrl(*text));
        co_return;
    }
    bool opened = false;
    try {
        opened = co_await url_launcher::launchUrl(*url);
    } catch (...) {
        // A refused address or a missing handler: not opened.
        opened = false;
    }
    if (!opened) vondi::logWarning("Failed to open system notification link: " + vondi::redactUrl(*text));
}

}  // namespace quillory
