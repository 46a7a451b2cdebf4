// The import dialogs' picker against the fake backend on the virtual clock:
// instances, search, paging, stale replies, selection, sub-item choices, the
// footer's estimate and the start with each way it ends.
#include "app/screens/dashboard/widgets/job_import_dialogs.h"
#include "app/services/handlers/tests/creation_fixture.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"

#include <map>

using namespace quillory;
using namespace creation_testing;
using testing_support::pumpUntil;
using testing_support::tap;

namespace {

using Names = std::vector<std::string>;

// Ids run from first to first + count - 1, so fergusJobs(4, 3, ...) gives 4, 5 and 6, and a count
// of 0 gives an empty page. The total is independent of the count, so one loaded row can stand for
// many matches.
Json fergusJobs(int first, int count, bool hasMore, const char* cursor, int total, bool exact = true) {
    Json jobs = Json::array();
    for (int id = first; id < first + count; ++id) {
        jobs.push_back(Json::object({{"id", id},
                                     {"jobNo", "J" + std::to_string(id)},
                                     {"description", "Job " + std::to_string(id)},
                                     {"customerFullName", "Customer"},
                                     {"activeQuote", Json::object({{"id", 900 + id}, {"versionNumber", 1},
                                                                   {"title", "Active"}, {"total", 10.5}})}}));
    }
    Json page = Json::object({{"jobs", jobs}, {"hasMore", hasMore}, {"matchingTotal", total},
                              {"matchingTotalExact", exact}});
    // A null cursor leaves the field out altogether, even when hasMore is true; the paging test
    // relies on that combination.
    if (cursor) page["nextCursor"] = cursor;
    return page;
}

// The ids are strings, "p1" and on, where the Fergus ones are numbers. The start body shows the
// same difference in its jobId values.
Json primeJobs(int count, int total, bool hasMore = false) {
    Json jobs = Json::array();
    for (int id = 1; id <= count; ++id) {
        jobs.push_back(Json::object({{"id", "p" + std::to_string(id)}, {"jobNumber", "P" + std::to_string(id)},
                                     {"clientReference", "R" + std::to_string(id)}, {"statusName", "Open"}}));
    }
    return Json::object({{"jobs", jobs}, {"hasMore", hasMore}, {"matchingTotal", total}});
}

// The matching total equals the count here. A test that needs more matches than rows overwrites
// matchingTotal in the result.
Json opportunities(const std::string& prefix, int count, Json statusOptions = Json::array()) {
    Json items = Json::array();
    for (int id = 1; id <= count; ++id) {
        items.push_back(Json::object({{"id", prefix + std::to_string(id)}, {"name", "Opp " + std::to_string(id)},
                                      {"status", "won"}}));
    }
    return Json::object({{"opportunities", items}, {"hasMore", false}, {"matchingTotal", count},
                         {"statusOptions", statusOptions}});
}

// Any key other than the first two gets the primeeco path, so a misspelt key does not fail here.
const char* listPath(const std::string& key) {
    if (key == "fergus") return "/go-api/integrations/fergus/import/jobs";
    if (key == "dizaredezed") return "/go-api/integrations/dizaredezed/import/opportunities";
    return "/go-api/integrations/primeeco/import/jobs";
}

// The routes are registered once in SetUp and call through these function members on each request.
// A test can assign a member before opening a dialog, or replace it while the dialog is open,
// without registering anything again.
class ImportDialogTest : public CreationTest {
protected:
    // What each list path answers, by request.
    std::map<std::string, std::function<Reply(const LoggedRequest&)>> lists;
    // Carries both an empty "quotes" and an empty "estimates" list, since the Fergus and the
    // primeeco route share this one function.
    std::function<Reply(const LoggedRequest&)> subItems = [](const LoggedRequest&) {
        return Reply::json(200, Json::object({{"quotes", Json::array()}, {"estimates", Json::array()}}));
    };
    std::function<Reply(const LoggedRequest&)> startReply = [](const LoggedRequest&) {
        return Reply::json(200, Json::object({{"runId", "run-1"}}));
    };
    std::optional<engine::Future<void>> dialog;

    void SetUp() override {
        CreationTest::SetUp();
        for (const char* key : {"fergus", "dizaredezed", "primeeco"}) {
            // Copied into a string that the handler captures by value, because the handler
            // outlives this loop.
            const std::string id = key;
            backend.on("GET", listPath(id), [this, id](const LoggedRequest& request) {
                auto it = lists.find(id);
                // An integration the test set no list for answers with an empty object instead of
                // failing.
                return it == lists.end() ? Reply::json(200, Json::object()) : it->second(request);
            });
            backend.on("POST", "/go-api/integrations/" + id + "/import",
                       [this](const LoggedRequest& request) { return startReply(request); });
        }
        backend.on("GET", "/go-api/integrations/fergus/jobs/:id/quotes",
                   [this](const LoggedRequest& request) { return subItems(request); });
        backend.on("GET", "/go-api/integrations/primeeco/jobs/:id/estimates",
                   [this](const LoggedRequest& request) { return subItems(request); });
        // A started run reads as running whatever its id, so a dialog that follows one shows its
        // progress view and stays there until the run is cleared.
        backend.on("GET", "/go-api/integrations/:id/import/:run",
                   Reply::json(200, Json::parse(R"({"id":"run-1","status":"RUNNING"})")));
        signInAnn();
        showWindow();
    }
    void TearDown() override {
        // Closes a dialog that the test left open, or that a failed ASSERT left behind, before the
        // base class takes the rest down. Which button does it depends on the view that is
        // showing.
        if (dialog && find(key + "_import_dialog")) {
            tap(named(shown("import_progress_close") ? "import_progress_close" : key + "_import_dialog_close"));
            pumpUntil([&] { return !find(key + "_import_dialog"); });
        }
        CreationTest::TearDown();
    }

