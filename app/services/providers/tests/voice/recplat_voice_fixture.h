/*
 * Drives the voice recorder, the recording queue and the capture queue against fakes whose network
 * can be cut piece by piece: summarizeOnline for the summarize endpoint, bucket->online for
 * uploads, lined-up dropped replies for the site visit. SetUp builds the fakes and then a
 * container through startRun. Calling endRun and startRun again plays a program restart, because
 * the support folder, preferences, bucket and microphone belong to the fixture and outlive the
 * container. Tests sign in, call recorderReady, act through voice() and captures(), and use settle
 * or idle to let the loop run. QueueHelpers fills both queues directly and reads them back from
 * disk or through the providers.
 */
#pragma once

// The voice recorder and both offline queues in one signed-in state
// container, over the loopback backend: a scripted microphone and encoder, a
// private support folder, the storage bucket in memory (every key it is
// given is kept) and a site visit served by the backend.

#include "app/services/inspection/pending_capture_store.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "testing/fake_site_visits.h"
#include "app/services/platform/reconnect_watcher.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "app/services/records/pending_recording_store.h"
#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/tests/recorder/recorder_fixture.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/utils/jwt_utils.h"
#include "vondi_common/utils/preferences.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::voice_testing {

namespace fs = std::filesystem;
using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;

// Reports a change when a test adds one to controller, for instance {"none"} and then {"wifi"} to
// play a network coming back.
class FakeConnectivity : public ConnectivitySource {
public:
    engine::Stream<ConnectionKinds> changes() override { return controller.stream(); }
    engine::StreamController<ConnectionKinds> controller;
};

// The legacy bucket: what reached it, and whether the network lets it.
struct MemoryBucket {
    bool online = true;
    // Keys in the order their uploads succeeded; an upload that throws leaves no key here.
    std::vector<std::string> keys;
    // When set, an upload waits for it (held counts the uploads waiting).
    std::optional<engine::Completer<void>> gate;
    // Raised when an upload reaches the gate and not lowered when it passes, so a test can wait
    // for the count to rise before it opens the gate.
    int held = 0;
};

// Replaces the session fixture's container with one whose overrides lead to the fakes below. A
// derived fixture with a TearDown of its own releases its things first and then calls this one, as
// the container ends here.
class VoiceQueuesTest : public vondi::session_testing::SessionTest {
protected:
    fs::path support;
    // Two ends made as one pair. The code under test talks through appEnd; the fixture holds a
    // reference to each end and drops both in TearDown.
    FlBinaryMessenger* platformEnd = nullptr;
    FlBinaryMessenger* appEnd = nullptr;
    std::unique_ptr<vondi::SpeechRecognitionService> speech;
    std::shared_ptr<recorder_test::FakeEncoder> encoder = std::make_shared<recorder_test::FakeEncoder>();
    std::shared_ptr<recorder_test::ScriptedRecorder> microphone = std::make_shared<recorder_test::ScriptedRecorder>();
    std::shared_ptr<vondi::Preferences> prefs = vondi::Preferences::inMemory();
    std::shared_ptr<MemoryBucket> bucket = std::make_shared<MemoryBucket>();
    std::unique_ptr<testing_support::FakeSiteVisits> siteVisit;
    // Subscriptions made by watch, held so that the watched providers keep a listener until
    // TearDown.
    std::vector<engine::Subscription> keep;
    std::optional<engine::ListenerScope> screen;
    // Not reset by startRun, so a recording made after a restart cannot get the uuid of one still
    // queued from the run before.
    int uuids = 0;
    // Whether the summarize endpoint answers (else the connection drops).
    bool summarizeOnline = true;
    // Any value but 200 is sent back together with summarizeBody, which must hold JSON text by
    // then. It is looked at only while summarizeOnline is true.
    int summarizeStatus = 200;
    std::string summarizeBody;
    int nextFile = 1;

