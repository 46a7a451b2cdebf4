// The snapshots dialog over a loopback backend: its count and paging, the
// page requests, the rows and their menu, create, rename, delete, restore,
// opening a snapshot, its two forms, and replies that come after it closed.

#include "app/core/routing/route_extras.h"
#include "app/screens/assessments/widgets/snapshots_dialog.h"
#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "app/screens/assessments/widgets/tests/text_snapshots/label_colour.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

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

Json data(const char* key, const char* value) { return Json::object({{"data", Json::object({{key, value}})}}); }

class SnapshotsDialogTest : public DialogTest {
protected:
    int created = 0;
    int restored = 0;
    std::shared_ptr<engine::Router> router;
    std::vector<std::string> pushed;
    std::vector<vondi::AssessmentPtr> pushedRecords;
    std::vector<bool> pushedAsSnapshot;
    engine::Future<void> shown;

    // The page the dialog is opened from, under a router with the two assessment routes.
    Gtk::Widget& host(int width) {
        openWindow("$", width);
        toasts->setMaxVisible(5);
        auto record = [this](const engine::PageContext& c) -> Gtk::Widget* {
            pushed.push_back(c.state.uri);
            if (const auto* extra = c.state.extraAs<RouteExtraMap>()) {
                const auto* snapshot = extraMapValue<vondi::AssessmentPtr>(*extra, "assessment");
                const auto* flag = extraMapValue<bool>(*extra, "isSnapshot");
                pushedRecords.push_back(snapshot ? *snapshot : nullptr);
                pushedAsSnapshot.push_back(flag && *flag);
            }
            auto* label = Gtk::manage(new Gtk::Label("assessment"));
            label->show();
            return label;
        };
        engine::RouterConfig config;
        config.routes = {engine::Route{.path = "/",
                                       .builder = [](const engine::PageContext&) -> Gtk::Widget* {
                                           auto* home = Gtk::manage(new Gtk::Label("home"));
                                           home->set_name("home-page");
                                           home->show();
                                           return home;
                                       }},
                         engine::Route{.path = "/assessments/tender/:id", .builder = record},
                         engine::Route{.path = "/assessments/:id", .builder = record}};
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, screenRef()));
        content->pack_start(*view, true, true);
        view->show_all();
        EXPECT_TRUE(pumpUntil([&] { return exists("home-page"); }));
        return named("home-page");
    }
    void open(const std::string& id = "a1", int width = 1280, std::optional<std::string> category = std::nullopt) {
        Gtk::Widget& context = host(width);
        auto assessment = std::make_shared<vondi::Assessment>();
        assessment->id = id;
        assessment->category = std::move(category);
        shown = SnapshotsDialog::show(context, screenRef(),
                                      {.assessment = assessment,
                                       .onSnapshotCreated = [this] { ++created; },
                                       .onRestored = [this] { ++restored; }});
        ASSERT_TRUE(pumpUntil([&] { return exists("snapshots_count"); }));
    }
    void loaded() {
        ASSERT_TRUE(pumpUntil([&] { return text("snapshots_count") != "Loading..."; }));
    }
    void closeWindow() {
        window.reset();
        settleUi();
    }
    bool visible(const std::string& name) { return named<Gtk::Widget>(name).is_visible(); }
    bool sensitive(const std::string& name) { return named<Gtk::Widget>(name).get_sensitive(); }
    std::vector<std::string> queries(const std::string& id = "a1") {
        std::vector<std::string> out;
        for (const auto& r : backend.requestsTo("GET", "/go-api/assessments/" + id + "/snapshots")) {
            out.push_back(r.rawQuery);
        }
        return out;
    }
    // The menu of a row (in list order among the rows that show one).
    void openActions(std::size_t row = 0) {
        auto buttons = findAllByName(*window, "snapshot_actions");
        ASSERT_LT(row, buttons.size());
        testing_support::click(*dynamic_cast<Gtk::Button*>(buttons[row]));
        settleUi();
    }
    // The open menu's entry for value ("rename", "restore" or "delete").
    Gtk::Button& entry(const std::string& value) {
        return *dynamic_cast<Gtk::Button*>(named("snapshot_action_" + value).get_parent());
    }
    void choose(const std::string& value, std::size_t row = 0) {
        // Rows rebuilt after the last reply go on an idle turn: open the menu of the rows that stay.
        settleUi();
        openActions(row);
        // Under load the menu can be shown before GTK's next layout pass has placed it, and an
        // entry stays off until the row's last request has ended.
        ASSERT_TRUE(pumpUntil([&] {
            Gtk::Widget* panel = testing_support::findByName(*window, "overlay-menu-panel");
            return panel && panel->get_mapped() && panel->get_allocated_width() > 1 &&
                   entry(value).get_allocated_width() > 1 && entry(value).get_sensitive();
        }));
        settleUi();
        testing_support::click(entry(value));
        settleUi();
    }
    bool hasToast(const std::string& prefix) {
        auto texts = toastTexts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    }
    std::vector<bool> enabledEntries() {
        return {entry("rename").get_sensitive(), entry("restore").get_sensitive(), entry("delete").get_sensitive()};
    }
};

