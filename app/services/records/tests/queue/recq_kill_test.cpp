// A child process is killed at each named step of the recording store's
// operations and of a drain; a fresh store and uploader then show what is
// left: every entry once, byte-identical audio, no step repeated whose
// result the sidecar holds. Also two processes draining one folder.

#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/tests/queue/recq_test_support.h"
#include "testing/fake_backend.h"
#include "testing/fake_cloud_storage.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/storage/cloud_storage_client.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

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


// The two outcomes exclude each other: exitStatus stays -1 when a signal ended the child.
struct ChildResult {
    bool killed = false;
    int exitStatus = -1;
};

// Starts the child; the loop keeps running (the fakes answer it) until it ends.
pid_t startChild(const std::vector<std::string>& args) {
    // The array holds pointers into args and program, so both must stay alive until the exec. The
    // casts are needed because execv takes non-const pointers, and the closing null marks the end.
    std::vector<char*> argv;
    const std::string program = RECQ_QUEUE_CHILD;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    // The forked copy does nothing but exec. If that fails it leaves through _exit, which skips
    // the exit handlers and buffered output inherited from the test process.
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Waits up to 60 seconds for the child, then kills it and reaps it, so that no child outlives its
// test or stays a zombie.
ChildResult waitChild(pid_t pid) {
    int status = 0;
    pid_t done = 0;
    // WNOHANG makes waitpid return 0 while the child runs, and the loop turns between the polls. A
    // blocking wait would deadlock, since the child waits for replies from fakes served by this
    // very loop.
    testing_support::pumpUntil([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, std::chrono::seconds(60));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ChildResult out;
    out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    out.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// A virtual clock that starts at the real time, so the children's files
// (stamped by the kernel) age with it.
class RealStartClock {
public:
    // The start value is in microseconds since the epoch. The clock is installed for the whole
    // process, and the destructor takes it out again so that later tests do not run on it.
    RealStartClock() : clock_(std::make_shared<engine::VirtualClock>(g_get_real_time())) {
        engine::Clock::setCurrent(clock_);
    }
    ~RealStartClock() { engine::Clock::setCurrent(nullptr); }
    engine::VirtualClock* operator->() { return clock_.get(); }
    engine::VirtualClock& operator*() { return *clock_; }

private:
    std::shared_ptr<engine::VirtualClock> clock_;
};

// Runs the fakes in this process while children work on the folder through them. Since both sides
// see the same folder, backend and storage, a test can kill a child and then let this process
// carry on where it stopped. Members are built in the order declared: the pool needs idp, the
// storage needs the pool, and folder needs scratch.
class KilledMidWrite : public ::testing::Test {
protected:
    RealStartClock clock;
    ScratchFolder scratch;
    LogLines logs;
    std::string folder = scratch.path() + "/voice_records/pending";
    FakeIdentity idp;
    FakeIdentityPool pool{idp};
    FakeStorage storage{pool};
    FakeBackend backend;
    std::shared_ptr<vondi::identity::UserPoolClient> userPool;
    // The user id the fake identity service gave Ann. It is the owner of the queued recordings and
    // part of their storage keys.
    std::string annSub;
    // Observations filed on the fake site visit, by capture key.
    std::map<std::string, int> filed;
    // The record's entries as the fake serves them. Handlers and the drain in this process both
    // read and extend this list, so an entry filed by a killed child is found afterwards.
    Json entries = Json::array();
    // What the summarize request gets.
    std::shared_ptr<Reply> summarizeReply = std::make_shared<Reply>(Reply::json(200, Json{{"assessment_file_uid", "af"}}));

    // Brings up the same chain as the child's drain. The fakes are already running, as their
    // addresses go into the settings, and the user is added before the sign-in that needs it.
    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        annSub = idp.addUser({.email = annEmail, .password = password});
        storage.addBucket(bucket, "ap-southeast-2");
        vondi::identity::UserPoolClientSettings users;
        users.serviceUrl = idp.serviceUrl();
        users.userPoolId = FakeIdentity::userPoolId;
        users.appClientId = FakeIdentity::appClientId;
        users.hostedDomain = idp.hostedDomain();
        users.redirectUri = "http://127.0.0.1:0/auth/callback";
        userPool = vondi::identity::UserPoolClient::create(
            users, std::make_shared<vondi::identity::InMemoryCredentialStore>());
        vondi::IdentityClient::setInstance(userPool);
        ASSERT_TRUE(runUntilComplete(userPool->signIn(annEmail, password)).isSignedIn);
        vondi::CloudStorageSettings s;
        s.identityPool = {pool.serviceUrl(), FakeIdentityPool::identityPoolId, pool.loginProvider()};
        s.bucket = bucket;
        s.region = "ap-southeast-2";
        s.endpoint = storage.endpoint();
        vondi::StorageClient::setInstance(vondi::CloudStorageClient::create(s));

        // The reply is built at each request, so it shows the entries filed up to then.
        backend.on("GET", "/go-api/inspections/rec-1", [this](const LoggedRequest&) {
            return Reply::json(200, Json{{"id", "rec-1"}, {"entries", entries}});
        });
        // The fake does not refuse a repeated key: a second filing of "ck-d0" would make
        // "entry-ck-d0-2" and raise its count to 2. That is how a duplicate becomes visible to the
        // tests.
        backend.on("POST", "/go-api/inspections/rec-1/actions", [this](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            const std::string key = body["entry"].value("captureKey", "");
            ++filed[key];
            entries.push_back(Json{{"id", "entry-" + key + "-" + std::to_string(filed[key])}, {"captureKey", key}});
            return Reply::json(200, Json{{"id", "rec-1"}, {"entries", entries}});
        });
        // The handler holds the shared slot, not a copy of the reply, so a test can assign a new
        // reply after SetUp and the next request gets it.
        backend.on("POST", "/go-api/records/summarize", [slot = summarizeReply](const LoggedRequest&) { return *slot; });
    }

    // The process-wide clients are dropped while the fakes they talk to still exist, since members
    // are destroyed only after TearDown.
    void TearDown() override {
        vondi::StorageClient::setInstance(nullptr);
        vondi::IdentityClient::setInstance(nullptr);
        vondi::Config::resetForTesting();
    }

    // The order is the child's command line: it reads the REST address as its fourth argument and
    // the hosted domain as its eleventh. A change here needs the same change there.
    std::vector<std::string> drainArgs(const std::string& step) {
        return {"drain",  folder,   step,   backend.baseUrl(), idp.serviceUrl(), pool.serviceUrl(), storage.endpoint(),
                annEmail, password, annSub, idp.hostedDomain()};
    }

    // A new store on the same folder knows only what is on disk, which is what a restarted program
    // would know.
    std::shared_ptr<PendingRecordingStore> freshStore() { return std::make_shared<PendingRecordingStore>(folder); }

    // Drains in this process as a fresh start would.
    int drainHere() {
        // The dependencies mirror the child's, but lookup and filing work straight on entries
        // instead of going over HTTP. They use the same counts and id form, so filings from either
        // side add up.
        PendingRecordingUploaderDeps deps;
        deps.store = freshStore();
        deps.environment = "prod";
        deps.bucket = [] { return std::string(bucket); };
        deps.userId = [this] { return engine::makeReadyFuture(std::optional<std::string>(annSub)); };
        deps.accessToken = [this] { return engine::makeReadyFuture("token-of-" + annSub); };
        deps.findFiledEntry = [this](PendingRecording r) {
            for (const auto& entry : entries) {
                if (entry.value("captureKey", "") == r.captureKey()) {
                    return engine::makeReadyFuture(std::optional<std::string>(entry.value("id", "")));
                }
            }
            return engine::makeReadyFuture(std::optional<std::string>());
        };
        deps.fileEntry = [this](PendingRecording r) {
            const std::string key = *r.captureKey();
            ++filed[key];
            const std::string id = "entry-" + key + "-" + std::to_string(filed[key]);
            entries.push_back(Json{{"id", id}, {"captureKey", key}});
            return engine::makeReadyFuture(id);
        };
        auto uploader = PendingRecordingUploader::create(std::move(deps));
        // Retry waits of the uploader are measured on the virtual clock, so this does not wait for
        // them in real time.
        const int waiting = testing_support::settleOnVirtualClock(*clock, uploader->drain({.everyWaitingDue = true}));
        uploader->dispose();
        return waiting;
    }

    std::vector<std::string> storedKeys() { return storage.storedKeys(); }
    // Counts the requests since the fixture was built, over all cases of a test. Callers who want
    // one case's share subtract an earlier reading.
    std::size_t summarizeCount() { return backend.requestsTo("POST", "/go-api/records/summarize").size(); }
};

// For each kill point a new listing must show either the entry with its full audio or nothing, and
// then the source must be intact. Both are acceptable; a half-written recording is not.
TEST_F(KilledMidWrite, EveryEnqueueStepLeavesTheEntryOnceOrTheSourceInPlace) {
    struct Case {
        std::string step;
        bool keep;
        bool renameFails;
    };
    // The cases cover the three ways in: a move by rename, a copy that keeps the source, and a
    // copy after a failed rename. The steps differ between them, for example
    // "recording.enqueue.copied" is used with a failed rename.
    const std::vector<Case> cases{
        {"sidecar.temp-written#1", false, false},
        {"recording.enqueue.sidecar-written", false, false},
        {"recording.enqueue.audio-in", false, false},
        {"sidecar.temp-written#1", true, false},
        {"copy.chunk-written#2", true, false},
        {"copy.part-complete", true, false},
        {"recording.enqueue.audio-in", true, false},
        {"copy.chunk-written#1", false, true},
        {"copy.part-complete", false, true},
        {"recording.enqueue.copied", false, true},
    };
    // The audio has to span at least two chunks, or the second "copy.chunk-written" would never
    // come and the child would finish unharmed.
    const std::string audio = audioBytes(200000, 'k');
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.step + (c.keep ? " keep" : "") + (c.renameFails ? " rename fails" : ""));
        // Each case starts with an empty queue, so the single entry allowed below can only be its
        // own.
        ScratchFolder::removeTree(folder);
        const std::string uuid = "k" + std::to_string(i);
        const std::string source = scratch / (uuid + "-take.m4a");
        writeFile(source, audio);
        const auto result = waitChild(startChild({"enqueue", folder, c.step, uuid, source, c.keep ? "1" : "0",
                                                  c.renameFails ? "1" : "0"}));
        // A child that ends by itself never reached the step, for instance because its name
        // changed. The case would then prove nothing, so the test stops with the exit status.
        ASSERT_TRUE(result.killed) << "exit " << result.exitStatus;

        // The child's files carry the kernel's real time, and the clock began at real time. Six
        // minutes on, they are past the five-minute limit after which a listing removes temporary
        // files.
        clock->advance(std::chrono::minutes(6));  // leftovers are stale for the next listing
        const auto listed = runUntilComplete(freshStore()->list());
        ASSERT_LE(listed.size(), 1u);
        if (listed.empty()) {
            // Cut short: the caller's source is still there, whole.
            EXPECT_EQ(readFile(source), audio);
        } else {
            EXPECT_EQ(listed[0].uuid, uuid);
            EXPECT_EQ(readFile(folder + "/" + listed[0].audioFileName), audio);
        }
        // Some copy of the audio always survives, and no temporary file stays.
        EXPECT_TRUE(readFile(source) == audio || !listed.empty());
        // This runs after the listing, which is what clears the temporary files. Before it, a
        // .part or .tmp of the killed child may well be there.
        for (const auto& file : listQueueFolder(folder)) {
            EXPECT_EQ(file.name.find(".part"), std::string::npos) << file.name;
            EXPECT_EQ(file.name.find(".tmp"), std::string::npos) << file.name;
        }
    }
}

