/*
 * Lets a test drive the export dialog by widget name and read back what it shows, requests and
 * saves. SetUp points the config, logs and file selector at test objects; the test then scripts
 * its accounts and routes, calls start to build the provider container and window, and calls open
 * to show the dialog. Work is spread over the main loop, the virtual clock and painted frames, so
 * the helpers that act on widgets settle before they return. The account lists and the company are
 * static and shared between tests, so SetUp resets them. TearDown releases the window before the
 * providers its widgets use.
 */
#pragma once

// The export dialog in a window with the shell's toast and dialog layers,
// against a loopback backend, a scripted save dialog and the virtual clock.

#include "app/screens/assessments/widgets/integrations/export_dialog.h"
#include "app/services/providers/company_providers.h"
#include "engine/async/clock.h"
#include "engine/embedding/method_channel.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/integrations/integration.h"
#include "vondi_common/models/integrations/integration_settings.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/session/auth_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace export_dialog_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::ScriptedFileSelector;
using vondi::Json;

// Signs in as the user held when build runs. SetUp fills it in before start hands this instance to
// the container.
class ScriptedSession : public vondi::AuthController {
public:
    vondi::UserPtr user;
    engine::Future<vondi::UserPtr> build() override { co_return user; }
};

class FixedCompany : public quillory::CompanyNotifier {
public:
    // Static because start's override creates the notifier itself, which leaves a test no instance
    // to set this on. Null stands for no company.
    static inline vondi::UserPtr company;

protected:
    engine::Future<vondi::UserPtr> build() override { co_return company; }
};

// The accounts the test sets, without a load.
class ScriptedIntegrations : public vondi::IntegrationsController {
public:
    // Read when the provider builds its state, so a test fills it before the dialog is opened.
    static inline vondi::IntegrationLists lists;

protected:
    vondi::IntegrationsState build() override {
        auto state = vondi::IntegrationsState::initial();
        state.integrations = lists;
        return state;
    }
};

class TestScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit TestScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) { set_name("test-screen"); }
};

// Makes an enabled account by passing JSON through the settings type's own parser. The dialog's
// targets join the integration and instance ids, as in "xero:x1".
template <typename Integration, typename Settings>
vondi::IntegrationPtr account(const std::string& instanceId, const std::string& displayName, bool isDefault = false) {
    return std::make_shared<Integration>(Settings::fromJson(Json::object(
        {{"instanceId", instanceId}, {"displayName", displayName}, {"isEnabled", true}, {"isDefault", isDefault}})));
}

class ExportDialogTest : public ::testing::Test {
protected:
    // Declared first, so virtual time is in place before the other members are constructed and is
    // removed after they are destroyed.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    ScriptedFileSelector files;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;
    std::filesystem::path dir;

    // The routes in SetUp read this and materialSchedule at each request, so a test can change the
    // reply between two openings of the dialog.
    Reply linksReply = Reply::json(200, Json::object({{"links", Json::array()}}));
    Json materialSchedule = Json::object({{"groups", Json::array()}});

    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    TestScreen* screen = nullptr;

    void SetUp() override {
        // The skip returns before the logs are initialized, which is how TearDown knows there is
        // nothing to undo.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        engine::setDefaultBinaryMessenger(files.messenger());
        // A writable array and not a string literal, because mkdtemp replaces the six X characters
        // in place.
        char pattern[] = "/tmp/quillory-export-test-XXXXXX";
        dir = ::mkdtemp(pattern);
        ScriptedIntegrations::lists = {};
        FixedCompany::company = nullptr;
        session->user = std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
        backend.on("GET", "/go-api/integrations/export-links/:id", [this](const LoggedRequest&) { return linksReply; });
        backend.on("GET", "/go-api/assessments/:id/resource-schedule",
                   [this](const LoggedRequest&) { return Reply::json(200, materialSchedule); });
    }

