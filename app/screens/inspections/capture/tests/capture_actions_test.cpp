// Photo capture and audio import of a site visit against the loopback site
// visits and the real queues: what is queued, what is delivered, and the
// notice or error the user is left with.

#include "app/screens/inspections/capture/tests/capture_fixture.h"

#include <set>

namespace quillory::capture_test {
namespace {

// The helpers pass the fixture's scope and target as they stand at the call, so a test that
// changes either must do so before it captures.
class CaptureActionsTest : public CaptureTest {
protected:
    void photo(CaptureInto options = {}, std::optional<std::string> section = std::string("s1")) {
        settle(captureInspectionPhoto(scope->ref(), std::move(section), target, std::move(options)));
    }
    void audio(CaptureInto options = {}, std::optional<std::string> section = std::string("s1")) {
        settle(importInspectionAudio(scope->ref(), std::move(section), target, std::move(options)));
    }
    // Dereferences the lookup without a check, so the visit must be open and the id must be in its
    // current record.
    vondi::RecordEntry entry(const std::string& id) { return *controller()->currentEntry(id); }
};

// --- the new-observation maps ---

TEST(CaptureObservationMaps, ExactKeysAndAFreshKeyEachTime) {
    // The expected maps leave out the capture key, which differs on every call and is checked on
    // its own.
    struct Case {
        Json map;
        Json expected;
    };
    const Case cases[] = {
        {newPhotoObservation(std::string("s1"), std::nullopt),
         Json::object({{"sectionId", "s1"}, {"kind", "PHOTO"}, {"status", "DONE"}})},
        {newPhotoObservation(std::nullopt, std::string("Boiler")),
         Json::object({{"sectionId", nullptr}, {"kind", "PHOTO"}, {"label", "Boiler"}, {"status", "DONE"}})},
        {newAudioObservation(std::nullopt, std::nullopt),
         Json::object({{"sectionId", nullptr}, {"kind", "NOTE"}, {"status", "DONE"}, {"audioPending", true}})},
    };
    std::set<std::string> keys;
    for (const Case& c : cases) {
        Json map = c.map;
        // A map without a key would add an empty string here, so two such maps would collapse into
        // one and the count of 3 below would fail.
        keys.insert(map.value("captureKey", ""));
        map.erase("captureKey");
        EXPECT_EQ(map, c.expected);
    }
    EXPECT_EQ(keys.size(), 3u);
}

// --- photos ---

TEST_F(CaptureActionsTest, OnePickOfTwoPhotosBecomesOneNewObservationWithBoth) {
    // Follows one pick of two files to the end: a single filed entry, both images on it, an empty
    // queue and a session with no notice, error or busy mark.
    open();
    picker.script(ScriptedFileSelector::selected(files({"IMG_1.jpg", "IMG_2.jpg"})));
    photo();
    const auto filed = visits.actionBodies("file_entry");
    ASSERT_EQ(filed.size(), 1u);
    Json fields = filed[0]["entry"];
    const std::string key = fields.value("captureKey", "");
    EXPECT_EQ(key.size(), 36u);
    // A UUID in text form has 8 digits, a hyphen, 4 digits and a hyphen before its third group, so
    // index 14 is the version digit.
    EXPECT_EQ(key[14], '4') << "a version 4 UUID";
    // The random key and the photo list are taken out so that the remaining fields can be compared
    // exactly.
    fields.erase("captureKey");
    fields.erase("newPhotos");
    // The queue files the section beside the fields.
    EXPECT_EQ(filed[0].value("sectionId", ""), "s1");
    EXPECT_EQ(fields, Json::object({{"kind", "PHOTO"}, {"status", "DONE"}}));
    // The landed entry is found through its capture key, the one identity the test can read from
    // the request.
    const Json* landed = entryWithKey(key);
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ((*landed)["images"].size(), 2u);
    EXPECT_TRUE(queuedCaptures().empty());
    EXPECT_FALSE(session().notice.has_value());
    EXPECT_FALSE(session().error.has_value());
    // Two entries on the screen's record: the delivered one beside one that was there before.
    EXPECT_FALSE(session().busy);
    // The screen shows what was delivered.
    EXPECT_EQ(session().record->entries.size(), 2u);
}

// With a target entry no new observation may be filed; both images land on e1 itself.
TEST_F(CaptureActionsTest, PhotosIntoAnEntryAreAttachedToIt) {
    open();
    picker.script(ScriptedFileSelector::selected(files({"IMG_1.jpg", "IMG_2.jpg"})));
    photo({.into = entry("e1")});
    EXPECT_TRUE(visits.actionBodies("file_entry").empty());
    EXPECT_EQ((*visits.entryById("e1"))["images"].size(), 2u);
    EXPECT_TRUE(queuedCaptures().empty());
    EXPECT_FALSE(session().notice.has_value());
}

TEST_F(CaptureActionsTest, OfflinePhotosStayQueuedUnderOneKeyAndSaySo) {
    open();
    visits.offline = true;
    // Uploads are dropped apart from the offline switch. Four drops for two photos leave room for
    // a second try of each.
    for (int i = 0; i < 4; ++i) visits.uploadReplies.push_back(Reply::drop());
    picker.script(ScriptedFileSelector::selected(files({"IMG_1.jpg", "IMG_2.jpg"})));
    photo({.label = std::string("Meter cupboard")});
    const auto queued = queuedCaptures();
    ASSERT_EQ(queued.size(), 2u);
    // The shared key is what ties both photos to one observation when they are delivered later.
    EXPECT_EQ(queued[0].captureKey(), queued[1].captureKey());
    EXPECT_EQ(queued[0].label().value_or(""), "Meter cupboard");
    EXPECT_EQ(queued[0].newEntry->value("kind", ""), "PHOTO");
    EXPECT_FALSE(queued[0].isRefused());
    EXPECT_EQ(session().notice.value_or(""), kPhotoSaved);
    EXPECT_FALSE(session().error.has_value());
    EXPECT_TRUE(visits.actionBodies("file_entry").empty());
}

TEST_F(CaptureActionsTest, OneRefusedPhotoOfThreeIsReportedWhileTheOthersDeliver) {
    open();
    // A single scripted reply, so one upload is refused and the other two get the usual answer.
    visits.uploadReplies.push_back(Reply::json(403, Json::object({{"error", "Photo too large"}})));
    picker.script(ScriptedFileSelector::selected(files({"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"})));
    photo();
    const auto queued = queuedCaptures();
    ASSERT_EQ(queued.size(), 1u);
    // Asserted, not expected, because the rejection is dereferenced in the next lines. A refused
    // photo stays in the queue with its reason.
    ASSERT_TRUE(queued[0].isRefused());
    EXPECT_EQ(session().notice.value_or(""), kPhotoKeptPrefix + *queued[0].rejection);
    EXPECT_NE(queued[0].rejection->find("Photo too large"), std::string::npos) << *queued[0].rejection;
    const auto filed = visits.actionBodies("file_entry");
    ASSERT_EQ(filed.size(), 1u);
    // The two accepted photos still share one observation; the refused one does not hold them
    // back.
    EXPECT_EQ((*entryWithKey(filed[0]["entry"].value("captureKey", "")))["images"].size(), 2u);
}

TEST_F(CaptureActionsTest, NothingPickedBusyOrNoVisitLeaveTheRecordAlone) {
    open();
    // Cancelled: only a refresh.
    picker.script(ScriptedFileSelector::cancelled());
    // Counted after open, so that the single call added by the cancelled pick can be told from
    // those of opening the visit.
    const auto before = visits.calls().size();
    photo();
    auto calls = visits.calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back(), "GET /go-api/inspections/rec-1");
    EXPECT_FALSE(session().notice || session().error || session().busy);
    // The picker's count runs on through the whole test: 1 after the cancelled pick, 2 after the
    // failed dialog, and still 2 after both busy attempts.
    EXPECT_EQ(picker.calls().size(), 1u);

