#pragma once

// The signed-in user's projects, shared by the project views and the module,
// every project-level write, and what the user may do on one project.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <set>
#include <string>
#include <vector>

namespace vondi {

class DateTime;
class Json;
struct CreateProjectRequest;

// The list, newer updates first (sortProjects).
//
// Writes set no loading state; a failed write raises the HTTP layer's error
// (or TypeError for a reply that is not one project) and leaves the list as
// it was. A stale expected revision comes back as "HTTP_409" and is not
// retried: callers refresh and ask again. A write that finishes while no list
// is loaded (the first load still running, or failed) fetches the list again
// instead of publishing only what it produced.
class ProjectNotifier : public engine::AsyncNotifier<std::vector<AssessmentPtr>> {
public:
    // Loading (the current list kept beside it), then the new list or the error.
    engine::Future<void> refresh();

    // StateError before any request when nobody is signed in. The new project goes first.
    engine::Future<AssessmentPtr> createProject(CreateProjectRequest request);
    // The caller's fields plus "expectedUpdatedAt".
    engine::Future<void> updateProject(AssessmentPtr project, Json fields);
    engine::Future<void> archiveProject(AssessmentPtr project);
    engine::Future<void> unarchiveProject(AssessmentPtr project);
    // Stars an unstarred project (absent counts as unstarred), else unstars it.
    engine::Future<void> toggleStar(AssessmentPtr project);
    engine::Future<void> setLocation(AssessmentPtr project, std::string address, double latitude, double longitude);
    // The dates as the user's local calendar days.
    engine::Future<AssessmentPtr> updateProgrammeBaseline(AssessmentPtr project, DateTime commencement,
                                                          DateTime completion);
    engine::Future<void> deleteProject(AssessmentPtr project);

protected:
    engine::Future<std::vector<AssessmentPtr>> build() override;

private:
    engine::Future<std::vector<AssessmentPtr>> fetch();
    engine::Future<AssessmentPtr> put(std::string url, Json body, std::string operationName);
    // Publishes a change of the loaded list; with none loaded, fetches afresh.
    template <typename Change>
    void publish(Change&& change);
    void replaceInList(const AssessmentPtr& saved);
};

// Kept for the user scope's life, with no retry: a failed load stays until
// refresh or an invalidation.
extern const engine::AsyncNotifierProvider<ProjectNotifier> projectProvider;
// The list without archived projects, in the same order; follows every change.
extern const engine::FutureProvider<std::vector<AssessmentPtr>> activeProjectsProvider;

// What the signed-in user holds on one project: the ids and role names of
// their active roles on it.
struct OvrinProjectMembership {
    std::set<std::string> userRoleIds{};
    // Wire names, trimmed and upper case.
    std::set<std::string> roles{};
    // An owner, admin or manager.
    bool canManage = false;

    // Both sets empty when user is null.
    static OvrinProjectMembership of(const Assessment& project, const UserPtr& user);
};

// Watches the signed-in user.
OvrinProjectMembership ovrinProjectMembership(engine::Ref& ref, const Assessment& project);

}  // namespace vondi
