// The capture queue on disk: queueing photos and notes, reading sidecars back,
// and what a listing cleans up or leaves alone.

#include "app/services/inspection/pending_capture_store.h"
#include "app/services/inspection/tests/inspection_test_support.h"
#include "vondi_common/utils/errors.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace inspection_testing;
using quillory::CaptureOwner;
using quillory::PendingCapture;
using quillory::PendingCaptureKind;
using quillory::PendingCaptureStore;
using vondi::Json;

namespace {


// Checks in one process what the queue writes, what a listing reads back, drops or leaves, and how
// the store behaves while its lock is held elsewhere. Each test has its own temporary folder,
// filled through the store or with sidecars written by hand, and then compares listings, remaining
// files and log lines. Futures are settled on a virtual clock, so creation times are exact. The
// last test also needs real time, because a second thread holds the file lock while the main loop
// runs.
class CaptureStoreTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    LogLines logs;
    TempFolder temp;
    fs::path folder = temp / "pending_captures";
    std::shared_ptr<PendingCaptureStore> store = std::make_shared<PendingCaptureStore>(folder);

    // Source files lie beside the queue folder, not in it, so they never appear in a listing or
    // get cleaned up by one.
    fs::path source(const std::string& name, const std::string& bytes = "photo bytes") {
        const fs::path path = temp / name;
        writeFile(path, bytes);
        return path;
    }
    template <typename T>
    T run(const engine::Future<T>& future) {
        return settle(*clock, future);
    }
    std::vector<PendingCapture> list() { return run(store->list()); }
    // The stored name takes its extension from the given name in lower case: photo("p1") with
    // "IMG_1.JPG" ends up as "p1.jpg" next to "p1.json".
    PendingCapture photo(const std::string& id, const std::optional<std::string>& name = "IMG_1.JPG") {
        return run(store->enqueuePhoto(std::nullopt, id, Json::object({{"captureKey", "key-" + id}}), "rec-1",
                                       source("src-" + id + ".jpg"), name, ownerA));
    }
    PendingCapture note(const std::string& id) {
        return run(store->enqueueNote(id, Json::object({{"captureKey", "key-" + id}, {"text", "Cracked tile"}}),
                                      "rec-1", ownerA));
    }
    // Goes past the store, so a test can place text that the store itself would not write.
    void writeSidecar(const std::string& name, const std::string& text) { writeFile(folder / name, text); }
};

TEST_F(CaptureStoreTest, PhotoIsCopiedThenDescribedByItsSidecar) {
    const fs::path src = source("picked.jpg", "JPEG DATA");
    // The path says ".jpg" and the name says ".HEIC". The name wins, which gives "c1.heic", while
    // the sidecar keeps the name unchanged as sourceName.
    auto queued = run(store->enqueuePhoto(std::nullopt, "c1", Json::object({{"captureKey", "k1"}, {"text", "wall"}}),
                                          "rec-1", src, std::string("IMG_1.HEIC"), ownerA));
    EXPECT_EQ(queued.fileName, "c1.heic");
    EXPECT_EQ(readFile(folder / "c1.heic"), "JPEG DATA");
    EXPECT_TRUE(fs::exists(src)) << "the picked file stays where it was";
    // The comparison is exact, so the order of members is fixed too, and members without a value
    // yet, such as the uploaded file's id, are left out and not written as null.
    EXPECT_EQ(readFile(folder / "c1.json"),
              R"({"version":1,"id":"c1","kind":"photo","recordId":"rec-1","createdAtEpoch":1767225600,)"
              R"("fileName":"c1.heic","sourceName":"IMG_1.HEIC","newEntry":{"captureKey":"k1","text":"wall"},)"
              R"("attempts":0,"lastAttemptEpoch":0,"owner":{"userId":"user-a","environment":"test"}})");
    struct stat st {};
    ASSERT_EQ(::stat((folder / "c1.heic").c_str(), &st), 0);
    // Both files are readable and writable by their owner alone, since they hold photos and
    // observation text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder / "c1.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(logs.has("info: [PendingCaptures] Queued photo c1.heic for record rec-1"));
    auto listed = list();
    ASSERT_EQ(listed.size(), 1u);
    // The listed capture comes from the sidecar, so equal maps show that nothing is lost between
    // writing and reading.
    EXPECT_EQ(listed[0].toMap(), queued.toMap());
}