TEST_F(SnapshotsDialogTest, CountTextEmptyViewAndPagingFollowTheTotal) {
    backend.on("GET", "/go-api/assessments/held/snapshots", Reply::never());
    open("held");
    EXPECT_EQ(text("snapshots_count"), "Loading...");
    EXPECT_TRUE(visible("snapshots_loading"));
    EXPECT_FALSE(visible("snapshots_empty"));
    EXPECT_FALSE(visible("snapshots_paging"));
    closeWindow();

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
        loaded();
        EXPECT_EQ(text("snapshots_count"), c.count);
        EXPECT_FALSE(visible("snapshots_loading"));
        EXPECT_EQ(visible("snapshots_empty"), c.empty);
        EXPECT_EQ(visible("snapshots_paging"), c.paging);
        EXPECT_EQ(findAllByName(*window, "snapshot_row").size(), static_cast<std::size_t>(c.rows));
        if (c.empty) {
            EXPECT_EQ(text("snapshots_empty_title"), "No snapshots yet");
            EXPECT_EQ(text("snapshots_empty_text"), "Create a snapshot to save the current state of this assessment.");
        }
        closeWindow();
    }
}

TEST_F(SnapshotsDialogTest, PagesByTenAndAFailedLoadKeepsThePage) {
    backend.onSequence("GET", "/go-api/assessments/a1/snapshots",
                       {Reply::json(200, page(0, 10, 11)), Reply::json(200, page(10, 1, 11)), Reply::empty(400)});
    open();
    loaded();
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

// Paging while a create reloads page 1: whichever reply comes last, the page
// asked for last is shown, and the spinner stays until its reply.
TEST_F(SnapshotsDialogTest, OnlyTheNewestPageLoadLands) {
    for (bool newestFirst : {false, true}) {
        SCOPED_TRACE(newestFirst);
        const std::string id = newestFirst ? "r1" : "r0";
        const std::string path = "/go-api/assessments/" + id + "/snapshots";
        backend.onSequence("GET", path, {Reply::json(200, page(0, 10, 12)), Reply::never(), Reply::never()});
        backend.on("POST", "/go-api/assessments/" + id + "/snapshot", Reply::json(200, data("snapshotUID", "s9")));
        open(id);
        loaded();
        press("snapshots_next");
        ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
        press("snapshots_create");
        ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 2; }));
        auto offset = [](const char* query) {
            return [query](const testing_support::LoggedRequest& r) { return r.rawQuery == query; };
        };
        if (newestFirst) {
            ASSERT_TRUE(backend.releaseOldestPending(offset("first=10&offset=0"), Reply::json(200, page(0, 10, 13))));
            ASSERT_TRUE(pumpUntil([&] { return toastTexts() == std::vector<std::string>{"Snapshot created"}; }));
            ASSERT_TRUE(backend.releaseOldestPending(offset("first=10&offset=10"), Reply::json(200, page(10, 2, 12))));
        } else {
            ASSERT_TRUE(backend.releaseOldestPending(offset("first=10&offset=10"), Reply::json(200, page(10, 2, 12))));
            settleUi();
            EXPECT_EQ(text("snapshots_count"), "Loading...");
            ASSERT_TRUE(backend.releaseOldestPending(offset("first=10&offset=0"), Reply::json(200, page(0, 10, 13))));
            ASSERT_TRUE(pumpUntil([&] { return toastTexts() == std::vector<std::string>{"Snapshot created"}; }));
        }
        settleUi();
        EXPECT_EQ(text("snapshots_count"), "1\u201310 of 13 snapshots");
        EXPECT_EQ(text("snapshots_page"), "Page 1 of 2");
        EXPECT_EQ(text("snapshot_name"), "Snap 0");
        closeWindow();
    }
}