// A child is killed at one step of the delivery, then this process drains the same folder. The
// counts of filings and summarize requests over both show which steps were done twice.
TEST_F(KilledMidWrite, ADrainRepeatsOnlyWhatTheSidecarDoesNotHold) {
    struct Case {
        std::string step;
        int summarizes;  // summarize requests, in all
    };
    // Each number adds both processes. At "recording.deliver.summarized" the child has sent one
    // request but not yet removed the entry, so the fresh start sends another, which makes 2. At
    // the earlier steps the child had sent none, and with "none" it sent the only one.
    const std::vector<Case> cases{
        {"recording.deliver.filed", 1},       // between the filing reply and the sidecar: found, not filed again
        {"sidecar.temp-written#1", 1},        // bindEntry's write cut short
        {"recording.deliver.uploaded", 1},
        {"recording.deliver.summarized", 2},  // between the summarize reply and the removal
        {"none", 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.step);
        ScratchFolder::removeTree(folder);
        const std::string uuid = "d" + std::to_string(i);
        const std::string key = "ck-" + uuid;
        const std::string source = scratch / (uuid + ".m4a");
        writeFile(source, audioBytes(5000, 'd'));
        // The enqueue runs here without a kill hook, so the child begins with a complete entry
        // that has a record and a capture key but no filed entry id yet.
        runUntilComplete(freshStore()->enqueue({.uuid = uuid,
                                                .source = source,
                                                .createdAtEpoch = 100,
                                                .inspectionRecordUid = "rec-1",
                                                .newEntry = Json{{"captureKey", key}},
                                                .owner = QueueOwner{annSub, "prod"}}));
        // The request log is not cleared between cases, hence the difference taken further down.
        const std::size_t summarizesBefore = summarizeCount();
        const auto result = waitChild(startChild(drainArgs(c.step)));
        EXPECT_EQ(result.killed, c.step != "none") << "exit " << result.exitStatus;

        EXPECT_EQ(drainHere(), 0);
        EXPECT_TRUE(runUntilComplete(freshStore()->list()).empty());
        // The kill between filing and binding leaves the filed entry for the lookup:
        // the fresh start binds it; it never files a second time.
        EXPECT_EQ(filed[key], 1) << logs.all();
        EXPECT_EQ(summarizeCount() - summarizesBefore, static_cast<std::size_t>(c.summarizes));
        const std::string storageKey = "files/" + annSub + "/inspection/" + uuid + ".m4a";
        EXPECT_EQ(storage.object(bucket, storageKey), audioBytes(5000, 'd'));
        // Looks for the same recording under another key. With uuid "d0", a stored key containing
        // "/d0." must be the expected one, so a second upload may overwrite the object but not add
        // one.
        for (const auto& stored : storedKeys()) {
            if (stored.find("/" + uuid + ".") != std::string::npos) EXPECT_EQ(stored, storageKey);
        }
    }
}