    // The integration of the latest open(). listRequests(), allBox(), startBody() and TearDown
    // build their names and paths from it, so after a second open() they speak of the new dialog.
    std::string key = "fergus";

    // Instances as "<instance id>" or "<instance id>*" for the default one.
    void connect(const std::string& integration, const Names& instances) {
        // A fresh state that holds this integration alone, so accounts connected by an earlier
        // call are gone. With no instances the integration has no entry at all.
        vondi::IntegrationsState state;
        for (const std::string& name : instances) {
            // "b*" becomes instance "b", the default, shown as "Account b". The names must not be
            // empty, as back() needs a character.
            const bool isDefault = name.back() == '*';
            const std::string instanceId = isDefault ? name.substr(0, name.size() - 1) : name;
            state.integrations[integration].push_back(vondi::IntegrationRegistry::build(
                integration, vondi::integrationSettingsFromJson(vondi::Json::object({{"instanceId", instanceId},
                                                                                     {"displayName", "Account " + instanceId},
                                                                                     {"isEnabled", true},
                                                                                     {"isDefault", isDefault}}),
                                                                integration)));
        }
        // Sets the state on the controller directly, then pumps, so the accounts are in place
        // before the dialog opens.
        container->read(vondi::integrationsControllerProvider.notifier())->setState(state);
        testing_support::pumpUntilIdle();
    }
    void open(const std::string& integration, const Names& instances = {"acct"}) {
        key = integration;
        connect(integration, instances);
        Gtk::Widget& page = named("dashboard_page");
        for (const auto& entry : jobImportEntries()) {
            // Assigning drops the future of an earlier dialog; the tests close one dialog before
            // they open the next.
            if (entry.integrationId == integration) dialog = entry.open(page);
        }
        ASSERT_TRUE(pumpUntil([&] { return shown(integration + "_import_dialog"); }));
    }
    // Counts all list requests of the integration since the test began, including those of dialogs
    // closed since.
    std::vector<LoggedRequest> listRequests() { return requests("GET", listPath(key)); }
    // Also returns the text of a label that is hidden, so a test that cares whether it can be seen
    // asks shown() as well.
    std::string text(std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : std::string();
    }
    Gtk::Widget* row(const std::string& id) { return find("import-row-" + id); }
    // Waits for exactly n children. A list that already has n satisfies it at once, so after a
    // filter change the tests wait for the new request too.
    bool rowsLoaded(std::size_t n) {
        return pumpUntil([&] {
            auto* list = dynamic_cast<Gtk::ListBox*>(find("import-list"));
            return list && list->get_children().size() == n;
        });
    }
    // The row must exist: its pointer is dereferenced unchecked. The box is looked up inside the
    // row because its name is the same in all of them.
    Gtk::CheckButton& box(const std::string& id) {
        return *static_cast<Gtk::CheckButton*>(testing_support::findByName(*row(id), "import-row-box"));
    }
    Gtk::CheckButton& allBox() { return static_cast<Gtk::CheckButton&>(named(key + "-import-select-all")); }
    Gtk::Widget& importButton() { return named("import-start"); }
    // Moves the virtual clock and then handles what came due, so a delay of 400 ms can be tested
    // at 399 and at 400.
    void advance(int ms) {
        clock->advance(engine::milliseconds(ms));
        testing_support::pumpUntilIdle();
    }
    Json startBody() {
        // Takes the latest start request and gives a null value when none was sent, which the
        // tests use to wait for the first one.
        auto posts = requests("POST", "/go-api/integrations/" + key + "/import");
        return posts.empty() ? Json() : Json::parse(posts.back().body);
    }
    const std::map<std::string, std::string>& followed() {
        return container->read(activeIntegrationImportRunsProvider);
    }
};

TEST_F(ImportDialogTest, InstancesGiveTheDropDownTheDefaultAndTheInstanceSent) {
    struct Case {
        const char* integration;
        Names instances;
        bool dropDown;
        std::optional<std::string> sent;
    };
    // One account shows no drop-down. Of two, the one marked as default is sent, so "a", "b*"
    // sends b; without a mark the first is sent. With no account the parameter is absent and
    // Import stays disabled even with a row ticked.
    const std::vector<Case> cases = {
        {"fergus", {"a"}, false, "a"},
        {"primeeco", {"a", "b*"}, true, "b"},
        {"dizaredezed", {"a", "b"}, true, "a"},
        {"fergus", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.integration + std::to_string(c.instances.size()));
        // The case is captured by value, because the function stays in the map after this round of
        // the loop.
        lists[c.integration] = [c](const LoggedRequest&) {
            return Reply::json(200, std::string(c.integration) == "fergus" ? fergusJobs(1, 2, false, nullptr, 2)
                                    : std::string(c.integration) == "primeeco" ? primeJobs(2, 2)
                                                                               : opportunities("o", 2));
        };
        // Fergus comes up twice, so the check below counts from here and not from zero.
        const std::size_t before = requests("GET", listPath(c.integration)).size();
        open(c.integration, c.instances);
        ASSERT_TRUE(rowsLoaded(2));
        EXPECT_EQ(shown(key + "-import-instance"), c.dropDown);
        ASSERT_EQ(listRequests().size(), before + 1);
        EXPECT_EQ(listRequests().back().queryValue("instanceId"), c.sent);
        // A row has to be ticked first; otherwise Import would be disabled for lack of a selection
        // and say nothing about the account.
        tap(box(c.integration == std::string("fergus") ? "1" : c.integration == std::string("primeeco") ? "p1" : "o1"));
        EXPECT_EQ(importButton().get_sensitive(), c.sent.has_value());
        tap(named(key + "_import_dialog_close"));
        ASSERT_TRUE(pumpUntil([&] { return !find(key + "_import_dialog"); }));
    }
}

TEST_F(ImportDialogTest, SearchWaitsForTheLastKeyAndSendsOnlyAChangedFilter) {
    lists["fergus"] = [](const LoggedRequest&) { return Reply::json(200, fergusJobs(1, 1, false, nullptr, 1)); };
    open("fergus");
    ASSERT_TRUE(rowsLoaded(1));
    auto& search = static_cast<Gtk::Entry&>(named("fergus-import-search"));
    EXPECT_EQ(std::string(search.get_placeholder_text()), "Job no, description, customer, site");

    testing_support::typeInto(search, "pip");
    // One millisecond short of the 400 ms delay: no request has gone out yet besides the first
    // page.
    advance(399);
    EXPECT_EQ(listRequests().size(), 1u);
    advance(1);
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 2; }));
    EXPECT_EQ(listRequests()[1].queryValue("search"), "pip");

    // The same text again: an equal filter loads nothing.
    search.set_text("");
    // The delay starts over with each edit, so the empty text in between is never sent. When it
    // ends, the filter equals the last one sent and nothing is loaded.
    testing_support::typeInto(search, "pip");
    advance(400);
    EXPECT_EQ(listRequests().size(), 2u);

    // Blanks alone count as no search, so the parameter is left out. That differs from "pip", so a
    // request does go out.
    search.set_text("   ");
    advance(400);
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 3; }));
    EXPECT_EQ(listRequests()[2].queryValue("search"), std::nullopt);
}

