// The site visit's voice capture on the virtual clock: the real recorder with
// a scripted microphone and encoder, the loopback site visits, and the
// briefing transcript served as a recording's share view.

#include "app/screens/inspections/capture/inspection_voice_capture.h"
#include "app/screens/inspections/capture/tests/capture_test_doubles.h"

#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "app/services/records/tests/recorder/recorder_fixture.h"
#include "engine/async/task_scope.h"
#include "testing/fake_backend.h"
#include "testing/fake_site_visits.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillory {
namespace {

using recorder_test::RecorderTest;
using testing_support::FakeSiteVisits;
using testing_support::Reply;
using vondi::Json;
using S = VoiceRecordingStatus;

using capture_test::ShownVoice;
using capture_test::SignedIn;

// Each text starts two seconds after the one before, whether or not it is blank, so {"a", "", "b"}
// gets the starts 0, 2 and 4. The list is dumped to a string because the share view is given its
// transcript as text.
std::string segments(std::initializer_list<const char*> texts) {
    Json list = Json::array();
    double at = 0;
    for (const char* text : texts) {
        list.push_back(Json::object({{"speakerId", 0}, {"start", at}, {"text", text}}));
        at += 2;
    }
    return Json::object({{"segments", list}}).dump();
}

// A test scripts the backend, calls open(), then drives the capture and compares three views of
// the result: the capture's own flags, the recorder's state and the requests that reached the
// loopback server. Futures are run with settle(), or with pumpUntil() where the test needs them to
// stay unfinished.
class VoiceCaptureTest : public RecorderTest {
protected:
    testing_support::FakeBackend backend;
    // Holds on to the backend, so it is declared after it and is destroyed first.
    FakeSiteVisits visits{backend};
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::shared_ptr<engine::ProviderContainer> app;
    std::unique_ptr<engine::ListenerScope> scope;
    std::vector<engine::Subscription> watching;
    // The default is a visit that exists. open() replaces it, and session() and controller() look
    // up their provider by it, so they follow whichever target was opened last.
    InspectionTarget target{std::string("rec-1"), std::nullopt};
    // Read through a callback at the moment the capture asks, so a test may set it before or after
    // open().
    std::optional<std::string> section;
    std::shared_ptr<InspectionVoiceCapture> capture;
    int notifications = 0;
    engine::Subscription counting;
    // The recorder's next error loses its text, as a failure that carries none.
    bool muteNextError = false;

