/*
 * Runs the recording uploader from queue to delivery against fake identity, storage and backend
 * servers on a virtual clock. A typical test chooses the summarize answer, queues a recording,
 * drains, and then checks the stored object, the request body, the sidecar left in the queue and
 * the receipt. The fixture's fields steer the uploader's callbacks while a test runs: who is
 * signed in, how filing answers and when a release may finish. Retries happen when a test advances
 * the clock past the wait and pumps the loop. Two plain tests at the end check speaker numbers and
 * the rules for refusals without the fixture.
 */
#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/tests/queue/recq_test_support.h"
#include "app/services/records/upload_backoff.h"
#include "testing/fake_backend.h"
#include "testing/fake_cloud_storage.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/storage/cloud_storage_client.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;
using namespace recq_testing;
using testing_support::FakeBackend;
using testing_support::FakeIdentity;
using testing_support::FakeIdentityPool;
using testing_support::FakeStorage;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;
using vondi::Json;


// Members are built in the order they are declared and destroyed in reverse, so that order
// matters: the pool needs idp, the storage needs the pool, and the store needs the scratch path.
// The log and the folder outlive the store and the uploader.
class RecordingUploader : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    ScratchFolder scratch;
    LogLines logs;
    FakeIdentity idp;
    FakeIdentityPool pool{idp};
    FakeStorage storage{pool};
    FakeBackend backend;
    std::shared_ptr<vondi::identity::UserPoolClient> userPool;
    std::shared_ptr<PendingRecordingStore> store =
        std::make_shared<PendingRecordingStore>(scratch.path() + "/voice_records/pending");
    std::shared_ptr<PendingRecordingUploader> uploader;

    // Who the uploader sees as signed in; empty for nobody.
    std::string user = "ann-sub";
    std::vector<std::string> calls;  // fileEntry, findFiledEntry, releaseEntry as they happen
    std::optional<std::string> filedEntry;  // what findFiledEntry answers
    // When set, fileEntry throws it after noting the call, which is how a test makes filing fail
    // in a chosen way.
    std::exception_ptr filingError;
    // While set, releasing an observation waits for it.
    std::optional<engine::Completer<void>> releaseGate;
    // Counts the drains that ran inside the delivery hold. A test's direct call to drain does not
    // raise it.
    int holds = 0;

    // Settings and the signed-in client go in before the uploader is made, so it starts with the
    // fakes behind it. The fake backend's address replaces the production one, which goes with the
    // "prod" environment given in makeUploader.
    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);

        idp.addUser({.email = annEmail, .password = password});
        storage.addBucket(bucket, region);
        vondi::identity::UserPoolClientSettings users;
        users.serviceUrl = idp.serviceUrl();
        users.userPoolId = FakeIdentity::userPoolId;
        users.appClientId = FakeIdentity::appClientId;
        users.hostedDomain = idp.hostedDomain();
        users.redirectUri = "http://127.0.0.1:0/auth/callback";
        userPool = vondi::identity::UserPoolClient::create(
            users, std::make_shared<vondi::identity::InMemoryCredentialStore>());
        vondi::IdentityClient::setInstance(userPool);
        // A fatal failure here ends SetUp before the uploader exists. GoogleTest still calls
        // TearDown then, which is why TearDown checks the pointer.
        ASSERT_TRUE(runUntilComplete(userPool->signIn(annEmail, password)).isSignedIn);
        vondi::CloudStorageSettings s;
        s.identityPool = {pool.serviceUrl(), FakeIdentityPool::identityPoolId, pool.loginProvider()};
        s.bucket = bucket;
        s.region = region;
        s.endpoint = storage.endpoint();
        vondi::StorageClient::setInstance(vondi::CloudStorageClient::create(s));
        uploader = makeUploader();
    }

    void TearDown() override {
        // The uploader stops before the clients are taken away, so no attempt begins without them.
        if (uploader) uploader->dispose();
        vondi::StorageClient::setInstance(nullptr);
        vondi::IdentityClient::setInstance(nullptr);
        vondi::Config::resetForTesting();
        setQueueStepHook(nullptr);
    }

    // The callbacks capture the fixture and read its fields when they are called, so a test can
    // change user or filingError after the uploader is made. They must not run once the fixture is
    // gone.
    std::shared_ptr<PendingRecordingUploader> makeUploader() {
        PendingRecordingUploaderDeps deps;
        deps.store = store;
        // Has to equal the environment in the owner that queue() fills in. A recording for another
        // environment is passed over, as ann-test is in the owner test below.
        deps.environment = "prod";
        deps.bucket = [] { return std::string(bucket); };
        deps.userId = [this]() -> engine::Future<std::optional<std::string>> {
            // An empty name becomes no value, which the uploader takes as signed out.
            co_return user.empty() ? std::nullopt : std::optional<std::string>(user);
        };
        // The token names the user, so a test can tell from the Authorization header whose session
        // sent a request.
        deps.accessToken = [this]() -> engine::Future<std::string> { co_return "token-of-" + user; };
        deps.fileEntry = [this](PendingRecording r) -> engine::Future<std::string> {
            calls.push_back("fileEntry " + r.uuid);
            if (filingError) std::rethrow_exception(filingError);
            co_return "entry-" + r.uuid;
        };
        deps.findFiledEntry = [this](PendingRecording r) -> engine::Future<std::optional<std::string>> {
            calls.push_back("findFiledEntry " + r.uuid);
            co_return filedEntry;
        };
        deps.releaseEntry = [this](PendingRecording r) -> engine::Future<void> {
            // The call is noted before the wait on the gate, so a test can see that the release
            // has begun while it is still held open.
            calls.push_back("releaseEntry " + r.recordEntryUid.value_or("?"));
            if (releaseGate) co_await releaseGate->future();
        };
        deps.hold = [this](std::function<engine::Future<void>()> action) -> engine::Future<void> {
            ++holds;
            co_await action();
        };
        return PendingRecordingUploader::create(std::move(deps));
    }

    // Puts a new recording through the real enqueue, filling in ann as the owner and the virtual
    // now as the creation time where the test gave none. If enqueueing fails, the test is marked
    // failed and gets an empty recording.
    PendingRecording queue(RecordingEnqueueRequest request, std::size_t size = 300) {
        const std::string source = scratch / (request.uuid + "-source.m4a");
        // The seed depends on the length of the uuid: "u1" has two characters, so its bytes start
        // at 'c'. Uuids of equal length get equal contents.
        writeFile(source, audioBytes(size, static_cast<char>('a' + request.uuid.size())));
        request.source = source;
        if (!request.owner) request.owner = QueueOwner{"ann-sub", "prod"};
        if (request.createdAtEpoch == 0) request.createdAtEpoch = nowEpoch();
        auto queued = runUntilComplete(store->enqueue(std::move(request)));
        EXPECT_TRUE(queued.has_value());
        return queued.value_or(PendingRecording{});
    }
    // Adds audio the listing adopts (no owner).
    void strayAudio(const std::string& name) {
        // The audio is written straight into the queue folder with no sidecar, so the listing must
        // make up the entry. Its uuid is the name without the extension: "adopted.m4a" becomes
        // "adopted".
        ensureQueueFolder(store->directory());
        writeFile(store->directory() + "/" + name, audioBytes(200));
    }
    // The result is the number of recordings still waiting for the current user, not the number
    // sent. Refused recordings and those of other owners are left out while someone is signed in.
    int drain(PendingRecordingUploader::DrainOptions options = {}) {
        return runUntilComplete(uploader->drain(std::move(options)));
    }
    std::vector<PendingRecording> listed() { return runUntilComplete(store->list()); }
    // Reads the queue again from disk, so a test sees what was saved and not an older copy it
    // holds. No value means the recording has left the queue.
    std::optional<PendingRecording> sidecarOf(const std::string& uuid) {
        for (auto& r : listed()) {
            if (r.uuid == uuid) return r;
        }
        return std::nullopt;
    }
    // What the summarize request gets next (one route, its answer replaced).
    std::shared_ptr<Reply> summarizeReply;
    void answerSummarize(Reply reply) {
        // The route is added once and shares this slot. Later calls change the slot's content, so
        // requests that arrive afterwards get the new answer, while one already being held is not
        // affected.
        if (!summarizeReply) {
            summarizeReply = std::make_shared<Reply>(reply);
            backend.on("POST", "/go-api/records/summarize",
                       [slot = summarizeReply](const LoggedRequest&) { return *slot; });
        }
        *summarizeReply = std::move(reply);
    }
    std::vector<LoggedRequest> summarizeRequests() { return backend.requestsTo("POST", "/go-api/records/summarize"); }
    // Lists upload attempts in order as the key followed by the storage's verdict, so a refused
    // upload shows up as well as an accepted one.
    std::vector<std::string> putKeys() {
        std::vector<std::string> out;
        for (const auto& check : storage.checks()) {
            if (check.method == "PUT") out.push_back(check.key + " " + check.outcome);
        }
        return out;
    }
};