TEST_F(ImportDialogTest, PagingEndsWithoutACursorAndALaterFailureKeepsItemsAndSelection) {
    // Captured by reference, so setting it later changes the answer to the next request for the
    // second page.
    int page2Status = 400;
    lists["fergus"] = [&](const LoggedRequest& request) {
        if (!request.queryValue("cursor")) return Reply::json(200, fergusJobs(1, 3, true, "c1", 120));
        if (page2Status != 200) return Reply::json(page2Status, Json::object({{"message", "Fergus said no"}}));
        // More, but no cursor to ask with: the list ends here.
        return Reply::json(200, fergusJobs(4, 3, true, nullptr, 120));
    };
    open("fergus");
    ASSERT_TRUE(rowsLoaded(3));
    tap(box("2"));
    // The second page is asked for without any scrolling, as three rows do not take the list to
    // its end. Its failure shows a retry button and leaves the loaded rows alone.
    ASSERT_TRUE(pumpUntil([&] { return shown("import-list-retry"); }));
    EXPECT_EQ(listRequests().at(1).queryValue("cursor"), "c1");
    EXPECT_TRUE(rowsLoaded(3));
    EXPECT_TRUE(box("2").get_active());
    // Even one job counts as a full minute, as the estimate rounds up.
    EXPECT_EQ(text("import-footer-summary"), "1 job selected · About a minute");
    // The log line ends in the same text that the list shows.
    EXPECT_TRUE(logged("Fergus import: job page failed to load: " + text("import-list-error")));

    page2Status = 200;
    // Retry asks for the failed page again and not for the first one, so its three rows join the
    // three already there.
    tap(named("import-list-retry"));
    ASSERT_TRUE(rowsLoaded(6));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(shown("import-list-spinner"));
    EXPECT_FALSE(shown("import-list-retry"));
    // The first page, the failed second one and its retry. The last reply says there is more but
    // gives no cursor, so no fourth request follows.
    EXPECT_EQ(listRequests().size(), 3u);
    EXPECT_TRUE(box("2").get_active());
}

TEST_F(ImportDialogTest, FirstPageTextsLoadingEmptyAndFailed) {
    struct Case {
        const char* integration;
        Reply reply;
        const char* shownName;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"fergus", Reply::json(200, fergusJobs(1, 0, false, nullptr, 0)), "import-list-empty",
         "No Fergus jobs match these filters"},
        {"dizaredezed", Reply::json(200, opportunities("o", 0)), "import-list-empty",
         "No Dizaredezed opportunities or service jobs match these filters"},
        {"primeeco", Reply::json(400, Json::object({{"message", "No"}})), "import-list-retry", "Retry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.integration);
        // The reply is read through a reference into cases, which lives until the test ends.
        lists[c.integration] = [&](const LoggedRequest&) { return c.reply; };
        open(c.integration);
        ASSERT_TRUE(pumpUntil([&] { return shown(c.shownName); }));
        auto* widget = find(c.shownName);
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        // The widget is either the label of an empty list or the retry button, so its text is read
        // according to its kind.
        EXPECT_EQ(label ? std::string(label->get_text()) : std::string(static_cast<Gtk::Button*>(widget)->get_label()),
                  c.text);
        // Without a loaded item there is nothing to select, whether the page was empty or failed.
        EXPECT_FALSE(allBox().get_sensitive());
        EXPECT_FALSE(importButton().get_sensitive());
        tap(named(key + "_import_dialog_close"));
        ASSERT_TRUE(pumpUntil([&] { return !find(key + "_import_dialog"); }));
    }
}