// Here the kill comes from outside, while a request is under way. A step hook cannot stop there,
// as the child is only waiting for its reply.
TEST_F(KilledMidWrite, KilledWhileTheUploadIsHeldTheNextStartSendsTheSameKey) {
    const std::string source = scratch / "h.m4a";
    writeFile(source, audioBytes(3000, 'h'));
    runUntilComplete(freshStore()->enqueue({.uuid = "h1", .source = source, .owner = QueueOwner{annSub, "prod"}}));
    // Uploads are held before the child starts, so its upload cannot slip through before the kill.
    storage.holdUploads(true);
    const pid_t child = startChild(drainArgs("none"));
    // One held upload proves that the child has come as far as sending. Killing it without this
    // wait could hit it during start or sign-in.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return storage.heldUploadCount() == 1; }, std::chrono::seconds(30)));
    kill(child, SIGKILL);
    EXPECT_TRUE(waitChild(child).killed);
    storage.holdUploads(false);
    EXPECT_EQ(drainHere(), 0);
    // The whole list is compared, so a second object under any other key would fail. A recording
    // without an inspection target is stored under "records" instead of "inspection".
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"files/" + annSub + "/records/h1.m4a"});

    // The same with the summarize reply held.
    writeFile(source, audioBytes(3000, 'i'));
    // The first enqueue moved the source into the queue, which is why it was written again under
    // the same path.
    runUntilComplete(freshStore()->enqueue({.uuid = "h2", .source = source, .owner = QueueOwner{annSub, "prod"}}));
    *summarizeReply = Reply::never();
    const pid_t second = startChild(drainArgs("none"));
    // A reply that never comes leaves its request pending, so a count of 1 means that the
    // summarize request has arrived.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }, std::chrono::seconds(30)));
    kill(second, SIGKILL);
    EXPECT_TRUE(waitChild(second).killed);
    *summarizeReply = Reply::json(200, Json::object());
    EXPECT_EQ(drainHere(), 0);
    const auto summarizes = backend.requestsTo("POST", "/go-api/records/summarize");
    // The last two requests both belong to h2: the killed child's and the repeat. The one for h1
    // came before them, so comparing the last two shows that the repeat names the same audio.
    ASSERT_GE(summarizes.size(), 2u);
    EXPECT_EQ(Json::parse(summarizes.back().body)["s3_key_audio"], Json::parse(summarizes[summarizes.size() - 2].body)["s3_key_audio"]);
}

