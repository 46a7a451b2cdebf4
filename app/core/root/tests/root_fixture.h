/*
 * Stands the root view up in a real window while the test decides when things happen. SetUp
 * installs the fakes process-wide, start() builds the provider container and the window but keeps
 * the first-frame work back, and runFirstFrame() releases it. Time moves when the virtual clock is
 * advanced, which settle() does in small steps. The drain counts are shared between the fixture
 * and the fakes that raise them, and TearDown removes the view before the things it reads from.
 */
#pragma once

// A root view on a test router, a scripted identity and a loopback backend,
// with the voice recorder and capture queue replaced by counters and the
// network by a fake.

#include "app/core/root/quillory_app.h"
#include "app/core/routing/auth_router.h"
#include "app/services/platform/reconnect_watcher.h"
#include "app/services/inspection/pending_capture_store.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/clock.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"
#include "engine/router/router.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/scripted_identity.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillory::root_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

class FakeConnectivity : public ConnectivitySource {
public:
    engine::Stream<ConnectionKinds> changes() override { return controller.stream(); }
    engine::StreamController<ConnectionKinds> controller;
};

// Shared by the fixture, the voice notifier and the capture uploader; a test copies it as a
// baseline and compares differences.
struct DrainCounts {
    int voicesMade = 0;  // the voice recorder's notifier, made on first read
    int recordings = 0;
    int captures = 0;
    // Capture drains started and not yet ended; their queue reads run on a worker.
    int capturesInFlight = 0;
};

// Both drain methods raise the same count, so a test need not know which of them the view's drain
// ends up calling.
class CountingVoice : public VoiceRecordingNotifier {
public:
    explicit CountingVoice(std::shared_ptr<DrainCounts> counts) : counts_(std::move(counts)) {}
    engine::Future<void> drainPendingUploads() override {
        ++counts_->recordings;
        co_return;
    }
    engine::Future<void> drainAllPendingUploads() override {
        ++counts_->recordings;
        co_return;
    }
    // Builds on a default state rather than the current one, so everything except the given status
    // returns to its default.
    void setStatus(VoiceRecordingStatus status) { setState(VoiceRecordingState{}.copyWith(status)); }

protected:
    // No recorder behind it: no recovery, no hooks, no speech service.
    VoiceRecordingState build() override { return {}; }

private:
    std::shared_ptr<DrainCounts> counts_;
};

// A capture uploader on an empty private folder; each drain it starts is counted.
inline std::shared_ptr<PendingCaptureUploader> countingCaptureUploader(std::shared_ptr<DrainCounts> counts,
                                                                       const std::string& folder) {
    return std::make_shared<PendingCaptureUploader>(
        std::make_shared<PendingCaptureStore>(folder), nullptr,
        []() -> engine::Future<std::optional<CaptureOwner>> { co_return CaptureOwner{"u1", "prod"}; },
        [counts](std::function<engine::Future<void>()> drain) -> engine::Future<void> {
            // captures counts starts and does not go down; capturesInFlight goes back when the
            // real drain, which still runs on the empty folder, has ended.
            ++counts->captures;
            ++counts->capturesInFlight;
            try {
                co_await drain();
            } catch (...) {
                // A failed drain must be taken off too, or settleDrains() would wait for a zero
                // that does not come.
                --counts->capturesInFlight;
                throw;
            }
            --counts->capturesInFlight;
        });
}

inline Gtk::Widget* labelPage(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name("page");
    label->show();
    return label;
}

class RootViewTest : public ::testing::Test {
protected:
    // Declared first, so the virtual clock is in place before the other members are made and is
    // removed after them.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    // A test that plays a restart makes a second identity over the same store and installs it
    // before start().
    std::shared_ptr<vondi::session_testing::ScriptedIdentity> identity = std::make_shared<vondi::session_testing::ScriptedIdentity>();
    std::shared_ptr<vondi::Preferences> preferences = vondi::Preferences::inMemory();
    std::shared_ptr<DrainCounts> drains = std::make_shared<DrainCounts>();
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::string scratch;
    // The recorder talks to its plug-ins over the view's messenger, which nobody answers here.
    FlBinaryMessenger* platformEnd = nullptr;
    FlBinaryMessenger* appEnd = nullptr;
    std::shared_ptr<engine::Router> router;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Widget* app = nullptr;
    std::function<void()> firstFrame;
    // Read at the time of the request, so a test can set it after SetUp; 400 and above turn the
    // reply into an error body.
    int activityStatus = 201;