TEST_F(ImportDialogTest, RepliesOfAnOlderGenerationAreDropped) {
    lists["primeeco"] = [](const LoggedRequest& request) {
        // Holds two requests back: the first page, which has no search and falls to the "PQ"
        // default, and the later search for "PQ". A search for "P" is answered.
        if (request.queryValue("search").value_or("PQ") == "PQ") return Reply::never();
        return Reply::json(200, primeJobs(2, 2));
    };
    open("primeeco");
    testing_support::typeInto(static_cast<Gtk::Entry&>(named("primeeco-import-search")), "P");
    advance(400);
    ASSERT_TRUE(rowsLoaded(2));
    // The first request is answered late, after the search for "P" has filled the list. Its five
    // rows belong to an older filter, so the two rows stay.
    backend.releasePending(Reply::json(200, primeJobs(5, 5)));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(rowsLoaded(2));
    EXPECT_EQ(text("import-select-label"), "Select all matching jobs");

    // A new filter clears the selection at once, before its first page answers.
    tap(allBox());
    EXPECT_EQ(text("import-footer-summary"), "2 jobs selected · About a minute");
    // Typed after the "P" already there, so the search becomes "PQ", whose request is held back.
    testing_support::typeInto(static_cast<Gtk::Entry&>(named("primeeco-import-search")), "Q");
    advance(400);
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 3; }));
    EXPECT_EQ(text("import-footer-summary"), "No jobs selected");
    EXPECT_EQ(text("import-select-label"), "Select all matching jobs");
    // There are no matches to select until the new first page answers.
    EXPECT_FALSE(allBox().get_sensitive());
    EXPECT_FALSE(importButton().get_sensitive());
}

TEST_F(ImportDialogTest, AnInstanceChangeClearsItsDataAndDropsTheOldAccountsReplies) {
    // Dizaredezed: the status options go before the new first page comes.
    lists["dizaredezed"] = [](const LoggedRequest& request) {
        // Account b gives no answer, so whatever is still on screen after the switch would have to
        // come from account a.
        if (request.queryValue("instanceId") == "b") return Reply::never();
        return Reply::json(200, opportunities("o", 1, Json::parse(R"([{"key":"won","label":"Won"}])")));
    };
    open("dizaredezed", {"a", "b"});
    ASSERT_TRUE(rowsLoaded(1));
    auto& status = static_cast<Gtk::MenuButton&>(named("import-status-button"));
    EXPECT_TRUE(status.get_sensitive());
    EXPECT_EQ(text("import-row-line"), "Won");
    // A status ticked, then "Any status": each applies the filter, the menu staying open.
    tap(status);
    ASSERT_TRUE(pumpUntil([&] { return shown("import-status-option-won"); }));
    tap(named("import-status-option-won"));
    // Both conditions are needed: the old list also has one row, so the row count alone would hold
    // before the reply.
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 2 && rowsLoaded(1); }));
    EXPECT_EQ(listRequests()[1].queryValue("statuses"), "won");
    EXPECT_EQ(std::string(status.get_label()), "Status (1)");
    tap(named("import-status-any"));
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 3 && rowsLoaded(1); }));
    EXPECT_EQ(listRequests()[2].queryValue("statuses"), std::nullopt);
    EXPECT_EQ(std::string(status.get_label()), "Any status");
    status.get_popover()->popdown();
    static_cast<Gtk::ComboBoxText&>(named("dizaredezed-import-instance")).set_active_id("b");
    testing_support::pumpUntilIdle();
    // The statuses came from account a, so they go with it, along with its rows, before account b
    // has answered.
    EXPECT_FALSE(status.get_sensitive());
    EXPECT_EQ(std::string(status.get_label()), "Any status");
    EXPECT_TRUE(rowsLoaded(0));
    // Answers the request still held for account b, so that it is not left over for the Fergus
    // part.
    backend.releasePending(Reply::json(200, opportunities("x", 0)));
    tap(named("dizaredezed_import_dialog_close"));
    ASSERT_TRUE(pumpUntil([&] { return !find("dizaredezed_import_dialog"); }));

    // Fergus: a quotes reply of the old account never fills the same job id of the new one.
    lists["fergus"] = [](const LoggedRequest&) { return Reply::json(200, fergusJobs(1, 1, false, nullptr, 1)); };
    subItems = [](const LoggedRequest&) { return Reply::never(); };
    open("fergus", {"a", "b"});
    ASSERT_TRUE(rowsLoaded(1));
    // Opening the panel asks for the quotes under account a, and the request stays open.
    tap(*testing_support::findByName(*row("1"), "import-row-panel"));
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/integrations/fergus/jobs/1/quotes").size() == 1; }));
    static_cast<Gtk::ComboBoxText&>(named("fergus-import-instance")).set_active_id("b");
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 2 && rowsLoaded(1); }));
    // The list of account b has a job with the same id. Its panel asks anew, so the request of the
    // old account is not taken as its own.
    tap(*testing_support::findByName(*row("1"), "import-row-panel"));
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/integrations/fergus/jobs/1/quotes").size() == 2; }));
    // Both replies use quote id 5 and version 1, so the title is what tells which account's reply
    // filled the panel.
    auto quotes = [](const char* title) {
        return Reply::json(200, Json::object({{"quotes", Json::array({Json::object(
                                                             {{"id", 5}, {"versionNumber", 1}, {"title", title}})})}}));
    };
    // The request of account a is answered first, while that of b is still out. If the reply were
    // matched by job id alone, it would fill the panel here.
    backend.releaseOldestPending([](const LoggedRequest& r) { return r.queryValue("instanceId") == "a"; },
                                 quotes("Old"));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(find("import-sub-5"));
    backend.releaseOldestPending([](const LoggedRequest& r) { return r.queryValue("instanceId") == "b"; },
                                 quotes("New"));
    ASSERT_TRUE(pumpUntil([&] { return find("import-sub-5"); }));
    EXPECT_EQ(std::string(static_cast<Gtk::Button&>(named("import-sub-5")).get_label()), "v1 · New");
}