TEST_F(CaptureStoreTest, PhotoFileNameComesFromTheNameThenThePathThenJpg) {
    struct Case {
        std::optional<std::string> name;
        std::string sourceName;
        std::string expected;
    };
    // A trailing dot gives no extension, and neither does the leading dot of ".hidden", so those
    // names fall through to the path. In "dir.d/plain" the dot belongs to the folder, which leaves
    // the default "jpg".
    const std::vector<Case> cases = {
        {"IMG_1.HEIC", "x.png", "c.heic"},
        {"no extension", "from-path.PNG", "c.png"},
        {"ends in a dot.", "plain", "c.jpg"},
        {std::nullopt, "dir.d/plain", "c.jpg"},
        {".hidden", "shot.webp", "c.webp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillory::capturePhotoFileName("c", c.name, (temp / c.sourceName).string()), c.expected)
            << c.name.value_or("<none>") << " / " << c.sourceName;
    }
    EXPECT_EQ(quillory::capturePhotoFileName("c", std::nullopt, "C:\\photos\\IMG.JPEG"), "c.jpeg");
}

TEST_F(CaptureStoreTest, ArgumentErrorsTouchNoFile) {
    const fs::path src = source("a.jpg");
    struct Case {
        std::function<engine::Future<PendingCapture>()> call;
        std::string message;
    };
    // The first case gives both an entry id and a new observation, the second gives neither:
    // exactly one of them is required. An id such as "../n1" would place the files outside the
    // queue folder.
    const std::vector<Case> cases = {
        {[&] { return store->enqueuePhoto("e1", "c1", Json::object({{"captureKey", "k"}}), "r", src, "a.jpg", ownerA); },
         "A photo goes onto an entry or a new observation"},
        {[&] { return store->enqueuePhoto(std::nullopt, "c1", std::nullopt, "r", src, "a.jpg", ownerA); },
         "A photo goes onto an entry or a new observation"},
        {[&] { return store->enqueueNote("n1", Json::object({{"text", "x"}}), "r", ownerA); },
         "newEntry: needs a captureKey"},
        {[&] { return store->enqueueNote("../n1", Json::object({{"captureKey", "k"}}), "r", ownerA); },
         "A capture id must be a plain name: ../n1"},
        // A copy named "<id>.json" would be taken for its own sidecar.
        {[&] { return store->enqueuePhoto("e1", "c1", std::nullopt, "r", src, "notes.json", ownerA); },
         "A photo cannot be queued as .json"},
        {[&] { return store->enqueuePhoto("e1", "c1", std::nullopt, "r", src, "upload.part", ownerA); },
         "A photo cannot be queued as .part"},
    };
    for (const auto& c : cases) {
        try {
            // The future is not awaited, so the error must be thrown by the call itself. One that
            // arrived through the future would end in ADD_FAILURE.
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const vondi::ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The arguments are checked before any disk work, so not even the queue folder has been
    // created.
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(CaptureStoreTest, NoteIsOneSidecarAndListsOldestFirst) {
    auto first = note("n1");
    // Moving the clock gives the captures different creation times. Sorted by id they would be n0,
    // n1, p2, so the expected n1, p2, n0 can only come from their age.
    clock->advance(engine::seconds(5));
    photo("p2");
    clock->advance(engine::seconds(5));
    note("n0");
    EXPECT_EQ(first.kind, PendingCaptureKind::note);
    EXPECT_EQ(first.text(), "Cracked tile");
    EXPECT_TRUE(logs.has("info: [PendingCaptures] Queued observation n1 for record rec-1"));
    std::vector<std::string> ids;
    for (const auto& c : list()) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"n1", "p2", "n0"}));
}

TEST_F(CaptureStoreTest, SidecarReaderTable) {
    fs::create_directories(folder);
    struct Case {
        std::string text;
        bool reads;
        std::string note;
    };
    // A wrong type in attempts or lastError rejects the whole sidecar, while a wrong type in
    // newEntry or attached is only ignored. Each id except the empty one and "../x" matches the
    // file name s.json, so a refusal has the cause given in the note.
    const std::vector<Case> cases = {
        {R"({"id":"s","kind":"note","recordId":"r"})", true, "minimal note"},
        {R"({"id":"s","kind":"video","recordId":"r"})", false, "unknown kind"},
        {R"({"id":"","kind":"note","recordId":"r"})", false, "empty id"},
        {R"({"id":"s","kind":"note"})", false, "no recordId"},
        {R"({"id":"s","kind":"note","recordId":"r","attempts":"2"})", false, "number as text"},
        {R"({"id":"s","kind":"note","recordId":"r","lastError":7})", false, "text as number"},
        {R"(["s"])", false, "not an object"},
        {R"({"id":"s","kind":"note","recordId":"r")", false, "cut short"},
        {R"({"id":"s","kind":"note","recordId":"r","newEntry":"x","attached":"yes"})", true, "loose members ignored"},
        {R"({"id":"../x","kind":"note","recordId":"r"})", false, "id with a path"},
    };
    for (const auto& c : cases) {
        writeSidecar("s.json", c.text);
        auto listed = list();
        EXPECT_EQ(listed.size(), c.reads ? 1u : 0u) << c.note;
        if (!c.reads) {
            EXPECT_TRUE(fs::exists(folder / "s.json")) << c.note << ": an unreadable sidecar stays on disk";
            EXPECT_TRUE(logs.has("warn: [PendingCaptures] Unreadable sidecar " + (folder / "s.json").string() + ": "))
                << c.note;
        }
    }
}

TEST_F(CaptureStoreTest, NumbersAreTruncatedAndHugeOnesReadAsZero) {
    fs::create_directories(folder);
    // The fraction of 12.9 is cut off. The other two values lie outside the 64-bit range, where a
    // plain conversion from double to integer is undefined in C++, so they must be caught and read
    // as 0.
    writeSidecar("s.json", R"({"id":"s","kind":"note","recordId":"r","createdAtEpoch":12.9,)"
                           R"("attempts":123456789012345678901234567890,"lastAttemptEpoch":-1e300})");
    auto listed = list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].createdAtEpoch, 12);
    EXPECT_EQ(listed[0].attempts, 0);
    EXPECT_EQ(listed[0].lastAttemptEpoch, 0);
    EXPECT_FALSE(listed[0].owner) << "a sidecar without an owner reads as ownerless";
}

