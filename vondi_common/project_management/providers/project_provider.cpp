#include "vondi_common/project_management/providers/project_provider.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/providers/ovrin_attention_provider.h"
#include "vondi_common/project_management/utils/project_writes.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace vondi {

namespace {

std::string projectsUrl() { return apiUrl({"pm", "projects"}); }

std::string projectUrl(const std::string& projectId) { return apiUrl({"pm", "projects", projectId}); }

std::string projectUrl(const std::string& projectId, const std::string& part) {
    return apiUrl({"pm", "projects", projectId, part});
}

engine::Future<std::shared_ptr<HttpClientWrapper>> projectsHttpClient(engine::Ref ref) {
    auto pending = ref.read(httpClientProvider.future());
    co_return co_await pending;
}

UserPtr signedInUser(const engine::Ref& ref) {
    if (auto auth = ref.read(authControllerProvider.notifier())) return auth->currentUser();
    return nullptr;
}

engine::Future<std::vector<AssessmentPtr>> noProjects() { co_return std::vector<AssessmentPtr>{}; }

engine::Future<std::vector<AssessmentPtr>> withoutArchived(engine::Future<std::vector<AssessmentPtr>> all) {
    std::vector<AssessmentPtr> projects = co_await all;
    std::erase_if(projects, [](const AssessmentPtr& project) { return !project || isArchivedProject(*project); });
    co_return projects;
}

}  // namespace

engine::Future<std::vector<AssessmentPtr>> ProjectNotifier::fetch() {
    auto http = co_await projectsHttpClient(ref());
    auto reply = co_await http->get(projectsUrl(), {.operationName = "listPMProjects"});
    co_return decodeProjectList(reply.body);
}

engine::Future<std::vector<AssessmentPtr>> ProjectNotifier::build() {
    // Read, not watched: a sign-in or sign-out ends the user scope anyway.
    if (!signedInUser(ref())) return noProjects();
    return fetch();
}

engine::Future<void> ProjectNotifier::refresh() {
    setLoading();
    try {
        auto projects = co_await build();
        if (mounted()) setData(std::move(projects));
    } catch (...) {
        if (mounted()) setError(std::current_exception());
    }
}

template <typename Change>
void ProjectNotifier::publish(Change&& change) {
    const std::vector<AssessmentPtr>* loaded = state().valueOrNull();
    if (!loaded) {
        // A list made only of this write's result would hide every other project.
        ref().invalidate(projectProvider);
        return;
    }
    std::vector<AssessmentPtr> projects = *loaded;
    change(projects);
    setData(std::move(projects));
}

void ProjectNotifier::replaceInList(const AssessmentPtr& saved) {
    publish([&](std::vector<AssessmentPtr>& projects) {
        for (AssessmentPtr& entry : projects) {
            if (entry && entry->id == saved->id) entry = saved;
        }
    });
}

engine::Future<AssessmentPtr> ProjectNotifier::put(std::string url, Json body, std::string operationName) {
    auto http = co_await projectsHttpClient(ref());
    auto reply = co_await http->put(url, {.body = std::move(body), .operationName = std::move(operationName)});
    co_return decodeProjectReply(reply.body);
}

engine::Future<AssessmentPtr> ProjectNotifier::createProject(CreateProjectRequest request) {
    if (!signedInUser(ref())) throw StateError("Cannot create project: no authenticated user.");
    Json body = createProjectBody(request);
    auto http = co_await projectsHttpClient(ref());
    auto reply = co_await http->post(projectsUrl(), {.body = std::move(body), .operationName = "createPMProject"});
    AssessmentPtr created = decodeProjectReply(reply.body);
    if (!mounted()) co_return created;
    publish([&](std::vector<AssessmentPtr>& projects) { projects.insert(projects.begin(), created); });
    ref().invalidate(ovrinAttentionProvider);
    co_return created;
}

engine::Future<void> ProjectNotifier::updateProject(AssessmentPtr project, Json fields) {
    Json body = updateProjectBody(*project, std::move(fields));
    AssessmentPtr saved = co_await put(projectUrl(project->id), std::move(body), "updatePMProject");
    if (!mounted()) co_return;
    replaceInList(saved);
    ref().invalidate(ovrinAttentionProvider);
}

