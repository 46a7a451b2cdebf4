// The import run progress view as the stand-in import dialogs show it, against
// the fake backend on the virtual clock: what each reading shows, the buttons
// and what they do, the polling the view keeps going, and a user switch.
#include "app/screens/dashboard/widgets/job_import_dialogs.h"
#include "app/services/handlers/tests/creation_fixture.h"
#include "app/services/providers/integration_import_run_provider.h"

#include <algorithm>
#include <map>

using namespace quillory;
using namespace creation_testing;
using testing_support::pumpUntil;
using testing_support::tap;

namespace {

using Names = std::vector<std::string>;

// buttons() walks the names in this order, so the expected lists in the tests follow this array
// and not the layout on screen.
const char* const kButtons[] = {"import_progress_cancel", "import_progress_import_more", "import-open-assessment",
                                "import_progress_close"};

// The run and cancel handlers registered in SetUp look at runs and cancelReply when a request
// comes in. A test can therefore swap either one while the dialog is open, and the next poll or
// press gets the new answer.
class ImportProgressTest : public CreationTest {
protected:
    // Keyed by run id alone: the integration in the path is not checked. An id without an entry
    // answers 404, which is how a test makes a read fail.
    std::map<std::string, Reply> runs;
    Reply cancelReply = Reply::json(200, Json::parse(R"({"id":"r1","status":"RUNNING","cancelRequested":true})"));
    std::optional<engine::Future<void>> dialog;