TEST_F(ImportDialogTest, AllMatchingWithExclusionsCountsHeaderAndFooter) {
    lists["primeeco"] = [](const LoggedRequest&) { return Reply::json(200, primeJobs(5, 40)); };
    open("primeeco");
    ASSERT_TRUE(rowsLoaded(5));
    EXPECT_EQ(text("import-footer-summary"), "No jobs selected");
    EXPECT_EQ(std::string(box("p1").get_tooltip_text()), "Select job P1 · R1");
    // Attachments are on from the start.
    EXPECT_TRUE(static_cast<Gtk::Switch&>(named("import-attachments")).get_active());
    // Selects everything that matches, 40 jobs, although five are loaded.
    tap(allBox());
    EXPECT_TRUE(allBox().get_active());
    EXPECT_EQ(text("import-select-label"), "All 40 matching jobs selected");
    // Unticking a row while all are selected makes it an exclusion; the count of matching jobs in
    // the header stays at 40.
    tap(box("p2"));
    tap(box("p4"));
    EXPECT_EQ(text("import-select-label"), "All 40 matching jobs selected, 2 excluded");
    EXPECT_TRUE(allBox().get_inconsistent());
    EXPECT_FALSE(box("p2").get_active());
    EXPECT_TRUE(box("p3").get_active());
    // 38 × 4 requests = 152, at 40 a minute.
    EXPECT_EQ(text("import-footer-summary"), "38 jobs selected · About 4 minutes");
    EXPECT_FALSE(shown("import-request-warning"));
    // From the mixed state a press goes back to all selected and drops the exclusions. It takes a
    // press from the full state to clear the selection.
    tap(allBox());
    EXPECT_EQ(text("import-select-label"), "All 40 matching jobs selected");
    EXPECT_FALSE(allBox().get_inconsistent());
    EXPECT_TRUE(box("p2").get_active());
    tap(allBox());
    EXPECT_EQ(text("import-footer-summary"), "No jobs selected");
    EXPECT_FALSE(importButton().get_sensitive());
}