    void SetUp() override {
        // The base goes first: the support folder and the platform used below are inherited from
        // it.
        RecorderTest::SetUp();
        ::setenv("XDG_DATA_HOME", support.c_str(), 1);
        // Settings are held outside the fixture, so those of an earlier test are dropped before
        // this backend's address is put in.
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // Both token callbacks answer at once with the same token, so no request waits on a
        // sign-in.
        http = std::make_shared<vondi::HttpClientWrapper>(
            [] { return engine::makeReadyFuture(std::optional<std::string>("token")); },
            [] { return engine::makeReadyFuture(std::optional<std::string>("token")); }, false);
        // The visit starts with one section and one entry, e1. The first observation a test files
        // on top of it is expected as entry-2.
        visits.record()["sections"] = Json::array({Json::object({{"id", "s1"}, {"title", "Hall"}, {"position", 0}})});
        visits.addEntry(Json::object({{"id", "e1"}, {"sectionId", "s1"}, {"kind", "NOTE"}, {"status", "OPEN"},
                                      {"updatedAt", "v1"}}));
        // The overrides have to be complete before the container is made, since the options are
        // moved into it.
        engine::ProviderContainerOptions options;
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        options.overrides.push_back(vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }));
        // The platform is copied into the lambda, so the factory does not reach back into the
        // fixture when it runs.
        options.overrides.push_back(
            voiceRecordingProvider.overrideWith([used = platform] { return std::make_shared<ShownVoice>(used); }));
        app = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(app);
        app->read(vondi::authControllerProvider);
        // Recovery at start-up has to be over before a test records, or its state changes would
        // mix with those under test.
        settle(recorder()->recovered());
        // Replaces the recorder's next error with the same state minus its text. The flag is
        // cleared before show() because show() publishes a state of its own, which comes back to
        // this listener; by then both the flag and the missing text make it return.
        watching.push_back(app->listen(voiceRecordingProvider, [this](const VoiceRecordingState& s) {
            if (!muteNextError || s.status != S::error || !s.errorMessage) return;
            muteNextError = false;
            voice()->show(s.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt, /*clearError=*/true));
        }));
    }

    // Users go before what they use: the capture before the scope whose ref it holds, and the
    // subscriptions before the container. The global pointer is cleared before the container is
    // disposed, and the loop is pumped while the backend still exists so that work left over from
    // disposal can end.
    void TearDown() override {
        counting.cancel();
        // A test that plays the screen leaving has already disposed and reset the capture, hence
        // the check.
        if (capture) capture->dispose();
        capture.reset();
        scope.reset();
        watching.clear();
        engine::initializeGlobalProviderContainer(nullptr);
        app->dispose();
        app.reset();
        testing_support::pumpUntilIdle();
        ::unsetenv("XDG_DATA_HOME");
        RecorderTest::TearDown();
    }

    // The screen's capture: a briefing may always begin, a clip only on a loaded visit not signed off.
    void open(InspectionTarget on) {
        // Set first, because the watch and session() below read it.
        target = std::move(on);
        scope = std::make_unique<engine::ListenerScope>(*app);
        // The listener does nothing with the session; it keeps a subscription on it for the length
        // of the test.
        watching.push_back(app->listen(inspectionProvider(target), [](const InspectionSession&) {}));
        // Only a target that names a record has one to wait for. A briefing before the visit
        // exists goes straight on with an empty session.
        if (target.record) ASSERT_TRUE(settleUntil([&] { return session().record.has_value(); }));
        // Both callbacks look at the fixture when they are called, not now, so a section chosen
        // later or a visit reloaded since counts at the next press.
        capture = InspectionVoiceCapture::create(
            scope->ref(), target, [this] { return section; },
            [this](bool briefing) {
                if (briefing) return true;
                const auto& record = session().record;
                return record && record->status != vondi::InspectionStatus::signedOff;
            });
        // Counts from here on. A test interested in one step sets the counter back to zero just
        // before it.
        counting = capture->addListener([this] { ++notifications; });
    }
    void open() { open(target); }

    std::shared_ptr<VoiceRecordingNotifier> recorder() { return app->read(voiceRecordingProvider.notifier()); }
    // The cast holds because SetUp overrides the provider with a factory that makes a ShownVoice.
    std::shared_ptr<ShownVoice> voice() { return std::static_pointer_cast<ShownVoice>(recorder()); }
    // Returns a reference, so a test that builds later states from an earlier one takes a copy
    // first.
    const VoiceRecordingState& voiceState() { return app->read(voiceRecordingProvider); }
    const InspectionSession& session() { return app->read(inspectionProvider(target)); }
    std::shared_ptr<InspectionController> controller() { return app->read(inspectionProvider(target).notifier()); }

    // Picks the action's name from behind the last space of a logged call: a line ending in
    // "/actions file_entry" gives "file_entry". Order and repeats are kept, so comparing the whole
    // list also catches an action sent twice.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& call : visits.calls()) {
            if (call.find("/actions ") != std::string::npos) out.push_back(call.substr(call.rfind(' ') + 1));
        }
        return out;
    }
    // Counts requests as the server saw them, so the client's own retries are included.
    std::size_t shareViewReads(const std::string& id) const {
        return backend.requestsTo("GET", "/go-api/records/" + id + "/share-view").size();
    }
    bool logged(const std::string& head) const { return linesContaining(head) > 0; }
    // The next action finds no network (the client's own retries included).
    void nextActionOffline() {
        // One dropped reply for each of the client's three tries. With only two, the third try
        // would get through and the action would count as online.
        for (int i = 0; i < 3; ++i) visits.actionReplies.push_back(Reply::drop());
    }

    // A briefing clip of a second, kept online: the recorder's next file id is delivered.
    void recordBriefing() {
        // The first call in a test is delivered as afu-1 and the second as afu-2, which is why the
        // poll tests script their replies under those ids.
        settle(capture->start(true));
        ASSERT_EQ(voiceState().status, S::recording);
        recordSeconds(1);
        settle(capture->stop(true));
    }
};

// --- starting ---

