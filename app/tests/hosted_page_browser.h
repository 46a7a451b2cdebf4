#pragma once

// The user's browser on the hosted sign-in page, for the program against the
// fakes: "launching" the authorize address follows its redirect to the
// loopback callback, as a browser does once the user has chosen an account.

#include "plugins/url_launcher/client/url_launcher.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory::testing_app {

class HostedPageBrowser : public url_launcher::UrlLauncherPlatform,
                          public std::enable_shared_from_this<HostedPageBrowser> {
public:
    engine::Future<bool> launch(std::string url) override;
    engine::Future<bool> canLaunch(std::string url) override;

    // Every address launched, in order.
    const std::vector<std::string>& opened() const { return opened_; }

    // Installs a browser as the launcher platform; gives it.
    static std::shared_ptr<HostedPageBrowser> install();

private:
    static engine::Future<void> follow(std::shared_ptr<HostedPageBrowser> self, std::string url);
    std::vector<std::string> opened_;
};

}  // namespace quillory::testing_app
