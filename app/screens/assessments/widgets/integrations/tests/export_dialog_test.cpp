// The export dialog against the loopback backend: file downloads, integration
// exports, their failures and the option panels' contract.
#include "export_dialog_fixture.h"

#include "vondi_common/models/integrations/integration.h"

namespace export_dialog_testing {
namespace {

// With no disposition the header is left out altogether, which makes the dialog fall back to its
// own file name.
Reply fileReply(int status, std::string body, std::optional<std::string> disposition) {
    auto reply = Reply::text(status, std::move(body), "application/octet-stream");
    if (disposition) reply.withHeader("Content-Disposition", *disposition);
    return reply;
}

// Follows one CSV download from the ticked boxes through the query to the bytes on disk.
TEST_F(ExportDialogTest, CsvWithChosenColumnsSendsTheFormQueryAndSavesTheServedBytes) {
    std::string sentQuery;
    backend.on("GET", "/go-api/assessments/:id/line-items-csv", [&](const LoggedRequest& request) {
        sentQuery = request.rawQuery;
        // The length of 9 is explicit because the body holds a zero byte, where a plain C string
        // would end after 6. The literal is split so that the 2 is not read as part of the octal
        // escape. The served name carries a parent folder, which must be gone from the suggested
        // name.
        return fileReply(200, std::string("a,b\n1,\0" "2\n", 9), "attachment; filename=\"../Estimate 12.csv\"");
    });
    start();
    auto closed = open();
    // No account, links loaded: the file targets, "CSV Export" chosen.
    EXPECT_EQ(chosen(), "csv");
    ASSERT_TRUE(shown("line-item-export-options"));
    // Eight columns start ticked; taking these five out leaves Level, Name and Unit Price.
    for (const char* column : {"Type", "Quantity", "Unit", "Total Cost", "Source"}) {
        toggle(std::string("export-column-") + column);
    }
    toggle("export-hide-leaf-items");
    files.script(savedTo("saved.csv"));
    tap("export-dialog-export");
    // The reply travels over a real loopback connection, so the test pumps until the dialog closes
    // instead of settling once.
    ASSERT_TRUE(pumpUntil([&] { return closed.isDone(); }));
    settle();
    // Form encoding turns commas into %2C and the space in "Unit Price" into a plus. The tax box
    // starts ticked when a rate is known and is not touched here, so false shows that the panel
    // had no rate.
    EXPECT_EQ(sentQuery, "columns=Level%2CName%2CUnit+Price&hideLeafItems=true&includeTotalWithTax=false");
    EXPECT_EQ(suggestedName(0), "Estimate 12.csv");
    EXPECT_EQ(readSaved("saved.csv"), std::string("a,b\n1,\0" "2\n", 9));
    EXPECT_EQ(toasts(), std::vector<std::string>{"CSV export completed successfully"});
}

TEST_F(ExportDialogTest, FileTargetsWithoutAColumnQueryAndTheirFallbackNames) {
    std::vector<std::string> queries;
    for (const char* path : {"/go-api/assessments/:id/material-list-xlsx", "/go-api/assessments/:id/prime-xlsx"}) {
        // Both routes add to the same list, so its final content proves one request for each
        // target and an empty query on both.
        backend.on("GET", path, [&](const LoggedRequest& request) {
            queries.push_back(request.rawQuery);
            return fileReply(200, "xlsx-bytes", std::nullopt);
        });
    }
    materialSchedule = Json::object({{"groups", Json::array({Json::object({{"name", "Timber"}})})}});
    start();
    for (auto [value, name] : {std::pair{"material-list-xlsx", "material_list_export.xlsx"},
                               std::pair{"prime-xlsx", "lineitems_export.xlsx"}}) {
        auto closed = open();
        choose(value);
        EXPECT_FALSE(shown("line-item-export-options"));
        files.script(ScriptedFileSelector::cancelled());
        // Taken before the tap, so that the second round waits for its own save dialog. The count
        // is 0 in the first round and 1 in the second, and it is also the index of the new call.
        const auto before = files.calls().size();
        tap("export-dialog-export");
        ASSERT_TRUE(pumpUntil([&] { return files.calls().size() > before; }));
        settle();
        EXPECT_EQ(suggestedName(before), name);
        // A cancelled save is no success: no toast, the dialog stays, ready again.
        EXPECT_FALSE(closed.isDone());
        EXPECT_TRUE(mainButtonEnabled());
        // The cancelled export leaves the dialog open, so it is closed here before the next round
        // opens another.
        overlay->closeTop();
        settle();
    }
    EXPECT_EQ(queries, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ExportDialogTest, FileFailuresLeaveTheDialogOpen) {
    int calls = 0;
    backend.on("GET", "/go-api/assessments/:id/line-items-csv", [&](const LoggedRequest&) {
        // The first reply has a success status other than 200, which must still count as a failed
        // export. The second download succeeds, so that the failure comes from writing the file.
        return ++calls == 1 ? fileReply(203, "stale copy", std::nullopt) : fileReply(200, "x", std::nullopt);
    });
    start();
    auto closed = open();
    tap("export-dialog-export");
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    // The body of the refused reply is quoted in the toast after the name of the export.
    EXPECT_EQ(toasts().back(), "Export failed: CSV export failed: stale copy");

    // The save dialog picks a place that cannot be written.
    files.script({engine::Value::map({{"result", "selected"}, {"path", (dir / "missing" / "x.csv").string()}})});
    settle();
    tap("export-dialog-export");
    ASSERT_TRUE(pumpUntil([&] { return toasts().size() == 2; }));
    // Compares the start of the text only, because the rest depends on how the system words the
    // write error.
    EXPECT_EQ(toasts().back().rfind("Export failed: ", 0), 0u) << toasts().back();
    EXPECT_FALSE(closed.isDone());
    EXPECT_TRUE(mainButtonEnabled());
}

TEST_F(ExportDialogTest, LinksChooseTheFirstEntryAndTheirFailureIsShown) {
    // Two accounts of one integration, the second of them the default, and one account of another.
    // The first opening must follow the link to x1, and the second, without links, must pick the
    // default f2 and not f1.
    ScriptedIntegrations::lists.emplace(
        "fergus", std::vector{account<vondi::FergusIntegration, vondi::FergusSettings>("f1", "Yard"),
                              account<vondi::FergusIntegration, vondi::FergusSettings>("f2", "Main", true)});
    ScriptedIntegrations::lists.emplace("xero", std::vector{account<vondi::XeroIntegration, vondi::XeroSettings>("x1", "Books")});
    // Names the account this assessment was exported to before, which takes precedence over the
    // default account.
    linksReply = Reply::json(200, Json::parse(R"({"links":[{"integrationId":"xero","instanceId":"x1","recordId":"r"}]})"));
    start();
    auto first = open();
    EXPECT_EQ(chosen(), "xero:x1");
    EXPECT_TRUE(shown("export-options-heading"));
    EXPECT_FALSE(shown("export-links-error"));
    EXPECT_EQ(text("export-options-text"), "No export options available for this integration.");
    overlay->closeTop();
    settle();

    // The route reads linksReply at each request, so the same window now gets an error for its
    // second dialog.
    linksReply = Reply::json(500, Json::object({{"message", "links down"}}));
    auto second = open();
    // Six steps give the retries 12 seconds of virtual time, with the loop settled after each step
    // so that a failed request can schedule the next one.
    for (int i = 0; i < 6; ++i) advance(engine::seconds(2));  // the client's retries
    painted();
    EXPECT_EQ(chosen(), "fergus:f2");
    EXPECT_EQ(text("export-links-error"), "Could not check where this assessment was exported before: links down");
}

TEST_F(ExportDialogTest, LoadingUntilTheLinksSettle) {
    // The request stays unanswered, so the dialog cannot leave its loading view and must be
    // cancellable from there.
    linksReply = Reply::never();
    start();
    auto closed = open();
    EXPECT_TRUE(shown("export-dialog-loading"));
    EXPECT_FALSE(shown("export-dialog-main"));
    tap("export-dialog-loading-cancel");
    EXPECT_TRUE(closed.isDone());
}

// Covers exports that run in the background: the POST is accepted with a run id, and the dialog
// then polls the run until it ends. SetUp already calls start, so the tests here go straight to
// open.
class FergusExports : public ExportDialogTest {
protected:
    // Counts polls over the whole test and is not reset, so a second run would get endState at its
    // first poll.
    int reads = 0;
    bool busy = false;  // another export of Fergus runs
    Json endState = Json::parse(R"({"id":"run1","status":"COMPLETED","response":{"success":true,
        "message":"Job 12 created","fergusJobId":"J12"}})");

