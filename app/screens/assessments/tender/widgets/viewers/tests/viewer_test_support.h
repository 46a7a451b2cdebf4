#pragma once

// What the viewer tests share: a clipboard that records what was copied and
// a launcher that records what it was asked to open, and a web view that
// records what it was asked.

#include "plugins/clipboard/client/clipboard.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "plugins/web_view/client/web_view.h"

#include <memory>
#include <string>
#include <vector>

namespace viewer_testing {

class RecordingClipboard : public clipboard::ClipboardPlatform {
public:
    std::vector<std::string> copied;
    engine::Future<void> setText(std::string text) override {
        copied.push_back(std::move(text));
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> getText() override {
        return engine::makeReadyFuture(copied.empty() ? std::optional<std::string>() : copied.back());
    }

    // A fresh recorder as the process's clipboard (tests have no plug-in behind it).
    struct Installed {
        std::shared_ptr<RecordingClipboard> platform = std::make_shared<RecordingClipboard>();
        Installed() { clipboard::ClipboardPlatform::setInstance(platform); }
    };
};

class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        co_return true;
    }
    engine::Future<bool> canLaunch(std::string) override { co_return true; }
    std::vector<std::string> launched;
};

// Keeps what the viewer asked of the web view; the view itself never appears.
class RecordingWebView : public web_view::WebViewPlatform {
public:
    std::vector<web_view::WebViewCreateOptions> made;
    std::vector<std::string> pages;
    engine::Future<int64_t> create(web_view::WebViewCreateOptions options) override {
        made.push_back(std::move(options));
        return engine::makeReadyFuture<int64_t>(static_cast<int64_t>(made.size()));
    }
    engine::Future<void> loadHtml(int64_t, std::string html, std::optional<std::string>) override {
        pages.push_back(std::move(html));
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> evaluateJavascript(int64_t, std::string) override {
        return engine::makeReadyFuture(std::optional<std::string>());
    }
    std::vector<std::pair<int64_t, bool>> decisions;
    engine::Future<void> decideNavigation(int64_t, int64_t requestId, bool allow) override {
        decisions.emplace_back(requestId, allow);
        return engine::makeReadyFuture();
    }
    void emit(web_view::WebViewEvent event) { controller_.add(std::move(event)); }
    engine::Future<void> configure(int64_t, web_view::WebViewSettings) override { return engine::makeReadyFuture(); }
    engine::Future<void> dispose(int64_t) override { return engine::makeReadyFuture(); }
    engine::Stream<web_view::WebViewEvent> events() override { return controller_.stream(); }
    GtkWidget* widget(int64_t) override { return nullptr; }

private:
    engine::StreamController<web_view::WebViewEvent> controller_;
};

}  // namespace viewer_testing
