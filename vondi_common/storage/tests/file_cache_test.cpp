/*
 * Exercises the file cache against real SQLite files and lock files in a temporary directory made
 * for the test. The fixture swaps in its own logging service and a virtual clock, so warnings can
 * be counted and access times set apart by hand. The cache is reached through static calls, so
 * SetUp and TearDown both reset it; a reset followed by init also stands in for a restart. Forked
 * children play a second running instance, because the locks have to work between processes. The
 * last test drives BoxStore directly, without the fixture.
 */
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/image_file_cache.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/box_store.h"

#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace vondi;
using testing_support::runUntilComplete;

namespace {

Bytes filled(std::size_t size, std::uint8_t value = 7) { return Bytes(size, value); }

void removeTree(const std::string& path) {
    const std::string command = "rm -rf '" + path + "'";
    (void)std::system(command.c_str());
}

// A path that cannot be examined gives 0, which equals neither 0700 nor 0600, so a missing file
// fails the mode checks too.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// A second process holding a box's lock file until told to stop.
class LockHolder {
public:
    // Two pipes connect parent and child: ready carries the child's verdict on the lock, release_
    // the signal to stop. The constructor blocks until the verdict arrives, so holding() is
    // settled once it returns.
    explicit LockHolder(const std::string& lockPath) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
        pid_t pid = ::fork();
        if (pid == 0) {
            // Only plain system calls in the child.
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
            // LOCK_NB makes a lock that is already taken show up as '0' instead of blocking the
            // child, and with it the waiting parent.
            const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            // The child sleeps in this read with the descriptor open; its exit closes the
            // descriptor and so gives up the lock.
            char unused;
            (void)!::read(release_[0], &unused, 1);
            ::_exit(0);
        }
        pid_ = pid;
        ::close(ready[1]);
        char ok = '0';
        // The parent has closed its own write end by now, so a child that dies without answering
        // produces end of file here rather than a hang, and holding_ stays false.
        if (::read(ready[0], &ok, 1) == 1) holding_ = ok == '1';
        ::close(ready[0]);
    }
    ~LockHolder() {
        // pid_ is not positive when a pipe or the fork failed, and then there is no child to
        // release. Waiting for the exit matters: once the destructor returns the lock is free, and
        // a test can open the cache straight away.
        if (pid_ > 0) {
            (void)!::write(release_[1], "x", 1);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        ::close(release_[0]);
        ::close(release_[1]);
    }
    bool holding() const { return holding_; }

private:
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holding_ = false;
};

// Whether another process could take the lock file right now.
bool lockableFromAnotherProcess(const std::string& lockPath) {
    // The child reports through its exit status, 0 for a lock it got. That lock goes away with the
    // child, so the probe leaves nothing held, though O_CREAT may leave a new lock file behind.
    pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as unable to lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileCacheTest : public ::testing::Test {
protected:
    // Tests put seconds between accesses with clock->advance instead of waiting for them.
    engine::ScopedVirtualClock clock;
    std::string directory;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;

    void SetUp() override {
        gchar* made = g_dir_make_tmp("file-cache-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        // The store is a subdirectory that does not exist yet, so the cache has to create it and
        // its mode can be checked. TearDown cuts "/store" off again to remove the parent that
        // g_dir_make_tmp made.
        directory = std::string(made) + "/store";
        g_free(made);
        // The previous service is kept so that TearDown can put it back; it has to be in place of
        // the old one before a test calls init, or the warnings would be recorded elsewhere.
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        FileCacheService::resetForTesting();
    }
    void TearDown() override {
        // The reset comes before the directory is removed, so the boxes are not open while their
        // files disappear.
        FileCacheService::resetForTesting();
        // The limit is set through a static call, so a small one from an eviction test is undone
        // here for the tests that follow.
        FileCacheService::setMaxBytesForTesting(std::nullopt);
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        removeTree(directory.substr(0, directory.rfind('/')));
    }

    void init() { runUntilComplete(FileCacheService::init(directory)); }
    void put(const std::string& key, Bytes bytes) { runUntilComplete(FileCacheService::put(key, std::move(bytes))); }
    std::optional<Bytes> get(const std::string& key) { return runUntilComplete(FileCacheService::get(key)); }
    // This is a real read and refreshes the access time of a key it finds. In eviction tests the
    // order of these checks and the clock steps between them therefore count.
    bool has(const std::string& key) { return get(key).has_value(); }

    int warnings(const std::string& message) const {
        int count = 0;
        for (const Json& record : logs->bufferedRecords()) {
            // The whole text must match; a record without a message compares as "" and is not
            // counted for a real warning.
            if (record.value("message", "") == message) ++count;
        }
        return count;
    }
};

TEST_F(FileCacheTest, ImageBytesGoThroughTheFileCache) {
    init();
    FileCacheImageBytes images;
    const std::string url = "https://cdn.example.test/logo.png";
    EXPECT_FALSE(runUntilComplete(images.get(url)).has_value());
    // The length is given because the data contains a zero byte: 1 + 3 + 1 + 5 = 10 bytes. Without
    // it the string would end after "PNG".
    images.put(url, std::string("\x89PNG\0bytes", 10));
    // images.put returns nothing to wait on, so the loop is pumped until the entry appears under
    // its "image:" prefix.
    testing_support::pumpUntil([&] { return has("image:" + url); });
    EXPECT_EQ(runUntilComplete(images.get(url)), std::optional<std::string>(std::string("\x89PNG\0bytes", 10)));
}

TEST_F(FileCacheTest, SignedImageAddressesShareTheirObjectsEntryAndNoSignatureReachesTheDisk) {
    init();
    FileCacheImageBytes images;
    const std::string object = "https://files.example.test/content/sha256/abc";
    const std::string first = object + "?X-Amz-Credential=ASIAKEY1&X-Amz-Signature=aaaa1111signature&X-Amz-Expires=900";
    // Scheme and host differ in case and the signature is another one, yet this must lead to the
    // entry stored under the first address.
    const std::string second = "HTTPS://Files.Example.Test/content/sha256/abc?X-Amz-Signature=bbbb2222signature";
    images.put(first, "png bytes");
    testing_support::pumpUntil([&] { return FileCacheService::count() == 1; });
    EXPECT_EQ(runUntilComplete(images.get(second)), std::optional<std::string>("png bytes"));
    EXPECT_EQ(runUntilComplete(images.get("https://user:pw@files.example.test/content/sha256/abc")),
              std::optional<std::string>("png bytes"));
    images.put(second, "png bytes");
    // Plain queries still tell images apart; only credentials are dropped.
    images.put(object + "?w=200", "small");
    // With the two sizes there are three entries: the bare object, "?w=200" and "?w=400". Storing
    // the second signed address must not add a fourth.
    images.put(object + "?w=400", "large");
    testing_support::pumpUntil([&] { return FileCacheService::count() == 3; });
    EXPECT_EQ(FileCacheService::count(), 3);
    EXPECT_EQ(runUntilComplete(images.get(object + "?w=200")), std::optional<std::string>("small"));
    EXPECT_EQ(runUntilComplete(images.get(object)), std::optional<std::string>("png bytes"));

    // Closing the store first means the scan reads files that the cache is no longer writing.
    FileCacheService::resetForTesting();
    std::string onDisk;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        // Paths are collected along with contents, so a secret used in a file name would be found
        // as well.
        onDisk += entry.path().string() + "\n";
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        onDisk.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // This proves that the scan sees stored keys as readable text. Without it, the searches for
    // secrets below could pass on an empty or unreadable dump.
    EXPECT_NE(onDisk.find("files.example.test/content/sha256/abc"), std::string::npos);
    for (const char* secret : {"aaaa1111signature", "bbbb2222signature", "ASIAKEY1", "user:pw"}) {
        EXPECT_EQ(onDisk.find(secret), std::string::npos) << secret;
    }
}

TEST_F(FileCacheTest, ClosedBeforeInit) {
    EXPECT_FALSE(FileCacheService::isOpen());
    EXPECT_EQ(FileCacheService::count(), 0);
    // A put on a closed cache completes quietly; an exception would come out of runUntilComplete
    // and fail the test.
    put("b/k", filled(10));
    EXPECT_EQ(get("b/k"), std::nullopt);
}

TEST_F(FileCacheTest, EntriesSurviveARestartAndTheStoreIsPrivate) {
    init();
    ASSERT_TRUE(FileCacheService::isOpen());
    put("bucket/content/sha256/abc", Bytes{1, 2, 3});
    put("bucket/../../etc/passwd", Bytes{4});  // a key, never a path
    put("bucket/empty", Bytes{});
    EXPECT_EQ(get("bucket/content/sha256/abc"), (Bytes{1, 2, 3}));
    EXPECT_EQ(get("missing"), std::nullopt);

    FileCacheService::resetForTesting();
    // The closed cache reports 0, so the 3 entries counted after the next init must come from
    // disk.
    EXPECT_EQ(FileCacheService::count(), 0);
    init();
    EXPECT_EQ(FileCacheService::count(), 3);
    // Sizes 3, 1 and 0 add up to 4; the empty entry adds to the count but not to the bytes.
    EXPECT_EQ(FileCacheService::totalBytes(), 4);
    EXPECT_EQ(get("bucket/content/sha256/abc"), (Bytes{1, 2, 3}));
    EXPECT_EQ(get("bucket/../../etc/passwd"), (Bytes{4}));
    // An empty value is an entry of its own, distinct from the std::nullopt of a missing key.
    EXPECT_EQ(get("bucket/empty"), (Bytes{}));

    EXPECT_EQ(modeOf(directory), 0700u);
    for (const char* box : {"s3_file_cache", "s3_file_cache_meta", "s3_file_cache_access"}) {
        EXPECT_EQ(modeOf(directory + "/" + box + ".sqlite"), 0600u) << box;
        EXPECT_EQ(modeOf(directory + "/" + box + ".lock"), 0600u) << box;
    }
}

TEST_F(FileCacheTest, EntryLimitIsEightMebibytes) {
    init();
    // The limit is inclusive: exactly maxEntryBytes is stored, and one byte more is dropped
    // without an error.
    put("exact", filled(FileCacheService::maxEntryBytes));
    put("over", filled(FileCacheService::maxEntryBytes + 1));
    EXPECT_EQ(FileCacheService::count(), 1);
    EXPECT_EQ(get("exact")->size(), static_cast<std::size_t>(FileCacheService::maxEntryBytes));
    EXPECT_EQ(get("over"), std::nullopt);
    EXPECT_EQ(FileCacheService::totalBytes(), FileCacheService::maxEntryBytes);
}

TEST_F(FileCacheTest, EvictsTheLeastRecentlyAccessedEntries) {
    FileCacheService::setMaxBytesForTesting(1000);
    init();
    put("a", filled(300));
    clock->advance(engine::seconds(1));
    put("b", filled(300));
    clock->advance(engine::seconds(1));
    put("c", filled(300));
    clock->advance(engine::seconds(1));
    // Reading "a" makes it the most recent; "b" is now the oldest.
    ASSERT_TRUE(get("a"));
    // Work left over from the read runs before the clock moves on, so it cannot pick up the later
    // time.
    testing_support::pumpUntilIdle();
    clock->advance(engine::seconds(1));

    // 900 bytes are stored and 300 more would make 1200, over the limit of 1000. Dropping "b"
    // alone brings the total back to 900.
    put("d", filled(300));
    EXPECT_FALSE(has("b"));
    EXPECT_TRUE(has("a"));
    EXPECT_TRUE(has("c"));
    EXPECT_TRUE(has("d"));
    EXPECT_EQ(FileCacheService::totalBytes(), 900);

    // Replacing a key frees its old size first: no eviction for the same size.
    put("c", filled(300, 9));
    // The sum is 900 - 300 + 300 = 900. Counting the old and the new size together would give 1200
    // and push another key out.
    EXPECT_EQ(FileCacheService::count(), 3);
    EXPECT_EQ(get("c"), filled(300, 9));

    // A big entry evicts as many as it needs, oldest first.
    clock->advance(engine::seconds(1));
    // With 900 stored, 650 more would fit only after two entries of 300 have gone: 300 + 650 =
    // 950. Dropping one would leave 1250.
    put("e", filled(650));
    EXPECT_EQ(FileCacheService::count(), 2);
    EXPECT_EQ(FileCacheService::totalBytes(), 950);
    EXPECT_TRUE(has("e"));

    // Larger than the whole limit: ignored.
    put("huge", filled(1001));
    EXPECT_FALSE(has("huge"));
}

TEST_F(FileCacheTest, EqualAccessTimesEvictTheFirstKeyInOrder) {
    FileCacheService::setMaxBytesForTesting(200);
    init();
    put("m", filled(100));
    put("c", filled(100));
    clock->advance(engine::seconds(1));
    // "m" and "c" share one access time, so the key decides: "c" sorts before "m" and goes,
    // although "m" was stored first.
    put("z", filled(100));
    EXPECT_FALSE(has("c"));
    EXPECT_TRUE(has("m"));
    EXPECT_TRUE(has("z"));
}

TEST_F(FileCacheTest, WritesAreSerialisedAndAFailedOneDoesNotBlockTheQueue) {
    FileCacheService::setMaxBytesForTesting(1000);
    init();
    // Two writes in flight at once: the second sees the first's bookkeeping.
    auto first = FileCacheService::put("k1", filled(600));
    // Had both writes worked from the empty store's total, each 600 would have seemed to fit and
    // 1200 bytes would remain. Run in turn, the second finds 600 stored and evicts "k1".
    auto second = FileCacheService::put("k2", filled(600));
    runUntilComplete(first);
    runUntilComplete(second);
    EXPECT_EQ(FileCacheService::count(), 1);
    EXPECT_TRUE(has("k2"));
    EXPECT_EQ(FileCacheService::totalBytes(), 600);

    // Make the bytes box refuse one key from outside.
    sqlite3* db = nullptr;
    // A second connection plants a trigger in the live database. It aborts the insert of the key
    // 'bad' and lets others through, which gives one write a genuine SQLite failure.
    ASSERT_EQ(sqlite3_open((directory + "/s3_file_cache.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON box WHEN NEW.key = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // Both writes are started before either is waited for, so "good" is queued behind the failing
    // one. The failure stays inside the cache: waiting for "bad" must not throw.
    auto bad = FileCacheService::put("bad", filled(10));
    auto good = FileCacheService::put("good", filled(10));
    runUntilComplete(bad);
    runUntilComplete(good);
    EXPECT_FALSE(has("bad"));
    EXPECT_TRUE(has("good"));
}

TEST_F(FileCacheTest, AnotherRunningInstanceDisablesTheCache) {
    // The directory must exist before LockHolder starts, because its child creates the lock file
    // inside it.
    createPrivateDirectory(directory);
    {
        LockHolder other(directory + "/s3_file_cache_meta.lock");
        ASSERT_TRUE(other.holding());
        EXPECT_TRUE(isBoxLockHeld(directory, "s3_file_cache_meta"));
        // One held box out of three is enough to keep the whole cache closed.
        EXPECT_FALSE(isBoxLockHeld(directory, "s3_file_cache"));

        init();
        EXPECT_FALSE(FileCacheService::isOpen());
        EXPECT_EQ(warnings(FileCacheService::lockedWarning), 1);
        put("k", filled(5));
        EXPECT_EQ(get("k"), std::nullopt);
        EXPECT_EQ(FileCacheService::count(), 0);
    }
    // The lock file stays behind; nobody holds it, so the cache opens.
    init();
    EXPECT_TRUE(FileCacheService::isOpen());
    // Still 1: the successful init added no warning of its own.
    EXPECT_EQ(warnings(FileCacheService::lockedWarning), 1);

    // Open boxes keep other processes away.
    EXPECT_FALSE(lockableFromAnotherProcess(directory + "/s3_file_cache_access.lock"));
    FileCacheService::resetForTesting();
    EXPECT_TRUE(lockableFromAnotherProcess(directory + "/s3_file_cache_access.lock"));
}

TEST_F(FileCacheTest, ADamagedBoxFileLeavesTheCacheClosed) {
    createPrivateDirectory(directory);
    const std::string meta = directory + "/s3_file_cache_meta.sqlite";
    const int fd = ::open(meta.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // A run of 'x' lacks the header of an SQLite database, so SQLite refuses the file as not being
    // one.
    const std::string garbage(4096, 'x');
    ASSERT_EQ(::write(fd, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    ::close(fd);

    // Damage is reported differently from a held lock: init throws here, where a lock leaves a
    // warning in the log. In both cases the cache stays closed and later calls remain harmless.
    EXPECT_THROW(init(), BoxStoreException);
    EXPECT_FALSE(FileCacheService::isOpen());
    put("k", filled(5));
    EXPECT_EQ(get("k"), std::nullopt);
    EXPECT_EQ(FileCacheService::count(), 0);
}

TEST_F(FileCacheTest, ClosedWhileItsBoxesOpenLeavesNothingOpenOrLocked) {
    auto opening = FileCacheService::init(directory);
    // The reset comes before the loop has run the open to its end, so the open finishes for a
    // store that has already been closed.
    FileCacheService::resetForTesting();
    runUntilComplete(opening);
    EXPECT_FALSE(FileCacheService::isOpen());
    // What the workers opened went with the closed store, locks included.
    init();
    // flock locks left over from the first open would conflict with this one even within the same
    // process, and the cache would stay closed.
    EXPECT_TRUE(FileCacheService::isOpen());
    put("k", filled(5));
    EXPECT_EQ(get("k"), filled(5));
}

// The start does not wait for the boxes to open: whatever reads the cache
// meanwhile waits for them and gets what it would once they are open.
TEST_F(FileCacheTest, CallsMadeWhileTheBoxesOpenAnswerAsAfterTheOpen) {
    init();
    put("old", filled(4, 1));
    put("other", filled(6, 2));
    FileCacheService::resetForTesting();

    auto opening = FileCacheService::init(directory);
    auto old = FileCacheService::get("old");
    auto stored = FileCacheService::put("new", filled(3, 9));
    // This read is issued while the put is still waiting, and must nevertheless see the new bytes:
    // calls take effect in the order they were made.
    auto fresh = FileCacheService::get("new");
    // The read is really waiting for the boxes at this point; if it had already finished, the test
    // would not cover the case.
    EXPECT_FALSE(old.isDone());
    runUntilComplete(opening);
    runUntilComplete(stored);
    EXPECT_EQ(runUntilComplete(old), filled(4, 1));
    EXPECT_EQ(runUntilComplete(fresh), filled(3, 9));
    EXPECT_EQ(FileCacheService::count(), 3);
    FileCacheService::resetForTesting();

    // The calls that answer at once wait for the boxes.
    opening = FileCacheService::init(directory);
    // isOpen, count and totalBytes return plain values and cannot be awaited, so they have to
    // block until the open has finished.
    EXPECT_TRUE(FileCacheService::isOpen());
    EXPECT_EQ(FileCacheService::count(), 3);
    // The sizes are 4 for "old", 6 for "other" and 3 for "new".
    EXPECT_EQ(FileCacheService::totalBytes(), 13);
    runUntilComplete(opening);
    EXPECT_EQ(get("other"), filled(6, 2));
}

TEST_F(FileCacheTest, CallsMadeWhileAFailingOpenRunsAnswerAsAClosedCache) {
    createPrivateDirectory(directory);
    std::ofstream(directory + "/s3_file_cache_meta.sqlite") << std::string(4096, 'x');

    // The failure can be noticed first by a call that answers at once or by the open itself. Both
    // orders must end alike, with the exception still reaching whoever waits for init.
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "a reader takes the failure in first" : "the open takes its failure in");
        FileCacheService::resetForTesting();
        auto opening = FileCacheService::init(directory);
        auto read = FileCacheService::get("k");
        auto stored = FileCacheService::put("k", filled(5));
        if (readFirst) {
            EXPECT_FALSE(FileCacheService::isOpen());
            EXPECT_EQ(FileCacheService::count(), 0);
            EXPECT_EQ(FileCacheService::totalBytes(), 0);
        }
        EXPECT_THROW(runUntilComplete(opening), BoxStoreException);
        runUntilComplete(stored);
        EXPECT_EQ(runUntilComplete(read), std::nullopt);
        EXPECT_FALSE(FileCacheService::isOpen());
        EXPECT_EQ(FileCacheService::count(), 0);
        EXPECT_EQ(FileCacheService::totalBytes(), 0);
        EXPECT_EQ(get("k"), std::nullopt);
    }
    // The boxes that did open let go of their locks.
    EXPECT_TRUE(lockableFromAnotherProcess(directory + "/s3_file_cache.lock"));
    EXPECT_TRUE(lockableFromAnotherProcess(directory + "/s3_file_cache_access.lock"));
}

TEST_F(FileCacheTest, ImpossibleStoredSizesDoNotCorruptTheTotal) {
    init();
    put("ok", filled(10));
    // Closing first makes the next init read the sizes from disk, including the rows added behind
    // the cache's back.
    FileCacheService::resetForTesting();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((directory + "/s3_file_cache_meta.sqlite").c_str(), &db), SQLITE_OK);
    // Two maximal 64-bit values would overflow a plain sum, -5 would lower it, and 'x' is no
    // number at all.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO box(key, value) VALUES('huge1', 9223372036854775807), "
                           "('huge2', 9223372036854775807), ('negative', -5), ('text', 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    init();
    EXPECT_EQ(FileCacheService::count(), 5);
    // The four odd rows count as entries but add nothing, so the total is the 10 bytes of "ok".
    EXPECT_EQ(FileCacheService::totalBytes(), 10);
}

TEST_F(FileCacheTest, RefusesAStoreDirectoryOthersCanWrite) {
    createPrivateDirectory(directory);
    // 0770 gives the group write access, which is enough for a refusal even though others have
    // none.
    ASSERT_EQ(::chmod(directory.c_str(), 0770), 0);
    init();
    EXPECT_FALSE(FileCacheService::isOpen());
    EXPECT_EQ(warnings("[FileCacheService] cache directory is writable by other users; continuing with the file "
                       "cache disabled"),
              1);
    // The refusal comes before a box file is created in that directory.
    EXPECT_FALSE(::access((directory + "/s3_file_cache.sqlite").c_str(), F_OK) == 0);
}

TEST_F(FileCacheTest, DefaultDirectoryIsUnderTheUsersCacheDirectory) {
    const char* previous = std::getenv("XDG_CACHE_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    const std::string base = directory.substr(0, directory.rfind('/')) + "/xdg";
    ::setenv("XDG_CACHE_HOME", base.c_str(), 1);
    EXPECT_EQ(FileCacheService::defaultDirectory(), base + "/quillory/file_cache");
    runUntilComplete(FileCacheService::init());
    EXPECT_TRUE(FileCacheService::isOpen());
    // Neither level existed before, so both directories on the way must be created private, not
    // just the last.
    EXPECT_EQ(modeOf(base + "/quillory"), 0700u);
    EXPECT_EQ(modeOf(base + "/quillory/file_cache"), 0700u);
    // An unset variable is removed again rather than set to an empty string, which would be a
    // different environment for later tests.
    if (previous) {
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
}

TEST(BoxStore, KeepsTypedValuesInKeyOrderAndOneOpenerAtATime) {
    gchar* made = g_dir_make_tmp("box-store-XXXXXX", nullptr);
    const std::string directory = made;
    g_free(made);
    {
        BoxStore store(directory);
        auto box = store.openBox("settings");
        box->put("b", std::int64_t{42});
        box->put("a", std::string("text"));
        box->put("c", 2.5);
        box->put("d", Bytes{0, 1});
        box->remove("c");
        // The values went in as b, a, c, d; the keys come back sorted and without the removed "c".
        EXPECT_EQ(std::vector<std::string>(box->keys().begin(), box->keys().end()),
                  (std::vector<std::string>{"a", "b", "d"}));
        // A box that is open cannot be opened a second time, not even in its lazy form.
        EXPECT_THROW(store.openLazyBox("settings"), BoxStoreException);
        // Box names become file names, so one that would lead out of the directory is refused.
        EXPECT_THROW(store.openBox("../escape"), BoxStoreException);
        EXPECT_FALSE(lockableFromAnotherProcess(directory + "/settings.lock"));
    }
    {
        // The first store and its box have gone out of scope, releasing the lock, so the values
        // read below come from disk with their types kept.
        BoxStore store(directory);
        auto lazy = store.openLazyBox("settings");
        EXPECT_EQ(lazy->length(), 3u);
        EXPECT_EQ(lazy->get("b"), BoxValue(std::int64_t{42}));
        EXPECT_EQ(lazy->get("a"), BoxValue(std::string("text")));
        EXPECT_EQ(lazy->getBytes("d"), (Bytes{0, 1}));
        EXPECT_EQ(lazy->get("c"), std::nullopt);
    }
    removeTree(directory);
}

}  // namespace
