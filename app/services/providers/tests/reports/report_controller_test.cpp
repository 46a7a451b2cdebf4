/*
 * Drives the report controller and the providers around it against a fake server whose answers
 * each test scripts. The handlers read the fixture's fields when a request arrives, so changing a
 * field changes the next answer. Controller calls update one shared state, and the lists by
 * assessment show the matching reports from it. A typical test sets the fields, settles a call,
 * then checks the state, the lists, the requests sent and the log. Tests of overlapping loads hold
 * one reply, let another load finish, and must release the held reply before settling its future.
 */
#include "app/services/providers/report_controller.h"
#include "app/services/providers/report_signals.h"

#include "engine/state/container.h"
#include "engine/state/observer.h"
#include "engine/state/scopes.h"
#include "vondi_common/session/auth_controller.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/report.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// A null updatedAt leaves the key out altogether, which gives a report without a time. The
// assessment object is written even when its id is empty.
Json reportJson(const std::string& id, const std::string& assessmentId, const char* updatedAt) {
    Json report = Json::object({{"id", id}, {"assessment", Json::object({{"id", assessmentId}})}});
    if (updatedAt != nullptr) report["updatedAt"] = updatedAt;
    return report;
}

// One user role per report; a null report gives a role without one.
Json rolesReply(const std::vector<Json>& reports) {
    Json roles = Json::array();
    int n = 0;
    for (const auto& report : reports) {
        Json role = Json::object({{"id", "role-" + std::to_string(++n)}});
        if (!report.is_null()) role["report"] = report;
        roles.push_back(role);
    }
    return Json::object({{"userRoles", roles}});
}

std::vector<std::string> idsOf(const std::vector<vondi::ReportPtr>& reports) {
    std::vector<std::string> ids;
    for (const auto& report : reports) ids.push_back(report->id);
    return ids;
}