TEST_F(CaptureStoreTest, ListingCleansTheFolder) {
    photo("keep");
    note("n1");
    struct Case {
        std::string name;
        std::int64_t age;
        bool remains;
    };
    // The limit is 300 seconds, inclusive: at 300 a leftover goes, at 299 it stays, as another
    // instance may still be writing it. keep.jpg and n1.json are far older but belong to queued
    // captures, so age does not matter for them.
    const std::vector<Case> cases = {
        {"a.json.tmp", 300, false}, {"b.json.tmp", 299, true},  {"c.jpg.part", 300, false},
        {"d.jpg.part", 10, true},   {"orphan.jpg", 300, false}, {"young.jpg", 299, true},
        {"keep.jpg", 3000, true},   {"n1.json", 3000, true},    {"notes.txt", 10, true},
    };
    for (const auto& c : cases) {
        // Files of the two real captures keep their content and are only made older; the others
        // are created here.
        if (!fs::exists(folder / c.name)) writeFile(folder / c.name, "x");
        ageFile(folder / c.name, c.age);
    }
    // A photo copy killed before its sidecar, and a file that is no capture's: only the stale one goes.
    list();
    for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), c.remains) << c.name;
}

TEST_F(CaptureStoreTest, VanishedPhotoDropsItsSidecar) {
    photo("p1");
    // Without its photo the capture can never be delivered, so its sidecar is deleted, unlike an
    // unreadable one, which stays on disk.
    fs::remove(folder / "p1.jpg");
    EXPECT_TRUE(list().empty());
    EXPECT_FALSE(fs::exists(folder / "p1.json"));
    EXPECT_TRUE(logs.has("warn: [PendingCaptures] Photo for p1 vanished; dropping it"));
}