    // The routes are registered before the sign-in and the window, so no request can come ahead of
    // its handler. "u2" is made known here for the tests that switch users.
    void SetUp() override {
        CreationTest::SetUp();
        knowUser("u2", "bob@example.com");
        backend.on("GET", "/go-api/integrations/:id/import/:run", [this](const LoggedRequest& request) {
            auto it = runs.find(request.params.at("run"));
            return it == runs.end() ? Reply::json(404, Json::object({{"message", "gone"}})) : it->second;
        });
        backend.on("POST", "/go-api/integrations/:id/import/:run/cancel",
                   [this](const LoggedRequest&) { return cancelReply; });
        signInAnn();
        showWindow();
    }
    void setRun(const std::string& id, const std::string& json) { runs[id] = Reply::json(200, Json::parse(json)); }
    // Changes the provider's state and nothing else. A dialog opened afterwards, or one already
    // open on its picker, then shows the progress of this run.
    void follow(const std::string& integration, const std::string& run) {
        container->read(activeIntegrationImportRunsProvider.notifier())->follow(integration, run);
    }
    const std::map<std::string, std::string>& followed() { return container->read(activeIntegrationImportRunsProvider); }
    // Opens through the same entries the dashboard uses. An integration without an entry opens
    // nothing and fails in the wait below. That ASSERT_TRUE returns from this helper and not from
    // the test that called it.
    void open(const std::string& integration = "fergus") {
        Gtk::Widget& page = named("dashboard_page");
        for (const auto& entry : jobImportEntries()) {
            if (entry.integrationId == integration) dialog = entry.open(page);
        }
        ASSERT_TRUE(pumpUntil([&] { return shown(integration + "_import_dialog"); }));
    }
    bool dialogShown(const std::string& integration = "fergus") { return shown(integration + "_import_dialog"); }
    // Waits for the first reading (or its failure) to be shown.
    bool read() {
        // True for a good reading and a failed one alike, so callers still check which label is
        // there. Once a summary is on screen this holds at once; to see a later reading, wait for
        // its text instead.
        return pumpUntil([&] { return shown("import_progress_summary") || shown("import_progress_error"); });
    }
    // Empty for a missing widget, one that is not a label, and a label that is not mapped.
    // Comparing with "" therefore also passes when the label is hidden, as for the last error in
    // most cases below.
    std::string text(std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label && label->get_mapped() ? std::string(label->get_text()) : std::string();
    }
    Gtk::Button& button(std::string_view name) { return static_cast<Gtk::Button&>(named(name)); }
    // The shown buttons with their labels, in order.
    Names buttons() {
        Names out;
        for (const char* name : kButtons) {
            if (!shown(name)) continue;
            // The open button is reported under a fixed text, so the result says that it is shown
            // and not what its caption is. The std::string makes this a comparison of characters,
            // not of pointers.
            out.push_back(name == std::string("import-open-assessment") ? "Open assessment"
                                                                         : std::string(button(name).get_label()));
        }
        return out;
    }
    Gtk::ProgressBar& bar() { return static_cast<Gtk::ProgressBar&>(named("import_progress_bar")); }
    // Read from the style class, since the fraction alone cannot tell an indeterminate bar from
    // one at a fixed value.
    bool indeterminate() { return bar().get_style_context()->has_class("indeterminate"); }
    // The rows in view, top to bottom: "<key>|<title>|<subtitle>[|Open]".
    Names rows() {
        auto* layout = dynamic_cast<Gtk::Layout*>(find("import_progress_rows_layout"));
        if (!layout || !layout->get_mapped()) return {};
        std::vector<std::pair<int, std::string>> placed;
        for (Gtk::Widget* child : layout->get_children()) {
            // A built row that is not in use stays a child of the layout but is hidden, and does
            // not count as a row in view.
            if (!child->get_visible()) continue;
            int y = 0;
            // The position belongs to the layout's placing of the child, not to the child itself,
            // so it is read as a child property.
            gtk_container_child_get(GTK_CONTAINER(layout->gobj()), child->gobj(), "y", &y, nullptr);
            auto label = [&](const char* name) {
                // Looked up inside this row, because the label names repeat from row to row.
                return std::string(static_cast<Gtk::Label*>(testing_support::findByName(*child, name))->get_text());
            };
            std::string row = child->get_name() + "|" + label("import-row-title") + "|" + label("import-row-subtitle");
            if (testing_support::findByName(*child, "import-row-open")->get_visible()) row += "|Open";
            placed.emplace_back(y, row);
        }
        // Rows are reused for other results, so the order of the children need not be the order on
        // screen. Sorting by y restores it: rows at y 96 and y 48 come out with the one at 48
        // first.
        std::sort(placed.begin(), placed.end());
        Names out;
        for (auto& [y, row] : placed) out.push_back(row);
        return out;
    }
    // Counts from the start of the test and for Fergus runs only, so a poll shows up as the number
    // going up by one.
    std::size_t runReads(const std::string& run) {
        return requests("GET", "/go-api/integrations/fergus/import/" + run).size();
    }
    // Uses the progress view's own button, whether it reads "Hide" or "Close", so the progress
    // view has to be the one showing. Does nothing when the Fergus dialog is already gone.
    void closeDialog() {
        if (!dialogShown()) return;
        tap(named("import_progress_close"));
        ASSERT_TRUE(pumpUntil([&] { return !dialogShown(); }));
    }
};

TEST_F(ImportProgressTest, EachReadingShowsItsStatusRowsAndButtons) {
    struct Case {
        const char* what;
        const char* integration;
        const char* run;  // null: the read fails
        const char* summary;
        double fraction;  // -1: indeterminate
        Names buttons;
        Names rows;
        const char* lastError = "";
    };
    // A quarter done is 10 / 40 = 0.25, while an ended run fills the bar even at 2 of 9. Three
    // results on a1 give "Open assessment"; results on a1 and a2 do not. A result without
    // itemLabel is titled by its itemId, and the unknown outcome "moved" reads as skipped. Failure
    // rows carry their index in the key, o1-0 and then o2-1, so two failures of one item would
    // still differ.
    const std::vector<Case> cases = {
        {"a read that fails first", "fergus", nullptr, "", -1, {"Close"}, {}},
        {"nothing found yet", "dizaredezed", R"({"id":"x","status":"RUNNING"})", "Finding opportunities…", -1,
         {"Cancel import", "Hide"}, {}},
        {"a quarter done", "fergus", R"({"id":"x","status":"RUNNING","total":40,"done":10,"imported":9,"failed":1})",
         "10 of 40 jobs", 0.25, {"Cancel import", "Hide"}, {}},
        {"completed on one assessment, an unknown outcome", "primeeco",
         R"({"id":"x","status":"COMPLETED","total":3,"done":3,"results":[
             {"itemId":"j1","itemLabel":"Job 1","assessmentId":"a1","outcome":"imported"},
             {"itemId":"j2","assessmentId":"a1","outcome":"updated"},
             {"itemId":"j3","itemLabel":"Job 3","assessmentId":"a1","outcome":"moved"}]})",
         "Finished: 3 of 3 jobs", 1, {"Import more", "Open assessment", "Close"},
         {"import-result-j1-a1|Job 1|New assessment|Open", "import-result-j2-a1|j2|Updated assessment|Open",
          "import-result-j3-a1|Job 3|Skipped; already linked to this assessment|Open"}},
        {"cancelled across two assessments", "fergus",
         R"({"id":"x","status":"CANCELLED","total":9,"done":2,"results":[
             {"itemId":"j1","assessmentId":"a1","outcome":"imported"},
             {"itemId":"j2","assessmentId":"a2","outcome":"failed"}]})",
         "Cancelled after 2 of 9 jobs", 1, {"Import more", "Close"},
         {"import-result-j1-a1|j1|New assessment|Open",
          "import-result-j2-a2|j2|Failed partway; assessment may be incomplete|Open"}},
        {"failed with its last error and a failed attachment", "dizaredezed",
         R"({"id":"x","status":"FAILED","total":5,"done":1,"lastError":"token expired","failures":[
             {"itemId":"o1","itemLabel":"Roof","attachment":"plan.pdf","error":"too large"},
             {"itemId":"o2","error":"no access"}]})",
         "Stopped after 1 of 5 opportunities", 1, {"Import more", "Close"},
         {"import-failure-o1-0|Roof · plan.pdf|too large", "import-failure-o2-1|o2|no access"}, "token expired"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new id per case, run1, run2 and so on, keeps a reading of an earlier case from showing
        // up in a later one for the same integration.
        const std::string runId = "run" + std::to_string(++n);
        // With a null run nothing is stored under the id, so the handler answers 404 and the first
        // read fails.
        if (c.run) setRun(runId, c.run);
        // Followed before the dialog opens, so that it opens on the progress view and not on the
        // picker.
        follow(c.integration, runId);
        open(c.integration);
        ASSERT_TRUE(read());
        if (!c.run) {
            // Tests the prefix only: rfind with position 0 can match nowhere but at the start. The
            // rest is the error's own text.
            EXPECT_TRUE(text("import_progress_error").rfind("Could not read the import: ", 0) == 0);
            EXPECT_FALSE(shown("import_progress_bar"));
        } else {
            EXPECT_EQ(text("import_progress_summary"), c.summary);
            if (c.fraction < 0) {
                EXPECT_TRUE(indeterminate());
            } else {
                EXPECT_FALSE(indeterminate());
                EXPECT_DOUBLE_EQ(bar().get_fraction(), c.fraction);
            }
            EXPECT_EQ(text("import_progress_last_error"), c.lastError);
        }
        EXPECT_EQ(buttons(), c.buttons);
        EXPECT_EQ(rows(), c.rows);
        // With the run cleared the dialog goes back to its picker, so it is closed by the dialog's
        // own button and the next case for this integration starts without a followed run.
        container->read(activeIntegrationImportRunsProvider.notifier())->clear(c.integration);
        tap(named(std::string(c.integration) + "_import_dialog_close"));
        ASSERT_TRUE(pumpUntil([&] { return !dialogShown(c.integration); }));
    }
}