TEST_F(SnapshotsDialogTest, RowsShowNameOrFallbackAndTheActionsMenu) {
    backend.on("GET", "/go-api/assessments/a1/snapshots",
               Reply::json(200, Json::object({{"snapshots", Json::array({Json::object({{"id", "s0"}}),
                                                                         Json::object({{"id", "s1"},
                                                                                       {"name", "<b>Roof</b> & co"}})})}})));
    open();
    loaded();
    EXPECT_EQ(text("snapshot_name"), "Snapshot");
    EXPECT_EQ(text("snapshot_date"), "Unknown date");
    // Names are plain text.
    EXPECT_EQ(static_cast<Gtk::Label*>(findAllByName(*window, "snapshot_name").at(1))->get_label(), "<b>Roof</b> & co");
    EXPECT_EQ(text("snapshots_count"), "2 snapshots");
    EXPECT_EQ(named("snapshot_actions").get_tooltip_text(), "Snapshot actions");
    openActions();
    std::vector<std::string> labels;
    for (auto* label : findAllByName(*window, "snapshot_action_label")) {
        labels.push_back(static_cast<Gtk::Label*>(label)->get_text());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Rename", "Restore", "Delete"}));
    EXPECT_EQ(enabledEntries(), (std::vector<bool>{true, true, true}));
    const auto& scheme = vondi::appThemeOf(named("snapshots_dialog")).colorScheme;
    auto labelsOf = findAllByName(*window, "snapshot_action_label");
    EXPECT_EQ(labelColour(*static_cast<Gtk::Label*>(labelsOf[2])), scheme.error & 0xFFFFFFu);
    EXPECT_NE(labelColour(*static_cast<Gtk::Label*>(labelsOf[0])), scheme.error & 0xFFFFFFu);
    layer->closeTop();
    settleUi();
    EXPECT_FALSE(exists("snapshot_action_rename"));
    EXPECT_TRUE(exists("snapshots_dialog"));
}

TEST_F(SnapshotsDialogTest, CreateRunsTheCallbackReloadsAndReports) {
    backend.onSequence("GET", "/go-api/assessments/a1/snapshots",
                       {Reply::json(200, page(0, 0, 0)), Reply::json(200, page(0, 1, 1))});
    backend.onSequence("POST", "/go-api/assessments/a1/snapshot",
                       {Reply::never(), Reply::json(200, Json::object({{"data", Json::object()}})),
                        Reply::json(500, Json::object({{"error", "Disk full"}}))});
    open();
    loaded();
    press("snapshots_create");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_FALSE(sensitive("snapshots_create"));
    EXPECT_TRUE(visible("snapshots_create_spinner"));
    backend.releasePending(Reply::json(200, data("snapshotUID", "s0")));
    ASSERT_TRUE(pumpUntil([&] { return sensitive("snapshots_create"); }));
    EXPECT_EQ(created, 1);
    EXPECT_EQ(text("snapshots_count"), "1 snapshot");
    EXPECT_EQ(queries().size(), 2u);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Snapshot created"});

    // A reply without the id, then a server error: the list stays, the button comes back.
    for (std::size_t posts = 2; posts <= 3; ++posts) {
        SCOPED_TRACE(posts);
        press("snapshots_create");
        ASSERT_TRUE(pumpUntil([&] {
            return backend.requestsTo("POST", "/go-api/assessments/a1/snapshot").size() == posts &&
                   sensitive("snapshots_create");
        }));
        EXPECT_EQ(created, 1);
        EXPECT_EQ(queries().size(), 2u);
        EXPECT_EQ(text("snapshots_count"), "1 snapshot");
    }
    EXPECT_TRUE(loggedStartingWith("User-visible error: Failed to create snapshot: ApiError: Snapshot creation returned no UID"));
    EXPECT_TRUE(loggedStartingWith("User-visible error: Failed to create snapshot: "));
}

// The page reloaded after a delete: the one before when the deleted row was alone on a later page.
TEST_F(SnapshotsDialogTest, DeleteReloadsThePageByWhatIsLeftOnIt) {
    const struct {
        const char* name;
        int total;
        bool toSecondPage;
        const char* deleted;
        const char* reloaded;
    } cases[] = {
        {"only one on page 2", 11, true, "s10", "first=10&offset=0"},
        {"one of several on page 2", 13, true, "s10", "first=10&offset=10"},
        {"only one on page 1", 1, false, "s0", "first=10&offset=0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "d" + std::to_string(n++);
        const int onPage = c.toSecondPage ? c.total - 10 : c.total;
        const int from = c.toSecondPage ? 10 : 0;
        std::vector<Reply> replies{Reply::json(200, page(0, std::min(c.total, 10), c.total))};
        if (c.toSecondPage) replies.push_back(Reply::json(200, page(10, onPage, c.total)));
        replies.push_back(Reply::json(200, page(0, 1, c.total - 1)));
        backend.onSequence("GET", "/go-api/assessments/" + id + "/snapshots", replies);
        backend.on("DELETE", "/go-api/assessments/" + id + "/snapshots/" + c.deleted, Reply::never());
        open(id);
        loaded();
        if (c.toSecondPage) {
            press("snapshots_next");
            ASSERT_TRUE(pumpUntil([&] { return text("snapshots_page") == "Page 2 of 2"; }));
        }
        choose("delete");
        EXPECT_EQ(text("overlay_confirmation_message").find("Delete \"Snap " + std::to_string(from) + "\"?"), 0u);
        press("overlay_confirmation_confirm");
        ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
        // The busy row has a spinner in place of its menu; every other row's entries are off.
        EXPECT_TRUE(exists("snapshot_busy"));
        EXPECT_EQ(findAllByName(*window, "snapshot_actions").size(), static_cast<std::size_t>(onPage - 1));
        if (onPage > 1) {
            openActions(0);
            EXPECT_EQ(enabledEntries(), (std::vector<bool>{false, false, false}));
            layer->closeTop();
            settleUi();
        }
        backend.releasePending(Reply::empty(204));
        ASSERT_TRUE(pumpUntil([&] { return toastTexts() == std::vector<std::string>{"Snapshot deleted"}; }));
        EXPECT_EQ(queries(id).back(), c.reloaded);
        EXPECT_FALSE(exists("snapshot_busy"));
        closeWindow();
    }
}

TEST_F(SnapshotsDialogTest, ACancelledDismissedOrFailedDeleteKeepsTheRow) {
    backend.on("GET", "/go-api/assessments/a1/snapshots",
               Reply::json(200, Json::object({{"snapshots", Json::array({Json::object({{"id", "s0"}})})}})));
    backend.on("DELETE", "/go-api/assessments/a1/snapshots/s0", Reply::json(403, Json::object({{"error", "No"}})));
    open();
    loaded();
    choose("delete");
    EXPECT_EQ(text("overlay_confirmation_title"), "Delete Snapshot");
    EXPECT_EQ(text("overlay_confirmation_message"),
              "Delete this snapshot? The assessment itself is not affected, but this snapshot can no longer be "
              "restored from.");
    press("overlay_confirmation_cancel");
    choose("delete");
    layer->closeTop();
    settleUi();
    EXPECT_TRUE(backend.requestsTo("DELETE", "/go-api/assessments/a1/snapshots/s0").empty());
    choose("delete");
    press("overlay_confirmation_confirm");
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("Failed to delete snapshot s0: "); }));
    EXPECT_TRUE(loggedStartingWith("User-visible error: Failed to delete snapshot: "));
    EXPECT_EQ(text("snapshot_name"), "Snapshot");
    EXPECT_TRUE(exists("snapshot_actions"));
    EXPECT_EQ(queries().size(), 1u);
}

