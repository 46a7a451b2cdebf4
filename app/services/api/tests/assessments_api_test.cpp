// The assessments client of the project-management area on the wire.
#include "vondi_common/project_management/api/assessments_api.h"

#include "app/services/api/tests/api_table.h"

#include "testing/loop.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory::api_testing;
using testing_support::runUntilComplete;
using vondi::AssessmentsApi;
using vondi::Json;
using vondi::Role;

namespace {

using AssessmentsClient = ApiTableTest;

TEST_F(AssessmentsClient, EveryOperationOnTheWire) {
    const std::string base = std::string("/go-api/assessments/") + kNastySegment;
    const Json role = Json{{"id", "ur-1"}, {"role", "MANAGER"}};
    runRows({
        {.operation = "getAssessment",
         .method = "GET",
         .path = base,
         .label = "GET " + base,
         .reply = Reply::json(200, {{"id", "a1"}}),
         .call = [](const Http& http) -> engine::Future<void> {
             auto assessment = co_await AssessmentsApi(http).getAssessment(kNastyId);
             EXPECT_EQ(assessment ? assessment->id : "<none>", "a1");
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentsApi(http).getAssessment("")); }},
        {.operation = "getAssessment, empty reply",
         .method = "GET",
         .path = "/go-api/assessments/a1",
         .label = "GET /go-api/assessments/a1",
         .reply = Reply::empty(200),
         .call = [](const Http& http) -> engine::Future<void> {
             EXPECT_EQ(co_await AssessmentsApi(http).getAssessment("a1"), nullptr);
         }},
        {.operation = "getTeamAssessments",
         .method = "POST",
         .path = "/go-api/assessments/team",
         .body = R"({"first":200,"offset":0,"excludeProjectManagement":true})",
         .label = "getTeamAssessments",
         .reply = Reply::json(200, Json::array({Json{{"id", "a1"}}})),
         .call = [](const Http& http) -> engine::Future<void> {
             EXPECT_EQ((co_await AssessmentsApi(http).getTeamAssessments()).size(), 1u);
         }},
        {.operation = "create",
         .method = "POST",
         .path = "/go-api/assessments/create",
         .body = R"({"name":"Smith roof","property":{"id":"p1"}})",
         .label = "createAssessment",
         .reply = Reply::json(201, {{"id", "ur-1"}, {"role", "OWNER"}, {"assessment", Json{{"id", "a-new"}}}}),
         .call = [](const Http& http) -> engine::Future<void> {
             auto created = co_await AssessmentsApi(http).create(
                 Json{{"name", "Smith roof"}, {"property", Json{{"id", "p1"}}}});
             EXPECT_EQ(created->assessment ? created->assessment->id : "<none>", "a-new");
         }},
        {.operation = "update",
         .method = "PATCH",
         .path = base,
         .body = R"({"name":"Smith roof v2"})",
         .label = "updateAssessment",
         .reply = Reply::json(200, {{"id", "a1"}}),
         .call = [](const Http& http) {
             return ignoreValue(AssessmentsApi(http).update(kNastyId, {{"name", "Smith roof v2"}}));
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentsApi(http).update("", Json::object())); }},
        {.operation = "delete",
         .method = "DELETE",
         .path = base,
         .label = "deleteAssessment",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return AssessmentsApi(http).del(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return AssessmentsApi(http).del(""); }},
        {.operation = "listSnapshots",
         .method = "GET",
         .path = base + "/snapshots",
         .query = {{"first", "20"}, {"offset", "40"}},
         .label = "listAssessmentSnapshots",
         .reply = Reply::json(200, {{"snapshots", Json::array({Json{{"id", "s1"}}})}, {"totalCount", 41.0}}),
         .call = [](const Http& http) -> engine::Future<void> {
             auto page = co_await AssessmentsApi(http).listSnapshots(kNastyId, 40);
             EXPECT_EQ(page.totalCount, 41);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentsApi(http).listSnapshots("", 0)); }},
        {.operation = "listSnapshotsPageSize",
         .method = "GET",
         .path = base + "/snapshots",
         .query = {{"first", "10"}, {"offset", "10"}},
         .label = "listAssessmentSnapshots",
         .reply = Reply::json(200, {{"snapshots", Json::array()}, {"totalCount", 11.0}}),
         .call = [](const Http& http) -> engine::Future<void> {
             auto page = co_await AssessmentsApi(http).listSnapshots(kNastyId, 10, 10);
             EXPECT_EQ(page.totalCount, 11);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentsApi(http).listSnapshots("", 0, 10)); }},
        {.operation = "deleteSnapshot",
         .method = "DELETE",
         .path = base + "/snapshots/" + nastySegment("s-"),
         .label = "deleteAssessmentSnapshot",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return AssessmentsApi(http).deleteSnapshot(kNastyId, nastyId("s-")); },
         .callWithEmptyId = [](const Http& http) { return AssessmentsApi(http).deleteSnapshot(kNastyId, ""); }},
        {.operation = "addUserRole",
         .method = "POST",
         .path = base + "/user-roles",
         .body = R"({"user":{"id":"u/2"},"role":"MANAGER"})",
         .label = "addAssessmentUserRole",
         .reply = Reply::json(201, role),
         .call = [](const Http& http) -> engine::Future<void> {
             auto added = co_await AssessmentsApi(http).addUserRole(kNastyId, Role::manager, "u/2");
             EXPECT_EQ(added->role, Role::manager);
         },
         .callWithEmptyId = [](const Http& http) {
             return ignoreValue(AssessmentsApi(http).addUserRole("", Role::viewer, "u2"));
         }},
        {.operation = "updateUserRole",
         .method = "PATCH",
         .path = base + "/user-roles/" + nastySegment("ur-"),
         .body = R"({"role":"VIEWER"})",
         .label = "updateAssessmentUserRole",
         .reply = Reply::json(200, role),
         .call = [](const Http& http) {
             return ignoreValue(AssessmentsApi(http).updateUserRole(kNastyId, Role::viewer, nastyId("ur-")));
         },
         .callWithEmptyId = [](const Http& http) {
             return ignoreValue(AssessmentsApi(http).updateUserRole(kNastyId, Role::viewer, ""));
         }},
        {.operation = "deleteUserRole",
         .method = "DELETE",
         .path = base + "/user-roles/" + nastySegment("ur-"),
         .label = "deleteAssessmentUserRole",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return AssessmentsApi(http).deleteUserRole(kNastyId, nastyId("ur-")); },
         .callWithEmptyId = [](const Http& http) { return AssessmentsApi(http).deleteUserRole("", "ur-1"); }},
    });
}

// Only getAssessment takes an empty reply as none.
TEST_F(AssessmentsClient, EmptyRepliesFailEverywhereElse) {
    answerAll(Reply::empty(200));
    AssessmentsApi api(http);
    EXPECT_THROW(runUntilComplete(api.getTeamAssessments()), vondi::TypeError);
    EXPECT_THROW(runUntilComplete(api.create(Json::object())), vondi::TypeError);
    EXPECT_THROW(runUntilComplete(api.update("a1", Json::object())), vondi::TypeError);
    EXPECT_THROW(runUntilComplete(api.listSnapshots("a1", 0)), vondi::TypeError);
    EXPECT_THROW(runUntilComplete(api.addUserRole("a1", Role::manager, "u1")), vondi::TypeError);
    EXPECT_THROW(runUntilComplete(api.updateUserRole("a1", Role::manager, "ur1")), vondi::TypeError);
    answerAll(Reply::json(404, {{"error", "no such assessment"}}));
    try {
        runUntilComplete(api.getAssessment("a1"));
        ADD_FAILURE() << "a missing assessment is no empty reply";
    } catch (const vondi::ApiError& e) {
        EXPECT_EQ(e.code(), "HTTP_404");
    }
}

}  // namespace
