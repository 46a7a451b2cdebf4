// Offline copies of site visits: file names, reading back, damaged copies and
// failed writes that the caller never sees.

#include "app/services/api/inspection_api.h"
#include "app/services/inspection/cache/inspection_record_cache.h"
#include "app/services/inspection/tests/inspection_test_support.h"
#include "testing/fake_site_visits.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace inspection_testing;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using quillory::InspectionRecordCache;

namespace {

// Uses the cache directly on a private folder, without a controller. The file system is then
// checked beside what the cache reports.
class RecordCacheTest : public vondi::client_testing::ClientTest {
protected:
    TempFolder temp;
    // Depends on temp, so it must stay declared after it: members are initialized in declaration
    // order. The cache receives a function that gives this folder, not a fixed path.
    fs::path folder = temp / "inspection_records" / "user-a";
    std::shared_ptr<InspectionRecordCache> cache =
        std::make_shared<InspectionRecordCache>([this] { return folder.string(); });
};

TEST_F(RecordCacheTest, IdsBecomeOneEncodedNameAndReadBack) {
    struct Case {
        std::string id;
        std::string file;
    };
    // Characters that could form a path are percent-encoded: "a/b c" turns its slash into %2F and
    // its space into %20. ".." needs no encoding, as the added ".json" makes it the plain name
    // "...json". "ü" is two bytes in UTF-8, hence two escapes.
    const std::vector<Case> cases = {
        {"rec-1", "rec-1.json"},
        {"a/b c", "a%2Fb%20c.json"},
        {"..", "...json"},
        {"x!~*'()_.-", "x!~*'()_.-.json"},
        {"ü", "%C3%BC.json"},
    };
    for (const auto& c : cases) {
        settle(cache->put(c.id, Json::object({{"id", c.id}, {"title", "T " + c.id}})));
        EXPECT_TRUE(fs::exists(folder / c.file)) << c.id;
        auto copy = settle(cache->get(c.id));
        ASSERT_TRUE(copy) << c.id;
        EXPECT_EQ(copy->record.title, "T " + c.id);
    }
    struct stat st {};
    ASSERT_EQ(::stat((folder / "rec-1.json").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: the owner may read and write,
    // others may do nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Shows that no id, ".." included, put a file beside the user's folder.
    EXPECT_EQ(namesIn(temp / "inspection_records"), (std::vector<std::string>{"user-a"}));
    EXPECT_FALSE(settle(cache->get("never-stored")));
}

TEST_F(RecordCacheTest, AReadOfTheRecordStoresItAndGetGivesTheTimeOfThatWrite) {
    testing_support::FakeSiteVisits site(backend);
    quillory::InspectionApi api(http, cache);
    settle(api.getById("rec-1"));
    // The read can finish before its copy is written, so the file is awaited separately.
    testing_support::pumpUntil([&] { return fs::exists(folder / "rec-1.json"); });
    auto copy = settle(cache->get("rec-1"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->record.title, "Unit 4");
    struct stat st {};
    ASSERT_EQ(::stat((folder / "rec-1.json").c_str(), &st), 0);
    // The reported time is the file's own modification time, compared in whole seconds because the
    // two sides differ in precision.
    EXPECT_EQ(copy->storedAt.microsecondsSinceEpoch() / 1000000, static_cast<std::int64_t>(st.st_mtim.tv_sec));
    EXPECT_EQ(readJson(folder / "rec-1.json"), site.record());
}

TEST_F(RecordCacheTest, DamagedCopyGivesNoneUntilTheNextReadReplacesIt) {
    fs::create_directories(folder);
    // Three kinds of damage: text that is cut off, valid JSON that is not an object, and an object
    // whose entries field has the wrong type. Each must read as no copy.
    for (const std::string text : {"{\"id\":", "[1,2]", "{\"id\":\"rec-1\",\"entries\":\"many\"}"}) {
        writeFile(folder / "rec-1.json", text);
        EXPECT_FALSE(settle(cache->get("rec-1"))) << text;
    }
    bool warned = false;
    for (const Json& record : logs->bufferedRecords()) {
        if (record.value("message", "").rfind("[InspectionCache] Unreadable copy of record rec-1: ", 0) == 0) warned = true;
    }
    EXPECT_TRUE(warned);
    settle(cache->put("rec-1", Json::object({{"id", "rec-1"}, {"title", "fresh"}})));
    auto copy = settle(cache->get("rec-1"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->record.title, "fresh");
}

TEST_F(RecordCacheTest, AFailedWriteIsOnlyLogged) {
    fs::create_directories(folder);
    // Without the write permission no new file can be created in the folder, while looking up
    // names in it still works.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    settle(cache->put("rec-1", Json::object({{"id", "rec-1"}})));
    // Restored before the checks, so the get below is not hindered by the permissions.
    fs::permissions(folder, fs::perms::owner_all);
    bool warned = false;
    for (const Json& record : logs->bufferedRecords()) {
        if (record.value("message", "").rfind("[InspectionCache] Could not keep record rec-1: ", 0) == 0) warned = true;
    }
    // Root is not held back by permission bits, so the write succeeds there and neither the
    // warning nor the missing copy can be demanded.
    EXPECT_TRUE(warned || ::geteuid() == 0);
    EXPECT_FALSE(settle(cache->get("rec-1")) && ::geteuid() != 0);
}

}  // namespace