TEST_F(RecordingUploader, DeliversTheAudioThenTheSummarizeRequestAndEmptiesTheQueue) {
    answerSummarize(Reply::json(200, Json{{"assessment_file_uid", "af-1"}}));
    // The two segments cover what the transcript must even out: a label or a number as the
    // speaker, startTime or start, and a missing text, which becomes an empty string.
    const auto recording = queue({.uuid = "u1",
                                  .durationSec = 12,
                                  .segments = {Json{{"speaker", "SPEAKER_02"}, {"text", "hello"}, {"startTime", 1.5}},
                                               Json{{"speaker", 0}, {"start", 3}}}});
    std::vector<int> counts;
    auto subscription = uploader->pendingCountStream().listen([&](const PendingUploadCount& n) { counts.push_back(n.count); });

    EXPECT_EQ(drain({.dueNow = "u1"}), 0);
    EXPECT_EQ(putKeys(), (std::vector<std::string>{"files/ann-sub/records/u1.m4a ok"})) << logs.all();
    EXPECT_EQ(storage.object(bucket, "files/ann-sub/records/u1.m4a"), audioBytes(300, 'c'));
    ASSERT_EQ(summarizeRequests().size(), 1u);
    const LoggedRequest request = summarizeRequests()[0];
    EXPECT_EQ(request.header("Authorization"), std::string("Bearer token-of-ann-sub"));
    EXPECT_EQ(request.header("Content-Type"), std::string("application/json"));
    // The transcript travels as a string inside the JSON body and is compared as exact text, so
    // key order and number form count. "SPEAKER_02" becomes 2, and speakers 2 and 0 make a
    // speakerCount of 2, not the highest number plus one.
    const std::string transcript =
        "{\"version\":1,\"segments\":[{\"speaker\":2,\"text\":\"hello\",\"start\":1.5},"
        "{\"speaker\":0,\"text\":\"\",\"start\":3}],\"speakerCount\":2,\"durationSec\":12}";
    EXPECT_EQ(request.body, (Json{{"s3_bucket", bucket},
                                 {"s3_key_audio", "files/ann-sub/records/u1.m4a"},
                                 {"transcript_json", transcript}}
                                .dump()));
    EXPECT_TRUE(listed().empty());
    const auto receipt = uploader->receiptFor("u1");
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->outcome, UploadOutcome::succeeded);
    EXPECT_EQ(receipt->assessmentFileUid, "af-1");
    EXPECT_TRUE(logs.has("[PendingRecordings] Delivered u1 (assessmentFileUid=af-1)"));
    EXPECT_TRUE(logs.has("[PendingRecordings] Draining 1 pending recording(s)"));
    // Count events arrive through the loop, so it has to run dry before the list is compared. A
    // single 0 means that no count was announced while the recording was still on its way.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(counts, std::vector<int>{0});
    EXPECT_FALSE(uploader->retryScheduled());
    (void)recording;
}