    // The dialog itself failing is the session's error, and the session stays usable.
    picker.script(ScriptedFileSelector::failure("portal_error", "The file dialog could not open"));
    photo();
    EXPECT_NE(session().error.value_or("").find("The file dialog could not open"), std::string::npos)
        << session().error.value_or("");
    // The busy mark must be cleared on the failure path as well, or the user could not capture
    // again.
    EXPECT_FALSE(session().busy);
    EXPECT_TRUE(queuedCaptures().empty());

    // Busy: no dialog at all.
    holdBusy();
    photo();
    audio();
    EXPECT_EQ(picker.calls().size(), 2u);
}

TEST_F(CaptureActionsTest, AVisitNotStartedCapturesNothing) {
    // The target has no record yet. The visit is not opened here, so the scope is made by hand.
    target = InspectionTarget{std::nullopt, std::string("asm-1")};
    scope = std::make_unique<engine::ListenerScope>(*app);
    photo();
    audio();
    // No dialog at all: the missing record is noticed before the user is asked for a file.
    EXPECT_TRUE(picker.calls().empty());
}

TEST_F(CaptureActionsTest, ScreenClosedRightAfterThePickStillDeliversThePhotos) {
    open();
    // The held dialog stays unanswered until answerHeld, which gives the test a moment to close
    // the screen in between.
    picker.script(ScriptedFileSelector::held());
    // Called directly because photo() would settle the work at once, while the dialog is still
    // waiting for its answer.
    auto work = captureInspectionPhoto(scope->ref(), std::string("s1"), target);
    ASSERT_TRUE(settleUntil([&] { return picker.heldCount() == 1; }));
    // The screen goes: its scope and its listener with it.
    scope.reset();
    watching.clear();
    // The answer comes only after the scope and the listener are gone, so the delivery cannot
    // depend on either of them.
    picker.answerHeld(ScriptedFileSelector::selected(files({"IMG_1.jpg", "IMG_2.jpg"})));
    settle(work);
    ASSERT_EQ(visits.actionBodies("file_entry").size(), 1u);
    const Json* landed = entryWithKey(visits.actionBodies("file_entry")[0]["entry"].value("captureKey", ""));
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ((*landed)["images"].size(), 2u);
    EXPECT_TRUE(queuedCaptures().empty());
}

// --- audio ---

TEST_F(CaptureActionsTest, AnAudioFileOfAnotherTypeIsTheSessionError) {
    open();
    // The refusal names the file and leaves nothing in the queue.
    picker.script(ScriptedFileSelector::selected(files({"site notes.txt"})));
    audio();
    EXPECT_EQ(session().error.value_or(""),
              "site notes.txt is not a supported file type. Supported: MP3, WAV, FLAC, OGG, M4A, AAC and other audio "
              "files.");
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(session().busy);
}

TEST_F(CaptureActionsTest, AudioIntoAnEntryOfflineIsQueuedAndSaysSo) {
    open();
    // Two separate switches: one takes the next visit action offline, the other the delivery of
    // the audio.
    nextActionOffline();
    delivery.online = false;
    picker.script(ScriptedFileSelector::selected(files({"walk.m4a"})));
    audio({.into = entry("e1")});
    EXPECT_EQ(linesContaining("Importing audio into e1 offline; the upload queue holds sign-off: "), 1);
    const auto waiting = queued();
    ASSERT_EQ(waiting.size(), 1u);
    // The queued recording carries both ids, the entry and its visit, so it can still be matched
    // to them later.
    EXPECT_EQ(waiting[0].recordEntryUid.value_or(""), "e1");
    EXPECT_EQ(waiting[0].inspectionRecordUid.value_or(""), "rec-1");
    EXPECT_EQ(session().notice.value_or(""), kAudioSaved);
    EXPECT_FALSE(session().error.has_value());
}

TEST_F(CaptureActionsTest, AudioOnANewObservationOnlineIsDeliveredWithoutANotice) {
    open();
    picker.script(ScriptedFileSelector::selected(files({"walk.m4a"})));
    // Taken after open, which may fetch the record itself. The check below asks for more fetches,
    // not for an exact number.
    const auto before = backend.requestsTo("GET", "/go-api/inspections/rec-1").size();
    audio({.label = std::string("Roof void")});
    EXPECT_EQ(delivery.summarizeBodies.size(), 1u);
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(session().notice.has_value());
    EXPECT_FALSE(session().error.has_value());
    EXPECT_GT(backend.requestsTo("GET", "/go-api/inspections/rec-1").size(), before) << "refreshed";
    const auto filed = visits.actionBodies("file_entry");
    ASSERT_EQ(filed.size(), 1u);
    Json fields = filed[0]["entry"];
    fields.erase("captureKey");
    EXPECT_EQ(filed[0].value("sectionId", ""), "s1");
    // The new note is marked as waiting for its audio; a photo observation carries no such mark.
    EXPECT_EQ(fields, Json::object({{"kind", "NOTE"}, {"label", "Roof void"}, {"status", "DONE"}, {"audioPending", true}}));
}

TEST_F(CaptureActionsTest, RefusedAudioIsKeptAndSaysWhy) {
    open();
    // A refusal by the server differs from being offline: the recording stays queued, and the
    // notice gives the status and the error text from the body.
    delivery.status = 422;
    delivery.body = "{\"error\":\"bad audio\"}";
    picker.script(ScriptedFileSelector::selected(files({"walk.m4a"})));
    audio({.into = entry("e1")});
    EXPECT_EQ(session().notice.value_or(""),
              std::string(kAudioKeptPrefix) + "The server rejected this recording (HTTP 422: bad audio)");
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(CaptureActionsTest, AudioTheQueueCannotTakeIsTheSessionError) {
    open();
    // The .wav name passes the type check, so the failure comes from a later step and is shown as
    // the session error with its full message.
    picker.script(ScriptedFileSelector::selected(files({"blip.wav"}, 50)));
    audio();
    EXPECT_EQ(session().error.value_or(""), "Bad state: blip.wav has no audio to upload");
    EXPECT_FALSE(session().busy);
}

}  // namespace
}  // namespace quillory::capture_test
