/*
 * Puts a real widget tree in front of a fake backend so that tests can press, type and read by
 * widget name. Requests go through the overridden HTTP client to the backend's routes, which look
 * up the reply members at the moment of the request; a test steers them by assigning those
 * members. Views go into host through place(), and dialogs open over it in overlay. settle() and
 * waitFor() turn the main loop and the virtual clock by steps, and a test needs one of them after
 * each action whose effect it reads.
 */
#pragma once

// A window with the shell's dialog layer over a loopback backend on the
// virtual clock, with a signed-in user, and the replies the report starting
// points and the assessment list are read from.

#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/virtual_list.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory::reports_widgets_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

inline constexpr const char* kTemplatesPath = "/go-api/report-templates";
inline constexpr const char* kStylesPath = "/go-api/reports/report-styles";
inline constexpr const char* kAssessmentsPath = "/go-api/assessments";

// Stands in for the real sign-in and finishes without any request. Its user id is the same "u1"
// that SetUp() sets as the container's user scope.
class SignedInSession : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// Makes ref() public, so that tests can pass host->ref() to the views and dialogs they open.
class HostScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit HostScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) { set_name("host-screen"); }
    using View::ref;
};

// A count of 0 gives an empty array, not a missing key. Keys, titles and order all follow the
// index from 0.
inline Json sectionList(int count) {
    Json sections = Json::array();
    for (int i = 0; i < count; ++i) {
        sections.push_back(Json::object({{"key", "s" + std::to_string(i)}, {"title", "Section " + std::to_string(i)},
                                         {"order", i}}));
    }
    return sections;
}

inline Json templateJson(const std::string& id, const std::string& name, const std::string& title,
                         const std::string& description, int sections) {
    return Json::object({{"id", id}, {"name", name}, {"title", title}, {"description", description},
                         {"sections", sectionList(sections)}});
}

// The id differs from the name on purpose of telling them apart, and the source is fixed to
// "system"; a test that needs another source writes the object itself.
inline Json styleJson(const std::string& name, const std::string& title, const std::string& description, int sections) {
    return Json::object({{"id", "style-" + name}, {"name", name}, {"title", title}, {"description", description},
                         {"source", "system"}, {"sections", sectionList(sections)}});
}

// Without a name the key is left out altogether, not sent as null or as an empty string.
inline Json assessmentJson(const std::string& id, std::optional<std::string> name) {
    Json j = Json::object({{"id", id}, {"createdAt", "2026-03-01T09:00:00Z"}});
    if (name) j["name"] = *name;
    return j;
}

class ReportsWidgetsTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    // Subscriptions held for the whole test; TearDown() drops them before the scope and the
    // container.
    std::vector<engine::Subscription> keep;
    std::unique_ptr<Gtk::Window> window;
    // overlay and host are managed widgets inside window and are destroyed with it, so neither
    // pointer may be used after window.reset().
    engine::ui::OverlayLayer* overlay = nullptr;
    HostScreen* host = nullptr;

    // What the routes answer; a test changes them before anything reads them.
    Reply templatesReply = Reply::json(200, Json::object({{"templates", Json::array()}}));
    Reply stylesReply = Reply::json(200, Json::object({{"styles", Json::array()}}));
    Reply assessmentsReply = Reply::json(200, Json::array());
    // When set, answers the assessment pages in place of assessmentsReply.
    std::function<Reply(const LoggedRequest&)> assessmentPages;

    void SetUp() override {
        // Skipping returns before any global state is touched; TearDown() still runs and has to
        // recognise this case.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Config::resetForTesting();
        // Only the REST address is changed, to the loopback backend; the other settings keep their
        // values after the reset.
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // The handler captures this and reads the member on each request, so a reply assigned
        // after SetUp() still takes effect.
        backend.on("GET", kTemplatesPath, [this](const LoggedRequest&) { return templatesReply; });
        backend.on("GET", kStylesPath, [this](const LoggedRequest&) { return stylesReply; });
        backend.on("POST", kAssessmentsPath, [this](const LoggedRequest& request) {
            return assessmentPages ? assessmentPages(request) : assessmentsReply;
        });
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("test-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                          vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedInSession>(); })}});
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // The callback is empty because only the subscription matters: it keeps the session
        // provider in use, and the pump after it lets the session finish before a widget exists.
        keep.push_back(container->listen(vondi::authControllerProvider, [](const auto&) {}));
        testing_support::pumpUntilIdle();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        host = Gtk::manage(new HostScreen(root->ref()));
        overlay->setContent(*host);
        window->add(*overlay);
        window->show_all();
        testing_support::pumpUntilIdle();
    }

    void TearDown() override {
        // After a skip logs was never initialized. Going on would install previousLogs, still
        // null, as the logging service.
        if (!logs->isInitialized()) return;
        // Widgets go first, since they hold refs into root, then the subscriptions and the scope,
        // and the container last. The global pointer is cleared before dispose(), so nothing can
        // reach a disposed container through it.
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

    // Ownership passes to host, and the returned pointer is the one given. show_all() is needed
    // here because the call in SetUp() covered only the widgets that existed then.
    template <typename W>
    W* place(W* widget) {
        Gtk::manage(widget);
        host->pack_start(*widget, true, true);
        widget->show_all();
        settle();
        return widget;
    }

    // Moves the clock by 5 * 20 = 100 ms in steps, so that a timer started by an earlier one can
    // fire as well. The last pump runs what the last step made due. Anything later than that needs
    // waitFor().
    void settle() {
        for (int i = 0; i < 5; ++i) {
            testing_support::pumpUntilIdle();
            clock->advance(std::chrono::milliseconds(20));
        }
        testing_support::pumpUntilIdle();
    }
    // Gives up after 300 * 50 ms = 15 s of virtual time. done() is called several times, also
    // after it first holds, so it must have no side effects. A failure leaves only this function,
    // and the caller runs on.
    void waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            clock->advance(std::chrono::milliseconds(50));
            testing_support::pumpUntil(done, std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(done());
    }

    // Searches the whole window, dialogs included, and gives null when nothing has the name.
    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(*window, name); }
    std::vector<Gtk::Widget*> findAll(const std::string& name) { return testing_support::findAllByName(*window, name); }
    // A missing widget, or one that is not a label, gives a marker with the name in it, so a
    // failed comparison says which one was sought.
    std::string textOf(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none: " + name + ">";
    }
    // Shown on screen: visible and mapped, with every ancestor.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible() && w->get_mapped();
    }
    // Works on buttons only; any other widget fails like a missing one. It settles after the
    // click, so a caller can check the effect at once.
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        settle();
    }
};

}  // namespace quillory::reports_widgets_testing