TEST_F(SnapshotsDialogTest, RestoreClosesOnSuccessAndStaysOpenOnFailure) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 2, 2)));
    backend.onSequence("POST", "/go-api/assessments/a1/restore/s0",
                       {Reply::json(200, Json::object({{"data", Json::object()}})), Reply::empty(500), Reply::never()});
    for (int failures = 1; failures <= 2; ++failures) {
        SCOPED_TRACE(failures);
        if (failures == 1) open(), loaded();
        choose("restore");
        EXPECT_EQ(text("overlay_confirmation_title"), "Restore from Snapshot");
        EXPECT_EQ(text("overlay_confirmation_message"),
                  "Restore assessment to this snapshot? A backup of the current state will be created automatically.");
        press("overlay_confirmation_confirm");
        ASSERT_TRUE(pumpUntil([&] {
            return backend.requestsTo("POST", "/go-api/assessments/a1/restore/s0").size() ==
                       static_cast<std::size_t>(failures) &&
                   hasToast("Failed to restore: ") && backend.pendingCount() == 0;
        }));
        EXPECT_EQ(restored, 0);
        ASSERT_TRUE(exists("snapshots_dialog"));
    }
    EXPECT_TRUE(loggedStartingWith("User-visible error: Failed to restore: ApiError: Restore returned no backup UID"));

    choose("restore");
    press("overlay_confirmation_confirm");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Only restore waits for it, on every row.
    for (std::size_t row : {0u, 1u}) {
        openActions(row);
        EXPECT_EQ(enabledEntries(), (std::vector<bool>{true, false, true}));
        layer->closeTop();
        settleUi();
    }
    backend.releasePending(Reply::json(200, data("backupSnapshotUID", "b1")));
    ASSERT_TRUE(pumpUntil([&] { return !exists("snapshots_dialog"); }));
    EXPECT_TRUE(shown.isDone());
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(hasToast("Assessment restored from snapshot"));
    EXPECT_TRUE(pushed.empty());
}

