#pragma once

// What the start-up tests share: a window to host the root view, an in-memory
// preference store, a private log service and credential store, a scratch
// directory, and a network that never changes. Everything is put back after.

#include "app/core/environment/backend_environment_runtime.h"
#include "app/main.h"
#include "engine/embedding/method_channel.h"
#include "engine/ui/lifecycle.h"
#include "app/services/platform/reconnect_watcher.h"
#include "engine/state/state.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace quillory::testing_app {

class SilentNetwork : public ConnectivitySource {
public:
    engine::Stream<ConnectionKinds> changes() override { return controller.stream(); }
    engine::StreamController<ConnectionKinds> controller;
};

class AppHostFixture : public ::testing::Test {
protected:
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<vondi::identity::InMemoryCredentialStore> credentials =
        std::make_shared<vondi::identity::InMemoryCredentialStore>();
    std::filesystem::path scratch;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* host = nullptr;
    // The application's messenger, as the runner's view gives it: signing in
    // builds the recording state, which opens the encoder's log channel.
    std::unique_ptr<testing_support::PluginHost> plugins;
    // Set once the started root view's first-frame work has run.
    bool firstFrameWorkRan = false;

    void SetUp() override {
        // An earlier case may have left the program hidden or detached; each starts in front.
        engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::resumed);
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        vondi::Config::resetForTesting();
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        setAuthSecureStorageFactory([this](const std::string&) { return credentials; });
        char pattern[] = "/tmp/quillory-app-test-XXXXXX";
        scratch = ::mkdtemp(pattern);
        window = std::make_unique<Gtk::Window>();
        host = Gtk::make_managed<Gtk::Box>();
        window->add(*host);
        window->set_default_size(1280, 720);
        window->show_all();
        plugins = std::make_unique<testing_support::PluginHost>();
        engine::setDefaultBinaryMessenger(plugins->messenger());
    }

    // The production deployment's REST base and identity service on the loopback fakes.
    void pointAtFakes(const std::string& restUrl, const testing_support::FakeIdentity& idp) {
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = restUrl;
        settings.prodIdentity.serviceUrl = idp.serviceUrl();
        settings.prodIdentity.hostedDomain = idp.hostedDomain();
        settings.prodIdentity.userPoolId = testing_support::FakeIdentity::userPoolId;
        settings.prodIdentity.appClientId = testing_support::FakeIdentity::appClientId;
        // A fixed callback port is taken now and then by a parallel test's server or client.
        settings.signInCallbackPort = 0;
        vondi::Config::setDeploymentSettings(settings);
    }

    // The real start-up into the host box, with the scratch store and a quiet network.
    void runStartupInHost() {
        StartupOptions options;
        options.host = GTK_WIDGET(host->gobj());
        options.storeDirectory = [dir = (scratch / "store").string()] { return dir; };
        options.openLibrary = [](const std::string&, int) -> void* { return nullptr; };
        options.app.connectivity = std::make_shared<SilentNetwork>();
        options.app.onStarted = [this] { firstFrameWorkRan = true; };
        testing_support::runUntilComplete(runStartup(std::move(options)));
    }

    // Nobody types before the root view's first-frame work has set up the sign-in listener.
    bool waitUntilStarted() { return testing_support::pumpUntil([this] { return firstFrameWorkRan; }); }

    // Types into the emptied fields of the sign-in form and submits it.
    void submitSignIn(const std::string& email, const std::string& password) {
        auto* emailEntry = dynamic_cast<Gtk::Entry*>(testing_support::findByName(*host, "signin-email"));
        auto* passwordEntry = dynamic_cast<Gtk::Entry*>(testing_support::findByName(*host, "signin-password"));
        ASSERT_NE(emailEntry, nullptr);
        ASSERT_NE(passwordEntry, nullptr);
        emailEntry->set_text("");
        testing_support::typeInto(*emailEntry, email);
        passwordEntry->set_text("");
        testing_support::typeInto(*passwordEntry, password);
        testing_support::click(*host, "signin-submit");
    }

    void TearDown() override {
        resetStartupForTesting();
        window.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        testing_support::pumpUntilIdle();
        engine::setDefaultBinaryMessenger(nullptr);
        plugins.reset();
        vondi::FileCacheService::resetForTesting();
        setAuthSecureStorageFactory(nullptr);
        vondi::IdentityClient::setInstance(nullptr);
        vondi::StorageClient::setInstance(nullptr);
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Config::resetForTesting();
        vondi::Preferences::setInstance(nullptr);
        // A test may have taken its own rights away to make the store unusable.
        std::filesystem::permissions(scratch, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(scratch);
    }
};

}  // namespace quillory::testing_app