// A retry stays queued with one attempt more, a refusal stays queued with its attempts unchanged,
// and a success leaves the queue. A 404 can go either way: the gateway's own page means retry,
// other text means refusal.
TEST_F(RecordingUploader, SummarizeRepliesDecideBetweenDoneRetryAndRefused) {
    struct Case {
        const char* name;
        Reply reply;
        UploadOutcome outcome;
        std::string lastError;  // or the rejection for refused ones
        std::optional<std::string> reason;
    };
    const std::string gatewayPage = "<html><h1>V1 API - Unified API Gateway</h1>Not Found</html>";
    std::vector<Case> cases;
    cases.push_back({"500", Reply::text(500, "boom"), UploadOutcome::retry, "summarize returned 500: boom", {}});
    cases.push_back({"423 with error and reason",
                     Reply::json(423, Json{{"error", "Record is locked"}, {"reason", "locked"}}), UploadOutcome::rejected,
                     "The server rejected this recording (HTTP 423: Record is locked)", "locked"});
    cases.push_back({"404 not JSON", Reply::text(404, "no such thing"), UploadOutcome::rejected,
                     "The server rejected this recording (HTTP 404: no such thing)", {}});
    cases.push_back({"gateway 404", Reply::text(404, gatewayPage, "text/html"), UploadOutcome::retry,
                     "summarize returned 404: " + gatewayPage, {}});
    cases.push_back({"201 without JSON", Reply::text(201, "ok"), UploadOutcome::succeeded, "", {}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the list makes the uuid, "c0" to "c4", so no receipt can be mistaken for
        // that of an earlier case.
        const std::string uuid = std::string("c") + std::to_string(&c - cases.data());
        answerSummarize(c.reply);
        queue({.uuid = uuid});
        drain({.dueNow = uuid});
        EXPECT_EQ(uploader->receiptFor(uuid)->outcome, c.outcome);
        const auto after = sidecarOf(uuid);
        if (c.outcome == UploadOutcome::succeeded) {
            // A 201 whose body is not JSON still counts as delivered. The receipt then simply has
            // no file uid.
            EXPECT_FALSE(after);
            EXPECT_FALSE(uploader->receiptFor(uuid)->assessmentFileUid);
            continue;
        }
        ASSERT_TRUE(after);
        if (c.outcome == UploadOutcome::retry) {
            EXPECT_EQ(after->attempts, 1);
            EXPECT_EQ(after->lastAttemptEpoch, nowEpoch());
            EXPECT_EQ(after->lastError, c.lastError);
            EXPECT_FALSE(after->isRefused());
        } else {
            EXPECT_EQ(after->attempts, 0);
            EXPECT_EQ(after->rejection, c.lastError);
            EXPECT_EQ(after->lastError, c.lastError);
            EXPECT_EQ(after->rejectionReason, c.reason);
            EXPECT_EQ(uploader->receiptFor(uuid)->message, c.lastError);
        }
        // Takes the leftover out, so the next case starts with an empty queue.
        runUntilComplete(store->remove(*after));
    }
}

TEST_F(RecordingUploader, ASiteVisitRecordingIsFiledOnceThenUploadedUnderInspection) {
    answerSummarize(Reply::json(200, Json::object()));
    queue({.uuid = "s1", .inspectionRecordUid = "rec-1", .newEntry = Json{{"captureKey", "ck-1"}}});
    // Filing comes before the upload, so a failed upload leaves a recording that is already filed.
    // The new entry's uid must be saved by then, or the next attempt would file it twice.
    storage.failUploads(500, "InternalError");
    EXPECT_EQ(drain({.dueNow = "s1"}), 1);
    // The lookup comes first and finds nothing, so the observation is filed.
    EXPECT_EQ(calls, (std::vector<std::string>{"findFiledEntry s1", "fileEntry s1"}));
    auto after = sidecarOf("s1");
    EXPECT_EQ(after->recordEntryUid, "entry-s1");
    EXPECT_EQ(after->attempts, 1);
    EXPECT_TRUE(summarizeRequests().empty());

    // The next attempt, after its wait, does not file again.
    clock->advance(std::chrono::seconds(30));
    testing_support::pumpUntil([&] { return !summarizeRequests().empty(); });
    EXPECT_EQ(calls.size(), 2u);
    ASSERT_EQ(summarizeRequests().size(), 1u);
    EXPECT_EQ(summarizeRequests()[0].body, (Json{{"s3_bucket", bucket},
                                                {"s3_key_audio", "files/ann-sub/inspection/s1.m4a"},
                                                {"inspection_record_uid", "rec-1"},
                                                {"record_entry_uid", "entry-s1"}}
                                               .dump()));
    EXPECT_EQ(holds, 1);  // the retry timer drains inside the delivery hold
    EXPECT_TRUE(testing_support::pumpUntil([&] { return listed().empty(); }));
}

TEST_F(RecordingUploader, AnObservationFiledBeforeACrashIsBoundNotFiledAgain) {
    answerSummarize(Reply::json(200, Json::object()));
    // Stands for a filing that succeeded although the queue never stored its uid. The lookup
    // returns the entry, so fileEntry must not appear among the calls.
    filedEntry = "entry-found";
    queue({.uuid = "s2", .inspectionRecordUid = "rec-1", .newEntry = Json{{"captureKey", "ck-2"}}});
    drain({.dueNow = "s2"});
    EXPECT_EQ(calls, (std::vector<std::string>{"findFiledEntry s2"}));
    ASSERT_EQ(summarizeRequests().size(), 1u);
    EXPECT_NE(summarizeRequests()[0].body.find("\"record_entry_uid\":\"entry-found\""), std::string::npos);
}

// Losing the network or meeting the gateway's 404 says nothing about the recording, so those
// failures are retried. A 403 refuses it, and the reason is read from the JSON body carried by the
// error.
TEST_F(RecordingUploader, FilingFailuresRetryOrRefuseByTheirKind) {
    const std::string gateway = std::string("<h1>") + vondi::kGatewayNotFoundText + "</h1>";
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool refused;
    };
    const std::vector<Case> cases{
        {"offline", std::make_exception_ptr(vondi::NetworkError("No connection", "NETWORK_ERROR")), false},
        {"gateway 404", std::make_exception_ptr(vondi::ApiError("Not found", "HTTP_404", gateway)), false},
        {"403", std::make_exception_ptr(vondi::AuthorizationError("Forbidden", "FORBIDDEN", "{\"reason\":\"gone\"}")),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filingError = c.error;
        // The first letters o, g and 4 make the uuids differ. Recordings from earlier cases stay
        // queued, but their wait has not passed because the clock stands still.
        const std::string uuid = std::string("f-") + c.name[0];
        queue({.uuid = uuid, .inspectionRecordUid = "rec-1", .newEntry = Json{{"captureKey", uuid}}});
        drain({.dueNow = uuid});
        const auto after = *sidecarOf(uuid);
        EXPECT_FALSE(after.recordEntryUid);
        EXPECT_EQ(after.isRefused(), c.refused);
        if (c.refused) {
            EXPECT_EQ(after.rejection, "The server rejected this recording (Forbidden)");
            EXPECT_EQ(after.rejectionReason, "gone");
        } else {
            EXPECT_EQ(after.attempts, 1);
            EXPECT_TRUE(after.lastError->rfind("filing its observation failed: ", 0) == 0) << *after.lastError;
        }
    }
    // Summarizing needs the entry, so no case may get as far as that request.
    EXPECT_TRUE(summarizeRequests().empty());
}

TEST_F(RecordingUploader, ABriefingIsNeverFiledAndPlainRecordingsGoWithoutTranscript) {
    answerSummarize(Reply::json(200, Json::object()));
    // The creation times 100 and 200 settle which recording goes first, so the requests can be
    // checked by position. Without them both would carry the same virtual second.
    queue({.uuid = "b1", .createdAtEpoch = 100, .inspectionRecordUid = "rec-1", .newEntry = Json{{"captureKey", "k"}},
           .inspectionBriefing = true});
    queue({.uuid = "a1", .createdAtEpoch = 200, .recordEntryUid = "e-9", .assessmentUid = "as-1"});
    drain({.everyWaitingDue = true});
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(summarizeRequests().size(), 2u);
    // A briefing goes under records and drops the inspection uid and the new entry it was queued
    // with. The other recording already has an entry, so it goes under inspection without being
    // filed.
    EXPECT_EQ(summarizeRequests()[0].body, (Json{{"s3_bucket", bucket},
                                                {"s3_key_audio", "files/ann-sub/records/b1.m4a"},
                                                {"inspection_briefing", true}}
                                               .dump()));
    EXPECT_EQ(summarizeRequests()[1].body, (Json{{"s3_bucket", bucket},
                                                {"s3_key_audio", "files/ann-sub/inspection/a1.m4a"},
                                                {"assessment_uid", "as-1"},
                                                {"record_entry_uid", "e-9"}}
                                               .dump()));
}

TEST_F(RecordingUploader, WaitsFollowTheBackoff) {
    answerSummarize(Reply::json(200, Json::object()));
    const std::int64_t now = nowEpoch();
    struct Case {
        const char* uuid;
        std::int64_t attempts;
        std::int64_t lastAttempt;
        bool attempted;
    };
    // Each pair sits on either side of a limit: one attempt waits 30 seconds and seven wait 480,
    // so 29 and 479 are too early. A last attempt in the future counts as due, so a clock set back
    // can't block a recording. One that was never tried is due at once.
    const std::vector<Case> cases{
        {"w29", 1, now - 29, false}, {"w30", 1, now - 30, true},   {"w7a", 7, now - 479, false},
        {"w7b", 7, now - 480, true}, {"wfut", 3, now + 3600, true}, {"wnew", 0, 0, true},
    };
    for (const auto& c : cases) {
        auto r = queue({.uuid = c.uuid});
        r.attempts = c.attempts;
        r.lastAttemptEpoch = c.lastAttempt;
        // Writes the made-up history over the sidecar that enqueue saved, which spares the test
        // real failures and waits.
        PendingRecordingStore::Sync::write(store->directory(), r);
    }
    // The two left waiting are w29 and w7a.
    EXPECT_EQ(drain(), 2);
    for (const auto& c : cases) EXPECT_EQ(!sidecarOf(c.uuid).has_value(), c.attempted) << c.uuid;

    // The shell's drain sends every waiting recording at once.
    EXPECT_EQ(drain({.everyWaitingDue = true}), 0);
    EXPECT_TRUE(listed().empty());
    // The wait stops growing at 480 seconds: five attempts are not due after 479, and nine are due
    // after 480.
    EXPECT_FALSE(UploadBackoff::isDue(5, now - 479, now));
    EXPECT_TRUE(UploadBackoff::isDue(9, now - 480, now));
}

TEST_F(RecordingUploader, DrainsDuringAPassFoldIntoOneFollowUp) {
    // An answer that never comes keeps the first pass open at its summarize request, which gives
    // the test time to queue more work behind it.
    answerSummarize(Reply::never());
    queue({.uuid = "p1"});
    auto first = uploader->drain({.dueNow = "p1"});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Queued while the pass runs; its wait has not passed, but dueNow sends it.
    auto later = queue({.uuid = "p2"});
    later.attempts = 1;
    later.lastAttemptEpoch = nowEpoch();
    PendingRecordingStore::Sync::write(store->directory(), later);
    // The middle call names p2 and the ones around it name nothing. Merging the three must keep
    // that name, because p2's own wait has only just begun.
    auto a = uploader->drain();
    auto b = uploader->drain({.dueNow = "p2"});
    auto c = uploader->drain();
    // The new answer is in place before the held request is let go. The follow-up could otherwise
    // meet the silent reply and never end.
    answerSummarize(Reply::json(200, Json::object()));
    backend.releasePending(Reply::json(200, Json::object()));
    EXPECT_EQ(runUntilComplete(first), 0);
    EXPECT_EQ(runUntilComplete(c), 0);
    // Both can be read without running the loop again, because they finish with the same follow-up
    // as c. Two requests in all show one delivery each for p1 and p2.
    EXPECT_EQ(a.value(), 0);
    EXPECT_EQ(b.value(), 0);
    EXPECT_EQ(summarizeRequests().size(), 2u);
    EXPECT_TRUE(listed().empty());
}

TEST_F(RecordingUploader, OnlyTheSignedInOwnersRecordingsAreSentOrCounted) {
    answerSummarize(Reply::json(200, Json::object()));
    // Four cases share the queue: ann's own, bob's, ann's in another environment, and audio with
    // no owner.
    const auto annsOwn = queue({.uuid = "ann1"});
    queue({.uuid = "bob1", .owner = QueueOwner{"bob-sub", "prod"}});
    queue({.uuid = "ann-test", .owner = QueueOwner{"ann-sub", "test"}});
    strayAudio("adopted.m4a");

    user = "bob-sub";
    std::vector<int> counts;
    auto subscription = uploader->pendingCountStream().listen([&](const PendingUploadCount& n) { counts.push_back(n.count); });
    EXPECT_EQ(drain({.everyWaitingDue = true}), 0);
    EXPECT_EQ(putKeys(), (std::vector<std::string>{"files/bob-sub/records/bob1.m4a ok"}));
    // The whole record is compared, so not even an attempt or an error may be written to a
    // recording that belongs to someone else.
    EXPECT_EQ(sidecarOf("ann1"), annsOwn);
    std::vector<std::string> visible;
    for (const auto& r : runUntilComplete(uploader->visibleItems())) visible.push_back(r.uuid);
    // Ownerless audio is shown to bob but was neither sent nor counted by his drain. It waits for
    // someone to send it on purpose.
    EXPECT_EQ(visible, (std::vector<std::string>{"adopted"}));

    // A re-send makes the recovered recording the sender's.
    const auto adopted = *sidecarOf("adopted");
    EXPECT_EQ(runUntilComplete(uploader->resend(adopted, false)), 0);
    EXPECT_EQ(putKeys().back(), "files/bob-sub/records/adopted.m4a ok");

    // Signed out: nothing is attempted, and the retry timer keeps trying.
    user.clear();
    // With nobody signed in, ann1 and ann-test both count as waiting. Once ann is back the drain
    // returns 0, although ann-test is still in the folder, because it belongs to another
    // environment.
    EXPECT_EQ(drain({.everyWaitingDue = true}), 2);
    EXPECT_EQ(uploader->receiptFor("ann1")->outcome, UploadOutcome::notReady);
    EXPECT_TRUE(logs.has("[PendingRecordings] Not signed in; deferring ann1.m4a"));
    EXPECT_TRUE(uploader->retryScheduled());

    user = "ann-sub";
    EXPECT_EQ(drain({.everyWaitingDue = true}), 0);
    EXPECT_EQ(putKeys().back(), "files/ann-sub/records/ann1.m4a ok");
    EXPECT_EQ(summarizeRequests().back().header("Authorization"), std::string("Bearer token-of-ann-sub"));
    EXPECT_TRUE(sidecarOf("ann-test").has_value());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(counts.front(), 0);
}

TEST_F(RecordingUploader, AnEmptyQueueLeavesNoTimerAndAHeldDrainLockSkipsThePass) {
    std::vector<int> counts;
    auto subscription = uploader->pendingCountStream().listen([&](const PendingUploadCount& n) { counts.push_back(n.count); });
    EXPECT_EQ(drain(), 0);
    EXPECT_FALSE(uploader->retryScheduled());

    answerSummarize(Reply::json(200, Json::object()));
    queue({.uuid = "l1"});
    // Plays a second drainer by taking the lock first. The pass must then send nothing, yet still
    // report the waiting recording and set the timer, or the recording would be stranded once the
    // lock is free.
    auto other = FolderLock::tryAcquire(store->directory(), kDrainLockName);
    ASSERT_TRUE(other);
    EXPECT_EQ(drain({.everyWaitingDue = true}), 1);
    EXPECT_TRUE(summarizeRequests().empty());
    EXPECT_TRUE(uploader->retryScheduled());
    other->release();
    clock->advance(std::chrono::seconds(30));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return listed().empty(); }));
    testing_support::pumpUntilIdle();
    // 0 comes from the empty drain, 1 from the pass that was skipped and the last 0 from the
    // delivery after the timer fired.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 0}));
}