// A tap on a row closes the dialog and pushes the snapshot's route with the record and the snapshot flag.
TEST_F(SnapshotsDialogTest, ATapOnARowOpensTheSnapshotUnderItsCategorysRoute) {
    const struct {
        std::optional<std::string> own;
        std::optional<std::string> dialogs;
        const char* route;
        std::optional<std::string> carried;
    } cases[] = {
        {"TENDERASSESSMENT", std::nullopt, "/assessments/tender/s%2F1", "TENDERASSESSMENT"},
        {"DAMAGEASSESSMENT", "TENDERASSESSMENT", "/assessments/s%2F1", "DAMAGEASSESSMENT"},
        {std::nullopt, "TENDERASSESSMENT", "/assessments/tender/s%2F1", "TENDERASSESSMENT"},
        {std::nullopt, std::nullopt, "/assessments/s%2F1", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        const std::string id = "n" + std::to_string(n++);
        Json snapshot = Json::object({{"id", "s/1"}, {"name", "Before roof"}});
        if (c.own) snapshot["category"] = *c.own;
        backend.on("GET", "/go-api/assessments/" + id + "/snapshots",
                   Reply::json(200, Json::object({{"snapshots", Json::array({snapshot})}, {"totalCount", 1}})));
        pushed.clear();
        pushedRecords.clear();
        pushedAsSnapshot.clear();
        open(id, 1280, c.dialogs);
        loaded();
        testing_support::tap(named("snapshot_name"));
        ASSERT_TRUE(pumpUntil([&] { return !pushed.empty(); }));
        EXPECT_FALSE(exists("snapshots_dialog"));
        EXPECT_TRUE(shown.isDone());
        EXPECT_EQ(pushed, std::vector<std::string>{c.route});
        ASSERT_EQ(pushedRecords.size(), 1u);
        ASSERT_TRUE(pushedRecords[0]);
        EXPECT_EQ(pushedRecords[0]->id, "s/1");
        EXPECT_EQ(pushedRecords[0]->category, c.carried);
        EXPECT_EQ(pushedAsSnapshot, std::vector<bool>{true});
        closeWindow();
    }
}

TEST_F(SnapshotsDialogTest, RenameSendsOnlyANewTrimmedNameAndTakesTheReply) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 1, 1)));
    backend.onSequence("PATCH", "/go-api/assessments/s0",
                       {Reply::json(200, Json::object({{"id", "s0"}})),
                        Reply::json(200, Json::object({{"id", "s0"}, {"name", "Server name"}})),
                        Reply::json(500, Json::object({{"error", "Locked"}}))});
    open();
    loaded();
    for (const char* unchanged : {"  Snap 0 ", "   "}) {
        choose("rename");
        EXPECT_EQ(text("rename_snapshot_title"), "Rename Snapshot");
        EXPECT_EQ(entryText("rename_snapshot_name"), "Snap 0");
        EXPECT_TRUE(named("rename_snapshot_name").is_focus());
        setEntry("rename_snapshot_name", unchanged);
        press("rename_snapshot_save");
        EXPECT_FALSE(exists("rename_snapshot"));
        EXPECT_TRUE(backend.requestsTo("PATCH", "/go-api/assessments/s0").empty()) << unchanged;
    }
    choose("rename");
    setEntry("rename_snapshot_name", "Never sent");
    press("rename_snapshot_cancel");
    EXPECT_TRUE(backend.requestsTo("PATCH", "/go-api/assessments/s0").empty());

    // The keyboard's submit; a reply without a name keeps the new one.
    choose("rename");
    setEntry("rename_snapshot_name", " Roof done ");
    named<Gtk::Entry>("rename_snapshot_name").activate();
    ASSERT_TRUE(pumpUntil([&] { return text("snapshot_name") == "Roof done"; }));
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/assessments/s0").at(0).body, R"({"name":"Roof done"})");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Snapshot renamed"});

    choose("rename");
    setEntry("rename_snapshot_name", "Mine");
    press("rename_snapshot_save");
    ASSERT_TRUE(pumpUntil([&] { return text("snapshot_name") == "Server name"; }));

    choose("rename");
    setEntry("rename_snapshot_name", "Lost");
    press("rename_snapshot_save");
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("Failed to rename snapshot s0: "); }));
    EXPECT_TRUE(loggedStartingWith("User-visible error: Failed to rename snapshot: "));
    EXPECT_EQ(text("snapshot_name"), "Server name");
    EXPECT_TRUE(exists("snapshot_actions"));
}