// Signs a user in and answers the report routes from the fields below. The server side is only as
// consistent as the test makes it: a POST under an assessment adds to its listing, but a DELETE
// removes nothing, so a test that deletes must edit reportsOf itself.
class ReportControllerTest : public vondi::session_testing::SessionTest {
protected:
    // The reports the server lists, by assessment.
    std::map<std::string, std::vector<Json>> reportsOf;
    // Affects the listing by assessment only, and is looked at before the holds, so a failing
    // listing does not use up holdNextListing.
    bool failListings = false;
    // A 4xx is not retried, so a failure answers at once.
    int listingFailureStatus = 500;
    // The assessment whose listing is held until released.
    std::string holdListingOf;
    // The next listing only is held.
    bool holdNextListing = false;
    // Replaces the answer to a create under an assessment. A create without one does not look at
    // it.
    std::optional<Reply> createReply;
    // Shared by both create routes, so the numbers run on across them: "loose-1" may be followed
    // by "new-2".
    int created = 0;
    // Subscriptions that keep watched lists alive until the fixture goes.
    std::vector<engine::Subscription> keep;
    // The user's reports (null: a role without a report) and the next replies to that listing.
    std::vector<Json> userReports;
    // Used up from the front, one for each request; once empty, the listing is built from
    // userReports again.
    std::deque<Reply> userListReplies;
    // Wins over the queued replies and stays in force until reset.
    std::optional<Reply> userListFailure;
    std::vector<Json> teamReports;
    std::optional<Reply> teamReply;
    std::optional<Reply> deleteReply;
    // Sent as it stands, so a test can put malformed entries in it.
    Json stylesReply = Json::object({{"styles", Json::array()}});

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        backend.on("GET", "/go-api/reports", [this](const LoggedRequest&) {
            if (userListFailure) return *userListFailure;
            if (!userListReplies.empty()) {
                // Copied before the pop, which destroys the queue's own element.
                Reply next = userListReplies.front();
                userListReplies.pop_front();
                return next;
            }
            return Reply::json(200, rolesReply(userReports));
        });
        backend.on("GET", "/go-api/reports/team", [this](const LoggedRequest&) {
            return teamReply ? *teamReply : Reply::json(200, rolesReply(teamReports));
        });
        backend.on("DELETE", "/go-api/reports/:id", [this](const LoggedRequest&) {
            return deleteReply ? *deleteReply : Reply::empty(204);
        });
        backend.on("GET", "/go-api/reports/report-styles",
                   [this](const LoggedRequest&) { return Reply::json(200, stylesReply); });
        backend.on("POST", "/go-api/reports", [this](const LoggedRequest&) {
            // A report made without an assessment still carries an assessment object, with an
            // empty id.
            return Reply::json(201, reportJson("loose-" + std::to_string(++created), "", "2026-06-01T00:00:00Z"));
        });
        backend.on("GET", "/go-api/assessments/:id/reports", [this](const LoggedRequest& request) {
            if (failListings) return Reply::json(listingFailureStatus, Json::object({{"error", "listing down"}}));
            if (request.params.at("id") == holdListingOf) return Reply::never();
            // Reads the flag and clears it in one step, so exactly one listing is held and the
            // following one is answered.
            if (std::exchange(holdNextListing, false)) return Reply::never();
            Json list = Json::array();
            // An assessment that was never filled in gets an empty list and not an error.
            for (const auto& report : reportsOf[request.params.at("id")]) list.push_back(report);
            return Reply::json(200, Json::object({{"reports", list}}));
        });
        backend.on("POST", "/go-api/assessments/:id/reports", [this](const LoggedRequest& request) {
            if (createReply) return *createReply;
            const std::string id = "new-" + std::to_string(++created);
            // Added to the listing as well as returned, so that the reload after a create finds
            // the new report.
            reportsOf[request.params.at("id")].push_back(reportJson(id, request.params.at("id"), "2026-06-01T00:00:00Z"));
            return Reply::json(201, reportJson(id, request.params.at("id"), "2026-06-01T00:00:00Z"));
        });
        // Signing in comes last, so that a request it sets off would find the handlers in place.
        signIn(account("cognito-ann", "ann@example.com"));
    }

    std::shared_ptr<ReportController> controller() { return container->read(reportControllerProvider.notifier()); }
    // Returns a copy, so a state kept in a variable does not follow later changes; call again to
    // see them.
    vondi::ReportState state() { return container->read(reportControllerProvider); }
    std::vector<std::string> listed(const std::string& assessmentId) {
        return idsOf(container->read(reportsByAssessmentProvider(assessmentId)));
    }
    // The callback is empty because only the listening matters: it keeps the list's provider in
    // use between reads.
    void watchList(const std::string& assessmentId) {
        keep.push_back(container->listen(reportsByAssessmentProvider(assessmentId), [](const auto&) {}));
    }
};

TEST_F(ReportControllerTest, LoadsEachAssessmentNewestFirstWithoutATimeLast) {
    reportsOf["a1"] = {reportJson("old", "a1", "2026-01-01T00:00:00Z"), reportJson("untimed", "a1", nullptr),
                       reportJson("new", "a1", "2026-03-01T00:00:00Z")};
    reportsOf["a2"] = {reportJson("other", "a2", "2026-02-01T00:00:00Z")};
    watchList("a1");
    watchList("a2");
    settle(controller()->loadReportsForAssessment("a1"));
    settle(controller()->loadReportsForAssessment("a2"));
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"new", "old", "untimed"}));
    EXPECT_EQ(listed("a2"), (std::vector<std::string>{"other"}));
    // The shared list merges both assessments by time: March, February, January, then the one
    // without a time.
    EXPECT_EQ(idsOf(state().reports), (std::vector<std::string>{"new", "other", "old", "untimed"}));
    EXPECT_FALSE(state().isLoading);
    EXPECT_TRUE(record("ReportProvider: Refreshed 3 reports for assessment a1").has_value());

    // A reload replaces only that assessment's reports: a removed one goes.
    reportsOf["a1"].erase(reportsOf["a1"].begin());
    // The entry erased is "old", the first in the server's order and not in the sorted one.
    settle(controller()->loadReportsForAssessment("a1"));
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"new", "untimed"}));
    EXPECT_EQ(listed("a2"), (std::vector<std::string>{"other"}));
}

