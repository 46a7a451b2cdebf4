#include "vondi_common/project_management/api/assessments_api.h"

#include "engine/async/worker.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/api/off_loop_decode.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/json_read.h"

namespace vondi {

namespace {

// The reply as an object; empty or another kind is a TypeError.
Json objectReply(const HttpResponse& reply) {
    Json value = reply.json();
    requireObject(value);
    return value;
}

bool bodyOpensAList(const std::string& body) {
    for (char c : body) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        return c == '[';
    }
    return false;
}

}  // namespace

AssessmentsApi::AssessmentsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

AssessmentPtr AssessmentsApi::decodeAssessment(const HttpResponse& reply) {
    if (reply.body.empty()) return nullptr;
    return Assessment::fromJson(objectReply(reply));
}

std::vector<AssessmentPtr> AssessmentsApi::decodeTeamAssessments(const HttpResponse& reply) {
    if (!bodyOpensAList(reply.body)) throwWrongType(reply.json(), "List<dynamic>", "");
    std::vector<AssessmentPtr> out;
    // Team lists are long: read element by element.
    reply.forEachJsonElement([&](Json& element) {
        requireObject(element);
        out.push_back(Assessment::fromJson(element));
    });
    return out;
}

AssessmentSnapshotPage AssessmentsApi::decodeSnapshotPage(const HttpResponse& reply) {
    Json object = objectReply(reply);
    AssessmentSnapshotPage page;
    page.snapshots = readObjectListSkipping(object, "snapshots", Assessment::fromJson);
    page.totalCount =
        optionalTruncatedInt(object, "totalCount").value_or(static_cast<std::int64_t>(page.snapshots.size()));
    return page;
}

engine::Future<AssessmentPtr> AssessmentsApi::getAssessment(std::string assessmentId) {
    auto http = http_;
    // No operation name: the HTTP layer labels it with the verb and path.
    auto reply = co_await http->get(apiUrl({"assessments", assessmentId}));
    // The whole record carries its files with every page's marks: a big one is read off the loop.
    if (reply.body.size() < kReplyDecodedOffLoopFrom) co_return decodeAssessment(reply);
    co_return co_await engine::runOnWorker([reply = std::move(reply)] { return decodeAssessment(reply); });
}

engine::Future<std::vector<AssessmentPtr>> AssessmentsApi::getTeamAssessments() {
    auto http = http_;
    Json body = Json::object();
    body["first"] = teamPageSize;
    body["offset"] = 0;
    body["excludeProjectManagement"] = true;
    auto reply = co_await http->post(apiUrl({"assessments", "team"}),
                                     {.body = std::move(body), .operationName = "getTeamAssessments"});
    co_return decodeTeamAssessments(reply);
}

engine::Future<UserRolePtr> AssessmentsApi::create(Json body) {
    auto http = http_;
    auto reply = co_await http->post(apiUrl({"assessments", "create"}),
                                     {.body = std::move(body), .operationName = "createAssessment"});
    co_return UserRole::fromJson(objectReply(reply));
}

engine::Future<AssessmentPtr> AssessmentsApi::update(std::string assessmentId, Json fields) {
    auto http = http_;
    auto reply = co_await http->patch(apiUrl({"assessments", assessmentId}), std::move(fields),
                                      {.operationName = "updateAssessment"});
    co_return Assessment::fromJson(objectReply(reply));
}

engine::Future<void> AssessmentsApi::del(std::string assessmentId) {
    auto http = http_;
    co_await http->del(apiUrl({"assessments", assessmentId}), {.operationName = "deleteAssessment"});
}

engine::Future<AssessmentSnapshotPage> AssessmentsApi::listSnapshots(std::string assessmentId, std::int64_t offset,
                                                                     int pageSize) {
    auto http = http_;
    auto url = apiUrl({"assessments", assessmentId, "snapshots"},
                      {{"first", std::to_string(pageSize)}, {"offset", std::to_string(offset)}});
    auto reply = co_await http->get(url, {.operationName = "listAssessmentSnapshots"});
    co_return decodeSnapshotPage(reply);
}

engine::Future<void> AssessmentsApi::deleteSnapshot(std::string assessmentId, std::string snapshotId) {
    auto http = http_;
    co_await http->del(apiUrl({"assessments", assessmentId, "snapshots", snapshotId}),
                       {.operationName = "deleteAssessmentSnapshot"});
}

engine::Future<UserRolePtr> AssessmentsApi::addUserRole(std::string assessmentId, Role role, std::string userId) {
    auto http = http_;
    Json body = Json::object();
    body["user"] = Json{{"id", userId}};
    body["role"] = role.toJson();
    auto reply = co_await http->post(apiUrl({"assessments", assessmentId, "user-roles"}),
                                     {.body = std::move(body), .operationName = "addAssessmentUserRole"});
    co_return UserRole::fromJson(objectReply(reply));
}

engine::Future<UserRolePtr> AssessmentsApi::updateUserRole(std::string assessmentId, Role role,
                                                           std::string userRoleId) {
    auto http = http_;
    Json body = Json::object();
    body["role"] = role.toJson();
    auto reply = co_await http->patch(apiUrl({"assessments", assessmentId, "user-roles", userRoleId}),
                                      std::move(body), {.operationName = "updateAssessmentUserRole"});
    co_return UserRole::fromJson(objectReply(reply));
}

engine::Future<void> AssessmentsApi::deleteUserRole(std::string assessmentId, std::string userRoleId) {
    auto http = http_;
    co_await http->del(apiUrl({"assessments", assessmentId, "user-roles", userRoleId}),
                       {.operationName = "deleteAssessmentUserRole"});
}

}  // namespace vondi
