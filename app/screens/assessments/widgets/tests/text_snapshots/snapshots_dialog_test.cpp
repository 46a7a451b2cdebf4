// The snapshots dialog over a loopback backend: its count and paging, the
// page requests, a failed load, and creating a snapshot.

#include "app/screens/assessments/widgets/snapshots_dialog.h"
#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "vondi_common/models/assessment.h"

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

Json page(int from, int count, std::optional<int> total) {
    Json list = Json::array();
    for (int i = from; i < from + count; ++i) {
        list.push_back(Json::object({{"id", "s" + std::to_string(i)}, {"name", "Snap " + std::to_string(i)},
                                     {"createdAt", "2026-03-05T15:07:00"}}));
    }
    Json body = Json::object({{"snapshots", list}});
    if (total) body["totalCount"] = *total;
    return body;
}

class SnapshotsDialogTest : public DialogTest {
protected:
    int created = 0;
    int restored = 0;

    void open(const std::string& id = "a1") {
        openWindow();
        auto assessment = std::make_shared<vondi::Assessment>();
        assessment->id = id;
        SnapshotsDialog::show(*content, screenRef(),
                              {.assessment = assessment, .onSnapshotCreated = [this] { ++created; }, .onRestored = [this] { ++restored; }});
        ASSERT_TRUE(pumpUntil([&] { return exists("snapshots_count") && text("snapshots_count") != "Loading..."; }));
    }
    bool visible(const std::string& name) { return named<Gtk::Widget>(name).get_visible(); }
    bool sensitive(const std::string& name) { return named<Gtk::Widget>(name).get_sensitive(); }
    std::vector<std::string> queries() {
        std::vector<std::string> out;
        for (const auto& r : backend.requestsTo("GET", "/go-api/assessments/a1/snapshots")) out.push_back(r.rawQuery);
        return out;
    }
};

TEST_F(SnapshotsDialogTest, CountTextEmptyViewAndPagingFollowTheTotal) {
    const struct {
        int rows;
        std::optional<int> total;
        const char* count;
        bool empty;
        bool paging;
    } cases[] = {
        {0, 0, "0 snapshots", true, false},
        {1, std::nullopt, "1 snapshot", false, false},
        {10, 10, "10 snapshots", false, false},
        {10, 11, "1\u201310 of 11 snapshots", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const std::string id = "c" + std::to_string(n++);
        backend.on("GET", "/go-api/assessments/" + id + "/snapshots", Reply::json(200, page(0, c.rows, c.total)));
        open(id);
        EXPECT_EQ(text("snapshots_count"), c.count);
        EXPECT_EQ(visible("snapshots_empty"), c.empty);
        EXPECT_EQ(visible("snapshots_paging"), c.paging);
        EXPECT_EQ(findAllByName(*window, "snapshot_row").size(), static_cast<std::size_t>(c.rows));
        window.reset();
        settleUi();
    }
}

TEST_F(SnapshotsDialogTest, PagesByTenAndAFailedLoadKeepsThePage) {
    backend.onSequence("GET", "/go-api/assessments/a1/snapshots",
                       {Reply::json(200, page(0, 10, 11)), Reply::json(200, page(10, 1, 11)), Reply::empty(400)});
    open();
    EXPECT_EQ(text("snapshots_page"), "Page 1 of 2");
    EXPECT_FALSE(sensitive("snapshots_previous"));
    EXPECT_TRUE(sensitive("snapshots_next"));
    press("snapshots_next");
    ASSERT_TRUE(pumpUntil([&] { return text("snapshots_page") == "Page 2 of 2"; }));
    EXPECT_EQ(text("snapshots_count"), "11\u201311 of 11 snapshots");
    EXPECT_TRUE(sensitive("snapshots_previous"));
    EXPECT_FALSE(sensitive("snapshots_next"));
    EXPECT_EQ(text("snapshot_name"), "Snap 10");
    EXPECT_EQ(text("snapshot_date"), "Mar 5, 2026 3:07 PM");
    press("snapshots_previous");
    ASSERT_TRUE(pumpUntil([&] { return queries().size() == 3 && text("snapshots_count") != "Loading..."; }));
    EXPECT_EQ(queries(), (std::vector<std::string>{"first=10&offset=0", "first=10&offset=10", "first=10&offset=0"}));
    EXPECT_EQ(text("snapshots_page"), "Page 2 of 2");
    EXPECT_EQ(text("snapshot_name"), "Snap 10");
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(SnapshotsDialogTest, CreateRunsTheCallbackReloadsAndReports) {
    backend.onSequence("GET", "/go-api/assessments/a1/snapshots",
                       {Reply::json(200, page(0, 0, 0)), Reply::json(200, page(0, 1, 1))});
    backend.onSequence("POST", "/go-api/assessments/a1/snapshot",
                       {Reply::never(), Reply::json(200, Json::object({{"data", Json::object()}}))});
    open();
    press("snapshots_create");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_FALSE(sensitive("snapshots_create"));
    EXPECT_TRUE(visible("snapshots_create_spinner"));
    backend.releasePending(Reply::json(200, Json::object({{"data", Json::object({{"snapshotUID", "s0"}})}})));
    ASSERT_TRUE(pumpUntil([&] { return sensitive("snapshots_create"); }));
    EXPECT_EQ(created, 1);
    EXPECT_EQ(text("snapshots_count"), "1 snapshot");
    EXPECT_EQ(queries().size(), 2u);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Snapshot created"});

    press("snapshots_create");
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("POST", "/go-api/assessments/a1/snapshot").size() == 2 &&
                                       sensitive("snapshots_create"); }));
    EXPECT_EQ(created, 1);
    EXPECT_EQ(queries().size(), 2u);
    EXPECT_EQ(text("snapshots_count"), "1 snapshot");
    EXPECT_TRUE(loggedStartingWith("User-visible error: Failed to create snapshot: ApiError: Snapshot creation returned no UID"));
}