TEST_F(ReportControllerTest, LoadingFlagWhileALoadRunsAndAFailureKeepsItsText) {
    reportsOf["a1"] = {reportJson("r1", "a1", "2026-01-01T00:00:00Z")};
    settle(controller()->loadReportsForAssessment("a1"));

    failListings = true;
    auto load = controller()->loadReportsForAssessment("a1");
    // Checked before the loop has run, so the flag has to be set during the call itself and not
    // when the request goes out.
    EXPECT_TRUE(state().isLoading);
    EXPECT_FALSE(state().error.has_value());
    // The failure reaches the caller through the future as well as the state. The checks after
    // this line depend on it, since failureOf waits for the load to end.
    EXPECT_FALSE(failureOf(load).empty());
    EXPECT_FALSE(state().isLoading);
    ASSERT_TRUE(state().error.has_value());
    EXPECT_NE(state().error->find("listing down"), std::string::npos);
    EXPECT_TRUE(loggedStartingWith("ReportProvider: Error loading reports for assessment: "));
    // The loaded list stays as it was.
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"r1"}));

    // The next load clears the error.
    failListings = false;
    settle(controller()->loadReportsForAssessment("a1"));
    EXPECT_FALSE(state().error.has_value());
}

TEST_F(ReportControllerTest, LoadingStaysWhileAnyLoadRuns) {
    reportsOf["a1"] = {reportJson("r1", "a1", "2026-01-01T00:00:00Z")};
    holdListingOf = "a2";
    auto slow = controller()->loadReportsForAssessment("a2");
    // a1's load ends while a2's is held. A flag simply switched off by whichever load ends first
    // would already be false on the next line.
    settle(controller()->loadReportsForAssessment("a1"));
    EXPECT_TRUE(state().isLoading);
    backend.releasePending(Reply::json(200, Json::object({{"reports", Json::array()}})));
    settle(slow);
    EXPECT_FALSE(state().isLoading);
}

TEST_F(ReportControllerTest, AnOlderListingAnsweredLastDoesNotUndoANewerOne) {
    watchList("a1");
    reportsOf["a1"] = {reportJson("r1", "a1", "2026-01-01T00:00:00Z")};
    holdNextListing = true;
    // Takes the single hold, so this load stays open while the next one is answered.
    auto older = controller()->loadReportsForAssessment("a1");
    reportsOf["a1"].push_back(reportJson("r2", "a1", "2026-02-01T00:00:00Z"));
    settle(controller()->loadReportsForAssessment("a1"));
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"r2", "r1"}));
    EXPECT_TRUE(state().isLoading);
    // The late reply knows only r1. Applied as it comes, it would remove r2, which the newer load
    // has already listed.
    backend.releasePending(
        Reply::json(200, Json::object({{"reports", Json::array({reportJson("r1", "a1", "2026-01-01T00:00:00Z")})}})));
    settle(older);
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"r2", "r1"}));
    // The older load's result is dropped, but it still counted as running until it ended.
    EXPECT_FALSE(state().isLoading);
}

