// "Update take-off" in the viewer: the request, the refreshes after it, the
// summary dialog and the failure texts.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/screens/assessments/tender/widgets/takeoff_update_summary_dialog.h"
#include "app/services/api/drawing_file_clients.h"
#include "app/services/providers/measurement_signals.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/api/api_error.h"

#include <gtkmm/button.h>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::findLabelByText;
using testing_support::pumpUntil;

Json change(const char* name, double before, double after, const char* reason = "") {
    Json out = Json::object({{"lineItemId", std::string("li-") + name}, {"name", name}, {"unit", "m"}, {"before", before},
                             {"after", after}, {"costBefore", 100}, {"costAfter", 104.5}, {"markIds", Json::array({"0x1"})}});
    if (*reason) out["reason"] = reason;
    return out;
}

class DocumentViewerTakeoffUpdateTest : public DocumentViewerSavingTest {
protected:
    bool holdUpdate = false;
    Reply updateReply = Reply::json(200, Json::object({{"changes", Json::array()}, {"unchanged", 3}}));

    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        assessments[kId] = assessmentJson(kId);
        trees[kId] = treeReply({lineItemJson("li-1")});
        backend.on("POST", "/go-api/assessments/:a/takeoff/update", [this](const LoggedRequest&) {
            if (holdUpdate) return Reply::never();
            return updateReply;
        });
        backend.on("GET", "/go-api/assessments/:a/files/:f/takeoff",
                   [](const LoggedRequest&) { return Reply::json(200, Json::object({{"layers", Json::array()}})); });
    }
    Gtk::Button* button() { return dynamic_cast<Gtk::Button*>(findByName(*viewer, "takeoff_update_button")); }
    std::size_t updates() const { return backend.requestsTo("POST", "/go-api/assessments/a1/takeoff/update").size(); }
    Gtk::Widget* dialog() { return findByName(*window, "takeoff_update_summary_dialog"); }
    void press() {
        drain();
        ASSERT_TRUE(button());
        button()->clicked();
        drain();
    }
};

TEST_F(DocumentViewerTakeoffUpdateTest, OneUpdateAtATimeThenEverythingRefreshesAndTheSummaryShows) {
    holdUpdate = true;
    open(1);
    ASSERT_TRUE(ready());
    drain();
    press();
    EXPECT_EQ(updates(), 1u);
    ASSERT_TRUE(button());
    EXPECT_FALSE(button()->is_sensitive());
    EXPECT_TRUE(testing_support::findByType<viewers::ProgressRing>(*button()));
    auto again = viewer->updateTakeoff();
    drain();
    EXPECT_TRUE(again.isDone());
    EXPECT_EQ(updates(), 1u) << "a second press sends nothing";
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", "/go-api/assessments/a1/takeoff/update")[0].body),
              Json::object({{"fileId", "f1"}}));

    // Answered: the tree, the schedule and every measurement view fetch again, then the summary.
    close();
    holdUpdate = false;
    updateReply = Reply::json(200, Json::object({{"changes", Json::array({change("Wall framing", 12, 12.5, "Two runs added"),
                                                                          change("Skirting", 4, 6)})},
                                                 {"unchanged", 3},
                                                 {"sentToOxa", Json::object({{"markIds", Json::array({"0x7"})}, {"sessionId", "s"}})}}));
    open(1);
    ASSERT_TRUE(ready());
    auto loaded = controller()->loadAssessment(given(kId));
    ASSERT_TRUE(pumpUntil([&] { return loaded.isDone(); }));
    drain();
    const std::size_t trees = backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size();
    const std::size_t schedules = backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/takeoff").size();
    const std::int64_t version = container->read(measurementVersionProvider);
    press();
    ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr; }));
    drain();
    EXPECT_TRUE(button()->get_sensitive()) << "cleared before the summary opens";
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size(), trees + 1);
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/takeoff").size(), schedules + 1);
    EXPECT_EQ(container->read(measurementVersionProvider), version + 1);
    for (const char* text : {"TAKE-OFF", "Take-off updated", "2 changed", "3 unchanged", "Wall framing 12 → 12.50 m",
                             "$100.00 → $104.50", "Two runs added", "Skirting 4 → 6 m", "1 new mark sent to Oxa"})
        EXPECT_TRUE(findLabelByText(*dialog(), text)) << text;
    auto rows = testing_support::findAllByName(*dialog(), "takeoff_change_row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(dynamic_cast<Gtk::Box*>(rows[1])->get_children().size(), 2u) << "no reason, two lines";
    auto* done = dynamic_cast<Gtk::Button*>(findByName(*window, "takeoff_update_summary_close_button"));
    ASSERT_TRUE(done);
    EXPECT_EQ(std::string(done->get_label()), "Done");
    done->clicked();
    drain();
    EXPECT_FALSE(dialog());
}