TEST_F(ImportDialogTest, TheEstimateRoundsUpAndPrimeWarnsOverItsDailyRequests) {
    struct Case {
        const char* integration;
        int total;
        bool attachments;
        const char* footer;
        bool warning;
    };
    // With attachments a primeeco job takes 4 requests: 1000 jobs make 4000, exactly 100 minutes
    // at 40 a minute and no warning, while 1001 make 4004, which rounds up to 101 and warns.
    // Without attachments 1001 jobs take 76 minutes, as 3003 / 40 = 75.1 does, and do not warn.
    // For Fergus the step from one minute to two lies between 12 and 13 jobs.
    const std::vector<Case> cases = {
        {"fergus", 13, true, "13 jobs selected · About 2 minutes", false},
        {"fergus", 12, true, "12 jobs selected · About a minute", false},
        {"dizaredezed", 21, true, "21 opportunities selected · About 2 minutes", false},
        {"primeeco", 1001, true, "1001 jobs selected · About 101 minutes", true},
        {"primeeco", 1000, true, "1000 jobs selected · About 100 minutes", false},
        {"primeeco", 1001, false, "1001 jobs selected · About 76 minutes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.integration) + std::to_string(c.total));
        lists[c.integration] = [c](const LoggedRequest&) {
            const std::string id = c.integration;
            if (id == "fergus") return Reply::json(200, fergusJobs(1, 1, false, nullptr, c.total));
            if (id == "primeeco") return Reply::json(200, primeJobs(1, c.total));
            Json page = opportunities("o", 1);
            // One row is enough, as the estimate goes by the matching total and not by what is
            // loaded.
            page["matchingTotal"] = c.total;
            return Reply::json(200, page);
        };
        open(c.integration);
        ASSERT_TRUE(rowsLoaded(1));
        // The switch starts on, so one tap turns attachments off.
        if (!c.attachments) tap(named("import-attachments"));
        tap(allBox());
        EXPECT_EQ(text("import-footer-summary"), c.footer);
        EXPECT_EQ(shown("import-request-warning"), c.warning);
        tap(named(key + "_import_dialog_close"));
        ASSERT_TRUE(pumpUntil([&] { return !find(key + "_import_dialog"); }));
    }
}

TEST_F(ImportDialogTest, SubItemChoicesFollowTheTickAndTheLastEstimateStays) {
    subItems = [](const LoggedRequest& request) {
        // Both sub-item routes come here, so the path decides between quotes and estimates.
        if (request.path.find("quotes") != std::string::npos) {
            return Reply::json(200, Json::parse(R"({"quotes":[
                {"id":7,"versionNumber":1,"title":"Draft one","isDraft":true,"total":5},
                {"id":8,"versionNumber":2,"title":"Signed","isAccepted":true,"total":12.345}]})"));
        }
        return Reply::json(200, Json::parse(R"({"estimates":[
            {"id":"e1","label":"Main","estimateStatus":"Open","totalIncludingTax":100,"isDefault":true},
            {"id":"e2","label":"Extra","estimateStatus":"Open","locked":true,"totalIncludingTax":2.5,
             "importedAssessmentId":"a9"}]})"));
    };
    lists["fergus"] = [](const LoggedRequest&) { return Reply::json(200, fergusJobs(1, 2, false, nullptr, 2)); };
    open("fergus");
    ASSERT_TRUE(rowsLoaded(2));
    Gtk::Widget& panel = *testing_support::findByName(*row("1"), "import-row-panel");
    EXPECT_EQ(std::string(panel.get_tooltip_text()), "Choose quote");
    tap(panel);
    ASSERT_TRUE(pumpUntil([&] { return find("import-sub-8"); }));
    EXPECT_EQ(std::string(panel.get_tooltip_text()), "Hide quotes");
    // Looks the chip up again on each call, so it holds up when a press makes the panel build its
    // chips anew.
    auto chip = [&](const char* name) -> Gtk::ToggleButton& { return static_cast<Gtk::ToggleButton&>(named(name)); };
    EXPECT_EQ(std::string(chip("import-sub-7").get_label()), "v1 · Draft one · Draft · 5.00");
    EXPECT_EQ(std::string(chip("import-sub-8").get_label()), "v2 · Signed · Accepted · 12.35");
    // The quotes can be read before the job is ticked, but not chosen.
    EXPECT_FALSE(chip("import-sub-7").get_sensitive());
    EXPECT_EQ(text("import-panel-hint"), "Tick the job to choose which quote to import");
    tap(box("1"));
    // Ticking the job picks the accepted quote 8, not the draft that comes first.
    EXPECT_TRUE(chip("import-sub-8").get_active());
    // One quote per job: choosing 7 lets go of 8.
    tap(chip("import-sub-7"));
    ASSERT_TRUE(pumpUntil([&] { return find("import-sub-7") && chip("import-sub-7").get_active(); }));
    EXPECT_FALSE(chip("import-sub-8").get_active());
    // Unticking forgets the choice of quote 7, so ticking again starts from the accepted one.
    tap(box("1"));
    tap(box("1"));
    EXPECT_TRUE(chip("import-sub-8").get_active());
    tap(*testing_support::findByName(*row("2"), "import-row-panel"));
    tap(box("2"));
    tap(importButton());
    ASSERT_TRUE(pumpUntil([&] { return !startBody().is_null(); }));
    // The accepted default is the backend's own choice: only explicit choices go out.
    EXPECT_EQ(startBody()["selection"].dump(), R"({"jobs":[{"jobId":1},{"jobId":2}]})");
    tap(named("import_progress_close"));
    ASSERT_TRUE(pumpUntil([&] { return !find("fergus_import_dialog"); }));
    // The dialog was closed on an active run, which stays followed until it is cleared here.
    container->read(activeIntegrationImportRunsProvider.notifier())->clear("fergus");

    lists["primeeco"] = [](const LoggedRequest&) { return Reply::json(200, primeJobs(1, 1)); };
    open("primeeco");
    ASSERT_TRUE(rowsLoaded(1));
    // Ticked before its estimates are loaded: the default e1 becomes active once they arrive.
    tap(box("p1"));
    tap(*testing_support::findByName(*row("p1"), "import-row-panel"));
    ASSERT_TRUE(pumpUntil([&] { return find("import-sub-e2"); }));
    EXPECT_EQ(std::string(chip("import-sub-e2").get_label()), "Extra · Open · Locked · 2.50 · Imported");
    EXPECT_TRUE(chip("import-sub-e1").get_active());
    EXPECT_EQ(text("import-panel-hint"), "Each chosen estimate imports as its own assessment");
    // The job is ticked and e1 is its one chosen estimate, so pressing it does not turn it off.
    tap(chip("import-sub-e1"));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(chip("import-sub-e1").get_active());
    // Pressing the lone default changed nothing: no explicit set goes out.
    tap(importButton());
    ASSERT_TRUE(pumpUntil([&] { return !startBody().is_null(); }));
    EXPECT_EQ(startBody()["selection"].dump(), R"({"jobs":[{"jobId":"p1"}]})");
    ASSERT_TRUE(pumpUntil([&] { return shown("import_progress"); }));
    container->read(activeIntegrationImportRunsProvider.notifier())->clear("primeeco");
    // The picker comes back with its selection and its open panel. Import has to be enabled again
    // too, as it is blocked while a start is under way.
    ASSERT_TRUE(pumpUntil([&] { return shown("primeeco-import-picker") && importButton().get_sensitive(); }));
    // With e2 added, e1 is no longer the last one and can be turned off. The choice now differs
    // from the default, so the body names it in estimateIds.
    tap(chip("import-sub-e2"));
    testing_support::pumpUntilIdle();
    tap(chip("import-sub-e1"));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(chip("import-sub-e1").get_active());
    EXPECT_TRUE(chip("import-sub-e2").get_active());
    tap(importButton());
    ASSERT_TRUE(pumpUntil([&] { return requests("POST", "/go-api/integrations/primeeco/import").size() == 2; }));
    EXPECT_EQ(startBody()["selection"].dump(), R"({"jobs":[{"jobId":"p1","estimateIds":["e2"]}]})");
}