TEST_F(ReportControllerTest, CreatePostsTheGivenFieldsAndReloads) {
    auto assessment = std::make_shared<vondi::Assessment>("a1");
    watchList("a1");
    vondi::ReportPtr report =
        settle(controller()->createReport(assessment, {.contentFormat = "HTML", .name = "", .reportStyle = "Formal"}));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->id, "new-1");
    const auto posts = requests("POST", "/go-api/assessments/a1/reports");
    ASSERT_EQ(posts.size(), 1u);
    // An empty name is left out; the status defaults to a draft not started.
    EXPECT_EQ(Json::parse(posts[0].body),
              Json::object({{"contentFormat", "HTML"}, {"status", "NOT_STARTED"}, {"reportStyle", "Formal"}}));
    // The list holds the new report without a load asked for here: createReport reloads the
    // assessment after the POST.
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"new-1"}));

    createReply = Reply::json(422, Json::object({{"error", "bad format"}}));
    // A refused create gives a null report and sets the error. It does not throw, unlike a failed
    // loadReportsForAssessment.
    EXPECT_EQ(settle(controller()->createReport(assessment, {.contentFormat = "HTML"})), nullptr);
    ASSERT_TRUE(state().error.has_value());
    EXPECT_NE(state().error->find("bad format"), std::string::npos);
}

TEST_F(ReportControllerTest, ACreatedReportSurvivesAFailingReload) {
    auto assessment = std::make_shared<vondi::Assessment>("a1");
    // Only the reload after the create fails. The report exists on the server by then, so the
    // caller must still get it, and the failed refresh is just logged.
    failListings = true;
    vondi::ReportPtr report = settle(controller()->createReport(assessment, {.contentFormat = "HTML"}));
    ASSERT_TRUE(report);
    EXPECT_TRUE(loggedStartingWith("ReportProvider: created report new-1, but failed to refresh assessment reports: "));
}

TEST_F(ReportControllerTest, InitialStateAndCopyWith) {
    const vondi::ReportState initial = state();
    EXPECT_TRUE(initial.reports.empty() && initial.filteredReports.empty());
    EXPECT_FALSE(initial.isLoading);
    EXPECT_FALSE(initial.error);
    EXPECT_TRUE(initial.hasMore);
    EXPECT_EQ(initial.currentOffset, 0);
    EXPECT_EQ(vondi::ReportState::pageSize, 20);

    // Set apart from the initial values in each field, so that a value carried over can be told
    // from one put back to its default.
    vondi::ReportState full;
    full.reports = {std::make_shared<vondi::Report>("r1")};
    full.filteredReports = full.reports;
    full.isLoading = true;
    full.hasMore = false;
    full.error = "old";
    full.currentOffset = 40;
    const struct {
        const char* label;
        vondi::ReportState::Changes changes;
        std::size_t reports;
        bool isLoading;
        bool hasMore;
        std::optional<std::string> error;
    } cases[] = {
        {"nothing named", {}, 1, true, false, std::nullopt},
        {"an error", {.error = "new"}, 1, true, false, "new"},
        {"lists and flags", {.reports = std::vector<vondi::ReportPtr>{}, .isLoading = false, .hasMore = true}, 0, false,
         true, std::nullopt},
    };
    for (const auto& c : cases) {
        // Two fields are not carried over when left unnamed: the error "old" becomes none, and the
        // offset 40 becomes 0. The lists and flags keep their values.
        const auto next = full.copyWith(c.changes);
        EXPECT_EQ(next.reports.size(), c.reports) << c.label;
        EXPECT_EQ(next.filteredReports.size(), 1u) << c.label;
        EXPECT_EQ(next.isLoading, c.isLoading) << c.label;
        EXPECT_EQ(next.hasMore, c.hasMore) << c.label;
        EXPECT_EQ(next.error, c.error) << c.label;
        EXPECT_EQ(next.currentOffset, 0) << c.label;
    }
}

