// Delivering queued photos and typed observations: the calls in order with
// their bodies, the sidecar after each attempt, refusals, backoff, owners and
// the locks that keep two drains apart.

#include "app/services/inspection/pending_capture_store.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/inspection/tests/inspection_test_support.h"
#include "testing/fake_site_visits.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace inspection_testing;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using quillory::CaptureOwner;
using quillory::HttpCaptureDeliveryApi;
using quillory::PendingCapture;
using quillory::PendingCaptureStore;
using quillory::PendingCaptureUploader;

namespace {


// The real store, uploader and HTTP delivery layer run here against a scripted fake backend. A
// test queues captures through the store, runs a drain, then checks three things: the requests the
// backend logged, the sidecar JSON left in the folder, and whether a retry is armed. How time
// passes matters: settle() may move the virtual clock and so fire a retry, while
// runUntilComplete() leaves it where the test put it.
class CaptureUploaderTest : public vondi::client_testing::ClientTest {
protected:
    TempFolder temp;
    // Members initialise in declaration order, and this one reads temp while store below reads
    // folder, so the three must keep their order.
    fs::path folder = temp / "pending_captures";
    testing_support::FakeSiteVisits site{backend};
    std::optional<CaptureOwner> signedIn = ownerA;
    std::shared_ptr<PendingCaptureStore> store = std::make_shared<PendingCaptureStore>(folder);
    std::shared_ptr<PendingCaptureUploader> uploader;

    // The uploader reads signedIn through the lambda whenever it asks for the owner, so a test
    // switches user, or signs out, by assigning the member. The lambda holds a bare pointer to the
    // fixture, which is one reason TearDown disposes the uploader.
    void SetUp() override {
        ClientTest::SetUp();
        auto client = http;
        auto api = std::make_shared<HttpCaptureDeliveryApi>([client] { return engine::makeReadyFuture(client); });
        uploader = std::make_shared<PendingCaptureUploader>(
            store, api, [this] { return engine::makeReadyFuture(signedIn); });
    }
    // Disposes the uploader before the base fixture goes, so that no armed retry or running pass
    // outlives the client it sends through.
    void TearDown() override {
        uploader->dispose();
        ClientTest::TearDown();
    }