enum class Answer { ok, offline, broken };
// The fields down to noVisit set the scene; those from sent onwards are what must be seen
// afterwards.
struct StartCase {
    const char* name;
    bool briefing;
    std::optional<std::string> into;
    Answer answer;
    bool permission;
    bool mute;             // the recorder's failure carries no text
    bool signedOff;
    bool noVisit;          // a briefing before the visit exists
    // The actions expected at the server, in order. An attempt that finds no network is listed
    // too.
    std::vector<std::string> sent;
    // Whether the microphone starts at all. When it does not, there is no draft and the checks on
    // it are skipped.
    bool records;
    // What the recorder's draft should name as the clip's owner. An empty value stands for null in
    // the draft.
    std::optional<std::string> recordUid, entryUid;
    // The draft carries the whole observation to be filed later, because offline there is no entry
    // id to point at.
    bool newEntry;
    // The entry the capture itself reports. It can be set without a recording: an observation
    // already filed stays when the microphone then fails.
    std::optional<std::string> entryId;
    // True only where this capture filed the entry itself and the server answered; a clip added to
    // e1 leaves it false.
    bool filedHere;
    // Some part of the session's error. Empty means that the session must have no error.
    std::optional<std::string> error;
    // The start of a log line that must appear; a null pointer leaves the log unchecked.
    const char* warning;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// The rows with a failing microphone still list a sent action: the server is told first and the
// microphone is opened after. A signed-off visit is the only row where nothing is sent and nothing
// is recorded, and the briefing sends nothing yet records.
std::vector<StartCase> startCases() {
    const std::string mic = "Microphone permission not granted";
    return {
        {"online into an entry", false, "e1", Answer::ok, true, false, false, false, {"mark_audio_pending"}, true,
         "rec-1", "e1", false, "e1", false, std::nullopt, nullptr},
        {"offline into an entry", false, "e1", Answer::offline, true, false, false, false, {"mark_audio_pending"}, true,
         "rec-1", "e1", false, "e1", false, std::nullopt, "Recording into e1 offline; the upload queue holds sign-off: "},
        {"a new observation online", false, std::nullopt, Answer::ok, true, false, false, false, {"file_entry"}, true,
         "rec-1", "entry-2", false, "entry-2", true, std::nullopt, nullptr},
        {"a new observation offline", false, std::nullopt, Answer::offline, true, false, false, false, {"file_entry"},
         true, "rec-1", std::nullopt, true, std::nullopt, false, std::nullopt, "Recording a new observation offline: "},
        {"a 500 while filing", false, std::nullopt, Answer::broken, true, false, false, false, {"file_entry"}, false,
         std::nullopt, std::nullopt, false, std::nullopt, false, "site visit unavailable", nullptr},
        {"a microphone refused", false, "e1", Answer::ok, false, false, false, false, {"mark_audio_pending"}, false,
         std::nullopt, std::nullopt, false, std::nullopt, false, mic, nullptr},
        {"a microphone failing without a text", false, "e1", Answer::ok, false, true, false, false,
         {"mark_audio_pending"}, false, std::nullopt, std::nullopt, false, std::nullopt, false,
         InspectionVoiceCapture::kMicrophoneFailed, nullptr},
        {"a new observation whose microphone fails stays filed", false, std::nullopt, Answer::ok, false, false, false,
         false, {"file_entry"}, false, std::nullopt, std::nullopt, false, "entry-2", true, mic, nullptr},
        {"a signed-off visit", false, "e1", Answer::ok, true, false, true, false, {}, false, std::nullopt, std::nullopt,
         false, std::nullopt, false, std::nullopt, nullptr},
        {"a briefing before the visit exists", true, "e1", Answer::ok, true, false, false, true, {}, true, std::nullopt,
         std::nullopt, false, std::nullopt, false, std::nullopt, nullptr},
    };
}

class StartTest : public VoiceCaptureTest, public ::testing::WithParamInterface<StartCase> {};

// The rows are built when GoogleTest registers the suite, before any SetUp has run, so they hold
// plain values and nothing from the fixture.
INSTANTIATE_TEST_SUITE_P(Cases, StartTest, ::testing::ValuesIn(startCases()));

TEST_P(StartTest, StartDecidesWhatTheClipBelongsToAndTellsTheServer) {
    const StartCase& c = GetParam();
    SCOPED_TRACE(c.name);
    {
        section = "s1";
        // Has to precede open(), which loads the visit and with it the status the start is judged
        // by.
        if (c.signedOff) visits.record()["status"] = "SIGNED_OFF";
        if (c.answer == Answer::offline) nextActionOffline();
        if (c.answer == Answer::broken) {
            visits.actionReplies.push_back(Reply::json(500, Json::object({{"error", "site visit unavailable"}})));
        }
        microphone->permission = c.permission;
        muteNextError = c.mute;
        if (c.noVisit) {
            // No record id, only the second id, so open() does not wait for a visit to load.
            open(InspectionTarget{std::nullopt, std::string("asm-1")});
        } else {
            open();
        }
        // Each row passes the same label and its own entry. The label shows up below only where a
        // new observation is made.
        settle(capture->start(c.briefing, c.into, "Damp patch"));

        EXPECT_EQ(actions(), c.sent);
        EXPECT_EQ(microphone->starts, c.records ? 1 : 0);
        EXPECT_EQ(capture->active(), c.records);
        // The briefing flag is tied to a running recording, so a refused start must leave it false
        // whatever was asked for.
        EXPECT_EQ(capture->briefing(), c.records && c.briefing);
        EXPECT_EQ(capture->entryId(), c.entryId);
        EXPECT_EQ(capture->entryFiledHere(), c.filedHere);
        EXPECT_FALSE(capture->starting());
        // Presence is compared first and the text only when both sides have one, so a missing
        // error is reported as a failure and not read through an empty optional.
        EXPECT_EQ(session().error.has_value(), c.error.has_value());
        if (c.error && session().error) EXPECT_NE(session().error->find(*c.error), std::string::npos) << *session().error;
        if (c.warning) EXPECT_TRUE(logged(c.warning));
        if (!c.records) return;
        const std::optional<Json> targets = draft();
        ASSERT_TRUE(targets.has_value());
        // value() gives the null default for an absent key as well, so a draft that leaves the key
        // out and one that holds null both pass.
        EXPECT_EQ(targets->value("inspectionRecordUid", Json()), c.recordUid ? Json(*c.recordUid) : Json());
        EXPECT_EQ(targets->value("recordEntryUid", Json()), c.entryUid ? Json(*c.entryUid) : Json());
        EXPECT_EQ(targets->value("inspectionBriefing", false), c.briefing);
        EXPECT_EQ(targets->contains("newEntry"), c.newEntry);
        // Only the rows that make a new observation go on; a clip for e1 has no entry body to
        // compare.
        if (c.sent == std::vector<std::string>{"file_entry"}) {
            // The observation the clip files: sent online, handed to the recorder offline.
            const Json filed = c.newEntry ? targets->at("newEntry") : visits.actionBodies("file_entry").at(0).at("entry");
            const std::string key = filed.value("captureKey", "");
            // The text form of a version 4 UUID: groups of 8 and 4 with a hyphen after each fill
            // positions 0 to 13, so the version digit stands at position 14.
            EXPECT_EQ(key.size(), 36u);
            EXPECT_EQ(key[14], '4');
            // The key differs on each run, so it is copied from the result. The rest is compared
            // as a whole object, which makes an unexpected extra field fail as well.
            Json expected = Json::object({{"captureKey", key}});
            // Offline the section travels inside the entry; online it stands beside the entry in
            // the action's body, which is checked at the end.
            if (c.newEntry) expected["sectionId"] = "s1";
            expected["kind"] = "NOTE";
            expected["label"] = "Damp patch";
            expected["status"] = "DONE";
            expected["audioPending"] = true;
            EXPECT_EQ(filed, expected) << filed.dump();
            if (!c.newEntry) EXPECT_EQ(visits.actionBodies("file_entry").at(0).value("sectionId", ""), "s1");
        }
    }
}

// Being offline is what puts the observation into the draft, where its exact shape can be read.
// The two gaps differ: a label not given is absent, while a section not chosen is present as null.
TEST_F(VoiceCaptureTest, TheNewObservationMapCarriesNoLabelWhenNoneIsGivenAndANullSectionWhenNoneIsChosen) {
    open();
    nextActionOffline();
    settle(capture->start(false));
    const Json filed = draft()->at("newEntry");
    EXPECT_FALSE(filed.contains("label"));
    EXPECT_TRUE(filed.at("sectionId").is_null());
    EXPECT_TRUE(filed.value("audioPending", false));
}

// The server withholds its answer to the first start, so the capture stays in its starting state.
// Both later starts finish at once without sending anything or touching the microphone, and a
// briefing is refused just like a clip.
TEST_F(VoiceCaptureTest, ASecondStartWhileOneIsInFlightIsRefused) {
    open();
    visits.heldActions.insert("rec-1");
    engine::Future<void> first = capture->start(false, "e1");
    // pumpUntil() and not settle(): the first start cannot finish while its reply is held.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(capture->starting());
    settle(capture->start(false, "e1"));
    settle(capture->start(true));
    EXPECT_EQ(actions(), std::vector<std::string>{"mark_audio_pending"});
    EXPECT_EQ(microphone->starts, 0);
    EXPECT_FALSE(first.isDone());
}

// --- keeping ---

TEST_F(VoiceCaptureTest, KeepingAClipSavesItAndRefreshesTheRecord) {
    open();
    settle(capture->start(false, "e1"));
    recordSeconds(2);
    // Opening the visit has already read it, so the count is taken just before the clip is kept.
    // The one extra read is the refresh.
    const std::size_t reads = backend.requestsTo("GET", "/go-api/inspections/rec-1").size();
    // With a recording running, the toggle stops and keeps it; with none, the same call would
    // start one.
    settle(capture->toggle());
    EXPECT_EQ(voiceState().status, S::saved);
    EXPECT_FALSE(capture->active());
    EXPECT_EQ(capture->entryId(), std::nullopt);
    EXPECT_FALSE(capture->hasFailedClip());
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/inspections/rec-1").size(), reads + 1);
    EXPECT_EQ(delivery.summarizeBodies.size(), 1u);
}

TEST_F(VoiceCaptureTest, AFailedSaveKeepsTheClipFailedAndPressingAgainKeepsThatClipInsteadOfStartingAnother) {
    open();
    settle(capture->start(false));
    recordSeconds(2);
    // Switched off only now, so that filing the entry succeeded and just the save fails.
    delivery.online = false;
    // Without a text from the recorder the capture has to fall back on its own message,
    // kSaveFailed.
    muteNextError = true;
    settle(capture->toggle(false));
    EXPECT_EQ(voiceState().status, S::error);
    // A failed clip still occupies the capture and keeps its entry. That is how the next press
    // knows to save again and not to record.
    EXPECT_TRUE(capture->active());
    EXPECT_EQ(capture->entryId(), std::optional<std::string>("entry-2"));
    EXPECT_TRUE(capture->hasFailedClip());
    EXPECT_EQ(session().error, std::optional<std::string>(InspectionVoiceCapture::kSaveFailed));

    // The recorder still retains the clip: the next press keeps it again.
    delivery.online = true;
    settle(capture->toggle(false));
    // Still one microphone start and one filed entry after two presses: the second press reused
    // the clip and did not file the observation again.
    EXPECT_EQ(microphone->starts, 1);
    EXPECT_EQ(actions(), std::vector<std::string>{"file_entry"});
    EXPECT_EQ(voiceState().status, S::saved);
    EXPECT_FALSE(capture->active());
    EXPECT_FALSE(capture->hasFailedClip());
    EXPECT_EQ(session().error, std::nullopt);
}

TEST_F(VoiceCaptureTest, RetryKeepsTheFailedClipAgain) {
    open();
    settle(capture->start(false, "e1"));
    recordSeconds(1);
    delivery.online = false;
    settle(capture->stop());
    EXPECT_TRUE(capture->hasFailedClip());
    // Here the recorder's error keeps its text, and that text is what the session shows. An absent
    // error becomes an empty string, so the search simply fails.
    EXPECT_NE(session().error.value_or("").find("Upload did not complete"), std::string::npos);
    delivery.online = true;
    settle(capture->retryFailedClip());
    EXPECT_EQ(voiceState().status, S::saved);
    EXPECT_FALSE(capture->hasFailedClip());
    EXPECT_FALSE(capture->active());
}

TEST_F(VoiceCaptureTest, AFailedClipThatTheQueueDeliversLaterFreesTheCaptureForTheNextClip) {
    open();
    settle(capture->start(false, "e1"));
    recordSeconds(1);
    delivery.online = false;
    settle(capture->stop());
    ASSERT_TRUE(capture->hasFailedClip());
    delivery.online = true;
    // The recorder's own queue delivers the clip and the capture is not called. It has to notice
    // from the recorder's state that its failed clip is gone.
    settle(recorder()->drainPendingUploads());
    ASSERT_TRUE(settleUntil([&] { return voiceState().status == S::saved; }));
    idle();
    EXPECT_FALSE(capture->hasFailedClip());
    EXPECT_FALSE(capture->active());
    EXPECT_EQ(capture->entryId(), std::nullopt);
    // The same toggle that would have saved a failed clip again now starts a new recording, which
    // proves that the capture let go of the old one.
    settle(capture->toggle(false, "e1"));
    EXPECT_EQ(voiceState().status, S::recording);
    EXPECT_TRUE(capture->active());
}

// Without a file id there is no share view to ask for, so the briefing counts as waiting and no
// poll runs. Once a saved state brings an id, waiting ends and reading begins.
TEST_F(VoiceCaptureTest, ABriefingSavedWithoutAFileIdWaitsUntilTheQueueDeliversIt) {
    open();
    visits.shareViewReplies["afu-late"].push_back(FakeSiteVisits::shareView("afu-late", "PROCESSING"));
    // The delivery is accepted, but its empty object names no file.
    delivery.status = 201;
    delivery.body = "{}";
    recordBriefing();
    EXPECT_EQ(voiceState().status, S::saved);
    EXPECT_TRUE(capture->briefingWaiting());
    EXPECT_FALSE(capture->transcribing());
    EXPECT_FALSE(capture->hasFailedClip());
    EXPECT_EQ(capture->briefingRecordingId(), std::nullopt);

    // Plays the queue's later delivery by showing a saved state whose fourth value is the file id.
    voice()->show(voiceState().copyWith(S::saved, std::nullopt, std::nullopt, std::optional<std::string>("afu-late")));
    idle();
    EXPECT_FALSE(capture->briefingWaiting());
    EXPECT_EQ(capture->briefingRecordingId(), std::optional<std::string>("afu-late"));
    EXPECT_TRUE(capture->transcribing());
    EXPECT_TRUE(settleUntil([&] { return shareViewReads("afu-late") == 1; }));
}

// The counterpart to the briefing that waits: an error leads to a clip that can be retried, and
// the waiting flag stays false so that the two are never shown together.
TEST_F(VoiceCaptureTest, AFailedBriefingSaveIsAFailedClipAndNotSavedOnThisDevice) {
    open(InspectionTarget{std::nullopt, std::string("asm-1")});
    settle(capture->start(true));
    recordSeconds(1);
    delivery.online = false;
    settle(capture->toggle(true));
    EXPECT_EQ(voiceState().status, S::error);
    EXPECT_FALSE(capture->briefingWaiting());
    EXPECT_TRUE(capture->briefing());
    EXPECT_TRUE(capture->hasFailedClip());
    EXPECT_FALSE(capture->transcribing());
}

// --- the briefing transcript ---

struct PollCase {
    const char* name;
    // Served in this order for the recording afu-1.
    std::vector<Reply> replies;
    // The exact number of share-view requests: one too many means that the poll went on after it
    // had settled.
    std::size_t reads;
    std::optional<std::string> transcript;
    // Compared as a prefix, since the message for a failed read goes on with the error's own text.
    std::optional<std::string> message;
    const char* warning;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

// The first row shows how a transcript is put together: each segment is trimmed, empty ones are
// dropped and the rest joined by one space, so "  Water  ", "" and "in the hall" give "Water in
// the hall". Success without a transcript is not an end and is read again, whereas success with
// only blank segments ends with the no-speech message.
std::vector<PollCase> pollCases() {
    return {
        {"processing, processing, then segments",
         {FakeSiteVisits::shareView("afu-1", "PROCESSING"), FakeSiteVisits::shareView("afu-1", "PROCESSING"),
          FakeSiteVisits::shareView("afu-1", "SUCCEEDED", segments({"  Water  ", "", "in the hall"}))},
         3, "Water in the hall", std::nullopt, nullptr},
        {"succeeded without a transcript yet",
         {FakeSiteVisits::shareView("afu-1", "SUCCEEDED"),
          FakeSiteVisits::shareView("afu-1", "SUCCEEDED", segments({"Roof leaks"}))},
         2, "Roof leaks", std::nullopt, nullptr},
        {"errored", {FakeSiteVisits::shareView("afu-1", "ERRORED")}, 1, std::nullopt,
         InspectionVoiceCapture::kTranscriptionFailed, nullptr},
        {"only blank segments", {FakeSiteVisits::shareView("afu-1", "SUCCEEDED", segments({"  ", "\n"}))}, 1,
         std::nullopt, InspectionVoiceCapture::kNoSpeech, nullptr},
        // The client's own retries are the three reads.
        {"a 500", {Reply::json(500, Json::object({{"error", "records down"}}))}, 3, std::nullopt,
         "Could not read the briefing transcript: ", "Briefing transcript read failed: "},
    };
}

class PollTest : public VoiceCaptureTest, public ::testing::WithParamInterface<PollCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, PollTest, ::testing::ValuesIn(pollCases()));

TEST_P(PollTest, TheBriefingTranscriptIsPolledUntilItSettles) {
    const PollCase& c = GetParam();
    SCOPED_TRACE(c.name);
    {
        // Queued before the briefing is recorded, because the first read follows the delivery.
        for (const Reply& reply : c.replies) visits.shareViewReplies["afu-1"].push_back(reply);
        open(InspectionTarget{std::nullopt, std::string("asm-1")});
        recordBriefing();
        EXPECT_EQ(capture->briefingRecordingId(), std::optional<std::string>("afu-1"));
        EXPECT_FALSE(capture->briefingWaiting());
        ASSERT_TRUE(settleUntil([&] { return !capture->transcribing(); }));
        idle();
        EXPECT_EQ(shareViewReads("afu-1"), c.reads);
        EXPECT_EQ(capture->briefingTranscript(), c.transcript);
        EXPECT_EQ(capture->briefingMessage().has_value(), c.message.has_value());
        // rfind() with position 0 can match only at the start, so this tests a prefix.
        if (c.message && capture->briefingMessage()) EXPECT_EQ(capture->briefingMessage()->rfind(*c.message, 0), 0u);
        if (c.warning) EXPECT_TRUE(logged(c.warning));
        EXPECT_FALSE(capture->reading());
        // Settled: the poll has stopped.
        clock->advance(engine::seconds(3));
        idle();
        EXPECT_EQ(shareViewReads("afu-1"), c.reads);
    }
}

// The reply is due after 2500 ms while the clock moves on by 1000 ms twice, so it is still out at
// both steps. A tick that did not look for a read in flight would raise the count above one.
TEST_F(VoiceCaptureTest, AReadInFlightSkipsTheTicksItOutlasts) {
    visits.shareViewReplies["afu-1"].push_back(
        FakeSiteVisits::shareView("afu-1", "SUCCEEDED", segments({"Slow words"})).after(engine::milliseconds(2500)));
    open(InspectionTarget{std::nullopt, std::string("asm-1")});
    recordBriefing();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shareViewReads("afu-1") == 1; }));
    EXPECT_TRUE(capture->reading());
    clock->advance(engine::seconds(1));
    idle();
    clock->advance(engine::seconds(1));
    idle();
    EXPECT_EQ(shareViewReads("afu-1"), 1u);
    ASSERT_TRUE(settleUntil([&] { return capture->briefingTranscript().has_value(); }));
    EXPECT_EQ(capture->briefingTranscript(), std::optional<std::string>("Slow words"));
    EXPECT_EQ(shareViewReads("afu-1"), 1u);
}