TEST_F(SnapshotsDialogTest, ADialogFromTheTabletWidthAndAPageBelowIt) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 10, 30)));
    for (int width : {767, 768}) {
        SCOPED_TRACE(width);
        open("a1", width);
        loaded();
        auto& dialog = named("snapshots_dialog");
        ASSERT_TRUE(pumpUntil([&] { return dialog.get_allocated_height() > 1; }));
        // Ten rows are taller than the dialog may be: the list scrolls inside it.
        if (width >= 768) {
            EXPECT_TRUE(pumpUntil([&] { return dialog.get_allocated_height() == 600; }))
                << dialog.get_allocated_height();
            EXPECT_EQ(dialog.get_allocated_width(), 500);
            EXPECT_TRUE(exists("snapshots_close"));
            layer->closeTop();
            settleUi();
            EXPECT_TRUE(shown.isDone());
        } else {
            EXPECT_TRUE(pumpUntil([&] {
                return dialog.get_allocated_width() == layer->get_allocated_width() &&
                       dialog.get_allocated_height() == layer->get_allocated_height();
            }));
            EXPECT_FALSE(exists("snapshots_close"));
            // A page: Escape cannot close it, its close button does.
            testing_support::InputDriver::of(dialog).key(GDK_KEY_Escape);
            EXPECT_TRUE(exists("snapshots_dialog"));
            EXPECT_FALSE(shown.isDone());
            press("snapshots_close_icon");
            EXPECT_FALSE(exists("snapshots_dialog"));
            EXPECT_TRUE(shown.isDone());
        }
        closeWindow();
    }

    // Without a dialog layer it completes at once.
    Gtk::Window bare;
    auto* plain = Gtk::manage(new Gtk::Box());
    bare.add(*plain);
    auto assessment = std::make_shared<vondi::Assessment>();
    assessment->id = "a1";
    EXPECT_TRUE(SnapshotsDialog::show(*plain, screenRef(), {.assessment = assessment}).isDone());
}