TEST_F(ReportControllerTest, LoadReportsTakesTheRolesReportsNewestFirst) {
    // Four roles but three reports: the second role has none and is skipped.
    userReports = {reportJson("old", "a1", "2026-01-01T00:00:00Z"), Json(), reportJson("untimed", "a2", nullptr),
                   reportJson("new", "a1", "2026-03-01T00:00:00Z")};
    settle(controller()->loadReports());
    const auto gets = requests("GET", "/go-api/reports");
    ASSERT_EQ(gets.size(), 1u);
    // The page size of 20 is the limit asked for, starting from the first report.
    EXPECT_EQ(gets[0].rawQuery, "first=20&offset=0");
    EXPECT_EQ(idsOf(state().reports), (std::vector<std::string>{"new", "old", "untimed"}));
    EXPECT_EQ(idsOf(state().filteredReports), idsOf(state().reports));
    // Fewer than 20 came back, so there is no further page to ask for.
    EXPECT_FALSE(state().hasMore);
    EXPECT_FALSE(state().isLoading);
    EXPECT_TRUE(record("ReportProvider: Loaded 3 reports").has_value());
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"new", "old"}));

    // The boundary: a full page of 20 means there may be more, while 19 means the end was reached.
    for (const std::size_t count : {20u, 19u}) {
        userReports.clear();
        for (std::size_t i = 0; i < count; ++i) userReports.push_back(reportJson("r" + std::to_string(i), "a1", nullptr));
        settle(controller()->loadReports());
        EXPECT_EQ(state().hasMore, count == 20) << count;
    }

    // A failure keeps the lists and records the message.
    userListFailure = Reply::json(500, Json::object({{"error", "reports down"}}));
    // Settles without throwing. A failed loadReports shows only in the state and the log.
    settle(controller()->loadReports());
    // The 19 reports are those of the last round above.
    EXPECT_EQ(state().reports.size(), 19u);
    EXPECT_FALSE(state().isLoading);
    ASSERT_TRUE(state().error);
    EXPECT_NE(state().error->find("reports down"), std::string::npos);
    EXPECT_TRUE(loggedStartingWith("ReportProvider: Error loading reports: "));
}

TEST_F(ReportControllerTest, OverlappingLoadsKeepTheLatestStarted) {
    // Only the first request takes this reply. The second finds the queue empty and is answered
    // from userReports.
    userListReplies.push_back(Reply::never());
    auto first = controller()->loadReports();
    userReports = {reportJson("second", "a1", "2026-02-01T00:00:00Z")};
    settle(controller()->loadReports());
    EXPECT_EQ(idsOf(state().reports), (std::vector<std::string>{"second"}));
    EXPECT_TRUE(state().isLoading) << "the first load still runs";
    // Answered last but started first, so its report must not replace "second".
    backend.releasePending(Reply::json(200, rolesReply({reportJson("first", "a1", "2026-01-01T00:00:00Z")})));
    settle(first);
    EXPECT_EQ(idsOf(state().reports), (std::vector<std::string>{"second"}));
    EXPECT_FALSE(state().isLoading);
}

TEST_F(ReportControllerTest, AssessmentReloadKeepsOthersAndAFailureRethrowsWithItsStack) {
    userReports = {reportJson("loose", "", nullptr), reportJson("b1", "b", "2026-01-01T00:00:00Z"),
                   reportJson("a-old", "a1", "2026-01-02T00:00:00Z")};
    settle(controller()->loadReports());
    // "loose" carries an assessment with an empty id: not a1's.
    reportsOf["a1"] = {reportJson("a-new", "a1", "2026-05-01T00:00:00Z")};
    settle(controller()->loadReportsForAssessment("a1"));
    // a1's old report is replaced, b's stays, and "loose" stays last for want of a time.
    EXPECT_EQ(idsOf(state().reports), (std::vector<std::string>{"a-new", "b1", "loose"}));
    // Counts the reports of the reloaded assessment, not the three now in the state.
    EXPECT_TRUE(record("ReportProvider: Refreshed 1 reports for assessment a1").has_value());

    failListings = true;
    EXPECT_NE(failureOf(controller()->loadReportsForAssessment("a1")).find("listing down"), std::string::npos);
    bool withStack = false;
    for (const auto& r : records("error")) {
        const std::string message = r.value("message", "");
        if (message.starts_with("ReportProvider: Error loading reports for assessment: ")) {
            // A line break in the record is taken as the sign that a stack follows the message. If
            // several records match, the last one decides.
            withStack = message.find('\n') != std::string::npos;
        }
    }
    EXPECT_TRUE(withStack);
}