    // Without an entryId the photo brings its own new observation, keyed "key-" plus the id; with
    // one, newEntry stays empty and the photo is meant for that existing observation. The source
    // file has to be written first because the store is given its path. All photos get the name
    // IMG_1.JPG, which later checks search for.
    PendingCapture queuePhoto(const std::string& id, std::optional<std::string> entryId = std::nullopt,
                              const CaptureOwner& owner = ownerA) {
        const fs::path src = temp / ("src-" + id + ".jpg");
        writeFile(src, "JPEG " + id);
        std::optional<Json> newEntry;
        if (!entryId) newEntry = Json::object({{"captureKey", "key-" + id}, {"text", "Wall crack"}, {"sectionId", "s1"}});
        return awaitStore(store->enqueuePhoto(entryId, id, newEntry, "rec-1", src, std::string("IMG_1.JPG"), owner));
    }
    // Goes straight to the store, not through the uploader, so queueing starts no drain and the
    // test decides when the first attempt happens.
    PendingCapture queueNote(const std::string& id, const CaptureOwner& owner = ownerA) {
        return awaitStore(store->enqueueNote(id, Json::object({{"captureKey", "key-" + id}, {"text", "Loose tile"}}),
                                         "rec-1", owner));
    }
    // Store work runs on a worker thread and needs no virtual time: waiting
    // for it on the real clock alone keeps backoffs where a test put them.
    template <typename T>
    T awaitStore(const engine::Future<T>& future) {
        return testing_support::runUntilComplete(future);
    }
    Json sidecar(const std::string& id) { return readJson(folder / (id + ".json")); }
    // Real-time pumping: virtual time moves only where a test moves it.
    void drain() { testing_support::runUntilComplete(uploader->drain()); }
};

TEST_F(CaptureUploaderTest, PhotoOnANewObservationGoesThroughEveryStepOnce) {
    queuePhoto("p1");
    settle(uploader->drain());
    auto calls = site.calls();
    ASSERT_EQ(calls.size(), 7u);
    // The proxy path ends in a part that the test does not fix, so its prefix is checked here and
    // the line is then replaced by a constant. That lets the whole call list be compared in order.
    EXPECT_EQ(calls[2].rfind("PUT /go-api/s3-objects/upload-proxy/", 0), 0u);
    calls[2] = "PUT upload-proxy";
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "GET /go-api/inspections/rec-1",
                         "POST /go-api/s3-objects/upload-intent",
                         "PUT upload-proxy",
                         "POST /go-api/user/files",
                         "POST /go-api/files/file-1/index",
                         "POST /go-api/inspections/rec-1/actions file_entry",
                         "POST /go-api/assessment-images/img-1/analyze",
                     }));
    // Pins the exact body: sectionId moves out of the queued entry to the top level of the action,
    // while captureKey and text stay inside it. The photo is referred to by the file id that the
    // earlier upload returned.
    EXPECT_EQ(site.actionTexts("file_entry"),
              (std::vector<std::string>{R"({"action":"file_entry","sectionId":"s1","entry":{"captureKey":"key-p1",)"
                                        R"("text":"Wall crack","newPhotos":[{"fileId":"file-1","name":"IMG_1.JPG"}]}})"}));
    auto analysis = backend.requestsTo("POST", "/go-api/assessment-images/img-1/analyze");
    ASSERT_EQ(analysis.size(), 1u);
    Json body = Json::parse(analysis[0].body);
    EXPECT_EQ(body["exifAuthenticity"], 40.0) << "a photo without EXIF tags scores 40";
    EXPECT_EQ(body["fileName"], "IMG_1.JPG");
    // Delivery removes the sidecar and the queued photo; the two lock files stay behind.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".drain.lock", ".lock"}));
    EXPECT_FALSE(uploader->retryScheduled());
}

TEST_F(CaptureUploaderTest, EachAttemptResumesAtTheFirstUnfinishedStep) {
    queuePhoto("p1");
    // A failure the HTTP layer does not retry by itself.
    site.actionReplies.push_back(Reply::json(409, Json::object({{"error", "busy"}})));
    // Real-time pumping only: virtual time must not move while the bytes are hashed.
    testing_support::runUntilComplete(uploader->drain());
    // The 409 hits the filing, after the upload steps. The sidecar therefore already holds fileId,
    // which is what lets the next attempt skip the upload, but has no "attached" yet. The exact
    // epoch matches only while virtual time stands still during the drain.
    Json after1 = sidecar("p1");
    EXPECT_EQ(after1["fileId"], "file-1");
    EXPECT_EQ(after1["attempts"], 1);
    EXPECT_EQ(after1["lastAttemptEpoch"], 1767225600);
    EXPECT_FALSE(after1.contains("attached"));
    EXPECT_NE(after1.value("lastError", "").find("busy"), std::string::npos);
    EXPECT_TRUE(uploader->retryScheduled());

    // The retry comes 30 s later and does not upload the bytes again.
    const auto before = backend.requests().size();
    // One second short of the 30 s wait, so nothing may go out. The failing analysis reply is
    // scripted before the last second passes, because the retry starts as soon as the clock
    // reaches 30 s.
    clock->advance(engine::seconds(29));
    EXPECT_EQ(backend.requests().size(), before);
    site.analysisReplies.push_back(Reply::json(409, Json::object({{"error", "later"}})));
    clock->advance(engine::seconds(1));
    // Reading the photo's metadata yields on the clock (10 ms steps): move
    // time on through those, never as far as the next retry.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        if (sidecar("p1").value("attempts", 0) == 2) return true;
        // A metadata yield is due within 10 ms, whereas the next retry is a minute off. Jumping to
        // whatever timer comes next without this check could run a third attempt before the
        // sidecar of the second is read.
        const auto due = clock->nextDue();
        if (due && *due - clock->monotonicNow() <= engine::milliseconds(10)) clock->advanceToNextTimer();
        return false;
    }));
    Json after2 = sidecar("p1");
    EXPECT_TRUE(after2.value("attached", false));
    EXPECT_EQ(after2["imageId"], "img-1");
    // Two attempts, one upload: the second reused the stored fileId. The filing was sent twice
    // because the first was answered with 409.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/user/files").size(), 1u);
    EXPECT_EQ(site.actionBodies("file_entry").size(), 2u);

    // Landed: only the analysis is repeated, 60 s after the second failure.
    settle(uploader->drainAllDue());
    // drainAllDue does not wait for the backoff, so this is the third attempt. Filings stay at 2
    // because the sidecar says "attached"; analysis goes from 1 (the 409) to 2, and that success
    // removes the sidecar.
    EXPECT_EQ(site.actionBodies("file_entry").size(), 2u);
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessment-images/img-1/analyze").size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "p1.json"));
}