// Built before it is packed, the dialog still takes the opener's theme.
TEST_F(SnapshotsDialogTest, TheDialogTakesTheOpenersTheme) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 1, 1)));
    Gtk::Widget& context = host(1280);
    const vondi::AppThemeData dark = vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark,
                                                            vondi::AppStyle::material, 1.0);
    vondi::provideAppTheme(*toasts, dark);
    auto assessment = std::make_shared<vondi::Assessment>();
    assessment->id = "a1";
    shown = SnapshotsDialog::show(context, screenRef(), {.assessment = assessment});
    loaded();
    for (const char* name : {"snapshots_title", "snapshot_name"}) {
        EXPECT_EQ(labelColour(named<Gtk::Label>(name)), dark.colorScheme.onSurface & 0xFFFFFFu) << name;
    }
}

// Closed while an action's reply is held: the late reply changes and shows nothing.
TEST_F(SnapshotsDialogTest, AReplyAfterCloseTouchesNothing) {
    backend.on("GET", "/go-api/assessments/a1/snapshots", Reply::json(200, page(0, 1, 1)));
    backend.on("POST", "/go-api/assessments/a1/snapshot", Reply::never());
    backend.on("POST", "/go-api/assessments/a1/restore/s0", Reply::never());
    backend.on("PATCH", "/go-api/assessments/s0", Reply::never());
    backend.on("DELETE", "/go-api/assessments/a1/snapshots/s0", Reply::never());
    const struct {
        const char* action;
        Reply reply;
    } cases[] = {
        {"create", Reply::json(200, data("snapshotUID", "s9"))},
        {"rename", Reply::json(200, Json::object({{"id", "s0"}, {"name", "Late"}}))},
        {"delete", Reply::empty(204)},
        {"restore", Reply::json(200, data("backupSnapshotUID", "b1"))},
    };
    std::size_t loads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        open();
        loaded();
        ++loads;
        const std::string action = c.action;
        if (action == "create") {
            press("snapshots_create");
        } else if (action == "rename") {
            choose("rename");
            setEntry("rename_snapshot_name", "New");
            press("rename_snapshot_save");
        } else {
            choose(action);
            press("overlay_confirmation_confirm");
        }
        ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
        press("snapshots_close");
        EXPECT_FALSE(exists("snapshots_dialog"));
        backend.releasePending(c.reply);
        settleUi();
        EXPECT_EQ(queries().size(), loads);
        EXPECT_TRUE(toastTexts().empty());
        EXPECT_EQ(created + restored, 0);
        closeWindow();
    }
}

}  // namespace
}  // namespace quillory::dialog_testing
