/*
 * Builds the surroundings a quote screen needs in a test: a config aimed at the fake backend, a
 * log of its own, a provider container with a user, and a window nested as toast layer, overlay
 * layer, host. A test puts its widget in the host with place(), moves time with settle() or
 * waitFor(), and reads the result by widget name. The JSON builders make the backend's replies.
 * Teardown takes the widgets down before the providers they use, then gives the shared log service
 * back and resets the config.
 */
#pragma once

// The comparison in a window with the shell's toast and dialog layers,
// against a loopback backend on the virtual clock, with a signed-in user.

#include "app/services/providers/tests/quotes/quotes_test_support.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory::comparison_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

class SignedInSession : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

class HostScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit HostScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) { set_name("host-screen"); }
};

inline Json lineItem(const std::string& id, const std::string& name, std::optional<Json> children = std::nullopt) {
    Json j = Json::object({{"id", id}, {"name", name}});
    if (children) j["childLineItems"] = *children;
    return j;
}

inline Json contractorQuote(const std::string& id, const std::string& name, const std::string& status, Json lines,
                            Json extra = Json::object()) {
    Json q = Json::object({{"uid", id}, {"contractorName", name}, {"status", status}, {"quoteLines", lines}});
    // Extra fields go in last, so they can also replace the ones above: an extra status wins over
    // the argument.
    for (auto it = extra.begin(); it != extra.end(); ++it) q[it.key()] = it.value();
    return q;
}

// The uid is fixed at qr1, so backend paths and screens in the tests must use that id.
inline Json quoteRequestJson(Json scope, Json quotes, const std::string& status = "OPEN") {
    return Json::object({{"uid", "qr1"}, {"title", "Roof repairs"}, {"status", status},
                         {"scopeLineItems", scope}, {"contractorQuotes", quotes}});
}

class ComparisonTest : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last and the members below still have the virtual clock
    // while they go.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;
    std::unique_ptr<Gtk::Window> window;
    // Owned by the window through Gtk::manage; these pointers dangle once TearDown resets it.
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    HostScreen* host = nullptr;

    // Whether the HTTP client writes its diagnostics lines (operation names).
    virtual bool logsHttp() const { return false; }

    void SetUp() override {
        // Leaves before anything is changed. A derived SetUp must check IsSkipped() itself,
        // because this return ends only the base one.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // The old instance is kept, since the service is shared by the whole process and TearDown
        // has to give it back.
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("test-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token, logsHttp())),
                          vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedInSession>(); })}});
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // Listening before the window exists lets the pump below complete the sign-in before a
        // screen can ask for the user.
        keep.push_back(container->listen(vondi::authControllerProvider, [](const auto&) {}));
        testing_support::pumpUntilIdle();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        toastLayer->setMaxVisible(20);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        toastLayer->setContent(*overlay);
        host = Gtk::manage(new HostScreen(root->ref()));
        overlay->setContent(*host);
        window->add(*toastLayer);
        window->show_all();
        testing_support::pumpUntilIdle();
    }

    void TearDown() override {
        // TearDown runs after a skip too. The log is initialized only past the display check, so
        // this tells that there is nothing to undo.
        if (!logs->isInitialized()) return;
        // Widgets go first: the host was built from root's ref, and root in turn from the
        // container.
        window.reset();
        testing_support::pumpUntilIdle();
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Config::resetForTesting();
    }

    template <typename W>
    W* place(W* widget) {
        Gtk::manage(widget);
        host->pack_start(*widget, true, true);
        widget->show_all();
        settle();
        return widget;
    }

    // Turns of the loop and of the virtual clock until nothing is left to do.
    void settle() {
        // Five rounds make 100 ms of virtual time, and the last pump runs what the fifth advance
        // set off. Longer timers need waitFor().
        for (int i = 0; i < 5; ++i) {
            testing_support::pumpUntilIdle();
            clock->advance(std::chrono::milliseconds(20));
        }
        testing_support::pumpUntilIdle();
    }
    // Stops as soon as the condition holds; 300 rounds of 50 ms give up after 15 s of virtual
    // time. A failed assertion here leaves only this function, so the test body goes on.
    void waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            clock->advance(std::chrono::milliseconds(50));
            testing_support::pumpUntil(done, std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(done());
    }

    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(*window, name); }
    // A missing widget, or one that is not a label, gives a marker with the name, so a failed
    // comparison says which one it was.
    std::string textOf(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none: " + name + ">";
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*window, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }
};

}  // namespace quillory::comparison_testing
