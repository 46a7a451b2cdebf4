#pragma once

// A signed-in run with a window: the toast and dialog layers above a router
// that shows a dashboard page (the screen creations start from) and frames
// of the assessment and recorder screens, the fake backend with the agent
// service, and a chat transport that answers with a scripted text.

#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_agent_service.h"
#include "testing/widgets.h"
#include "vondi_common/ai/ai_service.h"
#include "vondi_common/ai/prompt_config_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/widgets/page_frame.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <any>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace creation_testing {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// The prompts it was asked with; fails when failWith is set.
class ScriptedChat : public vondi::ChatTransport {
public:
    std::vector<Json> requests;
    std::string reply = "Summary";
    engine::Future<std::string> send(std::shared_ptr<vondi::HttpClientWrapper>, Json request) override {
        requests.push_back(request);
        co_return reply;
    }
};

// A routed screen that shows the location and the assessment it was given.
class AssessmentFrame : public vondi::PageFrame {
public:
    AssessmentFrame(std::string className, const engine::PageContext& page)
        : vondi::PageFrame(std::move(className), {{"id", page.state.param("id")}}) {
        if (const auto* assessment = page.state.extraAs<vondi::AssessmentPtr>()) extra = *assessment;
    }
    vondi::AssessmentPtr extra;
};

class CreationTest : public vondi::session_testing::SessionTest {
    testing_support::DisplayFocusChangesIgnored focusChanges;

protected:
    testing_support::FakeAgentService agent{backend};
    std::shared_ptr<ScriptedChat> chat = std::make_shared<ScriptedChat>();
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toasts = nullptr;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<engine::ListenerScope> scope;
    // What POST /go-api/assessments/create answers (the first route of a path wins, so tests change these).
    int createStatus = 200;
    Json createReply = Json::parse(R"({"id":"role-1","assessment":{"id":"new 1","name":"Made"}})");

    void SetUp() override {
        SessionTest::SetUp();
        vondi::AIServiceFactory::clearCaches();
        vondi::ChatTransport::setInstance(chat);
        knowUser("u1", "ann@example.com");
        backend.on("POST", "/go-api/assessments", Reply::json(200, Json::array()));
        backend.on("POST", "/go-api/assessments/create",
                   [this](const LoggedRequest&) { return Reply::json(createStatus, createReply); });
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    void TearDown() override {
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        scope.reset();
        vondi::ChatTransport::setInstance(nullptr);
        vondi::AIServiceFactory::clearCaches();
        SessionTest::TearDown();
    }

    void signInAnn() {
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
    }

    // The window at width, on "/dashboard"; routes of the test come first.
    void showWindow(int width = 1280, std::vector<engine::RouteNode> extraRoutes = {}) {
        engine::RouterConfig config;
        config.initialLocation = "/dashboard";
        config.routes = std::move(extraRoutes);
        config.routes.push_back(engine::Route{
            .path = "/dashboard", .builder = [this](const engine::PageContext&) { return dashboardPage(); }});
        for (const char* path : {"/assessments/tender/:id", "/assessments/:id"}) {
            const std::string name = std::string_view(path).find("tender") != std::string_view::npos
                                         ? "TenderAssessmentScreen"
                                         : "AssessmentScreen";
            config.routes.push_back(engine::Route{.path = path, .builder = [name](const engine::PageContext& page) {
                                                      return static_cast<Gtk::Widget*>(
                                                          Gtk::manage(new AssessmentFrame(name, page)));
                                                  }});
        }
        config.routes.push_back(engine::Route{.path = "/voice-recording", .builder = [](const engine::PageContext&) {
                                                  return static_cast<Gtk::Widget*>(
                                                      Gtk::manage(new vondi::PageFrame("VoiceRecordingScreen", {})));
                                              }});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        auto* view = Gtk::manage(new engine::RouterView(router, scope->ref()));
        layer->setContent(*view);
        toasts->setContent(*layer);
        window->add(*toasts);
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    // What "/dashboard" shows; the test's screen goes in it.
    virtual Gtk::Widget* dashboardPage() {
        auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        page->set_name("dashboard_page");
        return page;
    }

    Gtk::Widget* find(std::string_view name) { return testing_support::findByName(*window, name); }
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = find(name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        return *widget;
    }
    bool shown(std::string_view name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    // The creation dialog, once its defaults have landed.
    bool waitForDialog() {
        return testing_support::pumpUntil([&] {
            auto* name = dynamic_cast<Gtk::Entry*>(find("tax_name"));
            return name && (!name->get_text().empty() || !name->get_placeholder_text().empty());
        });
    }
    bool dialogOpen() { return find("assessment_creation_dialog") != nullptr; }
    // Presses "Create Assessment" and waits for the dialog to close.
    bool submitDialog() {
        testing_support::tap(named("assessment_creation_submit"));
        return testing_support::pumpUntil([&] { return !dialogOpen(); });
    }
    bool closeDialog() {
        testing_support::tap(named("assessment_creation_close"));
        return testing_support::pumpUntil([&] { return !dialogOpen(); });
    }
    std::string toastText() {
        auto* label = dynamic_cast<Gtk::Label*>(find("toast-text"));
        return label ? std::string(label->get_text()) : std::string();
    }
    std::vector<std::string> messages(const std::string& level) const {
        std::vector<std::string> out;
        for (const Json& record : records(level)) out.push_back(record.value("message", ""));
        return out;
    }
    bool logged(const std::string& message) const { return record(message).has_value(); }
};

}  // namespace creation_testing