    void SetUp() override {
        ExportDialogTest::SetUp();
        // The skip in the base SetUp returns from that function alone, so it has to be checked
        // again before start builds a window.
        if (IsSkipped()) return;
        ScriptedIntegrations::lists.emplace("fergus",
                                            std::vector{account<vondi::FergusIntegration, vondi::FergusSettings>("f1", "Yard")});
        backend.on("POST", "/go-api/integrations/fergus/instances/f1/export/a1",
                   [this](const LoggedRequest&) {
                       // Read at each POST, so a test can let one export through and have the next
                       // one refused.
                       if (busy) {
                           return Reply::json(409, Json::object({{"message", "An export is already running"}, {"runId", "run0"}}));
                       }
                       return Reply::json(202, Json::object({{"runId", "run1"}}));
                   });
        backend.on("GET", "/go-api/integrations/fergus/export-runs/run1", [this](const LoggedRequest&) {
            // Polls 1 and 2 report a running export, and poll 3 and later ones return endState.
            return ++reads < 3 ? Reply::json(200, Json::parse(R"({"id":"run1","status":"RUNNING"})"))
                               : Reply::json(200, endState);
        });
        start();
    }
};

// Closing the dialog must not stop the run: polling goes on and the result arrives as a toast in
// place of the success dialog.
TEST_F(FergusExports, ClosedDuringTheRunReportsOnTheRootOverlay) {
    auto closed = open();
    EXPECT_EQ(chosen(), "fergus:f1");
    tap("export-dialog-export");
    EXPECT_TRUE(shown("export-running-in-background"));
    EXPECT_TRUE(shown("export-dialog-close"));
    EXPECT_FALSE(shown("export-dialog-cancel"));
    EXPECT_TRUE(shown("export-dialog-export-spinner"));
    tap("export-dialog-close");
    EXPECT_TRUE(closed.isDone());
    // Each step of two seconds lets one poll happen, so three steps reach the completed state and
    // the count of 3 checked below.
    advance(engine::seconds(2));
    advance(engine::seconds(2));
    advance(engine::seconds(2));
    EXPECT_EQ(reads, 3);
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"Exported to Fergus"});
    EXPECT_NE(find("toast-description"), nullptr);
}