// The first read hangs while a second briefing is recorded and delivered as afu-2. When the late
// answer for afu-1 is released it must be ignored; taken as current, it would show "Old words" for
// the new briefing.
TEST_F(VoiceCaptureTest, ANewDeliveredRecordingDropsTheReplyForTheEarlierOne) {
    visits.shareViewReplies["afu-1"].push_back(Reply::never());
    visits.shareViewReplies["afu-2"].push_back(FakeSiteVisits::shareView("afu-2", "SUCCEEDED", segments({"New words"})));
    open(InspectionTarget{std::nullopt, std::string("asm-1")});
    recordBriefing();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    recordBriefing();
    EXPECT_EQ(capture->briefingRecordingId(), std::optional<std::string>("afu-2"));
    EXPECT_EQ(capture->briefingTranscript(), std::nullopt);
    // The earlier recording's answer arrives now: it is not this briefing's.
    backend.releasePending(FakeSiteVisits::shareView("afu-1", "SUCCEEDED", segments({"Old words"})));
    ASSERT_TRUE(settleUntil([&] { return capture->briefingTranscript().has_value(); }));
    EXPECT_EQ(capture->briefingTranscript(), std::optional<std::string>("New words"));
}

TEST_F(VoiceCaptureTest, DisposeStopsThePoll) {
    visits.shareViewReplies["afu-1"].push_back(FakeSiteVisits::shareView("afu-1", "PROCESSING"));
    open(InspectionTarget{std::nullopt, std::string("asm-1")});
    recordBriefing();
    // A second read shows that the poll is really repeating. The reply is never final, so nothing
    // but the disposal can end it.
    ASSERT_TRUE(settleUntil([&] { return shareViewReads("afu-1") >= 2; }));
    capture->dispose();
    idle();
    // Taken after the loop is idle, so a read sent just before the disposal is already counted.
    const std::size_t reads = shareViewReads("afu-1");
    EXPECT_FALSE(capture->transcribing());
    clock->advance(engine::seconds(5));
    idle();
    EXPECT_EQ(shareViewReads("afu-1"), reads);
}

