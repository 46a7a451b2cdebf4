/*
 * Plays the user's browser during a hosted sign-in: a launched address is recorded, requested, and
 * the location its reply names is requested in turn, which delivers the callback to the program.
 * Both requests share one client session.
 */
#include "app/tests/hosted_page_browser.h"

#include "engine/async/future.h"
#include "vondi_common/api/http_client_io.h"

#include <optional>

namespace quillory::testing_app {

engine::Future<bool> HostedPageBrowser::launch(std::string url) {
    opened_.push_back(url);
    // Not awaited, so launch reports success while the redirect is still being followed. The
    // shared pointer keeps the browser alive until then, and requires that one already owns it.
    engine::unawaited(follow(shared_from_this(), std::move(url)));
    co_return true;
}

engine::Future<bool> HostedPageBrowser::canLaunch(std::string) { co_return true; }

std::shared_ptr<HostedPageBrowser> HostedPageBrowser::install() {
    auto browser = std::make_shared<HostedPageBrowser>();
    url_launcher::UrlLauncherPlatform::setInstance(browser);
    return browser;
}

engine::Future<void> HostedPageBrowser::follow(std::shared_ptr<HostedPageBrowser> self, std::string url) {
    auto session = vondi::http_io::createPlatformClient();
    vondi::http_io::Request authorize{"GET", std::move(url), {}, std::nullopt, std::nullopt, 0};
    const auto redirect = co_await vondi::http_io::send(session, authorize, {});
    auto location = redirect.headers.find("location");
    // A reply without a location ends the road quietly: no callback is sent.
    if (location == redirect.headers.end()) co_return;
    vondi::http_io::Request callback{"GET", location->second, {}, std::nullopt, std::nullopt, 0};
    co_await vondi::http_io::send(session, callback, {});
}

}  // namespace quillory::testing_app
