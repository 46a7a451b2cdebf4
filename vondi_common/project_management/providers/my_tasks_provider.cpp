#include "vondi_common/project_management/providers/my_tasks_provider.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/providers/project_provider.h"
#include "vondi_common/project_management/utils/task_helpers.h"
#include "vondi_common/project_management/utils/task_writes.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/settings/api/company_account_api.h"
#include "vondi_common/settings/providers/account_company_provider.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/date_time.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace vondi {

namespace {

using HttpClient = std::shared_ptr<HttpClientWrapper>;

// What both task lists are made from, taken (watched or read) before the first wait.
struct ListInputs {
    engine::Future<UserPtr> user;
    engine::Future<std::vector<AssessmentPtr>> projects;
    engine::Future<HttpClient> http;
};

ListInputs watchInputs(const engine::Ref& ref) {
    // The value as well as its future: a reloaded user (same load, new value) rebuilds too.
    ref.watch(authControllerProvider);
    return {ref.watch(authControllerProvider.future()), ref.watch(activeProjectsProvider.future()),
            ref.watch(httpClientProvider.future())};
}

ListInputs readInputs(const engine::Ref& ref) {
    return {ref.read(authControllerProvider.future()), ref.read(activeProjectsProvider.future()),
            ref.read(httpClientProvider.future())};
}

bool assignedTo(const LineItem& task, const std::string& userId) {
    return std::any_of(task.assignedUser.begin(), task.assignedUser.end(),
                       [&](const UserPtr& user) { return user && user->id == userId; });
}

engine::Future<std::vector<MyTask>> myTasks(ListInputs inputs) {
    const UserPtr user = co_await std::move(inputs.user);
    if (!user) co_return std::vector<MyTask>{};
    std::vector<AssessmentPtr> projects = co_await std::move(inputs.projects);
    if (projects.empty()) co_return std::vector<MyTask>{};
    HttpClient http = co_await std::move(inputs.http);
    co_return co_await fetchAssignedTasks(std::move(http), std::move(projects), user->id);
}

engine::Future<std::vector<MyTask>> todaysTasks(ListInputs inputs) {
    const UserPtr user = co_await std::move(inputs.user);
    if (!user) co_return std::vector<MyTask>{};
    std::vector<AssessmentPtr> projects = co_await std::move(inputs.projects);
    if (projects.empty()) co_return std::vector<MyTask>{};
    HttpClient http = co_await std::move(inputs.http);
    const DateTime today = dateOnly(DateTime::now());

    std::vector<engine::Future<std::vector<MyTask>>> fetches;
    fetches.push_back(fetchAssignedTasks(http, projects, user->id, {ProcessingStatus::todayActive}));
    fetches.push_back(fetchAssignedTasks(http, projects, user->id, {ProcessingStatus::inProgress}));
    std::vector<std::vector<MyTask>> lists = co_await engine::whenAll(std::move(fetches));

    std::vector<MyTask> result = std::move(lists[0]);
    for (MyTask& task : lists[1]) {
        const LineItem& issue = *task.issue;
        if (!issue.timeStart || !issue.timeEnd) continue;
        if (calendarDaysBetween(*issue.timeStart, today) < 0 || calendarDaysBetween(today, *issue.timeEnd) < 0) {
            continue;
        }
        result.push_back(std::move(task));
    }
    // A task whose status changed between the two requests comes back from both.
    std::unordered_set<std::string> seen;
    std::erase_if(result, [&](const MyTask& task) { return !seen.insert(task.issue->id).second; });
    co_return result;
}

}  // namespace

void appendAssignedTasks(std::string_view body, const AssessmentPtr& project, const std::string& userId,
                         const std::vector<ProcessingStatus>& statuses, std::vector<MyTask>& out) {
    for (LineItemPtr& task : decodeIssueList(body, /*keptWhole=*/false)) {
        if (!task || !assignedTo(*task, userId)) continue;
        if (!statuses.empty() &&
            (!task->status || std::find(statuses.begin(), statuses.end(), *task->status) == statuses.end())) {
            continue;
        }
        out.push_back(MyTask{std::move(task), project});
    }
}

void sortByEndDate(std::vector<MyTask>& tasks) {
    std::stable_sort(tasks.begin(), tasks.end(), [](const MyTask& a, const MyTask& b) {
        const auto& endA = a.issue->timeEnd;
        const auto& endB = b.issue->timeEnd;
        if (!endA || !endB) return endA.has_value() && !endB.has_value();
        return *endA < *endB;
    });
}

engine::Future<std::vector<MyTask>> fetchAssignedTasks(std::shared_ptr<HttpClientWrapper> http,
                                                       std::vector<AssessmentPtr> projects, std::string userId,
                                                       std::vector<ProcessingStatus> statuses) {
    std::vector<MyTask> tasks;
    for (const AssessmentPtr& project : projects) {
        if (!project) continue;
        HttpResponse reply = co_await http->get(apiUrl({"pm", "projects", project->id, "issues"}),
                                                {.operationName = "listPMProjectIssuesForTasks"});
        appendAssignedTasks(reply.body, project, userId, statuses, tasks);
    }
    sortByEndDate(tasks);
    co_return tasks;
}

engine::Future<std::vector<MyTask>> MyTasksNotifier::build() { return myTasks(watchInputs(ref())); }

engine::Future<std::vector<MyTask>> TodaysTasksNotifier::build() { return todaysTasks(watchInputs(ref())); }

engine::Future<void> TodaysTasksNotifier::refresh() {
    setLoading();
    try {
        auto tasks = co_await todaysTasks(readInputs(ref()));
        if (mounted()) setData(std::move(tasks));
    } catch (...) {
        if (mounted()) setError(std::current_exception());
    }
}

namespace {

engine::Future<std::vector<UserRolePtr>> companyMembers(engine::Future<UserPtr> pendingCompany,
                                                        engine::Future<HttpClient> pendingHttp) {
    const UserPtr company = co_await std::move(pendingCompany);
    if (!company) co_return std::vector<UserRolePtr>{};
    HttpClient http = co_await std::move(pendingHttp);
    co_return onePerUser(co_await CompanyAccountApi(std::move(http)).listCompanyMembers(company->id));
}

}  // namespace

engine::Future<std::vector<UserRolePtr>> CompanyUsersNotifier::build() {
    return companyMembers(ref().watch(accountCompanyProvider.future()), ref().read(httpClientProvider.future()));
}

void invalidatePersonalLists(const engine::Ref& ref) {
    ref.invalidate(myTasksProvider);
    ref.invalidate(todaysTasksProvider);
}

const engine::AsyncNotifierProvider<MyTasksNotifier> myTasksProvider =
    engine::asyncNotifierProvider<MyTasksNotifier>("myTasksProvider").userScoped();
const engine::AsyncNotifierProvider<TodaysTasksNotifier> todaysTasksProvider =
    engine::asyncNotifierProvider<TodaysTasksNotifier>("todaysTasksProvider").userScoped();
const engine::AsyncNotifierProvider<CompanyUsersNotifier> companyUsersProvider =
    engine::asyncNotifierProvider<CompanyUsersNotifier>("companyUsersProvider").userScoped();

}  // namespace vondi