    // The messenger, the encoder, the folder and the speech service are in place before the base
    // SetUp starts its own run, and the routes are in place before the run that the test will use.
    void SetUp() override {
        fl_binary_messenger_new_pair(&platformEnd, &appEnd);
        engine::setDefaultBinaryMessenger(appEnd);
        sonvelle::SonvellePlatform::setInstance(encoder);
        // g_dir_make_tmp replaces the X's with a unique suffix and hands over a string the caller
        // must free; support keeps its own copy of the text.
        gchar* made = g_dir_make_tmp("recplat-voice-XXXXXX", nullptr);
        support = made;
        g_free(made);
        speech = std::make_unique<vondi::SpeechRecognitionService>(appEnd);
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        knowUser("u-bob", "bob@example.com");
        // Before the site visit's own routes: the first match answers, and this one is the test's.
        backend.on("POST", "/go-api/records/summarize", [this](const LoggedRequest&) {
            // A dropped connection wins over a status, and neither uses up a file number: after
            // one success, a drop and another success, the uids handed out are afu-1 and afu-2.
            if (!summarizeOnline) return Reply::drop();
            if (summarizeStatus != 200) return Reply::json(summarizeStatus, Json::parse(summarizeBody));
            return Reply::json(200, Json::object({{"assessment_file_uid", "afu-" + std::to_string(nextFile++)}}));
        });
        siteVisit = std::make_unique<testing_support::FakeSiteVisits>(backend, "rec-1");
        // The session fixture's run has no overrides: start one that has.
        endRun();
        startRun();
    }

    // The order matters. Subscriptions and the screen's scope hang on the container, so they go
    // before the run ends; speech was built on appEnd, so it goes before the messengers shut down;
    // the loop is pumped before the last references are dropped, so that work set off by the
    // shutdown still finds both ends. The folder goes last, and a failure to remove it does not
    // fail the test.
    void TearDown() override {
        keep.clear();
        screen.reset();
        endRun();
        SessionTest::TearDown();
        speech.reset();
        engine::setDefaultBinaryMessenger(nullptr);
        fl_binary_messenger_shutdown(platformEnd);
        testing_support::pumpUntilIdle();
        g_object_unref(platformEnd);
        g_object_unref(appEnd);
        std::error_code ignored;
        fs::remove_all(support, ignored);
    }

    // The overrides have to be in the options before the container is built from them. Each run
    // gets a new platform object, but one wired to the same fakes and folder, so it finds whatever
    // the previous run left on disk.
    void startRun() {
        engine::ProviderContainerOptions options = vondi::sessionContainerOptions();
        auto platform = recorderPlatform();
        options.overrides.push_back(
            voiceRecordingProvider.overrideWith([platform] { return std::make_shared<VoiceRecordingNotifier>(platform); }));
        // Sits beside voice_records under support, so both queues survive a restart and vanish
        // together in TearDown.
        options.overrides.push_back(pendingCapturesDirectoryProvider.overrideWithValue((support / "pending_captures").string()));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        auth()->setupAuthListener();
    }

    // The microphone and the bucket are captured as shared pointers, while speech and this are
    // plain pointers. The container must therefore end before speech is reset, which is the order
    // TearDown keeps.
    std::shared_ptr<VoiceRecordingPlatform> recorderPlatform() {
        auto p = std::make_shared<VoiceRecordingPlatform>();
        auto mic = microphone;
        // Hands out the same microphone on every call, so the test's own handle also scripts the
        // recorder made after a restart.
        p->makeRecorder = [mic] { return std::static_pointer_cast<MicrophoneRecorder>(mic); };
        p->wakeLock = std::make_shared<recorder_test::CountingWakeLock>();
        p->preferences = prefs;
        p->supportDirectory = [this] { return support; };
        p->speech = speech.get();
        p->newUuid = [this] { return "v" + std::to_string(++uuids); };
        auto memory = bucket;
        p->configureUploader = [memory](PendingRecordingUploaderDeps& deps) {
            // The path and key are taken by value because the coroutine may be suspended at the
            // gate long after its caller's strings are gone. The captured memory lives in the
            // closure and not in the coroutine frame, so deps.upload must outlive an upload that
            // is still waiting.
            deps.upload = [memory](std::string path, std::string key, engine::AbortSignal) -> engine::Future<void> {
                if (memory->gate) {
                    ++memory->held;
                    co_await memory->gate->future();
                }
                // Checked after the gate: an upload held while online and released after online
                // was set to false fails like any other. The file must also still exist at that
                // moment, which catches a queue that removes its audio before the upload is
                // through.
                if (!memory->online) throw std::runtime_error("Network is unreachable");
                if (!fs::exists(path)) throw std::runtime_error("no file " + path);
                memory->keys.push_back(key);
                co_return;
            };
            deps.bucket = [] { return std::string("test-bucket"); };
        };
        return p;
    }