// The same run with the dialog left open ends in the success dialog, and the export dialog
// completes by itself.
TEST_F(FergusExports, OpenDuringTheRunClosesAndShowsTheSuccessDialog) {
    auto closed = open();
    tap("export-dialog-export");
    for (int i = 0; i < 3; ++i) advance(engine::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return find("export-success-dialog") != nullptr; }));
    EXPECT_TRUE(closed.isDone());
    EXPECT_EQ(text("export-success-message"), "Job 12 created");
    EXPECT_NE(find("export-row-fergus-job-id"), nullptr);
    // The response holds a job id but no quote id, so only the job gets a row.
    EXPECT_EQ(find("export-row-fergus-quote-id"), nullptr);
    tap("export-success-close");
    EXPECT_EQ(find("export-success-dialog"), nullptr);
}

TEST_F(FergusExports, AFailedRunAndARunningExportKeepTheDialogOpen) {
    // The error field is itself JSON inside a string, and the toast must show the message from
    // within it. Setting this after start still works, because the route reads endState when the
    // poll arrives.
    endState = Json::parse(R"({"id":"run1","status":"FAILED","errorStatus":422,"error":"{\"message\":\"Customer missing\"}"})");
    auto closed = open();
    tap("export-dialog-export");
    for (int i = 0; i < 3; ++i) advance(engine::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts().back(), "Export failed: Customer missing");
    EXPECT_FALSE(closed.isDone());
    EXPECT_TRUE(mainButtonEnabled());
    EXPECT_FALSE(shown("export-running-in-background"));

    // The second export is refused at the POST with 409, so no run is polled. The toast then shows
    // the dialog's own wording and not the message of the reply.
    busy = true;
    tap("export-dialog-export");
    // The toast from the failed run is still listed, so the new one makes two.
    ASSERT_TRUE(pumpUntil([&] { return toasts().size() == 2; }));
    EXPECT_EQ(toasts().back(), "An export is already running. Wait for it to finish before exporting again.");
}

// A stand-in panel reporting what a test gives it, and keeping the refusals it is handed.
struct ScriptedPanel {
    // Belongs to the panel built last: the factory overwrites it each time, so a call after a
    // change of target reports for the new panel.
    quillory::OnExportOptionsChanged report;
    std::vector<std::optional<quillory::DizaredezedRefusalRecord>> refusals;
    int built = 0;
};