TEST(TakeoffUpdateSummary, TextsOfChangesAndOxa) {
    TakeoffUpdateResult result;
    EXPECT_EQ(takeoffSentToOxaText(result), "No agent session needed");
    result.sentToOxa = TakeoffSentToOxa{};
    EXPECT_EQ(takeoffSentToOxaText(result), "No agent session needed");
    result.sentToOxa->markIds = {"a"};
    EXPECT_EQ(takeoffSentToOxaText(result), "1 new mark sent to Oxa");
    result.sentToOxa->markIds = {"a", "b"};
    EXPECT_EQ(takeoffSentToOxaText(result), "2 new marks sent to Oxa");
    EXPECT_EQ(takeoffChangeText(TakeoffLineItemChange::fromJson(change("Wall framing", 12, 12.5))), "Wall framing 12 → 12.50 m");
}

// The rows are built before the dialog joins its layer, which lies outside
// the page's currency scope: the costs take the currency they are given.
TEST_F(DocumentViewerTakeoffUpdateTest, TheCostsAreInTheGivenCurrency) {
    TakeoffUpdateResult result;
    result.changes = {TakeoffLineItemChange::fromJson(change("Wall framing", 12, 12.5))};
    Gtk::Window host;
    Gtk::Widget* body = takeoffUpdateSummaryBody(result, "£");
    host.add(*body);
    EXPECT_TRUE(findLabelByText(*body, "£100.00 → £104.50"));
}

TEST_F(DocumentViewerTakeoffUpdateTest, NothingChangedIsANeutralSummary) {
    open(1);
    ASSERT_TRUE(ready());
    press();
    ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr; }));
    for (const char* text : {"0 changed", "3 unchanged", "No line items changed.", "No agent session needed"})
        EXPECT_TRUE(findLabelByText(*dialog(), text)) << text;
    EXPECT_TRUE(testing_support::findAllByName(*dialog(), "takeoff_change_row").empty());
}

TEST_F(DocumentViewerTakeoffUpdateTest, FailuresToastTheirTextAndRefreshNothing) {
    struct Case {
        const char* what;
        Reply reply;
        std::string toast;
    };
    const std::vector<Case> cases{
        {"nothing changed", Reply::json(409, Json::object({{"message", "No marks on this file"}, {"nothingChanged", true}})),
         "No marks on this file. Nothing was changed."},
        {"the message alone", Reply::json(400, Json::object({{"message", "Scale missing"}})), "Scale missing"},
        {"an empty reply", Reply::text(200, "", "application/json"), "Failed to update the take-off"},
        {"a name that is a number",
         Reply::json(200, Json::object({{"changes", Json::array({Json::object({{"name", 7}})})}})),
         "Failed to update the take-off"},
    };
    for (const Case& c : cases) {
        updateReply = c.reply;
        open(1);
        ASSERT_TRUE(ready());
        drain();
        const std::size_t trees = backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size();
        press();
        ASSERT_TRUE(pumpUntil([&] { return toasted(c.toast); })) << c.what << ": " << testing::PrintToString(toasts());
        EXPECT_FALSE(dialog()) << c.what;
        drain();
        EXPECT_TRUE(button()->is_sensitive()) << c.what;
        EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size(), trees) << c.what;
    }
    EXPECT_TRUE(logged("DocumentViewer: take-off update failed: "));
}

TEST(TakeoffUpdateFailureMessage, TheBodyIsReadBoundedAndOnlyAsAnObject) {
    std::string deep(100000, '[');
    struct Case {
        std::string message;
        vondi::ApiErrorCause cause;
        std::string expected;
    };
    const std::vector<Case> cases{
        {" Locked ", std::string(R"({"nothingChanged": true})"), "Locked. Nothing was changed."},
        {"Locked", std::string(R"({"nothingChanged": "yes"})"), "Locked"},
        {"Locked", std::string("not json"), "Locked"},
        {"Locked", deep, "Locked"},
        {"Locked", std::string("[true]"), "Locked"},
        {"   ", std::string(R"({"nothingChanged": true})"), "Failed to update the take-off. Nothing was changed."},
        {"", {}, "Failed to update the take-off"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentViewer::takeoffUpdateFailureMessage(vondi::ApiError(c.message, std::nullopt, c.cause).toExceptionPtr()),
                  c.expected)
            << c.message;
    }
    EXPECT_EQ(DocumentViewer::takeoffUpdateFailureMessage(std::make_exception_ptr(std::runtime_error("x"))),
              "Failed to update the take-off");
}

}  // namespace
}  // namespace quillory::tender_testing