TEST_F(CaptureUploaderTest, PhotoOnAnExistingObservationMarksItDone) {
    site.addEntry(Json::object({{"id", "e1"}, {"status", "OPEN"}, {"updatedAt", "v1"},
                                {"images", Json::array({Json::object({{"id", "old"}, {"name", "IMG_1.JPG"}})})}}));
    queuePhoto("p1", std::string("e1"));
    settle(uploader->drain());
    // The update carries the version read from the record, so that a concurrent change shows up as
    // a conflict. Status is listed in "fields" because it changes from OPEN to DONE; for an
    // observation already done the list is empty, as the next test shows.
    EXPECT_EQ(site.actionTexts("update_entry"),
              (std::vector<std::string>{R"({"action":"update_entry","entryId":"e1","expectedEntryUpdatedAt":"v1",)"
                                        R"("fields":["status"],"entry":{"status":"DONE","newPhotos":[{"fileId":"file-1",)"
                                        R"("name":"IMG_1.JPG"}]}})"}));
    // The new image is the one not there before, though an older one has the same name.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessment-images/img-1/analyze").size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "p1.json"));
}

TEST_F(CaptureUploaderTest, ConflictsAreRetriedAgainstTheLatestVersionFourTimesInAll) {
    struct Case {
        int conflicts;
        bool delivered;
    };
    // Both cases send four updates within a single drain. With 3 conflicts the fourth is accepted
    // and the sidecar goes; with 4 the last one conflicts too and the capture stays queued.
    for (const Case c : {Case{3, true}, Case{4, false}}) {
        site.record()["entries"] = Json::array();
        site.addEntry(Json::object({{"id", "e1"}, {"status", "DONE"}, {"updatedAt", "v1"}, {"images", Json::array()}}));
        site.conflictsLeft = c.conflicts;
        const std::string id = "p" + std::to_string(c.conflicts);
        queuePhoto(id, std::string("e1"));
        // The backend log runs on across the cases, so counts are taken relative to this point and
        // bodies[before] is the first update of this case.
        const auto before = site.actionBodies("update_entry").size();
        settle(uploader->drain(id));
        auto bodies = site.actionBodies("update_entry");
        EXPECT_EQ(bodies.size() - before, 4u) << c.conflicts;
        EXPECT_EQ(bodies[before + 1]["expectedEntryUpdatedAt"], "v1+") << "sent against the conflict's version";
        EXPECT_EQ(bodies[before]["fields"], Json::array()) << "a done observation keeps its status";
        EXPECT_EQ(fs::exists(folder / (id + ".json")), !c.delivered) << c.conflicts;
        // The four conflicting updates together count as one failed attempt, and running out of
        // them is not a refusal, so the capture remains eligible for a retry.
        if (!c.delivered) {
            EXPECT_EQ(sidecar(id)["attempts"], 1);
            EXPECT_FALSE(sidecar(id).contains("rejection"));
        }
    }
}