TEST_F(RecordingUploader, AnUploadThatHangsTimesOutAfter120Seconds) {
    answerSummarize(Reply::json(200, Json::object()));
    storage.holdUploads(true);
    queue({.uuid = "t1"});
    auto pass = uploader->drain({.dueNow = "t1"});
    // The upload must have reached the storage before the clock moves. Advancing earlier would use
    // up the 120 seconds before the limit had begun to run.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return storage.heldUploadCount() == 1; }));
    clock->advance(std::chrono::seconds(120));
    EXPECT_EQ(runUntilComplete(pass), 1);
    EXPECT_EQ(sidecarOf("t1")->lastError, "timed out: timed out");
    EXPECT_TRUE(logs.has("[PendingRecordings] Upload timed out for t1: timed out: timed out"));
    storage.holdUploads(false);
}

TEST_F(RecordingUploader, DiscardReleasesOnlyAWaitingRecordingsObservation) {
    auto waiting = queue({.uuid = "d1", .inspectionRecordUid = "rec", .recordEntryUid = "e-1"});
    // markRejected returns the updated record, and that one is passed to discard. The queued copy
    // would still look like a waiting recording.
    auto refused = runUntilComplete(
        store->markRejected(queue({.uuid = "d2", .inspectionRecordUid = "rec", .recordEntryUid = "e-2"}), "no", {}));
    runUntilComplete(uploader->discard(waiting));
    runUntilComplete(uploader->discard(refused));
    // Both recordings leave the queue, but e-2 stays because its recording was refused.
    EXPECT_EQ(calls, (std::vector<std::string>{"releaseEntry e-1"}));
    EXPECT_TRUE(listed().empty());
}