TEST_F(SnapshotsDialogTest, DeletingTheOnlyRowOfPageTwoGoesBackAPage) {
    backend.onSequence("GET", "/go-api/assessments/a1/snapshots",
                       {Reply::json(200, page(0, 10, 11)), Reply::json(200, page(10, 1, 11)),
                        Reply::json(200, page(0, 10, 10))});
    backend.on("DELETE", "/go-api/assessments/a1/snapshots/s10", Reply::never());
    open();
    press("snapshots_next");
    ASSERT_TRUE(pumpUntil([&] { return text("snapshots_page") == "Page 2 of 2"; }));
    press("snapshot_delete");
    EXPECT_EQ(text("overlay_confirmation_message").find("Delete \"Snap 10\"?"), 0u);
    press("overlay_confirmation_confirm");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(exists("snapshot_busy"));
    EXPECT_FALSE(sensitive("snapshot_delete"));
    backend.releasePending(Reply::empty(204));
    ASSERT_TRUE(pumpUntil([&] { return queries().size() == 3 && text("snapshots_count") == "10 snapshots"; }));
    EXPECT_EQ(queries().back(), "first=10&offset=0");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Snapshot deleted"});
}

TEST_F(SnapshotsDialogTest, ACancelledOrFailedDeleteKeepsTheRow) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 1, 1)));
    backend.on("DELETE", "/go-api/assessments/a1/snapshots/s0", Reply::json(403, Json::object({{"error", "No"}})));
    open();
    press("snapshot_delete");
    press("overlay_confirmation_cancel");
    EXPECT_TRUE(backend.requestsTo("DELETE", "/go-api/assessments/a1/snapshots/s0").empty());
    press("snapshot_delete");
    press("overlay_confirmation_confirm");
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("Failed to delete snapshot s0: "); }));
    EXPECT_TRUE(loggedStartingWith("User-visible error: Failed to delete snapshot: "));
    EXPECT_EQ(text("snapshot_name"), "Snap 0");
    EXPECT_TRUE(sensitive("snapshot_delete"));
    EXPECT_EQ(queries().size(), 1u);
}

TEST_F(SnapshotsDialogTest, RestoreClosesOnSuccessAndStaysOpenOnFailure) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 2, 2)));
    backend.onSequence("POST", "/go-api/assessments/a1/restore/s0",
                       {Reply::json(200, Json::object({{"data", Json::object()}})), Reply::never()});
    open();
    press("snapshot_restore");
    EXPECT_EQ(text("overlay_confirmation_title"), "Restore from Snapshot");
    press("overlay_confirmation_confirm");
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("User-visible error: Failed to restore: "); }));
    EXPECT_EQ(restored, 0);
    ASSERT_TRUE(exists("snapshots_dialog"));
    EXPECT_TRUE(sensitive("snapshot_restore"));

    press("snapshot_restore");
    press("overlay_confirmation_confirm");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    for (auto* w : findAllByName(*window, "snapshot_restore")) EXPECT_FALSE(w->get_sensitive());
    backend.releasePending(Reply::json(200, Json::object({{"data", Json::object({{"backupSnapshotUID", "b1"}})}})));
    ASSERT_TRUE(pumpUntil([&] { return !exists("snapshots_dialog"); }));
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(loggedStartingWith("User-visible error: Failed to restore: ApiError: Restore returned no backup UID"));
}

TEST_F(SnapshotsDialogTest, ATapOnARowClosesTheDialog) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 1, 1)));
    open();
    press("snapshot_open");
    EXPECT_FALSE(exists("snapshots_dialog"));
}

TEST_F(SnapshotsDialogTest, RenameSendsOnlyANewTrimmedName) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 1, 1)));
    backend.onSequence("PATCH", "/go-api/assessments/s0",
                       {Reply::json(200, Json::object({{"id", "s0"}})), Reply::json(500, Json::object())});
    open();
    for (const char* unchanged : {"  Snap 0 ", "   "}) {
        press("snapshot_rename");
        EXPECT_EQ(entryText("rename_snapshot_name"), "Snap 0");
        setEntry("rename_snapshot_name", unchanged);
        press("rename_snapshot_save");
        EXPECT_TRUE(backend.requestsTo("PATCH", "/go-api/assessments/s0").empty()) << unchanged;
    }
    press("snapshot_rename");
    setEntry("rename_snapshot_name", " Roof done ");
    named<Gtk::Entry>("rename_snapshot_name").activate();
    ASSERT_TRUE(pumpUntil([&] { return text("snapshot_name") == "Roof done"; }));
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/assessments/s0").at(0).body, R"({"name":"Roof done"})");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Snapshot renamed"});
}

// Closed while a delete is held: the late reply changes and shows nothing.
TEST_F(SnapshotsDialogTest, AReplyAfterCloseTouchesNothing) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 1, 1)));
    backend.on("DELETE", "/go-api/assessments/a1/snapshots/s0", Reply::never());
    open();
    press("snapshot_delete");
    press("overlay_confirmation_confirm");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    press("snapshots_close");
    EXPECT_FALSE(exists("snapshots_dialog"));
    backend.releasePending(Reply::empty(204));
    settleUi();
    EXPECT_EQ(queries().size(), 1u);
    EXPECT_TRUE(toastTexts().empty());
}

}  // namespace
}  // namespace quillory::dialog_testing
