#include "app/services/providers/snapshot_controller.h"
#include "app/services/providers/tests/files/files_fixture.h"

namespace detail_testing {
namespace {

using quillory::snapshotControllerProvider;
using quillory::files_testing::SignedInTest;
using testing_support::Reply;
using vondi::Json;

class SnapshotControllerTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        signInAnn();
    }
};

TEST_F(SnapshotControllerTest, CreateReturnsTheNewIdAndClearsItsFlag) {
    backend.on("POST", "/go-api/assessments/a%2F1/snapshot",
               Reply::json(200, Json::object({{"data", Json::object({{"snapshotUID", "s9"}})}})));
    auto controller = container->read(snapshotControllerProvider.notifier());
    auto created = controller->createSnapshot("a/1");
    EXPECT_TRUE(container->read(snapshotControllerProvider).isCreating);
    EXPECT_EQ(settle(created), "s9");
    EXPECT_FALSE(container->read(snapshotControllerProvider).isCreating);
    EXPECT_FALSE(container->read(snapshotControllerProvider).error);
}

TEST_F(SnapshotControllerTest, RestoreReturnsTheBackupId) {
    backend.on("POST", "/go-api/assessments/a1/restore/s%2F2",
               Reply::json(200, Json::object({{"data", Json::object({{"backupSnapshotUID", "b1"}})}})));
    auto controller = container->read(snapshotControllerProvider.notifier());
    auto restored = controller->restoreFromSnapshot("a1", "s/2");
    EXPECT_TRUE(container->read(snapshotControllerProvider).isRestoring);
    EXPECT_EQ(settle(restored), "b1");
    EXPECT_FALSE(container->read(snapshotControllerProvider).isRestoring);
}

// Failures pass on with their text kept in the state and both flags cleared.
TEST_F(SnapshotControllerTest, FailuresPassOnAndStayInTheState) {
    struct Case {
        std::string name;
        bool restore;
        Reply reply;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"create without id", false, Reply::json(200, Json::object({{"data", Json::object()}})),
         "ApiError: Snapshot creation returned no UID (code: SNAPSHOT_CREATION_ERROR)"},
        {"create empty id", false, Reply::json(200, Json::object({{"data", Json::object({{"snapshotUID", ""}})}})),
         "ApiError: Snapshot creation returned no UID (code: SNAPSHOT_CREATION_ERROR)"},
        {"create server error", false, Reply::json(500, Json::object({{"error", "disk full"}})), "disk full"},
        {"restore without id", true, Reply::json(200, Json::object({{"ok", true}})),
         "ApiError: Restore returned no backup UID (code: RESTORE_ERROR)"},
        {"restore server error", true, Reply::json(500, Json::object({{"error", "locked"}})), "locked"},
    };
    auto controller = container->read(snapshotControllerProvider.notifier());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string id = "a" + std::to_string(i);
        backend.on("POST", "/go-api/assessments/" + id + (c.restore ? "/restore/s1" : "/snapshot"), c.reply);
        std::string text = c.restore ? failureOf(controller->restoreFromSnapshot(id, "s1"))
                                     : failureOf(controller->createSnapshot(id));
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        const auto& now = container->read(snapshotControllerProvider);
        EXPECT_EQ(now.error.value_or("<none>"), text);
        EXPECT_FALSE(now.isCreating);
        EXPECT_FALSE(now.isRestoring);
    }
}

}  // namespace
}  // namespace detail_testing