TEST_F(ImportProgressTest, TitleChipsAndTheWaitBeforeTheFirstReading) {
    // The request is held open, which keeps the view in its state before any reading for as long
    // as the checks need.
    runs["r1"] = Reply::never();
    follow("fergus", "r1");
    open();
    EXPECT_EQ(text("import_progress_title"), "Importing from Fergus");
    EXPECT_TRUE(indeterminate());
    EXPECT_FALSE(shown("import_progress_summary"));
    // Without a reading the run is not known to be active, so there is no cancel button and the
    // last button reads "Close", not "Hide".
    EXPECT_EQ(buttons(), (Names{"Close"}));
    // The read has to have reached the backend before it can be released.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    backend.releasePending(
        Reply::json(200, Json::parse(R"({"id":"r1","status":"RUNNING","total":4,"imported":1,"updated":2,"skipped":3,"failed":4})")));
    ASSERT_TRUE(read());
    EXPECT_EQ((Names{text("import_progress_imported"), text("import_progress_updated"), text("import_progress_skipped"),
                     text("import_progress_failed")}),
              (Names{"Imported 1", "Updated 2", "Skipped 3", "Failed 4"}));
}

TEST_F(ImportProgressTest, CancelSendsOneRequestAndAFailureIsAToast) {
    setRun("r1", R"({"id":"r1","status":"RUNNING","total":4})");
    follow("fergus", "r1");
    open();
    ASSERT_TRUE(read());
    // The route returns this member at the time of the press, so setting it now holds the cancel
    // request open.
    cancelReply = Reply::never();
    tap(named("import_progress_cancel"));
    tap(named("import_progress_cancel"));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Gives a second request, had the second tap sent one, time to arrive before the count.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(requests("POST", "/go-api/integrations/fergus/import/r1/cancel").size(), 1u);
    // The button is blocked while the request is out, but keeps its label: the label follows
    // cancelRequested in a reading, not the press.
    EXPECT_FALSE(button("import_progress_cancel").get_sensitive());
    EXPECT_EQ(button("import_progress_cancel").get_label(), "Cancel import");

    backend.releasePending(Reply::json(500, Json::object({{"message", "Cancel refused"}})));
    ASSERT_TRUE(pumpUntil([&] { return toastText() == "Cancel refused"; }));
    // A refused cancel frees the button again, so the user can retry.
    ASSERT_TRUE(pumpUntil([&] { return button("import_progress_cancel").get_sensitive(); }));

    // The label changes with the next reading that reports the request.
    setRun("r1", R"({"id":"r1","status":"RUNNING","total":4,"cancelRequested":true})");
    // Two seconds bring the next poll, which picks up the run set just above.
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return button("import_progress_cancel").get_label() == "Cancelling…"; }));
    EXPECT_FALSE(button("import_progress_cancel").get_sensitive());
}