TEST_F(CaptureStoreTest, SidecarNamesReadBackStayInsideTheFolder) {
    fs::create_directories(folder);
    writeFile(temp / "x", "outside");
    // A sidecar naming "../x" as its photo, one naming another capture, and a photo that is a link.
    writeSidecar("evil.json", R"({"id":"evil","kind":"photo","recordId":"r","fileName":"../x"})");
    // A sidecar must be named after the id inside it. If this one were accepted, later saves and
    // removals would act on victim.json instead of other.json.
    writeSidecar("other.json", R"({"id":"victim","kind":"note","recordId":"r"})");
    // The link leads to a file that exists, so following it would make the photo look present. It
    // counts as missing instead, and the sidecar is dropped.
    fs::create_symlink(temp / "x", folder / "link.jpg");
    writeSidecar("link.json", R"({"id":"link","kind":"photo","recordId":"r","fileName":"link.jpg"})");
    EXPECT_TRUE(list().empty());
    // "../x" in evil.json resolves to this same file. It must be neither taken as a photo nor
    // deleted when the listing cleans up.
    EXPECT_EQ(readFile(temp / "x"), "outside");
    EXPECT_TRUE(fs::exists(folder / "evil.json"));
    EXPECT_TRUE(fs::exists(folder / "other.json"));
    EXPECT_TRUE(logs.has("warn: [PendingCaptures] Unreadable sidecar " + (folder / "other.json").string() +
                         ": it names capture victim"));
    EXPECT_TRUE(logs.has("warn: [PendingCaptures] Photo for link vanished; dropping it"));
}

TEST_F(CaptureStoreTest, FailedMoveLeavesNoCaptureAndTheSourceInPlace) {
    const fs::path src = source("shot.jpg", "JPEG");
    fs::create_directories(folder / "c1.jpg");  // the rename into place fails
    auto queued = store->enqueuePhoto(std::nullopt, "c1", Json::object({{"captureKey", "k"}}), "r", src, "shot.jpg", ownerA);
    // A disk failure comes through the returned future, whereas argument errors are thrown by the
    // call.
    EXPECT_NE(testing_support::settledFailureText(*clock, queued).find("Cannot move"), std::string::npos);
    EXPECT_EQ(readFile(src), "JPEG");
    EXPECT_FALSE(fs::exists(folder / "c1.json"));
    // The finished partial copy is removed at once after the failed move and does not wait for the
    // stale-file cleanup.
    EXPECT_FALSE(fs::exists(folder / "c1.jpg.part"));
    // The lock let go: the next operation runs.
    EXPECT_EQ(note("n1").id, "n1");
}

TEST_F(CaptureStoreTest, ProgressSurvivesSaveAndRemoveTakesBothFiles) {
    auto queued = photo("p1");
    auto uploaded = run(store->save(queued.uploaded("file-1")));
    // Each step returns a changed capture that keeps the earlier progress: failed raises attempts
    // from 0 to 1, landed sets attached and the image id, and "file-1" from the upload is still
    // there.
    auto landed = run(store->save(uploaded.failed("boom", 99).landed("img-1")));
    auto listed = list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].fileId, "file-1");
    EXPECT_EQ(listed[0].imageId, "img-1");
    EXPECT_TRUE(listed[0].attached);
    EXPECT_EQ(listed[0].attempts, 1);
    // Releasing clears the refusal and the attempt count but keeps the uploaded file id and the
    // attached mark, so a resend does not repeat finished steps.
    auto released = listed[0].refused("no", "why").released();
    EXPECT_EQ(released.fileId, "file-1");
    EXPECT_TRUE(released.attached);
    EXPECT_EQ(released.attempts, 0);
    EXPECT_FALSE(released.rejection);
    run(store->remove(landed));
    // The lock file outlives the last capture. If it were deleted while another process had it
    // open, that process and a newcomer could each lock a different file.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".lock"}));
    EXPECT_TRUE(logs.has("info: [PendingCaptures] Removed p1"));
}