TEST_F(RecordingUploader, ADiscardStopsTheUploadInFlightAndEveryLaterAttempt) {
    answerSummarize(Reply::json(200, Json::object()));
    storage.holdUploads(true);
    const auto recording = queue({.uuid = "w1"});
    auto pass = uploader->drain({.dueNow = "w1"});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return storage.heldUploadCount() == 1; }));
    // The discard finishes while the upload is still held, so the pass finds its recording gone
    // when the storage answers.
    runUntilComplete(uploader->discard(recording));
    // Had the upload gone on, its answer would lead to the summarize request.
    storage.releaseHeldUploads();
    EXPECT_EQ(runUntilComplete(pass), 0);
    EXPECT_EQ(drain({.everyWaitingDue = true}), 0);
    EXPECT_TRUE(summarizeRequests().empty());
    EXPECT_TRUE(listed().empty()) << "a failure note must not bring the sidecar back";
    // A discarded recording ends with no receipt at all, neither success nor failure, and the pass
    // reports nothing waiting.
    EXPECT_FALSE(uploader->receiptFor("w1"));
    EXPECT_FALSE(uploader->retryScheduled());
}

TEST_F(RecordingUploader, ARetryDueWhileADiscardIsUnderWaySendsNothing) {
    // The first attempt has to fail, because that is what sets the retry timer this test plays
    // against the discard.
    answerSummarize(Reply::json(500, Json::object()));
    const auto recording = queue({.uuid = "w2", .inspectionRecordUid = "rec", .recordEntryUid = "e-2"});
    EXPECT_EQ(drain({.dueNow = "w2"}), 1);
    ASSERT_TRUE(uploader->retryScheduled());
    answerSummarize(Reply::json(200, Json::object()));
    // The discard waits on releasing the observation; the sidecar is still there.
    releaseGate.emplace();
    auto discarding = uploader->discard(recording);
    testing_support::pumpUntilIdle();
    ASSERT_EQ(calls, (std::vector<std::string>{"releaseEntry e-2"}));
    // Both the timer and the explicit drain now find the sidecar on disk with its wait over. They
    // must leave it alone, and it is no longer counted as waiting, hence 0.
    clock->advance(PendingRecordingUploader::retryDelay);
    EXPECT_EQ(drain(), 0);
    releaseGate->complete();
    runUntilComplete(discarding);
    // The one request and the one upload belong to the failed first attempt, so nothing was sent
    // during the discard.
    EXPECT_EQ(summarizeRequests().size(), 1u);
    EXPECT_EQ(putKeys().size(), 1u);
    EXPECT_TRUE(listed().empty());
}