TEST_F(ImportProgressTest, HideKeepsAnActiveRunAndCloseForgetsAnEndedOne) {
    setRun("r1", R"({"id":"r1","status":"RUNNING","total":10,"done":5})");
    follow("fergus", "r1");
    open();
    ASSERT_TRUE(read());
    EXPECT_EQ(button("import_progress_close").get_label(), "Hide");
    // The run is still active, so this press hides the dialog and leaves the run followed. Opening
    // again then goes straight to its progress.
    closeDialog();
    EXPECT_EQ(followed().at("fergus"), "r1");
    open();
    ASSERT_TRUE(read());
    EXPECT_EQ(text("import_progress_summary"), "5 of 10 jobs");

    setRun("r1", R"({"id":"r1","status":"COMPLETED","total":10,"done":10})");
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return text("import_progress_summary") == "Finished: 10 of 10 jobs"; }));
    // The same button on an ended run also clears the followed run, so the next opening shows the
    // picker.
    closeDialog();
    EXPECT_EQ(followed().count("fergus"), 0u);
    open();
    EXPECT_TRUE(shown("fergus_import_dialog_title"));
    EXPECT_FALSE(shown("import_progress"));
}

TEST_F(ImportProgressTest, ImportMoreStaysOpenAndOpenGoesToTheAssessment) {
    // The space in "a 1" shows that the id is encoded in the route, as a%201, while widget names
    // keep it as it is.
    setRun("r1", R"({"id":"r1","status":"COMPLETED","results":[{"itemId":"j1","assessmentId":"a 1","outcome":"imported"}]})");
    follow("fergus", "r1");
    open();
    ASSERT_TRUE(read());
    tap(named("import_progress_import_more"));
    ASSERT_TRUE(pumpUntil([&] { return shown("fergus_import_dialog_title"); }));
    EXPECT_TRUE(dialogShown());
    // "Import more" forgets the run but leaves the dialog open on the picker.
    EXPECT_EQ(followed().count("fergus"), 0u);

    // Following the run again under the open dialog brings the progress view back without
    // reopening.
    follow("fergus", "r1");
    ASSERT_TRUE(read());
    tap(named("import-open-assessment"));
    ASSERT_TRUE(pumpUntil([&] { return !dialogShown() && router->location() == "/assessments/a%201"; }));
    // Going to the assessment closes the dialog but keeps the run followed, even though it has
    // ended, so the progress can be opened again below.
    EXPECT_EQ(followed().at("fergus"), "r1");

    // open() needs the dashboard page as the parent of the dialog, so the router goes back there
    // first.
    router->go("/dashboard");
    ASSERT_TRUE(pumpUntil([&] { return shown("dashboard_page"); }));
    open();
    ASSERT_TRUE(read());
    tap(*testing_support::findByName(named("import-result-j1-a 1"), "import-row-open"));
    ASSERT_TRUE(pumpUntil([&] { return !dialogShown(); }));
    EXPECT_EQ(router->location(), "/assessments/a%201");
}