    // Looks the notifier up in the present container, so call it again after a restart instead of
    // keeping the pointer.
    std::shared_ptr<VoiceRecordingNotifier> voice() { return container->read(voiceRecordingProvider.notifier()); }
    std::shared_ptr<PendingCaptureUploader> captures() { return settle(container->read(pendingCaptureUploaderProvider.future())); }
    // The recorder made and its start-up recovery done.
    void recorderReady() {
        // Listening builds the recorder and keeps it in use while its recovery is awaited. A new
        // run has a new recorder, so this is needed again after each startRun.
        watch(voiceRecordingProvider);
        settle(voice()->recovered());
    }

    // The token's subject is cognito-ann, while queue owners and bucket keys use u-ann. The email
    // is what this call shares with knowUser in SetUp.
    void signInAnn() { signIn(account("cognito-ann", "ann@example.com")); }
    void signInBob() { signIn(account("cognito-bob", "bob@example.com")); }
    void signOut() {
        settle(auth()->signOut());
        // Waits for the auth state itself and not just for the call: a null pointer means there is
        // no value yet, and an empty user inside the value means signed out.
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            const auto* user = container->read(vondi::authControllerProvider).valueOrNull();
            return user && !*user;
        }));
    }

    // A screen's handle on the container.
    engine::Ref screenRef() {
        // Made on first use, on the container of that moment, and reused by later calls.
        if (!screen) screen.emplace(*container);
        return screen->ref();
    }

    template <typename L>
    void watch(const L& listenable) {
        keep.push_back(container->listen(listenable, [](const auto&) {}));
    }
    // Runs the loop in several rounds but does not move the clock; whatever waits on a timer needs
    // clock->advance as well.
    void idle() {
        for (int i = 0; i < 5; ++i) testing_support::pumpUntilIdle();
    }

    fs::path voiceRecords() const { return support / "voice_records"; }
    fs::path pending() const { return voiceRecords() / "pending"; }
    // Also used for photos: the content is just the letter a repeated, so size and existence are
    // what count. The file lies under picked, outside both queues, and the stream is closed on
    // return, so it is complete when it is enqueued.
    fs::path writeAudio(const std::string& name, std::size_t bytes) {
        const fs::path path = support / "picked" / name;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << std::string(bytes, 'a');
        return path;
    }
    // Lists the folder through a store made for the purpose, so it shows what is on disk whoever
    // is signed in, and not the recorder's view of it.
    std::vector<PendingRecording> queued() {
        PendingRecordingStore store(pending().string());
        return settle(store.list());
    }
    std::vector<LoggedRequest> summarizeRequests() const { return backend.requestsTo("POST", "/go-api/records/summarize"); }
    // The "sub" of a request's bearer token.
    static std::string bearerSub(const LoggedRequest& request) {
        // A header that is missing or of another scheme counts as an empty token, and claims
        // without a sub give an empty string, which matches no test user. The prefix with its
        // space is 7 characters long, hence substr(7).
        const std::string header = request.header("authorization").value_or("");
        const std::string token = header.rfind("Bearer ", 0) == 0 ? header.substr(7) : "";
        auto claims = vondi::JwtUtils::parseToken(token);
        return claims ? claims->value("sub", "") : "";
    }
};

}  // namespace quillory::voice_testing