// Two drains started together must share the queue without sending a recording twice. Six
// recordings give them time to overlap.
TEST_F(KilledMidWrite, TwoProcessesOnOneFolderSendOneSummarizePerRecording) {
    for (int i = 0; i < 6; ++i) {
        const std::string source = scratch / ("two" + std::to_string(i) + ".m4a");
        writeFile(source, audioBytes(2000, static_cast<char>('a' + i)));
        runUntilComplete(freshStore()->enqueue(
            {.uuid = "two" + std::to_string(i), .source = source, .owner = QueueOwner{annSub, "prod"}}));
    }
    // Both are started before either is awaited. The loop run while waiting for the first also
    // answers the second, so they really work side by side.
    const pid_t first = startChild(drainArgs("none"));
    const pid_t second = startChild(drainArgs("none"));
    waitChild(first);
    waitChild(second);
    // Whichever was skipped leaves its share to the next pass: drain what is left.
    drainHere();
    // Requests are counted by audio key rather than in total, so that one recording sent twice
    // cannot make up for another never sent.
    std::map<std::string, int> perKey;
    for (const auto& request : backend.requestsTo("POST", "/go-api/records/summarize")) {
        ++perKey[Json::parse(request.body).value("s3_key_audio", "")];
    }
    EXPECT_EQ(perKey.size(), 6u);
    for (const auto& [key, count] : perKey) EXPECT_EQ(count, 1) << key;
}

}  // namespace