TEST_F(CaptureUploaderTest, RefusalsAndFailuresTable) {
    // An empty lastErrorPart or an absent reason means that the case does not check that field.
    struct Case {
        std::string note;
        std::function<void()> script;
        bool refused;
        std::string lastErrorPart;
        std::optional<std::string> reason;
    };
    // Refusals are a deleted observation, a 403 and a 423. A 404 bearing the gateway's own HTML
    // page, a 500 and being offline are failures that may pass, so they must not mark the capture
    // as rejected.
    const std::vector<Case> cases = {
        {"observation deleted", [&] { site.addEntry(Json::object({{"id", "gone"}, {"deletedAt", "2026-01-01T00:00:00Z"}})); },
         true, "The observation this photo was taken for was deleted", "entry_deleted"},
        {"403 on filing", [&] { site.actionReplies.push_back(Reply::json(403, Json::object({{"error", "no access"}, {"reason", "locked"}}))); },
         true, "", "locked"},
        {"423 on filing", [&] { site.actionReplies.push_back(Reply::json(423, Json::object({{"error", "signed off"}}))); },
         true, "", std::nullopt},
        {"gateway 404", [&] { site.actionReplies.push_back(Reply::text(404, "<html><title>V1 API - Unified API Gateway</title></html>", "text/html")); },
         false, "", std::nullopt},
        {"500", [&] { site.actionReplies.push_back(Reply::json(500, Json::object({{"error", "boom"}}))); },
         false, "boom", std::nullopt},
        {"offline", [&] { site.offline = true; }, false, "", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "c" + std::to_string(++n);
        c.script();
        // A note has no observation to point at, so the deleted-observation case needs a photo
        // queued for the entry "gone".
        if (c.note == "observation deleted") {
            queuePhoto(id, std::string("gone"));
        } else {
            queueNote(id);
        }
        settle(uploader->drain(id));
        Json after = sidecar(id);
        EXPECT_EQ(after.contains("rejection"), c.refused) << c.note << ": " << after.dump();
        // A refusal leaves the attempt count at 0 and is recorded as "rejection"; a passing
        // failure counts 1 and leaves no rejection.
        EXPECT_EQ(after["attempts"], c.refused ? 0 : 1) << c.note;
        if (!c.lastErrorPart.empty()) {
            EXPECT_NE(after.value("lastError", "").find(c.lastErrorPart), std::string::npos) << c.note;
        }
        if (c.reason) EXPECT_EQ(after.value("rejectionReason", ""), *c.reason) << c.note;
        if (c.refused) {
            // Refused for good: no retry of it until it is resent.
            const auto before = backend.requests().size();
            settle(uploader->drainAllDue());
            EXPECT_EQ(backend.requests().size(), before) << c.note;
        }
        // Rebuilds the capture from its sidecar to discard it, which empties the queue so that
        // later cases see just their own capture.
        settle(uploader->discard(quillory::PendingCapture::fromMap(after)));
        site.offline = false;
        // A failed case leaves its retry armed. Settling moves the virtual clock whenever a
        // reply is slow, so that retry would fire inside the next case and count a second
        // attempt there; a pass over the emptied queue disarms it.
        settle(uploader->drainAllDue());
        EXPECT_FALSE(uploader->retryScheduled()) << c.note;
    }
    EXPECT_TRUE(logs->bufferedRecords().size() > 0);
}

TEST_F(CaptureUploaderTest, NoteIsFiledOnceEvenWhenTheSidecarMissedTheReply) {
    queueNote("n1");
    drain();
    EXPECT_EQ(site.actionTexts("file_entry"),
              (std::vector<std::string>{R"({"action":"file_entry","entry":{"captureKey":"key-n1","text":"Loose tile"}})"}));
    // A note whose filing landed before a kill: the record already holds its capture key.
    queueNote("n2");
    site.addEntry(Json::object({{"id", "e9"}, {"captureKey", "key-n2"}}));
    drain();
    // Still the one filing made for n1. Finding key-n2 in the record is enough to finish n2, so
    // its sidecar is removed without another request to file it.
    EXPECT_EQ(site.actionBodies("file_entry").size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "n2.json"));
}

