#pragma once

// The assessment views in a window whose toast and dialog layers are the
// shell's, against a loopback backend and the fake agent service on the
// virtual clock. The backend answers the run of any assessment from a
// script; the delivery of a run is what the test sets.

#include "app/models/custom_prompt.h"
#include "app/services/providers/agent_operations_provider.h"
#include "app/services/providers/run_delivery_provider.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/fake_agent_service.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace assessment_views_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

class ScriptedSession : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
    void signInAs(vondi::UserPtr user) { setData(std::move(user)); }
};

// The screen the views sit on.
class TestScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit TestScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) { set_name("test-screen"); }
};

class ViewsTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::unique_ptr<testing_support::FakeAgentService> agent;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Override> extraOverrides;
    std::vector<engine::Subscription> keep;

    // What the delivery read gives; a failure when it is none.
    std::optional<vondi::ChatDeliverySelection> delivery = vondi::ChatDeliveryImmediate{};
    // The reply of "GET /go-api/assessments/:id/line-items-tree".
    Json lineItemsTree = Json::object({{"allItems", Json::array()}});
    // The reply of "GET /go-api/custom-prompts".
    Reply promptsReply = Reply::json(200, Json::object({{"customPrompts", Json::array()}}));

    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    TestScreen* screen = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        routesBeforeAgent();
        agent = std::make_unique<testing_support::FakeAgentService>(backend);
        backend.on("GET", "/go-api/custom-prompts", [this](const LoggedRequest&) { return promptsReply; });
        backend.on("GET", "/go-api/assessments/:id/line-items-tree",
                   [this](const LoggedRequest&) { return Reply::json(200, lineItemsTree); });
    }

    // Routes the agent service's own would shadow (the first match answers).
    virtual void routesBeforeAgent() {}

    // Makes the container and the window; tests add routes and overrides first.
    void start(int width = 1280, int height = 800) {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("views-token")); };
        std::vector<engine::Override> overrides{
            vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
            vondi::authControllerProvider.overrideWith([this] { return session; }),
            quillory::assessmentRunDeliveryProvider.overrideWith(
                [this](engine::Ref&, const std::string&) -> engine::Future<vondi::ChatDeliverySelection> {
                    if (!delivery) throw std::runtime_error("delivery unreadable");
                    co_return *delivery;
                })};
        for (auto& extra : extraOverrides) overrides.push_back(std::move(extra));
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        keep.push_back(container->listen(vondi::authControllerProvider, [](const auto&) {}));
        settle();

        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        toastLayer->setMaxVisible(20);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        toastLayer->setContent(*overlay);
        screen = Gtk::manage(new TestScreen(root->ref()));
        overlay->setContent(*screen);
        window->add(*toastLayer);
        window->show_all();
        testing_support::pumpUntilIdle();
    }

    void TearDown() override {
        if (!logs->isInitialized()) return;
        window.reset();
        testing_support::pumpUntilIdle();
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        agent.reset();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Config::resetForTesting();
    }

    void signIn() { session->signInAs(std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer)); }

    // Shows widget (managed) on the screen.
    template <typename W>
    W* place(W* widget) {
        screen->pack_start(*widget, false, false);
        widget->show_all();
        testing_support::pumpUntilIdle();
        return widget;
    }
    quillory::WidgetHandle context() { return quillory::WidgetHandle::ofView(*screen, screen->scopes()); }

    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    void settle() {
        testing_support::pumpUntilIdle();
        clock->advance(engine::Duration(0));
        testing_support::pumpUntilIdle();
    }
    bool pumpUntil(const std::function<bool()>& done) { return testing_support::pumpUntil(done); }

    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(*window, name); }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : std::string("<no " + name + ">");
    }
    void tap(const std::string& name) {
        auto* widget = find(name);
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }

    std::vector<LoggedRequest> runs(const std::string& id = "a1") const {
        return backend.requestsTo("POST", "/go-api/assessment/" + id + "/run");
    }
    // The custom prompt the run sent, "<none>" without one.
    std::string sentPrompt(const LoggedRequest& request) const {
        const Json body = Json::parse(request.body);
        const Json* prompt = body.findMember("customPrompt");
        return prompt && prompt->is_string() ? prompt->stringRef() : std::string("<none>");
    }

    std::shared_ptr<vondi::ChatDeliverySelectionController> choice(const std::string& id = "a1") {
        return container->read(vondi::chatDeliverySelectionControllerProvider(id).notifier());
    }
    std::shared_ptr<vondi::FloatingChatPanelController> panel() {
        return container->read(vondi::floatingChatPanelControllerProvider.notifier());
    }

    bool logged(const std::string& level, const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level && record.value("message", "").find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

inline Json promptJson(const std::string& id, const std::string& name, const std::string& content) {
    return Json::object({{"id", id}, {"name", name}, {"content", content}});
}

}  // namespace assessment_views_testing