TEST_F(ReportControllerTest, CreateRequests) {
    auto assessment = std::make_shared<vondi::Assessment>("a1");
    // Each row gives a request and the exact JSON body expected for it. Parsed bodies are
    // compared, so a field that should have been left out fails the row just as a missing one
    // does.
    const struct {
        const char* label;
        vondi::AssessmentPtr assessment;
        NewReportRequest request;
        std::string path;
        Json body;
    } cases[] = {
        {"no assessment", nullptr, {.contentFormat = "MARKDOWN"}, "/go-api/reports",
         Json::object({{"contentFormat", "MARKDOWN"}, {"status", "NOT_STARTED"}})},
        {"empty texts left out", assessment,
         {.contentFormat = "HTML", .name = "", .status = "IN_PROGRESS", .reportStyle = "", .renderTemplate = "",
          .templateId = "", .brandLogoId = ""},
         "/go-api/assessments/a1/reports", Json::object({{"contentFormat", "HTML"}, {"status", "IN_PROGRESS"}})},
        {"every field", assessment,
         {.contentFormat = "HTML", .name = "Roof", .hideItems = Json::object({{"prices", true}}),
          .reportStyle = "Formal", .renderTemplate = "classic", .templateId = "t1", .brandLogoId = "logo",
          .metadata = Json::object({{"k", "v"}})},
         "/go-api/assessments/a1/reports",
         Json::object({{"name", "Roof"}, {"contentFormat", "HTML"}, {"status", "NOT_STARTED"},
                       {"hideItems", Json::object({{"prices", true}})}, {"reportStyle", "Formal"},
                       {"renderTemplate", "classic"}, {"templateId", "t1"}, {"brandLogoId", "logo"},
                       {"metadata", Json::object({{"k", "v"}})}})},
    };
    for (const auto& c : cases) {
        // The backend's log keeps growing through the test, so each row looks only at the requests
        // added after this point.
        const std::size_t before = backend.requests().size();
        auto created = settle(controller()->createReport(c.assessment, c.request));
        ASSERT_TRUE(created) << c.label;
        std::vector<LoggedRequest> sent(backend.requests().begin() + static_cast<std::ptrdiff_t>(before),
                                        backend.requests().end());
        ASSERT_FALSE(sent.empty()) << c.label;
        EXPECT_EQ(sent[0].method, "POST") << c.label;
        EXPECT_EQ(sent[0].path, c.path) << c.label;
        EXPECT_EQ(Json::parse(sent[0].body), c.body) << c.label;
        // With an assessment its reports load again.
        EXPECT_EQ(sent.size(), c.assessment ? 2u : 1u) << c.label;
    }

    // A failed create leaves the loading flag alone.
    createReply = Reply::json(500, Json::object({{"error", "no"}}));
    // The comma sets the hold before the load starts, so that it is a2's listing that is held.
    auto held = (holdNextListing = true, controller()->loadReportsForAssessment("a2"));
    EXPECT_EQ(settle(controller()->createReport(assessment, {.contentFormat = "HTML"})), nullptr);
    // a2's load is still running, so the flag must stay up although the create has ended with an
    // error.
    EXPECT_TRUE(state().isLoading);
    EXPECT_TRUE(state().error);
    backend.releasePending(Reply::json(200, Json::object({{"reports", Json::array()}})));
    settle(held);
}