// An attempt whose filing or update landed but whose reply was lost: the
// next attempts reuse its upload and find the photo on the observation, so the
// observation is filed once and holds the photo once. Among them a sidecar
// damaged on disk, naming neither "entryId" nor "newEntry" (reading allows it).
TEST_F(CaptureUploaderTest, APhotoIsUploadedAndAttachedOnceWhateverTheLostReplies) {
    // In the first two cases no capture key is left to look up in the record, so a landed filing
    // has to be recognised by other means.
    const struct {
        const char* name;
        bool existing;
        std::optional<Json> newEntry;
    } cases[] = {{"neither", false, std::nullopt},
                 {"newEntry without a key", false, Json::object({{"text", "Wall crack"}})},
                 {"a new observation", false, Json::object({{"captureKey", "key-d1"}, {"text", "Wall crack"}})},
                 {"an existing observation", true, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        site.record()["entries"] = Json::array();
        if (c.existing) {
            site.addEntry(Json::object({{"id", "e1"},
                                        {"status", "DONE"},
                                        {"updatedAt", "v1"},
                                        {"images", Json::array({Json::object({{"id", "img-old"}, {"name", "IMG_0.JPG"}})})}}));
        }
        const auto filedBefore = site.actionBodies("file_entry").size();
        const auto updatedBefore = site.actionBodies("update_entry").size();
        // Counts the file registrations logged so far; the comparison adds 0 or 1 per request.
        auto uploads = [&] {
            std::size_t n = 0;
            for (const auto& request : backend.requests()) n += request.path == "/go-api/user/files";
            return n;
        };
        const std::size_t uploadsBefore = uploads();
        // The capture is queued intact and its sidecar then overwritten with the newEntry of the
        // case, which gives the damaged forms a real photo file behind them.
        PendingCapture damaged = queuePhoto("d1", c.existing ? std::optional<std::string>("e1") : std::nullopt);
        damaged.newEntry = c.newEntry;
        awaitStore(store->save(damaged));
        // The first two filings (or updates) land on the server, but their replies are lost.
        site.filedUnanswered = 2;
        site.updatedUnanswered = 2;
        // Lost replies leave the capture queued, so several passes are needed. Five is an upper
        // bound that keeps a capture which never lands from looping forever; the check below then
        // fails.
        for (int attempt = 0; attempt < 5 && fs::exists(folder / "d1.json"); ++attempt) {
            settle(uploader->drainAllDue());
        }
        EXPECT_FALSE(fs::exists(folder / "d1.json"));
        EXPECT_EQ(uploads() - uploadsBefore, 1u);
        EXPECT_EQ(site.actionBodies("file_entry").size() - filedBefore, c.existing ? 0u : 1u);
        EXPECT_EQ(site.actionBodies("update_entry").size() - updatedBefore, c.existing ? 1u : 0u);
        ASSERT_EQ(site.record()["entries"].size(), 1u);
        std::size_t photos = 0;
        // Counts by name, so the older IMG_0.JPG on the existing observation is left out.
        for (const Json& image : site.record()["entries"][0]["images"]) photos += image.value("name", "") == "IMG_1.JPG";
        EXPECT_EQ(photos, 1u) << site.record().dump();
        // Two lost replies were scripted but one action is sent, so a count can be left over.
        // Clearing both keeps it from affecting the next case.
        site.filedUnanswered = 0;
        site.updatedUnanswered = 0;
    }
}

// The pairs sit on either side of each limit: 30 s after one failure, 60 s after two. Doubling on
// from there would give 30 * 64 = 1920 s after seven, yet 480 s is enough, so the wait is capped.
// A last attempt dated in the future counts as due; otherwise a clock set back could hold a
// capture for a long time.
TEST_F(CaptureUploaderTest, BackoffWaitsAndTheShellsDrainTreatsEveryCaptureAsDue) {
    struct Case {
        std::int64_t attempts;
        std::int64_t agoSeconds;
        bool attempted;
    };
    const std::vector<Case> cases = {
        {1, 29, false}, {1, 30, true}, {2, 59, false}, {2, 60, true},
        {7, 479, false}, {7, 480, true}, {3, -3600, true} /* last attempt in the future */,
    };
    for (const auto& c : cases) {
        site.record()["entries"] = Json::array();
        const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
        auto capture = queueNote("b");
        capture.attempts = c.attempts;
        // For {2, 59} this stores a time 59 s ago, one second inside the 60 s wait. The drain
        // below must not move virtual time, or that second would pass and the capture would become
        // due.
        capture.lastAttemptEpoch = now - c.agoSeconds;
        awaitStore(store->save(capture));
        const auto filedBefore = site.actionBodies("file_entry").size();
        drain();
        EXPECT_EQ(site.actionBodies("file_entry").size() > filedBefore, c.attempted) << c.attempts << " / " << c.agoSeconds;
        if (!c.attempted) {
            EXPECT_TRUE(uploader->retryScheduled());
            // Sends the capture despite its wait. It also clears the folder, so the next case can
            // queue under the same id "b".
            testing_support::runUntilComplete(uploader->drainAllDue());
            EXPECT_FALSE(fs::exists(folder / "b.json")) << "the shell's drain sends it at once";
        }
    }
}

TEST_F(CaptureUploaderTest, OnlyTheSignedInOwnersCapturesAreSentOrShown) {
    queueNote("mine", ownerA);
    queueNote("theirs", ownerB);
    const std::string theirsBefore = readFile(folder / "theirs.json");
    drain();
    EXPECT_EQ(site.actionBodies("file_entry").size(), 1u);
    // Compared byte for byte, so even a changed attempt count or timestamp would show.
    EXPECT_EQ(readFile(folder / "theirs.json"), theirsBefore) << "no attempt, failure or refusal";
    auto shown = settle(uploader->items());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(uploader->retryScheduled()) << "another user's capture keeps no timer";

    // An ownerless capture is shown to whoever is signed in and goes out only as theirs, once resent.
    fs::create_directories(folder);
    // Written by hand because the store's enqueue calls take an owner, and this sidecar must have
    // none.
    writeFile(folder / "old.json", R"({"id":"old","kind":"note","recordId":"rec-1","newEntry":{"captureKey":"k-old"}})");
    drain();
    EXPECT_EQ(site.actionBodies("file_entry").size(), 1u);
    shown = settle(uploader->items());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, "old");
    // Resending is what lets the ownerless capture go out, raising the filings from 1 to 2; the
    // plain drain above left it alone.
    settle(uploader->resend(shown[0]));
    EXPECT_EQ(site.actionBodies("file_entry").size(), 2u);

    signedIn = std::nullopt;
    drain();
    // With nobody signed in, the pass sends nothing but keeps a timer, so delivery can go on after
    // a sign-in. This differs from the case above, where a known user simply has nothing of their
    // own waiting.
    EXPECT_TRUE(uploader->retryScheduled());
    EXPECT_TRUE(settle(uploader->items()).empty());
    signedIn = ownerB;
    drain();
    EXPECT_EQ(site.actionBodies("file_entry").size(), 3u);
    EXPECT_FALSE(fs::exists(folder / "theirs.json"));
}