// Another instance holds the folder's ".lock" (a lock of its own open file);
// a watchdog thread lets go of it when told to, or after 10 s so a store
// that blocks the main loop fails this test instead of hanging it.
class OtherInstanceLock {
public:
    // The lock is taken before the constructor returns, so a store operation started afterwards is
    // certain to find it held.
    explicit OtherInstanceLock(const fs::path& folder) {
        fs::create_directories(folder);
        fd_ = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
        watchdog_ = std::thread([this] {
            std::unique_lock guard(mutex_);
            // wait_for returns the value of letGo_, so timedOut_ becomes true only when 10 seconds
            // pass without a release. The condition is tested before the first wait, so a letGo
            // that comes before the thread is waiting is not lost. Closing the descriptor then
            // releases the lock.
            timedOut_ = !wake_.wait_for(guard, std::chrono::seconds(10), [this] { return letGo_; });
            ::close(fd_);
        });
    }
    // letGo must come before join, or the destructor could block until the timeout. The join
    // itself is required, since destroying a std::thread that is still joinable ends the program.
    ~OtherInstanceLock() {
        letGo();
        watchdog_.join();
    }
    void letGo() {
        std::lock_guard guard(mutex_);
        letGo_ = true;
        wake_.notify_all();
    }
    bool timedOut() {
        std::lock_guard guard(mutex_);
        return timedOut_;
    }

private:
    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool letGo_ = false;
    bool timedOut_ = false;
    std::thread watchdog_;
};

TEST_F(CaptureStoreTest, WaitingForAnotherInstancesLockKeepsTheMainLoopLive) {
    // Creates the folder and the first of the two captures that the final listing must show.
    note("n0");
    OtherInstanceLock other(folder);
    auto queued = store->enqueueNote("n1", Json::object({{"captureKey", "key-n1"}}), "rec-1", ownerA);
    // Requested while the note still waits. Its result of two captures shows that the listing ran
    // after the note was written.
    auto listed = store->list();
    // A timer of the window keeps firing while the store waits, and the wait is said.
    int ticks = 0;
    // GLib takes a plain C function pointer, so the lambda captures nothing and reaches the
    // counter through its data argument.
    GSourceFunc tick = [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
    };
    const guint timer = g_timeout_add(5, tick, &ticks);
    const std::string waiting = "warn: [PendingCaptures] Another instance holds the queue; waiting for it to finish";
    // Ticks are counted only while the main loop turns, so three of them show that the store is
    // not blocking it. The limit of 5 seconds is below the watchdog's 10, so the lock is still
    // held when this succeeds.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return ticks >= 3 && logs.has(waiting); }, std::chrono::seconds(5)))
        << logs.all();
    // The timer holds a pointer to the local ticks, so it has to be gone before the test returns.
    g_source_remove(timer);
    EXPECT_FALSE(queued.isDone()) << "the note waits for the lock";
    EXPECT_FALSE(fs::exists(folder / "n1.json"));
    other.letGo();
    EXPECT_EQ(run(queued).id, "n1");
    EXPECT_EQ(run(listed).size(), 2u);
    EXPECT_FALSE(other.timedOut()) << "the main loop stood still until the watchdog let go";
    EXPECT_TRUE(logs.has("info: [PendingCaptures] Queued observation n1 for record rec-1")) << logs.all();
}

}  // namespace