TEST_F(ImportDialogTest, AFailedSubItemLoadShowsInItsPanelAndReopeningRetries) {
    int status = 400;
    subItems = [&](const LoggedRequest&) {
        if (status != 200) return Reply::json(status, Json::object({{"message", "Prime is down"}}));
        return Reply::json(200, Json::parse(R"({"estimates":[{"id":"e1","label":"Main","totalIncludingTax":1}]})"));
    };
    lists["primeeco"] = [](const LoggedRequest&) { return Reply::json(200, primeJobs(1, 1)); };
    open("primeeco");
    ASSERT_TRUE(rowsLoaded(1));
    Gtk::Widget& panel = *testing_support::findByName(*row("p1"), "import-row-panel");
    tap(panel);
    ASSERT_TRUE(pumpUntil([&] { return shown("import-panel-error"); }));
    // The label is a fixed prefix and then the error. The part after the prefix is compared with
    // the log, so the two must give the same reason.
    const std::string error = text("import-panel-error");
    ASSERT_EQ(error.rfind("Estimates failed to load: ", 0), 0u) << error;
    EXPECT_TRUE(logged("Prime import: estimates of job p1 failed to load: " +
                       error.substr(std::string("Estimates failed to load: ").size())));
    status = 200;
    // The first tap closes the panel and the second opens it again. A failed load is not kept as a
    // result, so opening asks once more, which makes two requests in all.
    tap(panel);
    tap(panel);
    ASSERT_TRUE(pumpUntil([&] { return find("import-sub-e1"); }));
    EXPECT_EQ(requests("GET", "/go-api/integrations/primeeco/jobs/p1/estimates").size(), 2u);
}

TEST_F(ImportDialogTest, TheStartBodyCarriesTheSelectionFilterChoiceAndCategory) {
    lists["fergus"] = [](const LoggedRequest&) { return Reply::json(200, fergusJobs(1, 3, false, nullptr, 3)); };
    open("fergus");
    ASSERT_TRUE(rowsLoaded(3));
    // Ticked out of list order on purpose: the body lists the jobs in the order of ticking, 3 and
    // then 1.
    tap(box("3"));
    tap(box("1"));
    tap(named("import-type-2"));
    // This choice sets skipImported and leaves createNew false. The choice at index 2, used
    // further down, sets createNew.
    tap(named("integration-import-existing-1"));
    EXPECT_EQ(text("integration-import-existing-caption"), "Linked assessments are left as they are");
    tap(importButton());
    ASSERT_TRUE(pumpUntil([&] { return followed().count("fergus") == 1; }));
    Json body = startBody();
    EXPECT_EQ(body["selection"].dump(), R"({"jobs":[{"jobId":3},{"jobId":1}]})");
    EXPECT_EQ(body["category"], Json("TENDERASSESSMENT"));
    EXPECT_EQ(body["skipImported"], Json(true));
    EXPECT_EQ(body["createNew"], Json(false));
    EXPECT_EQ(body["includeAttachments"], Json(true));
    // The account that open() connects when a test names none.
    EXPECT_EQ(body["instanceId"], Json("acct"));
    EXPECT_EQ(body["assessmentDefaults"]["country"], Json("NZ"));
    EXPECT_TRUE(logged("Fergus import started"));
    ASSERT_TRUE(pumpUntil([&] { return shown("import_progress"); }));
    EXPECT_FALSE(shown("fergus-import-picker"));
    // "Import more" finds the picker as it was.
    container->read(activeIntegrationImportRunsProvider.notifier())->clear("fergus");
    ASSERT_TRUE(pumpUntil([&] { return shown("fergus-import-picker"); }));
    EXPECT_TRUE(box("3").get_active());
    EXPECT_EQ(text("import-footer-summary"), "2 jobs selected · About a minute");
    tap(named("fergus_import_dialog_close"));
    ASSERT_TRUE(pumpUntil([&] { return !find("fergus_import_dialog"); }));

    lists["dizaredezed"] = [](const LoggedRequest&) {
        return Reply::json(200, opportunities("o", 3, Json::parse(R"([{"key":"won","label":"Won"}])")));
    };
    open("dizaredezed");
    ASSERT_TRUE(rowsLoaded(3));
    tap(named("import-status-button"));
    ASSERT_TRUE(pumpUntil([&] { return shown("import-status-option-won"); }));
    tap(named("import-status-option-won"));
    static_cast<Gtk::MenuButton&>(named("import-status-button")).get_popover()->popdown();
    // The status filter loads the list again with the same number of rows, so the request count
    // tells the new list from the old one.
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 2 && rowsLoaded(3); }));
    EXPECT_EQ(listRequests()[1].queryValue("statuses"), "won");
    // Selecting all sends the filter and the exclusions in place of a list of ids, so
    // opportunities that were never loaded are covered too.
    tap(allBox());
    tap(box("o2"));
    tap(named("integration-import-existing-2"));
    tap(importButton());
    ASSERT_TRUE(pumpUntil([&] { return followed().count("dizaredezed") == 1; }));
    body = startBody();
    EXPECT_EQ(body["selection"].dump(),
              R"({"all":true,"filter":{"statuses":["won"]},"excludeOpportunityIds":["o2"]})");
    // No type was tapped in this dialog, so this is the category it starts with.
    EXPECT_EQ(body["category"], Json("BASICASSESSMENT"));
    EXPECT_EQ(body["createNew"], Json(true));
}