    // Kept apart from SetUp so that a test can first add routes, accounts and replies. Calling it
    // twice in one test is not provided for.
    void start(int width = 1280) {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("export-token")); };
        std::vector<engine::Override> overrides{
            vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
            vondi::authControllerProvider.overrideWith([this] { return session; }),
            quillory::companyProvider.overrideWith([] { return std::make_shared<FixedCompany>(); }),
            vondi::integrationsControllerProvider.overrideWith([] { return std::make_shared<ScriptedIntegrations>(); })};
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // The subscription stays in keep until TearDown, so the session provider has a listener
        // for the whole test.
        keep.push_back(container->listen(vondi::authControllerProvider, [](const auto&) {}));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 800);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        // Leaves room for earlier toasts to stay up, since tests compare the whole list or wait
        // for its size to reach two.
        toastLayer->setMaxVisible(20);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        // The toast layer holds the overlay, which holds the screen, so a toast can still be read
        // after the dialog in the overlay has closed.
        toastLayer->setContent(*overlay);
        screen = Gtk::manage(new TestScreen(root->ref()));
        overlay->setContent(*screen);
        window->add(*toastLayer);
        window->show_all();
        settle();
    }

    void TearDown() override {
        // The test framework calls TearDown even after a skipped SetUp. Uninitialized logs mean
        // that SetUp stopped at the display check.
        if (!logs->isInitialized()) return;
        // The widgets go first, while the listener scope and container they refer to still exist.
        // Pumping here lets their pending work finish before the subscriptions, the scope and the
        // container are released in turn.
        window.reset();
        testing_support::pumpUntilIdle();
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        engine::setDefaultBinaryMessenger(nullptr);
        std::filesystem::remove_all(dir);
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Config::resetForTesting();
    }

    // Opens the dialog from the screen; the future completes when it closes.
    engine::Future<void> open(vondi::AssessmentPtr assessment = nullptr) {
        if (!assessment) assessment = vondi::Assessment::fromJson(Json::object({{"id", "a1"}, {"name", "Flood"}}));
        auto closed = quillory::ExportDialog::show(*screen, root->ref(), "a1", assessment);
        settle();
        // The first choice and the panels' first reports come after a painted frame.
        pumpUntil([&] { return !chosen().empty() || shown("export-dialog-loading"); });
        painted();
        return closed;
    }

    void settle() {
        // Idle work can start zero-delay timers, and those can queue more idle work, so the two
        // are run in turn. Advancing by zero fires what is due without moving the virtual time.
        for (int i = 0; i < 4; ++i) {
            testing_support::pumpUntilIdle();
            clock->advance(engine::Duration(0));
        }
        testing_support::pumpUntilIdle();
    }
    // Lets the window paint, so after-frame work runs.
    void painted() {
        window->queue_draw();
        // The condition is never true, so this pumps for the full 60 milliseconds of real time.
        // Painting follows the window's frame clock, which the virtual clock does not drive.
        testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(60));
        settle();
    }
    void advance(engine::Duration by) {
        clock->advance(by);
        settle();
    }
    bool pumpUntil(const std::function<bool()>& done) { return testing_support::pumpUntil(done); }

    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(*window, name); }
    bool shown(const std::string& name) {
        auto* widget = find(name);
        // A visible widget inside a hidden parent is not mapped, so both checks are needed to say
        // that it is on screen.
        return widget && widget->is_visible() && widget->get_mapped();
    }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        // A missing label gives a marker such as "<no export-links-error>", so a failed comparison
        // names the widget that was absent.
        return label ? std::string(label->get_text()) : std::string("<no " + name + ">");
    }
    void tap(const std::string& name) {
        auto* widget = find(name);
        // A failed assertion leaves only this helper; the test body goes on with its next line.
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
        settle();
    }
    void choose(const std::string& value) {
        auto* dropdown = dynamic_cast<Gtk::ComboBoxText*>(find("export-target-dropdown"));
        ASSERT_NE(dropdown, nullptr);
        dropdown->set_active_id(value);
        settle();
        // A newly built options panel makes its first report after a painted frame, so settling
        // alone would return too early.
        painted();
    }
    std::string chosen() {
        auto* dropdown = dynamic_cast<Gtk::ComboBoxText*>(find("export-target-dropdown"));
        return dropdown ? std::string(dropdown->get_active_id()) : "<none>";
    }
    void toggle(const std::string& name) {
        auto* check = dynamic_cast<Gtk::CheckButton*>(find(name));
        ASSERT_NE(check, nullptr) << name;
        // Flips the current state, so the result depends on the default: toggling a ticked column
        // takes it out.
        check->set_active(!check->get_active());
        settle();
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text")) {
            // The cast is unchecked and relies on the name "toast-text" being used for labels
            // alone.
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    // Scripts the answer of the save dialog only. The file itself appears when the code under test
    // writes to that path.
    ScriptedFileSelector::Answer savedTo(const std::string& name) {
        return {engine::Value::map({{"result", "selected"}, {"path", (dir / name).string()}})};
    }
    std::string readSaved(const std::string& name) {
        // Binary mode and the iterator pair keep zero bytes and line ends as written. A file that
        // was not written reads as an empty string.
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string suggestedName(std::size_t call) {
        // call counts from zero. The two markers tell a save dialog that was not opened from one
        // opened without a suggested name.
        if (call >= files.calls().size()) return "<no call>";
        auto name = files.calls()[call].args.lookup("suggestedName");
        return name ? std::string(name->asString()) : "<none>";
    }
    bool mainButtonEnabled() {
        auto* button = find("export-dialog-export");
        return button && button->is_sensitive();
    }
};

}  // namespace export_dialog_testing