TEST_F(ImportProgressTest, PollsWhileActiveStopsAtTheEndOrAFailureAndNeverForAnEarlierUser) {
    setRun("r1", R"({"id":"r1","status":"RUNNING","total":40,"done":0})");
    follow("fergus", "r1");
    open();
    ASSERT_TRUE(read());
    EXPECT_EQ(runReads("r1"), 1u);
    setRun("r1", R"({"id":"r1","status":"RUNNING","total":40,"done":10})");
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return text("import_progress_summary") == "10 of 40 jobs"; }));
    EXPECT_EQ(runReads("r1"), 2u);
    // A failed reading keeps the last one on screen and ends the polling.
    runs["r1"] = Reply::json(404, Json::object({{"message", "gone"}}));
    clock->advance(std::chrono::seconds(2));
    // Waits for the third request to be sent, then for idle, so that its failure has been handled
    // before the screen is checked.
    ASSERT_TRUE(pumpUntil([&] { return runReads("r1") == 3u; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("import_progress_summary"), "10 of 40 jobs");
    EXPECT_FALSE(shown("import_progress_error"));
    // Ten seconds would hold five more polls at the two second step, so an unchanged count shows
    // that polling has stopped.
    clock->advance(std::chrono::seconds(10));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(runReads("r1"), 3u);
    closeDialog();

    // An ended run is read once.
    setRun("r2", R"({"id":"r2","status":"COMPLETED"})");
    // Takes the place of r1, as one run is followed per integration.
    follow("fergus", "r2");
    open();
    ASSERT_TRUE(read());
    clock->advance(std::chrono::seconds(10));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(runReads("r2"), 1u);
    closeDialog();

    // The next user starts with no followed runs, and the old run is not read for them.
    setRun("r3", R"({"id":"r3","status":"RUNNING"})");
    follow("fergus", "r3");
    // The dialog is closed, so this listener is what keeps the run watched, and its polling going,
    // across the user switch.
    auto kept = container->listen(integrationImportRunProvider(IntegrationImportRunKey{"fergus", "r3"}),
                                  [](const engine::AsyncValue<vondi::IntegrationImportRun>&) {});
    ASSERT_TRUE(pumpUntil([&] { return runReads("r3") == 1u; }));
    signIn(account("u2", "bob@example.com"));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(followed().empty());
    clock->advance(std::chrono::seconds(10));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(runReads("r3"), 1u);
}

TEST_F(ImportProgressTest, AUserSwitchUnderAnOpenDialogReadsNothingForTheNextUser) {
    setRun("r3", R"({"id":"r3","status":"RUNNING"})");
    follow("fergus", "r3");
    open();
    ASSERT_TRUE(read());
    signIn(account("u2", "bob@example.com"));
    // The followed runs went with the first user, so the open dialog falls back to its picker.
    ASSERT_TRUE(pumpUntil([&] { return shown("fergus_import_dialog_title"); }));
    clock->advance(std::chrono::seconds(10));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(runReads("r3"), 1u);
}

TEST_F(ImportProgressTest, ALongRunBuildsOnlyTheRowsInViewAndUpdatesThemInPlace) {
    // The first `done` results are imported and the rest skipped, with the same ids in each
    // reading. Going from longRun(0) to longRun(1) therefore changes the outcome of j0 and nothing
    // else among the rows.
    auto longRun = [](int done) {
        Json results = Json::array();
        for (int i = 0; i < 10000; ++i) {
            results.push_back(Json::object({{"itemId", "j" + std::to_string(i)},
                                            {"assessmentId", "a" + std::to_string(i)},
                                            {"outcome", i < done ? "imported" : "skipped"}}));
        }
        return Reply::json(200, Json::object({{"id", "r1"}, {"status", "RUNNING"}, {"total", 10000},
                                              {"done", done}, {"results", results}}));
    };
    runs["r1"] = longRun(0);
    follow("fergus", "r1");
    open();
    ASSERT_TRUE(read());
    // The list binds for its size once its first allocation comes, a frame after the
    // rows' first bind at the minimum height: count what it built once the rows fill it.
    auto* scrolled = static_cast<Gtk::ScrolledWindow*>(find("import_progress_rows"));
    auto* layout = dynamic_cast<Gtk::Layout*>(find("import_progress_rows_layout"));
    ASSERT_TRUE(pumpUntil([&] {
        // A height of 1 or less means that the list has not been given its real size yet.
        if (rows().empty() || scrolled->get_allocated_height() <= 1) return false;
        int bottom = 0;
        for (Gtk::Widget* child : layout->get_children()) {
            if (!child->get_visible()) continue;
            int y = 0;
            gtk_container_child_get(GTK_CONTAINER(layout->gobj()), child->gobj(), "y", &y, nullptr);
            // The lowest edge of the visible rows. With a view 200 high and rows of 50 at y 0, 50,
            // 100 and 150, this reaches 200 and the view is full.
            bottom = std::max(bottom, y + child->get_allocated_height());
        }
        return bottom >= scrolled->get_allocated_height();
    }));
    // The baseline for the checks below: neither a new reading nor scrolling may add or drop a row
    // widget.
    const std::size_t built = layout->get_children().size();
    EXPECT_LT(built, 30u);
    EXPECT_EQ(rows().front(), "import-result-j0-a0|j0|Skipped; already linked to this assessment|Open");

    runs["r1"] = longRun(1);
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return rows().front() == "import-result-j0-a0|j0|New assessment|Open"; }));
    EXPECT_EQ(layout->get_children().size(), built);

    // Scrolling to the end rebinds the same rows to the last results.
    auto adjustment = scrolled->get_vadjustment();
    // The largest value an adjustment can take is its upper bound less one page, which is the end
    // of the list.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    // The closing "|" ends the key, so the whole assessment id has to match.
    ASSERT_TRUE(pumpUntil([&] { return !rows().empty() && rows().back().rfind("import-result-j9999-a9999|", 0) == 0; }));
    EXPECT_EQ(layout->get_children().size(), built);
}

}  // namespace