    void SetUp() override {
        fl_binary_messenger_new_pair(&platformEnd, &appEnd);
        engine::setDefaultBinaryMessenger(appEnd);
        vondi::Config::resetForTesting();
        vondi::Preferences::setInstance(preferences);
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        vondi::IdentityClient::setInstance(identity);
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // Echoes the requested address, so a scripted account with whatever email becomes user
        // "u1".
        backend.on("GET", "/go-api/users/by-email", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"id", "u1"}, {"email", request.queryValue("email").value_or("")}}));
        });
        backend.on("POST", "/go-api/account/activities", [this](const LoggedRequest& request) {
            if (activityStatus >= 400) return Reply::json(activityStatus, Json::object({{"error", "database down"}}));
            Json body = Json::parse(request.body);
            return Reply::json(activityStatus, Json::object({{"id", "act-1"}, {"action", body["action"]}}));
        });
        backend.on("POST", "/go-api/logs/frontend", Reply::json(200, Json::object()));
    }

    // An empty capture queue folder of this test.
    std::string captureFolder() {
        if (scratch.empty()) {
            // GLib replaces the X's with a unique suffix and returns a string the caller must
            // free, hence the copy into scratch before g_free().
            gchar* made = g_dir_make_tmp("root-captures-XXXXXX", nullptr);
            scratch = made ? made : "";
            g_free(made);
        }
        return scratch + "/pending_captures";
    }

    void TearDown() override {
        // The window goes first and takes the managed root view with it, while the scope and
        // container that the view reads are still there.
        window.reset();
        scope.reset();
        // Null when start() was not called, as when a test runs TearDown itself straight after
        // SetUp.
        if (container) container->dispose();
        if (!scratch.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        }
        engine::setDefaultBinaryMessenger(nullptr);
        fl_binary_messenger_shutdown(platformEnd);
        g_object_unref(platformEnd);
        g_object_unref(appEnd);
        engine::initializeGlobalProviderContainer(nullptr);
        // Work still queued on the main loop gets to run while the fake identity and log service
        // are installed; they are taken away just below.
        testing_support::pumpUntilIdle();
        vondi::IdentityClient::setInstance(nullptr);
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Preferences::setInstance(nullptr);
        vondi::Config::resetForTesting();
    }

    virtual std::vector<engine::RouteNode> routes() {
        std::vector<engine::RouteNode> out;
        for (const char* path : {"/", "/dashboard", "/login", "/voice-recording", "/reports"}) {
            // path points at a string literal, which lasts for the whole program, so copying the
            // pointer into the builder is enough.
            out.push_back(engine::Route{.path = path, .builder = [path](const engine::PageContext&) {
                                            return labelPage(std::string("page ") + path);
                                        }});
        }
        // The return type is written out because a body that just throws would otherwise be
        // deduced as returning void.
        out.push_back(engine::Route{.path = "/boom", .builder = [](const engine::PageContext&) -> Gtk::Widget* {
                                        throw std::runtime_error("the records table is missing");
                                    }});
        return out;
    }

    // Builds the root view in a window; the first-frame work waits for runFirstFrame().
    void start(std::string initialLocation = "/dashboard") {
        router = std::make_shared<engine::Router>(
            engine::RouterConfig{.routes = routes(), .initialLocation = std::move(initialLocation)});
        engine::ProviderContainerOptions options = vondi::sessionContainerOptions();
        options.overrides.push_back(authRouterProvider.overrideWithValue(router));
        // The factory runs on the first read of the notifier, which lets voicesMade show when the
        // view made the recorder; the capture uploader below is built right away.
        options.overrides.push_back(
            voiceRecordingProvider.overrideWith([this] {
                ++drains->voicesMade;
                return std::make_shared<CountingVoice>(drains);
            }));
        options.overrides.push_back(
            pendingCaptureUploaderProvider.overrideWithValue(countingCaptureUploader(drains, captureFolder())));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        app = makeQuilloryApp(scope->ref(), {.connectivity = connectivity,
                                             .onFirstFrame = [this](std::function<void()> work) {
                                                 firstFrame = std::move(work);
                                             }});
        window->add(*app);
        window->show();
        testing_support::pumpUntilIdle();
    }

    void runFirstFrame() {
        ASSERT_TRUE(firstFrame) << "no first-frame work was scheduled";
        // Emptied before the call, so a second runFirstFrame() fails the assertion instead of
        // starting the session twice.
        auto work = std::exchange(firstFrame, nullptr);
        work();
        settle();
    }

    void settle() {
        // Twenty rounds of 50 ms move the clock by one second in total. Pumping before each step
        // lets work arm its timers first, and the last pump runs what the final step made due.
        for (int i = 0; i < 20; ++i) {
            testing_support::pumpUntilIdle();
            clock->advance(std::chrono::milliseconds(50));
        }
        testing_support::pumpUntilIdle();
    }

    // A drain still running takes in the next drain request, so counts are
    // compared only once the capture drains under way have ended.
    void settleDrains() {
        settle();
        // Advancing the clock does not hurry the worker that reads the queue, so this waits for
        // the counter to reach zero.
        ASSERT_TRUE(testing_support::pumpUntil([this] { return drains->capturesInFlight == 0; }))
            << "a capture drain did not end";
    }

    // Valid after start(), whose override makes the cast correct. The read makes the recorder when
    // none exists and raises voicesMade, so a test that checks that count must not call this
    // first.
    std::shared_ptr<CountingVoice> voice() {
        return std::static_pointer_cast<CountingVoice>(container->read(voiceRecordingProvider.notifier()));
    }

    std::vector<std::string> messages(const std::string& level = "") const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (level.empty() || record.value("level", "") == level) out.push_back(record.value("message", ""));
        }
        return out;
    }
    std::vector<std::string> messagesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& message : messages()) {
            // rfind from position 0 can match at the very start alone, so a prefix further along a
            // line does not count.
            if (message.rfind(prefix, 0) == 0) out.push_back(message);
        }
        return out;
    }
    const Json* record(const std::string& message) const {
        for (const Json& r : logs->bufferedRecords()) {
            if (r.value("message", "") == message) return &r;
        }
        return nullptr;
    }
};

}  // namespace quillory::root_testing
