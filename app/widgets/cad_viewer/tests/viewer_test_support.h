#pragma once

// What the viewer view tests share: a page controller that records the
// scripts (and fails when told to), a web view platform without WebKit whose
// events a test sends, and the process log replaced for one test.

#include "app/widgets/cad_viewer/viewer_script.h"
#include "app/widgets/viewer_host/tests/host_test_support.h"
#include "engine/async/stream.h"
#include "engine/async/task_scope.h"
#include "plugins/web_view/client/web_view.h"
#include "testing/loop.h"

#include <gtkmm/drawingarea.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace viewer_testing {

inline constexpr const char* kToken = "tok-3f9a";
inline constexpr const char* kAuthorization = "Bearer tok-3f9a";

class RecordingEvaluator : public quillory::ViewerScriptEvaluator {
public:
    engine::Future<void> evaluate(std::string script) override {
        scripts.push_back(script);
        if (failWith) throw std::runtime_error(*failWith);
        co_return;
    }
    std::vector<std::string> scripts;
    std::optional<std::string> failWith;
};

// A bridge with a recording page, its calls spawned in a scope standing in for the view's.
template <typename Bridge, typename Inputs>
struct BridgeHarness {
    Bridge& make(Inputs inputs) {
        bridge.emplace(std::move(inputs), [this](engine::Future<void> call) { scope.spawn(call); });
        return *bridge;
    }
    // Made with its page and opened, as after the page has loaded.
    Bridge& opened(Inputs inputs) {
        make(std::move(inputs));
        bridge->attach(page);
        bridge->pageLoaded();
        testing_support::pumpUntilIdle();
        return *bridge;
    }
    // The scripts that step sends.
    std::vector<std::string> sent(const std::function<void()>& step) {
        const size_t from = page->scripts.size();
        step();
        testing_support::pumpUntilIdle();
        return {page->scripts.begin() + static_cast<long>(from), page->scripts.end()};
    }

    std::optional<Bridge> bridge;
    // Ends before the bridge its calls use.
    engine::TaskScope scope;
    std::shared_ptr<RecordingEvaluator> page = std::make_shared<RecordingEvaluator>();
};

// Captured by a host's handler, which asks alive(&state) to learn whether the
// copy of it that runs is still there after it gave its view new inputs.
class HandlerState {
public:
    HandlerState() { live().insert(this); }
    HandlerState(const HandlerState&) { live().insert(this); }
    ~HandlerState() { live().erase(this); }
    static bool alive(const HandlerState* state) { return live().count(state) != 0; }

private:
    static std::set<const HandlerState*>& live() {
        static std::set<const HandlerState*> states;
        return states;
    }
};

class FakeWebView : public web_view::WebViewPlatform {
public:
    engine::Future<int64_t> create(web_view::WebViewCreateOptions options) override {
        created.push_back(options);
        const int64_t id = nextId++;
        widgets[id] = std::make_unique<Gtk::DrawingArea>();
        widgets[id]->set_size_request(300, 200);
        co_return id;
    }
    engine::Future<void> loadHtml(int64_t, std::string, std::optional<std::string>) override { co_return; }
    engine::Future<void> loadUrl(int64_t id, std::string url) override {
        loaded.emplace_back(id, url);
        co_return;
    }
    engine::Future<std::optional<std::string>> evaluateJavascript(int64_t id, std::string script) override {
        scripts[id].push_back(script);
        if (failWith) throw std::runtime_error(*failWith);
        if (hold) {
            held.emplace_back();
            return held.back().future();
        }
        return answered();
    }
    engine::Future<void> decideNavigation(int64_t, int64_t requestId, bool allow) override {
        decisions[requestId] = allow;
        co_return;
    }
    engine::Future<void> configure(int64_t id, web_view::WebViewSettings) override {
        configured.push_back(id);
        co_return;
    }
    engine::Future<void> dispose(int64_t id) override {
        disposed.push_back(id);
        co_return;
    }
    engine::Stream<web_view::WebViewEvent> events() override { return controller_.stream(); }
    GtkWidget* widget(int64_t id) override {
        auto found = widgets.find(id);
        return found == widgets.end() ? nullptr : GTK_WIDGET(found->second->gobj());
    }

    void send(web_view::WebViewEvent event) { controller_.add(std::move(event)); }
    void finishLoading(int64_t id) {
        send({.type = web_view::WebViewEvent::Type::loadFinished, .viewId = id, .url = loaded.back().second});
    }
    void post(int64_t id, std::string handler, std::string body, bool isJson = true) {
        send({.type = web_view::WebViewEvent::Type::scriptMessage,
              .viewId = id,
              .name = std::move(handler),
              .body = std::move(body),
              .bodyIsJson = isJson});
    }

    int64_t nextId = 1;
    std::vector<web_view::WebViewCreateOptions> created;
    std::vector<std::pair<int64_t, std::string>> loaded;
    std::map<int64_t, std::vector<std::string>> scripts;
    std::vector<int64_t> disposed;
    std::map<int64_t, bool> decisions;
    std::vector<int64_t> configured;
    std::map<int64_t, std::unique_ptr<Gtk::DrawingArea>> widgets;
    std::optional<std::string> failWith;
    // Evaluations wait for the test to answer them.
    bool hold = false;
    std::vector<engine::Completer<std::optional<std::string>>> held;

private:
    static engine::Future<std::optional<std::string>> answered() { co_return std::nullopt; }
    engine::StreamController<web_view::WebViewEvent> controller_;
};

// The process-wide log replaced for one test.
using ViewerLog = host_testing::CapturedLog;

}  // namespace viewer_testing