// --- discarding a failed clip ---

enum class End { undo, expire, anotherAction };
// The last two fields are separate outcomes: whether the clip is gone from the device, and whether
// the server is told to give up the entry's audio.
struct DiscardCase {
    const char* name;
    End end;
    bool intoExisting;
    bool discarded;
    // True only for an entry this capture filed itself. e1 existed before, so letting the clip go
    // sends nothing about it.
    bool abandoned;
};

void PrintTo(const DiscardCase& c, std::ostream* os) { *os << c.name; }

class DiscardTest : public VoiceCaptureTest, public ::testing::WithParamInterface<DiscardCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, DiscardTest, ::testing::ValuesIn(std::vector<DiscardCase>{
        {"undone within the offer", End::undo, false, false, false},
        {"left to expire", End::expire, false, true, true},
        {"ended by another action", End::anotherAction, false, true, true},
        {"an entry not filed here is only let go", End::expire, true, true, false},
}));

// Discarding only opens an offer to undo; the clip is removed when the offer ends. Each row ends
// it in its own way, and the checks after that are shared.
TEST_P(DiscardTest, DiscardingAFailedClipIsOfferedForUndoAndCarriedOutWhenTheOfferEnds) {
    const DiscardCase& c = GetParam();
    SCOPED_TRACE(c.name);
    {
        open();
        settle(capture->start(false, c.intoExisting ? std::optional<std::string>("e1") : std::nullopt));
        recordSeconds(1);
        delivery.online = false;
        settle(capture->stop());
        ASSERT_TRUE(capture->hasFailedClip());
        const std::string entry = c.intoExisting ? "e1" : "entry-2";

        capture->discardFailedClip();
        EXPECT_TRUE(capture->discardPending());
        // Not offered as a failed clip while the discard is pending, although its audio is still
        // retained and undo brings it back.
        EXPECT_FALSE(capture->hasFailedClip());
        ASSERT_TRUE(session().undo.has_value());
        EXPECT_EQ(session().undo->label, InspectionVoiceCapture::kDiscardedLabel);

        if (c.end == End::undo) {
            // Five seconds is still within the offer and the eight of the next branch are past its
            // end.
            clock->advance(engine::seconds(5));
            idle();
            settle(controller()->runUndo());
        } else if (c.end == End::expire) {
            clock->advance(engine::seconds(8));
        } else {
            // The action does nothing itself: starting any other action is enough to end the offer
            // early.
            settle(controller()->perform([]() -> engine::Future<void> { co_return; }));
        }
        idle();
        // The undo has already been settled above, so that row passes straight through; the other
        // two wait for the discard to be carried out.
        ASSERT_TRUE(settleUntil([&] { return !capture->discardPending() || c.end == End::undo; }));
        idle();
        EXPECT_FALSE(capture->discardPending());
        EXPECT_EQ(capture->hasFailedClip(), !c.discarded);
        EXPECT_EQ(capture->active(), !c.discarded);
        // The retained audio and the upload queue must agree with the capture's flags: an undone
        // discard keeps both, a finished one clears both.
        EXPECT_EQ(settle(recorder()->hasRetainedAudio()), !c.discarded);
        EXPECT_EQ(queued().empty(), c.discarded);
        const auto abandoned = visits.actionBodies("abandon_audio");
        EXPECT_EQ(abandoned.size(), c.abandoned ? 1u : 0u);
        // EXPECT does not stop the test, so the list is checked again before its first element is
        // read.
        if (c.abandoned && !abandoned.empty()) EXPECT_EQ(abandoned[0].value("entryId", ""), entry);
        if (c.discarded) EXPECT_EQ(capture->entryId(), std::nullopt);
    }
}