TEST_F(ImportDialogTest, EachWayAStartEnds) {
    struct Case {
        const char* what;
        Reply reply;
        std::optional<std::string> followedRun;
        std::string toast;  // empty: any non-empty error text
    };
    // A conflict that names a run makes the dialog follow that run. A conflict without one, or a
    // server failure, shows an error and leaves the picker with its selection, ready for another
    // try.
    const std::vector<Case> cases = {
        {"a run is active already", Reply::json(409, Json::object({{"message", "Busy"}, {"runId", "run-9"}})),
         "run-9", "A Prime import is already running — showing its progress"},
        {"a conflict without a run", Reply::json(409, Json::object({{"message", "Busy"}})), std::nullopt, ""},
        {"a server failure", Reply::json(500, Json::object({{"message", "Down"}})), std::nullopt, ""},
    };
    lists["primeeco"] = [](const LoggedRequest&) { return Reply::json(200, primeJobs(2, 2)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startReply = [&](const LoggedRequest&) { return c.reply; };
        open("primeeco");
        ASSERT_TRUE(rowsLoaded(2));
        tap(box("p2"));
        tap(importButton());
        ASSERT_TRUE(pumpUntil([&] { return !toastText().empty(); }));
        if (!c.toast.empty()) EXPECT_EQ(toastText(), c.toast);
        auto it = followed().find("primeeco");
        // Turns "not followed" into nullopt, so one comparison covers the cases with and without a
        // run.
        EXPECT_EQ(it == followed().end() ? std::nullopt : std::optional<std::string>(it->second), c.followedRun);
        if (!c.followedRun) {
            EXPECT_TRUE(shown("primeeco-import-picker"));
            EXPECT_TRUE(box("p2").get_active());
            EXPECT_TRUE(importButton().get_sensitive());
            tap(named("primeeco_import_dialog_close"));
        } else {
            ASSERT_TRUE(pumpUntil([&] { return shown("import_progress"); }));
            // Clearing the run brings the picker back, so the dialog can be closed by its own
            // button.
            container->read(activeIntegrationImportRunsProvider.notifier())->clear("primeeco");
            ASSERT_TRUE(pumpUntil([&] { return shown("primeeco-import-picker"); }));
            tap(named("primeeco_import_dialog_close"));
        }
        ASSERT_TRUE(pumpUntil([&] { return !find("primeeco_import_dialog"); }));
        // Lets the toast run out. Otherwise the next round would find this one still showing, and
        // its wait for a toast would end too early.
        advance(10000);
        pumpUntil([&] { return toastText().empty(); });
    }
}

TEST_F(ImportDialogTest, ADoublePressStartsOneRunWhichIsFollowedAfterTheDialogCloses) {
    lists["fergus"] = [](const LoggedRequest&) { return Reply::json(200, fergusJobs(1, 1, false, nullptr, 1)); };
    // The start stays unanswered, which leaves time for a second press and for closing the dialog.
    startReply = [](const LoggedRequest&) { return Reply::never(); };
    open("fergus");
    ASSERT_TRUE(rowsLoaded(1));
    tap(box("1"));
    tap(importButton());
    ASSERT_TRUE(pumpUntil([&] { return requests("POST", "/go-api/integrations/fergus/import").size() == 1; }));
    EXPECT_FALSE(importButton().get_sensitive());
    // clicked() emits the signal even on a disabled button, so this also tests that the handler
    // itself refuses a second start, not just that the button is greyed out.
    static_cast<Gtk::Button&>(importButton()).clicked();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(requests("POST", "/go-api/integrations/fergus/import").size(), 1u);
    tap(named("fergus_import_dialog_close"));
    ASSERT_TRUE(pumpUntil([&] { return !find("fergus_import_dialog"); }));
    // The dialog is gone by now, yet the run it started is still followed, so the next opening
    // would show its progress.
    backend.releasePending(Reply::json(200, Json::object({{"runId", "late"}})));
    ASSERT_TRUE(pumpUntil([&] { return followed().count("fergus") == 1; }));
    EXPECT_EQ(followed().at("fergus"), "late");

    // Refused for a run already under way after the dialog closed: nothing takes that run over.
    container->read(activeIntegrationImportRunsProvider.notifier())->clear("fergus");
    // Starts are still held back here, so this second one can also be answered after the dialog
    // has closed.
    open("fergus");
    ASSERT_TRUE(rowsLoaded(1));
    tap(box("1"));
    tap(importButton());
    ASSERT_TRUE(pumpUntil([&] { return requests("POST", "/go-api/integrations/fergus/import").size() == 2; }));
    tap(named("fergus_import_dialog_close"));
    ASSERT_TRUE(pumpUntil([&] { return !find("fergus_import_dialog"); }));
    backend.releasePending(Reply::json(409, Json::object({{"message", "Busy"}, {"runId", "run-9"}})));
    // Once the reply has been handed over, idle is awaited as well, so the missing entry below is
    // not just one that has yet to come.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 0; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(followed().count("fergus"), 0u);
}

}  // namespace