TEST_F(ExportDialogTest, ADizaredezedRefusalGoesToThePanelUntilTheTargetChanges) {
    ScriptedIntegrations::lists.emplace(
        "dizaredezed", std::vector{account<vondi::DizaredezedIntegration, vondi::DizaredezedSettings>("d1", "Main")});
    // Shared with the registered factory and its callbacks, which keep it alive for as long as
    // they are held.
    auto panel = std::make_shared<ScriptedPanel>();
    quillory::registerExportPanel("dizaredezed", [panel](engine::Ref, const quillory::ExportPanelInputs& inputs) {
        ++panel->built;
        panel->report = inputs.onOptionsChanged;
        // Records the refusal given at construction, which is empty for a first panel. Later ones
        // come through the callback returned below, so one refused export makes two entries.
        panel->refusals.push_back(inputs.refusal);
        auto* label = Gtk::manage(new Gtk::Label("scripted"));
        return quillory::ExportPanel{label, [panel](const auto& refusal) { panel->refusals.push_back(refusal); }};
    });
    backend.on("POST", "/go-api/integrations/dizaredezed/instances/d1/export/a1", [](const LoggedRequest&) {
        return Reply::json(409, Json::object({{"message", "Opportunity has items"}, {"existingItemCount", 3}}));
    });
    start();
    auto closed = open();
    ASSERT_EQ(panel->built, 1);
    // This target stays disabled until its panel has reported that it is ready.
    EXPECT_FALSE(mainButtonEnabled());
    panel->report({{"ready", true}, {"opportunityId", std::string("o1")}, {"syncTarget", std::string("Smith St")}});
    settle();
    EXPECT_TRUE(mainButtonEnabled());
    EXPECT_EQ(text("export-sync-target-text"), "Synced to Smith St");
    EXPECT_EQ(text("export-dialog-export-label"), "Sync");
    tap("export-dialog-export");
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts().back(),
              "The opportunity already has production items. Choose whether the assessment replaces them or is added "
              "alongside them.");
    ASSERT_EQ(panel->refusals.size(), 2u);
    // The count of 3 comes from existingItemCount in the reply, and "o1" is the opportunity that
    // the panel had reported when the export was sent.
    EXPECT_EQ(panel->refusals.back(), (quillory::DizaredezedRefusalRecord{3, "o1"}));
    EXPECT_FALSE(closed.isDone());

    // Leaving the target and coming back builds a second panel. It must start without the old
    // refusal, and the readiness reported by the first panel must not carry over.
    choose("csv");
    choose("dizaredezed:d1");
    ASSERT_EQ(panel->built, 2);
    EXPECT_EQ(panel->refusals.back(), std::nullopt);
    EXPECT_FALSE(mainButtonEnabled());  // the new panel has not reported
    // The registration lives outside the fixture, so it is replaced with null before other tests
    // run.
    quillory::registerExportPanel("dizaredezed", nullptr);
}

TEST_F(ExportDialogTest, OnlyThePanelsLatestMapIsSent) {
    ScriptedIntegrations::lists.emplace(
        "quickbooks", std::vector{account<vondi::QuickBooksIntegration, vondi::QuickBooksSettings>("q1", "Books")});
    auto panel = std::make_shared<ScriptedPanel>();
    quillory::registerExportPanel("quickbooks", [panel](engine::Ref, const quillory::ExportPanelInputs& inputs) {
        panel->report = inputs.onOptionsChanged;
        // The null callback stands for a panel that does not take refusals.
        return quillory::ExportPanel{Gtk::manage(new Gtk::Label("scripted")), nullptr};
    });
    std::string body;
    backend.on("POST", "/go-api/integrations/quickbooks/instances/q1/export/a1", [&](const LoggedRequest& request) {
        body = request.body;
        return Reply::json(200, Json::parse(R"({"success":true,"message":"Invoice 4","externalUrl":" https://qb.test/4 "})"));
    });
    start();
    auto closed = open();
    // The later map leaves out groupBy. If the dialog merged reports instead of replacing them,
    // "location" would still be in the request body.
    panel->report({{"customerId", std::string("c1")}, {"groupBy", std::string("location")}});
    settle();
    panel->report({{"customerId", std::string("c2")}});
    settle();
    tap("export-dialog-export");
    ASSERT_TRUE(pumpUntil([&] { return find("export-success-dialog") != nullptr; }));
    const Json sent = Json::parse(body)["overrides"];
    EXPECT_EQ(sent.value("customerId", ""), "c2");
    EXPECT_FALSE(sent.contains("groupBy")) << body;
    EXPECT_TRUE(closed.isDone());
    quillory::registerExportPanel("quickbooks", nullptr);
}

TEST_F(ExportDialogTest, NothingSelectedAsksForASelection) {
    linksReply = Reply::never();
    start();
    auto closed = open();
    // Loading: the main view is hidden; its button asks first when pressed.
    auto* button = dynamic_cast<Gtk::Button*>(find("export-dialog-export"));
    ASSERT_NE(button, nullptr);
    // Emits the signal directly, because the button sits in a hidden view and cannot be pressed on
    // screen.
    button->clicked();
    settle();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Please select an integration"});
    // The toast alone would not show that the export was held back, so the request log is checked
    // as well.
    EXPECT_TRUE(backend.requestsTo("GET", "/go-api/assessments/a1/line-items-csv").empty());
}

}  // namespace
}  // namespace export_dialog_testing