// --- leaving ---

class LeavingTest : public VoiceCaptureTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(OnlineAndOffline, LeavingTest, ::testing::Bool());

// The save has to run on without the capture, its scope or the screen. Offline the clip must end
// up in the upload queue, with a warning in the log as the only trace, since no screen is left to
// show the error.
TEST_P(LeavingTest, LeavingWhileRecordingSavesTheClipAfterThePageHasGone) {
    const bool online = GetParam();
    {
        open();
        settle(capture->start(false, "e1"));
        recordSeconds(2);
        delivery.online = online;
        // As the screen does when it goes: finalise in the application's scope, then dispose.
        engine::outlivingTheCaller(capture->finalizeOnExit());
        // Disposed and released at once, while the save started above may still be under way.
        capture->dispose();
        capture.reset();
        scope.reset();
        // Either state means that the save has ended; which one it should be depends on the
        // connection and is checked through the queue below.
        ASSERT_TRUE(settleUntil([&] { return voiceState().status == S::saved || voiceState().status == S::error; }));
        idle();
        EXPECT_EQ(delivery.summarizeBodies.size(), online ? 1u : 0u);
        EXPECT_EQ(queued().size(), online ? 0u : 1u);
        EXPECT_EQ(logged("Inspection capture remains pending after leaving the screen: Upload did not complete"), !online);
    }
}

TEST_F(VoiceCaptureTest, NothingIsNotifiedWhenNoFlagChanges) {
    open();
    settle(capture->start(false, "e1"));
    // Drops the notifications that starting the clip caused.
    notifications = 0;
    // A copy, because each show() replaces the state from which the next one is built.
    const VoiceRecordingState now = voiceState();
    // Only the seventh value changes, from 3 to 4. The recorder publishes both states, but no flag
    // of the capture depends on that value.
    voice()->show(now.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3));
    voice()->show(now.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 4));
    idle();
    EXPECT_EQ(notifications, 0);
    // A flag that changes notifies once.
    voice()->show(now.copyWith(S::error));
    // The same error again: the flag is already set, so the count stays at one.
    voice()->show(now.copyWith(S::error));
    idle();
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(capture->hasFailedClip());
}

}  // namespace
}  // namespace quillory
