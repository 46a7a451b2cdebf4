// A child process runs one store operation (or an offline copy's put) and is
// killed with SIGKILL at a named step. A fresh store then lists what was queued
// once, with whole files, and a drain files no observation twice.

#include "app/services/inspection/cache/inspection_record_cache.h"
#include "app/services/inspection/pending_capture_store.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/inspection/tests/inspection_test_support.h"
#include "testing/fake_site_visits.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace inspection_testing;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using quillory::CaptureOwner;
using quillory::PendingCapture;
using quillory::PendingCaptureStore;

namespace {

// Crash tests for the capture queue and the offline record copies on disk. runChild starts a
// helper program that performs one operation on a folder and dies at a named step, or runs to its
// end when the step is "-". Where a test needs an earlier state, a full run with exit code 0
// prepares it before the killed one. The parent then opens the folder with its own store or cache,
// so only the files carry state from the dead process to the checks.
struct ChildResult {
    bool killed = false;
    int exitCode = -1;
};

// The argv pointers refer to strings in program and args, which stay alive until execv copies
// them. A successful execv never returns, so _exit(127) means the program could not be started;
// _exit also skips the exit handlers and unflushed output that fork copied from the test process.
ChildResult runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    const std::string program = INSPECTION_STORE_CHILD;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildResult result;
    // Only SIGKILL counts as the planned death. A child that crashes by SIGSEGV gives killed false
    // and exitCode -1, so its own failure is not taken for the kill under test.
    result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

class CaptureKillTest : public vondi::client_testing::ClientTest {
protected:
    TempFolder temp;
    fs::path folder = temp / "pending_captures";

