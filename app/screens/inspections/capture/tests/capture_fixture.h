/*
 * Builds the surroundings a capture test runs in and takes them down again. SetUp points the
 * configuration at the fake backend, installs the scripted picker, seeds the visit, and then
 * creates the container whose overrides bring in the signed-in user and the recorder. A test calls
 * open() next, which makes the listener scope and waits for the record, and from then on it reads
 * state through the same container. The server's side is steered through visits, by dropped or
 * held replies. A derived fixture has to drop its widgets and captures before it calls this
 * TearDown, which ends the scope they use.
 */
#pragma once

// A signed-in container on the virtual clock for the capture bar and its
// actions: the real recorder (scripted microphone, in-memory recording
// delivery), the loopback site visits with "rec-1" (section s1, entry e1),
// the real capture queue in the private support folder, and the file dialog
// answered by a script.

#include "app/screens/inspections/capture/capture_actions.h"
#include "app/screens/inspections/capture/tests/capture_test_doubles.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "app/services/records/tests/recorder/recorder_fixture.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/fake_backend.h"
#include "testing/fake_site_visits.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/storage/file_picker_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace quillory::capture_test {

namespace fs = std::filesystem;
using recorder_test::RecorderTest;
using testing_support::FakeSiteVisits;
using testing_support::Reply;
using testing_support::ScriptedFileSelector;
using vondi::Json;

class CaptureTest : public RecorderTest {
protected:
    // Declared above visits, which is constructed from it.
    testing_support::FakeBackend backend;
    FakeSiteVisits visits{backend};
    ScriptedFileSelector picker;
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::shared_ptr<engine::ProviderContainer> app;
    // The screen: what it listens to ends with it.
    std::unique_ptr<engine::ListenerScope> scope;
    std::vector<engine::Subscription> watching;
    InspectionTarget target{std::string("rec-1"), std::nullopt};

    void SetUp() override {
        // The base goes first because support and platform, both used below, are inherited.
        RecorderTest::SetUp();
        ::setenv("XDG_DATA_HOME", support.c_str(), 1);
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        http = std::make_shared<vondi::HttpClientWrapper>(
            [] { return engine::makeReadyFuture(std::optional<std::string>("token")); },
            [] { return engine::makeReadyFuture(std::optional<std::string>("token")); }, false);
        // Seeded before anything loads the visit, so the record open() waits for already holds s1
        // and an entry inside it.
        visits.record()["sections"] = Json::array({Json::object({{"id", "s1"}, {"title", "Hall"}, {"position", 0}})});
        visits.addEntry(Json::object({{"id", "e1"}, {"sectionId", "s1"}, {"kind", "NOTE"}, {"status", "OPEN"},
                                      {"updatedAt", "v1"}, {"images", Json::array()}}));
        engine::ProviderContainerOptions options;
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        options.overrides.push_back(vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }));
        // voice() casts the notifier to ShownVoice without a check, which is valid because this
        // override is what builds it.
        options.overrides.push_back(
            voiceRecordingProvider.overrideWith([used = platform] { return std::make_shared<ShownVoice>(used); }));
        app = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(app);
        app->read(vondi::authControllerProvider);
        // Waits for the recorder's recovery to finish, so that a test's own recording does not
        // start in the middle of it.
        settle(app->read(voiceRecordingProvider.notifier())->recovered());
    }

    void TearDown() override {
        // The scope was made from *app and the subscriptions listen to it, so both end while the
        // container still exists. The global pointer is cleared before dispose() for the same
        // reason: nothing should find a disposed container there.
        scope.reset();
        watching.clear();
        engine::initializeGlobalProviderContainer(nullptr);
        app->dispose();
        app.reset();
        // Lets work left queued by the disposal run while the scripted picker and the support
        // folder are still in place.
        testing_support::pumpUntilIdle();
        vondi::FilePickerLock::setSelectorForTesting(nullptr);
        ::unsetenv("XDG_DATA_HOME");
        RecorderTest::TearDown();
    }

    // The screen opens the visit and waits for it.
    void open() {
        scope = std::make_unique<engine::ListenerScope>(*app);
        watching.push_back(app->listen(inspectionProvider(target), [](const InspectionSession&) {}));
        // A failed ASSERT_TRUE returns from open() alone; the calling test carries on with the
        // next statement.
        ASSERT_TRUE(settleUntil([&] { return session().record.has_value(); }));
    }

    std::shared_ptr<ShownVoice> voice() {
        return std::static_pointer_cast<ShownVoice>(app->read(voiceRecordingProvider.notifier()));
    }
    const VoiceRecordingState& voiceState() { return app->read(voiceRecordingProvider); }
    const InspectionSession& session() { return app->read(inspectionProvider(target)); }
    std::shared_ptr<InspectionController> controller() { return app->read(inspectionProvider(target).notifier()); }
    std::shared_ptr<PendingCaptureUploader> uploader() { return settle(app->read(pendingCaptureUploaderProvider.future())); }
    std::vector<PendingCapture> queuedCaptures() { return testing_support::runUntilComplete(uploader()->items()); }

    // Files on disk for the dialog to answer with.
    std::vector<std::string> files(std::initializer_list<const char*> names, std::size_t bytes = 4000) {
        std::vector<std::string> paths;
        for (const char* name : names) {
            // All names land in one folder, so passing the same name twice returns the same path
            // twice.
            const fs::path path = support / "picked" / name;
            writeBytes(path, bytes);
            paths.push_back(path.string());
        }
        return paths;
    }
    // The next request of each of the client's tries finds no network.
    void nextActionOffline() {
        // The count has to match the client's tries: with two drops the third try would get
        // through, and a fourth drop would stay queued for the action after this one.
        for (int i = 0; i < 3; ++i) visits.actionReplies.push_back(Reply::drop());
    }
    // A write that holds the session busy: its action never answers.
    void holdBusy() {
        // The hold is set before the write starts, so the request cannot be answered first. The
        // write is not awaited, since that would never return; the wait below is for busy alone.
        visits.heldActions.insert("rec-1");
        auto c = controller();
        engine::unawaited(c->perform([c]() -> engine::Future<void> {
            co_await c->act("update_details", Json::object({{"fields", Json::array()}}));
        }));
        ASSERT_TRUE(settleUntil([&] { return session().busy; }));
    }
    // Returns a pointer into the server's own entries, so use it before entries are added or
    // removed. An entry without a captureKey reads as an empty string: the seeded e1 is passed
    // over for a key like "k1", but an empty key would match it.
    Json* entryWithKey(const std::string& key) {
        for (Json& entry : visits.record()["entries"]) {
            if (entry.value("captureKey", "") == key) return &entry;
        }
        return nullptr;
    }
};

}  // namespace quillory::capture_test
