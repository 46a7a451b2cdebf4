#pragma once

// What the summary tests share: a window with the real web view plug-in, the
// client on it as the current platform, every event kept, a log to read and
// a URL launcher that only records.

#include "testing/log_capture.h"
#include "engine/embedding/fl_view.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace summary_testing {

using web_view::WebViewEvent;

// The first page of a run starts WebKit's helper processes.
inline constexpr std::chrono::seconds kLoadLimit{60};

// Stands in once a test is over, so nothing reaches a window that is gone.
class NoWebView : public web_view::WebViewPlatform {
public:
    engine::Future<int64_t> create(web_view::WebViewCreateOptions) override { throw std::logic_error("no web view"); }
    engine::Future<void> loadHtml(int64_t, std::string, std::optional<std::string>) override {
        throw std::logic_error("no web view");
    }
    engine::Future<std::optional<std::string>> evaluateJavascript(int64_t, std::string) override {
        throw std::logic_error("no web view");
    }
    engine::Future<void> decideNavigation(int64_t, int64_t, bool) override { throw std::logic_error("no web view"); }
    engine::Future<void> configure(int64_t, web_view::WebViewSettings) override { throw std::logic_error("no web view"); }
    engine::Future<void> dispose(int64_t) override { co_return; }
    engine::Stream<WebViewEvent> events() override { return controller_.stream(); }
    GtkWidget* widget(int64_t) override { return nullptr; }

private:
    engine::StreamController<WebViewEvent> controller_;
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

// The process-wide log replaced for one test; has() looks for a message.
class LogCapture : public testing_support::LogCapture {
public:
    bool has(const std::string& message) const { return hasMessage(message); }
};

class SummaryWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        host_.emplace();
        gtk_window_resize(host_->window(), 800, 600);
        box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(host_->view()), box_);
        host_->registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
        host_->show();
        client_ = std::make_shared<web_view::MethodChannelWebView>(host_->messenger(), host_->view());
        web_view::WebViewPlatform::setInstance(client_);
        launcher_ = std::make_shared<RecordingLauncher>();
        url_launcher::UrlLauncherPlatform::setInstance(launcher_);
        subscription_ = client_->events().listen([this](const WebViewEvent& e) { events_.push_back(e); });
    }

    void TearDown() override {
        subscription_.cancel();
        web_view::WebViewPlatform::setInstance(std::make_shared<NoWebView>());
        client_.reset();
        testing_support::pumpUntilIdle();
        host_.reset();
    }

    // The first event from index from on that matches, waiting for it.
    std::optional<WebViewEvent> waitFor(const std::function<bool(const WebViewEvent&)>& match, size_t from = 0) {
        std::optional<WebViewEvent> found;
        testing_support::pumpUntil(
            [&] {
                for (size_t i = from; i < events_.size() && !found; ++i) {
                    if (match(events_[i])) found = events_[i];
                }
                return found.has_value();
            },
            kLoadLimit);
        return found;
    }

    static std::function<bool(const WebViewEvent&)> is(int64_t id, WebViewEvent::Type type,
                                                       std::string name = {}) {
        return [=](const WebViewEvent& e) { return e.viewId == id && e.type == type && (name.empty() || e.name == name); };
    }

    size_t count(int64_t id, WebViewEvent::Type type, const std::string& name = {}) const {
        size_t n = 0;
        for (const auto& e : events_) n += is(id, type, name)(e) ? 1 : 0;
        return n;
    }

    // A web view of the client in the window, with the page loaded.
    int64_t showPage(const std::string& page, std::vector<std::string> handlers) {
        const int64_t id = testing_support::runUntilComplete(client_->create(
            {.javaScriptEnabled = true, .scriptMessageHandlers = std::move(handlers), .forwardNavigation = true}));
        GtkWidget* web = client_->widget(id);
        gtk_box_pack_start(GTK_BOX(box_), web, TRUE, TRUE, 0);
        const size_t from = events_.size();
        testing_support::runUntilComplete(client_->loadHtml(id, page));
        EXPECT_TRUE(waitFor(is(id, WebViewEvent::Type::loadFinished), from)) << "page did not load";
        return id;
    }

    std::string eval(int64_t id, const std::string& script) {
        return testing_support::runUntilComplete(client_->evaluateJavascript(id, script)).value_or("null");
    }

    // A real click (a trusted event in the page) in the middle of the element selector finds.
    void clickElement(int64_t id, const std::string& selector) {
        const std::string where = eval(id, "(function () { var r = document.querySelector('" + selector +
                                               "').getBoundingClientRect(); return (r.left + r.width / 2) + ' ' + "
                                               "(r.top + r.height / 2); })()");
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(where.c_str(), "%lf %lf", &x, &y), 2) << where;
        Gtk::Widget* web = Glib::wrap(client_->widget(id));
        Gtk::Window* window = Glib::wrap(host_->window());
        testing_support::InputDriver driver(*window);
        driver.click(driver.at(*web, x, y));
    }

    std::optional<testing_support::PluginHost> host_;
    GtkWidget* box_ = nullptr;
    std::shared_ptr<web_view::MethodChannelWebView> client_;
    std::shared_ptr<RecordingLauncher> launcher_;
    engine::Subscription subscription_;
    std::vector<WebViewEvent> events_;
};

}  // namespace summary_testing