    // Builds a new store on each call, so a listing cannot draw on what an earlier store object
    // held in memory.
    std::vector<PendingCapture> freshList() {
        auto store = std::make_shared<PendingCaptureStore>(folder);
        return settle(store->list());
    }
};

TEST_F(CaptureKillTest, EveryStoreStepLeavesTheOldOrTheNewStateAndTheSourceInPlace) {
    const fs::path source = temp / "picked.jpg";
    const std::string bytes(200000, 'J');
    writeFile(source, bytes);
    struct Case {
        std::vector<std::string> op;
        std::string step;
        bool listedAfter;
    };
    // The written sidecar is the point where a capture begins to exist. At "capture.photo-placed"
    // the whole photo is already in the folder, yet nothing is listed because no sidecar describes
    // it.
    const std::vector<Case> cases = {
        {{"photo", "p", source.string(), "rec-1", "kp"}, "copy.chunk-written", false},
        {{"photo", "p", source.string(), "rec-1", "kp"}, "copy.part-complete", false},
        {{"photo", "p", source.string(), "rec-1", "kp"}, "capture.photo-placed", false},
        {{"photo", "p", source.string(), "rec-1", "kp"}, "sidecar.temp-written", false},
        {{"photo", "p", source.string(), "rec-1", "kp"}, "capture.sidecar-written", true},
        {{"note", "n", "rec-1", "kn"}, "sidecar.temp-written", false},
        {{"note", "n", "rec-1", "kn"}, "capture.sidecar-written", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        // The child reads the folder, then the step, then the operation with its own arguments,
        // for example: folder, "sidecar.temp-written", "note", "n", "rec-1", "kn".
        std::vector<std::string> args{folder.string(), c.step};
        args.insert(args.end(), c.op.begin(), c.op.end());
        ChildResult result = runChild(args);
        // A child that never reaches the step exits normally, and the checks below would then
        // prove nothing about a kill.
        ASSERT_TRUE(result.killed) << c.op[0] << " at " << c.step << " exit " << result.exitCode;
        EXPECT_EQ(readFile(source), bytes) << "the source stays";
        auto listed = freshList();
        ASSERT_EQ(listed.size(), c.listedAfter ? 1u : 0u) << c.op[0] << " at " << c.step;
        if (c.listedAfter && listed[0].isPhoto()) EXPECT_EQ(readFile(folder / "p.jpg"), bytes);
        // Whatever the kill left is cleaned once it is stale, and never listed.
        for (const auto& name : namesIn(folder)) ageFile(folder / name, 300);
        listed = freshList();
        EXPECT_EQ(listed.size(), c.listedAfter ? 1u : 0u);
        for (const auto& name : namesIn(folder)) {
            // These are the lock and the finished files of either operation. A surviving ".tmp" or
            // ".part" name fails here.
            EXPECT_TRUE(name == ".lock" || name == "p.jpg" || name == "p.json" || name == "n.json")
                << c.op[0] << " at " << c.step << " left " << name;
        }
    }
}

TEST_F(CaptureKillTest, ProgressAndRemovalKilledHalfWay) {
    // Landing a capture: the old sidecar or the new one.
    for (const std::string step : {"sidecar.temp-written", "capture.sidecar-written"}) {
        fs::remove_all(folder);
        ASSERT_EQ(runChild({folder.string(), "-", "note", "n", "rec-1", "kn"}).exitCode, 0);
        ASSERT_TRUE(runChild({folder.string(), step, "land", "n"}).killed);
        auto listed = freshList();
        ASSERT_EQ(listed.size(), 1u);
        // A kill at "sidecar.temp-written" leaves the old sidecar in force, so attached is false;
        // one step later the new sidecar has replaced it and attached is true.
        EXPECT_EQ(listed[0].attached, step == "capture.sidecar-written");
    }
    // Removal killed after the photo went: the sidecar alone is dropped by the next listing.
    const fs::path source = temp / "picked.jpg";
    writeFile(source, "JPEG");
    fs::remove_all(folder);
    ASSERT_EQ(runChild({folder.string(), "-", "photo", "p", source.string(), "rec-1", "kp"}).exitCode, 0);
    ASSERT_TRUE(runChild({folder.string(), "capture.photo-removed", "remove", "p"}).killed);
    EXPECT_TRUE(freshList().empty());
    EXPECT_FALSE(fs::exists(folder / "p.json"));
}

TEST_F(CaptureKillTest, DrainAfterAKillFilesEachCaptureKeyOnce) {
    testing_support::FakeSiteVisits site(backend);
    const fs::path source = temp / "picked.jpg";
    writeFile(source, "JPEG");
    ASSERT_EQ(runChild({folder.string(), "-", "note", "n", "rec-1", "kn"}).exitCode, 0);
    ASSERT_EQ(runChild({folder.string(), "-", "photo", "p", source.string(), "rec-1", "kp"}).exitCode, 0);
    // Both were filed, and the program was killed before either sidecar said so.
    site.addEntry(Json::object({{"id", "e-n"}, {"captureKey", "kn"}, {"status", "DONE"}, {"updatedAt", "v1"}}));
    // The keys "kn" and "kp" equal those queued above. They are the link by which a drain can
    // recognise that an observation already exists on the site visit.
    site.addEntry(Json::object({{"id", "e-p"}, {"captureKey", "kp"}, {"status", "DONE"}, {"updatedAt", "v1"},
                                {"images", Json::array()}}));
    // The note's landing dies before its sidecar is replaced, so the queue still holds it as
    // undelivered and the drain has to deal with it again.
    ASSERT_TRUE(runChild({folder.string(), "sidecar.temp-written", "land", "n"}).killed);

    auto store = std::make_shared<PendingCaptureStore>(folder);
    // A local copy lets the lambda share ownership of the client without capturing the test
    // object.
    auto client = http;
    auto api = std::make_shared<quillory::HttpCaptureDeliveryApi>([client] { return engine::makeReadyFuture(client); });
    auto uploader = std::make_shared<quillory::PendingCaptureUploader>(
        store, api, [] { return engine::makeReadyFuture(std::optional<CaptureOwner>(CaptureOwner{"user-a", "test"})); });
    settle(uploader->drain());
    // Neither capture may be filed anew. The note needs no further action, so the single
    // update_entry below belongs to the photo.
    EXPECT_TRUE(site.actionBodies("file_entry").empty());
    EXPECT_EQ(site.actionBodies("update_entry").size(), 1u) << "the photo joins the observation filed before";
    EXPECT_TRUE(settle(store->list()).empty());
    uploader->dispose();
}

TEST_F(CaptureKillTest, OfflineCopyKilledMidPutIsTheOldCopyOrTheNew) {
    const std::string oldCopy = R"({"id":"rec/1","title":"old","entries":[]})";
    const std::string newCopy = R"({"id":"rec/1","title":"new","entries":[]})";
    ASSERT_EQ(runChild({folder.string(), "-", "put", "rec/1", oldCopy}).exitCode, 0);
    ASSERT_TRUE(runChild({folder.string(), "copy.writing", "put", "rec/1", newCopy}).killed);
    // The same cache object serves both reads. The second returns "new" after the first returned
    // "old", so a copy written by another process is picked up from disk.
    auto cache = std::make_shared<quillory::InspectionRecordCache>([this] { return folder.string(); });
    auto copy = settle(cache->get("rec/1"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->record.title, "old");
    ASSERT_TRUE(runChild({folder.string(), "copy.written", "put", "rec/1", newCopy}).killed);
    copy = settle(cache->get("rec/1"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->record.title, "new");
    // The slash in the record id is percent-encoded, so "rec/1" becomes the single file
    // "rec%2F1.json" and not a file in a subfolder. Its content is the given JSON, byte for byte.
    EXPECT_EQ(readFile(folder / "rec%2F1.json"), newCopy);
}

}  // namespace