engine::Future<void> ProjectNotifier::archiveProject(AssessmentPtr project) {
    return updateProject(std::move(project), Json::object({{"status", "ARCHIVED"}}));
}

engine::Future<void> ProjectNotifier::unarchiveProject(AssessmentPtr project) {
    return updateProject(std::move(project), Json::object({{"status", "NOT_STARTED"}}));
}

engine::Future<void> ProjectNotifier::toggleStar(AssessmentPtr project) {
    const bool starred = project->starred.value_or(false);
    const std::string url = projectUrl(project->id, "star");
    auto http = co_await projectsHttpClient(ref());
    HttpResponse reply;
    if (starred) {
        reply = co_await http->del(url, {.operationName = "unstarPMProject"});
    } else {
        reply = co_await http->put(url, {.operationName = "starPMProject"});
    }
    AssessmentPtr saved = decodeProjectReply(reply.body);
    if (!mounted()) co_return;
    replaceInList(saved);
}

engine::Future<void> ProjectNotifier::setLocation(AssessmentPtr project, std::string address, double latitude,
                                                  double longitude) {
    AssessmentPtr saved = co_await put(projectUrl(project->id, "location"), locationBody(address, latitude, longitude),
                                       "setPMProjectLocation");
    if (!mounted()) co_return;
    replaceInList(saved);
}

engine::Future<AssessmentPtr> ProjectNotifier::updateProgrammeBaseline(AssessmentPtr project, DateTime commencement,
                                                                       DateTime completion) {
    AssessmentPtr saved = co_await put(projectUrl(project->id, "programme-baseline"),
                                       programmeBaselineBody(*project, commencement, completion),
                                       "updatePMProjectProgrammeBaseline");
    if (!mounted()) co_return saved;
    replaceInList(saved);
    ref().invalidate(ovrinAttentionProvider);
    co_return saved;
}

engine::Future<void> ProjectNotifier::deleteProject(AssessmentPtr project) {
    const std::string projectId = project->id;
    auto http = co_await projectsHttpClient(ref());
    co_await http->del(projectUrl(projectId), {.operationName = "deletePMProject"});
    if (!mounted()) co_return;
    publish([&](std::vector<AssessmentPtr>& projects) {
        std::erase_if(projects, [&](const AssessmentPtr& entry) { return entry && entry->id == projectId; });
    });
    ref().invalidate(ovrinAttentionProvider);
}

const engine::AsyncNotifierProvider<ProjectNotifier> projectProvider =
    engine::asyncNotifierProvider<ProjectNotifier>("projectProvider").userScoped();

const engine::FutureProvider<std::vector<AssessmentPtr>> activeProjectsProvider =
    engine::futureProvider("activeProjectsProvider",
                           [](engine::Ref& ref) { return withoutArchived(ref.watch(projectProvider.future())); })
        .userScoped();

OvrinProjectMembership OvrinProjectMembership::of(const Assessment& project, const UserPtr& user) {
    OvrinProjectMembership membership;
    if (!user) return membership;
    for (const UserRolePtr& record : project.userRoles) {
        if (!record || !record->user || record->user->id != user->id) continue;
        if (!record->status || *record->status != UserRoleStatus::active) continue;
        membership.userRoleIds.insert(record->id);
        if (!record->role) continue;
        if (auto name = membershipRoleName(record->role->wireText())) membership.roles.insert(std::move(*name));
    }
    membership.canManage = membership.roles.contains("OWNER") || membership.roles.contains("ADMIN") ||
                           membership.roles.contains("MANAGER");
    return membership;
}

OvrinProjectMembership ovrinProjectMembership(engine::Ref& ref, const Assessment& project) {
    const engine::AsyncValue<UserPtr>& auth = ref.watch(authControllerProvider);
    const UserPtr* user = auth.valueOrNull();
    return OvrinProjectMembership::of(project, user ? *user : nullptr);
}

}  // namespace vondi