TEST_F(ReportControllerTest, DeleteDropsAndTreatsAGoneReportAsDeleted) {
    userReports = {reportJson("r1", "a1", "2026-01-01T00:00:00Z"), reportJson("r2", "a1", "2026-01-02T00:00:00Z"),
                   reportJson("r3", "a1", "2026-01-03T00:00:00Z"), reportJson("r4", "a1", "2026-01-04T00:00:00Z")};
    settle(controller()->loadReports());
    // The server's listing as it should be once r1 is gone. A successful delete reloads from it,
    // and the DELETE handler does not change it.
    reportsOf["a1"] = {reportJson("r2", "a1", "2026-01-02T00:00:00Z"), reportJson("r3", "a1", "2026-01-03T00:00:00Z"),
                       reportJson("r4", "a1", "2026-01-04T00:00:00Z")};
    // Gives a null pointer once the report has left the state, which the table below uses to see
    // whether it was dropped.
    const auto reportOf = [&](const std::string& id) {
        for (const auto& r : state().reports) {
            if (r->id == id) return r;
        }
        return vondi::ReportPtr();
    };
    EXPECT_TRUE(settle(controller()->deleteReport(reportOf("r1"))));
    EXPECT_EQ(idsOf(state().reports), (std::vector<std::string>{"r4", "r3", "r2"}));
    // One listing request, made by the reload after the delete.
    EXPECT_EQ(requests("GET", "/go-api/assessments/a1/reports").size(), 1u);

    // A 404 counts as deleted, and so does a 500 whose message says the report was not found, here
    // in mixed capitals. Another failure keeps the report and gives false.
    const struct {
        const char* label;
        Reply reply;
        const char* id;
        bool result;
    } cases[] = {
        {"404", Reply::json(404, Json::object({{"error", "gone"}})), "r2", true},
        {"report not found", Reply::json(500, Json::object({{"error", "Report Not Found"}})), "r3", true},
        {"other failure", Reply::json(500, Json::object({{"error", "db down"}})), "r4", false},
    };
    for (const auto& c : cases) {
        deleteReply = c.reply;
        reportsOf["a1"].clear();  // a reload after success would hide the drop
        // Reloading from the emptied listing would take r4 away as well, yet the last row still
        // needs it in the state.
        EXPECT_EQ(settle(controller()->deleteReport(reportOf(c.id))), c.result) << c.label;
        EXPECT_EQ(reportOf(c.id) == nullptr, c.result) << c.label;
        EXPECT_EQ(state().error.has_value(), !c.result) << c.label;
        // The failure is logged in all three rows, including the two that count as success.
        EXPECT_TRUE(loggedStartingWith(std::string("ReportProvider: Error deleting report ") + c.id + ": "))
            << c.label;
    }
    ASSERT_TRUE(state().error);
    EXPECT_NE(state().error->find("db down"), std::string::npos);
}

TEST_F(ReportControllerTest, AppliedUpdatesReplaceInPlace) {
    userReports = {reportJson("r1", "a1", "2026-01-01T00:00:00Z"), reportJson("r2", "a1", "2026-02-01T00:00:00Z")};
    watchList("a1");
    settle(controller()->loadReports());
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"r2", "r1"}));
    auto updated = vondi::Report::fromJson(reportJson("r1", "a1", "2026-03-01T00:00:00Z"));
    controller()->applyReportUpdate(updated);
    // r1's new time, March, is later than r2's February, so the update also moves it to the front.
    EXPECT_EQ(idsOf(state().reports), (std::vector<std::string>{"r1", "r2"}));
    // The pointers are compared: the state holds the very object that was handed in.
    EXPECT_EQ(state().reports[0], updated);
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"r1", "r2"}));

    const auto before = state().reports;
    // r9 is not in the state. An update replaces a report that is there and never adds one, even
    // if it is the newest.
    controller()->applyReportUpdate(vondi::Report::fromJson(reportJson("r9", "a1", "2027-01-01T00:00:00Z")));
    EXPECT_EQ(state().reports, before);
}