TEST_F(CaptureUploaderTest, AnotherInstancesDrainAndDisposeStopAttempts) {
    queueNote("n1");
    fs::create_directories(folder);
    // flock belongs to the open file description, so a second open of the lock file conflicts even
    // within one process and can stand in for another instance. The descriptor must stay open
    // until the drain has been checked, since closing it releases the lock.
    const int other = ::open((folder / ".drain.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    drain();
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(uploader->retryScheduled());
    ::close(other);
    // The lock is free again by now, so dispose alone accounts for the silence that follows:
    // neither the armed retry, well overdue after 60 s, nor an explicit drain sends anything.
    uploader->dispose();
    clock->advance(engine::seconds(60));
    settle(uploader->drainAllDue());
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(fs::exists(folder / "n1.json"));
}

TEST_F(CaptureUploaderTest, ADiscardStopsTheAttemptUnderWayAndItsLateReplyChangesNothing) {
    const struct {
        const char* name;
        bool photo;
        // Which request the discard finds in flight, and how it is answered after.
        bool heldAtFiling;
        bool lateFailure;
    } cases[] = {
        {"photo, reading the record", true, false, false},
        {"note, filing, answered", false, true, false},
        {"photo, filing, answered", true, true, false},
        {"photo, filing, failed", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index comes from the distance between c and the start of the array, which works
        // because the loop binds c by reference.
        const std::string id = std::string(c.photo ? "p-" : "n-") + std::to_string(&c - cases);
        const PendingCapture capture = c.photo ? queuePhoto(id) : queueNote(id);
        (c.heldAtFiling ? site.actionReplies : site.getReplies).push_back(Reply::never());
        const auto before = backend.requests().size();
        auto pass = uploader->drain();
        ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
        const auto sent = backend.requests().size();
        // Shows that the discard lands at the intended step. Held at the record read, 1 request is
        // out; a note held at filing has 2, the read and the filing; a photo has 6, with the four
        // upload and index calls in between.
        EXPECT_EQ(sent - before, c.heldAtFiling ? (c.photo ? 6u : 2u) : 1u);

        // The discard has to complete while the request is still unanswered, since the reply is
        // released just after it. A discard that waited for the running attempt would hang here.
        awaitStore(uploader->discard(capture));
        backend.releasePending(c.lateFailure ? Reply::json(409, Json::object({{"error", "busy"}}))
                                             : Reply::json(200, site.record()));
        testing_support::runUntilComplete(pass);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(backend.requests().size(), sent) << "nothing more is sent for it";
        // A late 409 would normally be saved as a failed attempt and a late success would update
        // the sidecar; either write would bring the discarded capture back.
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".drain.lock", ".lock"})) << "nor written back";
        EXPECT_FALSE(uploader->retryScheduled());
        testing_support::runUntilComplete(uploader->drainAllDue());
        EXPECT_EQ(backend.requests().size(), sent);
    }
}

