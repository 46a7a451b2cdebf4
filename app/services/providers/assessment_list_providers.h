#pragma once

// Lists of the signed-in user's assessments: every one of them, the team's,
// their number, and the controller behind the dashboard's recent and
// upcoming lists with the create, update and delete calls that keep the
// lists current. None polls; all end with the user scope.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/any_value.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Every assessment of the user, newest first; disposed when unwatched.
extern const engine::FutureProvider<std::vector<vondi::AssessmentPtr>> allAssessmentsProvider;

// The team's assessments, newest first (one page); a failure is an empty list.
class TeamAssessmentsNotifier : public engine::AsyncNotifier<std::vector<vondi::AssessmentPtr>> {
protected:
    engine::Future<std::vector<vondi::AssessmentPtr>> build() override;
};
extern const engine::AsyncNotifierProvider<TeamAssessmentsNotifier> teamAssessmentsProvider;

// How many assessments the user has; kept for the signed-in user.
class AssessmentTotalCount : public engine::AsyncNotifier<std::int64_t> {
protected:
    engine::Future<std::int64_t> build() override;
};
extern const engine::AsyncNotifierProvider<AssessmentTotalCount> assessmentTotalCountProvider;

// The recent and upcoming assessments of the first 30 the server lists, with
// the recent ones' reports; kept.
class AssessmentController : public engine::AsyncNotifier<vondi::AssessmentState> {
public:
    // The new assessment. On failure the value from before comes back and the
    // failure passes on.
    engine::Future<vondi::AssessmentPtr> createAssessment(vondi::Json fields, vondi::PropertyPtr property = nullptr);
    // Never fails: a failure becomes the controller's error value. A "status"
    // given as a ProcessingStatus goes out as its wire name, a "dateInspected"
    // given as a date-time as its UTC text.
    engine::Future<void> updateAssessment(vondi::AssessmentPtr assessment, vondi::AnyMap changes);
    // Drops the assessment and its reports from the value; no refetch.
    engine::Future<void> deleteAssessment(vondi::AssessmentPtr assessment);

protected:
    engine::Future<vondi::AssessmentState> build() override;

private:
    // None when the user scope ended meanwhile (the lists are dropped).
    engine::Future<std::optional<vondi::AssessmentState>> fetchAssessments();
    engine::Future<vondi::AssessmentPtr> createGuarded(vondi::Json fields, vondi::PropertyPtr property,
                                                       engine::AsyncValue<vondi::AssessmentState> previous);
};
extern const engine::AsyncNotifierProvider<AssessmentController> assessmentControllerProvider;

}  // namespace quillory
