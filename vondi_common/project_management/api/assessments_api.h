#pragma once

// The assessment resource shared by the project-management package and the
// product's assessment screens: one assessment, the team's assessments,
// create, update, delete, snapshots and the people on an assessment.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;
struct HttpResponse;

struct AssessmentSnapshotPage {
    std::vector<AssessmentPtr> snapshots;
    std::int64_t totalCount = 0;
};

class AssessmentsApi {
public:
    static constexpr int teamPageSize = 200;
    static constexpr int snapshotPageSize = 20;

    explicit AssessmentsApi(std::shared_ptr<HttpClientWrapper> http);

    // Null when the reply body is empty.
    engine::Future<AssessmentPtr> getAssessment(std::string assessmentId);
    engine::Future<std::vector<AssessmentPtr>> getTeamAssessments();
    // The creator's role on the new assessment; its `assessment` is the new one.
    engine::Future<UserRolePtr> create(Json body);
    engine::Future<AssessmentPtr> update(std::string assessmentId, Json fields);
    engine::Future<void> del(std::string assessmentId);
    engine::Future<AssessmentSnapshotPage> listSnapshots(std::string assessmentId, std::int64_t offset,
                                                         int pageSize = snapshotPageSize);
    engine::Future<void> deleteSnapshot(std::string assessmentId, std::string snapshotId);
    engine::Future<UserRolePtr> addUserRole(std::string assessmentId, Role role, std::string userId);
    engine::Future<UserRolePtr> updateUserRole(std::string assessmentId, Role role, std::string userRoleId);
    engine::Future<void> deleteUserRole(std::string assessmentId, std::string userRoleId);

    // The replies, as the operations read them.
    static AssessmentPtr decodeAssessment(const HttpResponse& reply);
    static std::vector<AssessmentPtr> decodeTeamAssessments(const HttpResponse& reply);
    static AssessmentSnapshotPage decodeSnapshotPage(const HttpResponse& reply);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