TEST_F(ReportControllerTest, TeamReportsInTheServersOrder) {
    teamReports = {reportJson("t-old", "a1", "2026-01-01T00:00:00Z"), Json(),
                   reportJson("t-new", "a2", "2026-05-01T00:00:00Z")};
    auto sub = container->listen(teamReportsProvider, [](const auto&) {});
    auto team = settle(container->read(teamReportsProvider.future()));
    // The older report stays first, as the server sent it. The user's own list would have put
    // "t-new" in front.
    EXPECT_EQ(idsOf(team), (std::vector<std::string>{"t-old", "t-new"}));
    const auto gets = requests("GET", "/go-api/reports/team");
    ASSERT_EQ(gets.size(), 1u);
    // Team reports are asked for with a limit of 100, not the 20 of the user's list.
    EXPECT_EQ(gets[0].rawQuery, "first=100&offset=0");
    EXPECT_TRUE(record("\U0001F50D Loading team reports").has_value());
    EXPECT_TRUE(record("\u2705 Loaded 2 team reports").has_value());

    teamReply = Reply::json(500, Json::object({{"error", "team down"}}));
    settle(container->read(teamReportsProvider.notifier())->refresh());
    // After a failed refresh the value is an empty list and not an error. The two reports shown
    // before are not kept.
    EXPECT_TRUE(container->read(teamReportsProvider).value().empty());
    EXPECT_GT(requests("GET", "/go-api/reports/team").size(), 1u) << "refresh asks again";
    EXPECT_TRUE(loggedStartingWith("\u274C Error loading team reports: "));
}

TEST_F(ReportControllerTest, NoTeamRequestWhenSignedOut) {
    settle(auth()->signOut());
    // The user's providers refuse to build with nobody signed in: the listen
    // throws, so there is no subscription to keep.
    EXPECT_THROW((void)container->listen(teamReportsProvider, [](const auto&) {}), engine::SignedOutError);
    testing_support::pumpUntilIdle();
    // The loop has been run to idle first, so a request sent a little later would have been seen
    // too.
    EXPECT_TRUE(requests("GET", "/go-api/reports/team").empty());
}

TEST_F(ReportControllerTest, NotifyReportsChangedCountsAtOnceAndReloads) {
    reportsOf["a1"] = {reportJson("r1", "a1", nullptr)};
    engine::ListenerScope scope(*container);
    const auto before = container->read(reportsVersionProvider);
    const vondi::Assessment assessment("a1");
    notifyReportsChanged(scope.ref(), assessment);
    // Read before the loop has run again: the count goes up during the call, ahead of the reload.
    EXPECT_EQ(container->read(reportsVersionProvider), before + 1);
    // notifyReportsChanged is not awaited here. Settling another load runs the loop, which lets
    // the reload it started finish.
    settle(controller()->loadReports());
    EXPECT_EQ(requests("GET", "/go-api/assessments/a1/reports").size(), 1u);

    failListings = true;
    // Keeps the background reload from being retried, so that its failure is in the log by the
    // time the next load has settled.
    listingFailureStatus = 422;
    notifyReportsChanged(scope.ref(), assessment);
    // The count goes up whether or not the reload works out, so those who watch it still learn of
    // the change.
    EXPECT_EQ(container->read(reportsVersionProvider), before + 2);
    settle(controller()->loadReports());
    EXPECT_TRUE(loggedStartingWith("ReportProvider: Error refreshing reports after agent tool: "));
}

TEST_F(ReportControllerTest, SystemStylesOnly) {
    // Besides a user's style, which must be filtered out, the reply has a bare number among the
    // styles and another among the sections of "s1". "s2" has no sections at all.
    stylesReply = Json::parse(
        R"({"styles":[{"id":"s1","source":"system","sections":[{"key":"k","title":"T"},1]},{"id":"u1","source":"user"},)"
        R"(5,{"id":"s2","source":"system"}]})");
    auto sub = container->listen(systemReportStylesProvider, [](const auto&) {});
    const auto styles = settle(container->read(systemReportStylesProvider.future()));
    // "u1" and the number 5 are dropped, and the bad entries do not fail the whole list.
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0].id, "s1");
    EXPECT_EQ(styles[1].id, "s2");
    // The number 1 next to the real section is skipped in the same way.
    ASSERT_EQ(styles[0].sections.size(), 1u);
    EXPECT_EQ(styles[0].sections[0].key, "k");
    EXPECT_EQ(styles[0].sections[0].title, "T");
}

}  // namespace
}  // namespace quillory