TEST_F(CaptureUploaderTest, EveryCaptureRefusedMeansNoPassAndNoTimer) {
    auto capture = queueNote("n1");
    // Saves the refusal directly, without a server reply. The drain must then send nothing at all,
    // not even the read of the record.
    awaitStore(store->save(capture.refused("The server said no", std::nullopt)));
    drain();
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_FALSE(uploader->retryScheduled());
}

TEST_F(CaptureUploaderTest, EnqueueDuringADrainRunsOneMorePass) {
    queueNote("n1");
    // Holding the first read of the record keeps the pass for n1 open while p2 is queued.
    site.getReplies.push_back(Reply::never());
    auto first = uploader->drain();
    ASSERT_TRUE(backend.waitForRequests(1));
    const fs::path src = temp / "later.jpg";
    writeFile(src, "JPEG later");
    auto photo = vondi::LocalPlatformFile::fromBytes(vondi::Bytes{'x'}, "later.jpg", src.string());
    int changes = 0;
    auto subscription = uploader->changes().listen([&](const std::monostate&) { ++changes; });
    // This goes through the uploader, which takes a platform file, queues from its path and names
    // the copy after the capture id, hence p2.jpg and not later.jpg.
    auto queued = settle(uploader->enqueuePhoto(std::nullopt, "p2", Json::object({{"captureKey", "k2"}}), photo, "rec-1"));
    EXPECT_EQ(queued.fileName, "p2.jpg");
    backend.releasePending(Reply::json(200, site.record()));
    settle(first);
    // The first drain began before p2 existed, and the test starts no other. Pumping on lets the
    // extra pass triggered by the enqueue finish, which makes two filings in all.
    testing_support::pumpUntilIdle();
    EXPECT_GT(changes, 0);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".drain.lock", ".lock"}));
    EXPECT_EQ(site.actionBodies("file_entry").size(), 2u);

    // A file held just in memory has no path to queue from, so the enqueue fails with a message.
    auto pathless = vondi::LocalPlatformFile::fromBytes(vondi::Bytes{'x'}, "memory.jpg");
    EXPECT_EQ(testing_support::settledFailureText(*clock, uploader->enqueuePhoto(std::nullopt, "p3", Json::object({{"captureKey", "k3"}}), pathless, "rec-1")),
              "The photo has no file to queue");
}

}  // namespace