namespace quillory::voice_testing {

// Queue helpers over the fixture's folder and the signed-in user.
class QueueHelpers : public VoiceQueuesTest {
protected:
    std::shared_ptr<PendingRecordingStore> recordingStore() {
        return std::make_shared<PendingRecordingStore>(pending().string());
    }
    // An owner is a user id together with the selected environment, so expected owners should be
    // built here and not from the id alone.
    static QueueOwner ownerOf(const std::string& userId) {
        return QueueOwner{userId, std::string(vondi::Config::selectedEnvironment().value())};
    }
    // A recording waiting in the queue, owned by userId; failures > 0 leaves it waiting by backoff.
    PendingRecording queueRecording(const std::string& uuid, std::optional<std::string> recordId,
                                    const std::string& userId = "u-ann", int failures = 0) {
        const fs::path source = writeAudio(uuid + ".m4a", 2000);
        RecordingEnqueueRequest request;
        request.uuid = uuid;
        request.source = source.string();
        // Whole seconds: the microseconds of the engine's clock are divided by 1000000 and the
        // rest is cut off.
        request.createdAtEpoch = engine::Clock::current().wallNowMicros() / 1000000;
        request.inspectionRecordUid = recordId;
        // An entry is given only along with a record: uuid r1 on a record gets entry-of-r1, and
        // without a record the field stays unset.
        if (recordId) request.recordEntryUid = "entry-of-" + uuid;
        request.owner = ownerOf(userId);
        auto store = recordingStore();
        PendingRecording recording = *settle(store->enqueue(request));
        // Each round passes on the recording returned by the one before, so failures = 3 records
        // three failures in a row on the same item.
        for (int i = 0; i < failures; ++i) recording = settle(store->recordFailure(recording, "Network is unreachable"));
        return recording;
    }
    static Json noteEntry(const std::string& key, const std::string& label) {
        return Json::object({{"captureKey", key}, {"sectionId", "s-1"}, {"kind", "NOTE"}, {"label", label},
                             {"text", label + " text"}, {"status", "DONE"}});
    }
    // No owner is passed here, unlike in queueRecording, so sign in first. Id n-1 gives the
    // capture key key-n-1, the label "Note n-1" and the text "Note n-1 text".
    PendingCapture queueNote(const std::string& id, const std::string& recordId = "rec-1") {
        return settle(captures()->enqueueNote(id, noteEntry("key-" + id, "Note " + id), recordId));
    }
    PendingCapture queuePhoto(const std::string& id, const std::string& recordId = "rec-1") {
        const fs::path photo = writeAudio(id + ".jpg", 3000);
        auto file = std::make_shared<vondi::LocalPlatformFile>(vondi::Bytes{}, id + ".jpg", photo.string());
        Json entry = noteEntry("key-" + id, "Photo " + id);
        // The entry starts out as a note; only its kind changes, and the text and status stay.
        entry["kind"] = "PHOTO";
        return settle(captures()->enqueuePhoto(std::nullopt, id, entry, file, recordId));
    }
    // The backend cannot be reached for site-visit calls until this is undone.
    void siteVisitOffline(int calls = 50) {
        // One dropped reply per call, for reads and actions alike. A test that makes more than 50
        // calls of either sort while offline should ask for more.
        for (int i = 0; i < calls; ++i) {
            siteVisit->getReplies.push_back(Reply::drop());
            siteVisit->actionReplies.push_back(Reply::drop());
        }
    }
    void siteVisitOnline() {
        // Clears whatever is lined up, including replies a test added itself.
        siteVisit->getReplies.clear();
        siteVisit->actionReplies.clear();
    }
    // The capture list follows a change of the queue by a fresh listing of its
    // own: rows read before it has caught up would still show the old list.
    // A drain may still be writing attempts meanwhile, so the queue is listed
    // afresh until one listing and the list agree.
    void capturesCaughtUp() {
        // Compares the serialized form, so a changed attempt count or a different order is a
        // difference too, not just a missing item.
        const auto sidecars = [](const std::vector<PendingCapture>& captures) {
            std::vector<std::string> out;
            for (const auto& capture : captures) out.push_back(capture.toMap().dump());
            return out;
        };
        auto uploader = captures();
        std::optional<engine::Future<std::vector<PendingCapture>>> listing;
        EXPECT_TRUE(testing_support::pumpUntil([&] {
            // The condition is polled, so the pending listing is kept between polls and at most
            // one is under way. Once it is done its content is copied and it is dropped, so a
            // mismatch makes the next poll list afresh.
            if (!listing) listing = uploader->items();
            if (!listing->isDone()) return false;
            const auto queuedNow = sidecars(listing->value());
            listing.reset();
            const auto& listed = container->read(pendingCapturesProvider);
            return listed.hasValue() && sidecars(listed.value()) == queuedNow;
        }));
    }
    std::vector<QueuedUpload> rowsOf(const std::string& recordId) {
        capturesCaughtUp();
        return settle(container->read(inspectionQueuedUploadsProvider(recordId).future()));
    }
    static std::vector<std::string> idsOf(const std::vector<QueuedUpload>& rows) {
        std::vector<std::string> ids;
        for (const auto& row : rows) ids.push_back(row.id);
        return ids;
    }
    // Asks the store itself, without waiting for the capture list to catch up as rowsOf does.
    std::vector<PendingCapture> capturesOnDisk() {
        return settle(captures()->store()->list());
    }
};

}  // namespace quillory::voice_testing
