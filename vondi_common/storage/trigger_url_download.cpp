#include "vondi_common/storage/trigger_url_download.h"

#include "plugins/url_launcher/client/url_launcher.h"

#include <stdexcept>

namespace vondi {

engine::Future<void> triggerUrlDownload(std::string url) {
    bool opened = false;
    try {
        opened = co_await url_launcher::launchUrl(std::move(url));
    } catch (...) {
        opened = false;
    }
    if (!opened) throw std::runtime_error("Could not open download URL");
}

}  // namespace vondi