TEST_F(RecordingUploader, NoAttemptStartsAfterDispose) {
    answerSummarize(Reply::json(200, Json::object()));
    queue({.uuid = "x1"});
    // TearDown disposes the same uploader again, so a second call must do no harm.
    uploader->dispose();
    // The drain completes with 0 instead of hanging, although x1 is still queued. The 0 therefore
    // doesn't mean an empty queue here.
    EXPECT_EQ(runUntilComplete(uploader->drain({.everyWaitingDue = true})), 0);
    EXPECT_TRUE(storage.checks().empty());
    EXPECT_TRUE(sidecarOf("x1").has_value());
}

TEST(RecordingTranscript, SpeakerNumbers) {
    struct Case {
        Json speaker;
        std::int64_t number;
    };
    // Fractions are cut off, and labels give the number in their digits. Without digits, with null
    // or with a number beyond 64 bits the result is 0. Labels are limited by length, not value:
    // 1234567890123456789 would fit in 64 bits, but its 19 digits are one too many.
    const std::vector<Case> cases{
        {Json(3), 3},
        {Json(2.9), 2},
        {Json("SPEAKER_07"), 7},
        {Json("speaker"), 0},
        {Json(), 0},
        {Json("S123456789012345678"), 123456789012345678},
        {Json("S1234567890123456789"), 0},  // 19 digits
        {Json(1e300), 0},
        {Json::parse("123456789012345678901234567890"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PendingRecordingUploader::speakerNumber(c.speaker), c.number) << c.speaker.dump();
}

TEST(DeliveryRefusals, ByStatusBodyAndError) {
    // Server errors, a 401 and the gateway's 404 page yield no refusal, so the recording can be
    // tried again.
    EXPECT_FALSE(DeliveryRefusal::fromResponse(500, "{}"));
    EXPECT_FALSE(DeliveryRefusal::fromResponse(401, "{}"));
    EXPECT_FALSE(DeliveryRefusal::fromResponse(404, "<title>V1 API - Unified API Gateway</title>"));
    const auto refusal = DeliveryRefusal::fromResponse(422, "{\"error\":\"bad\",\"reason\":\"why\"}");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, "HTTP 422: bad");
    EXPECT_EQ(refusal->reason, "why");
    // A body that is JSON but not an object has no error field to read, so the raw text goes into
    // the message.
    EXPECT_EQ(DeliveryRefusal::fromResponse(400, "[1]")->message, "HTTP 400: [1]");

    EXPECT_TRUE(DeliveryRefusal::fromError(std::make_exception_ptr(vondi::ValidationError("v", "VALIDATION_ERROR"))));
    EXPECT_TRUE(DeliveryRefusal::fromError(std::make_exception_ptr(vondi::ApiError("l", "HTTP_423"))));
    // The code must match in full. Comparing only its start would take HTTP_4230 for a 423 and
    // refuse the recording for good.
    EXPECT_FALSE(DeliveryRefusal::fromError(std::make_exception_ptr(vondi::ApiError("l", "HTTP_4230"))));
    EXPECT_FALSE(DeliveryRefusal::fromError(std::make_exception_ptr(vondi::ServerError("s", 500))));
    EXPECT_FALSE(DeliveryRefusal::fromError(std::make_exception_ptr(std::runtime_error("x"))));
}

}  // namespace
