#include "vondi_common/project_management/providers/issue_provider.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/providers/my_tasks_provider.h"
#include "vondi_common/project_management/providers/ovrin_attention_provider.h"
#include "vondi_common/project_management/utils/task_writes.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace vondi {

namespace {

std::string issuesUrl(const std::string& projectId) { return apiUrl({"pm", "projects", projectId, "issues"}); }

std::string issueUrl(const std::string& projectId, const std::string& taskId) {
    return apiUrl({"pm", "projects", projectId, "issues", taskId});
}

engine::Future<std::shared_ptr<HttpClientWrapper>> httpClient(engine::Ref ref) {
    auto pending = ref.read(httpClientProvider.future());
    co_return co_await pending;
}

}  // namespace

engine::Future<std::vector<LineItemPtr>> IssueNotifier::fetch(std::string projectId) {
    auto http = co_await httpClient(ref());
    auto reply = co_await http->get(issuesUrl(projectId), {.operationName = "listPMIssues"});
    co_return decodeIssueList(reply.body);
}

engine::Future<std::vector<LineItemPtr>> IssueNotifier::build(const std::string& projectId) {
    return fetch(projectId);
}

engine::Future<void> IssueNotifier::refresh() {
    const std::string projectId = key();
    setLoading();
    try {
        auto tasks = co_await fetch(projectId);
        if (mounted()) setData(std::move(tasks));
    } catch (...) {
        if (mounted()) setError(std::current_exception());
    }
}

template <typename Change>
void IssueNotifier::publish(Change&& change) {
    const std::vector<LineItemPtr>* loaded = state().valueOrNull();
    if (!loaded) {
        // A list made only of this write's result would hide every other task.
        ref().invalidate(issueProvider(key()));
        return;
    }
    std::vector<LineItemPtr> tasks = *loaded;
    change(tasks);
    setData(std::move(tasks));
}

void IssueNotifier::replaceInList(const LineItemPtr& saved) {
    publish([&](std::vector<LineItemPtr>& tasks) {
        for (LineItemPtr& entry : tasks) {
            if (entry && entry->id == saved->id) entry = saved;
        }
    });
}

engine::Future<LineItemPtr> IssueNotifier::createIssue(std::string lineItemType, std::string name,
                                                       LineItemPtr parent, AssessmentPtr project,
                                                       std::optional<DateTime> timeStart,
                                                       std::optional<DateTime> timeEnd) {
    return createIssue(std::move(lineItemType), std::move(name), std::move(parent), std::move(project),
                       std::move(timeStart), std::move(timeEnd), CreateIssueOptions{});
}

engine::Future<LineItemPtr> IssueNotifier::createIssue(std::string lineItemType, std::string name,
                                                       LineItemPtr parent, AssessmentPtr project,
                                                       std::optional<DateTime> timeStart,
                                                       std::optional<DateTime> timeEnd, CreateIssueOptions options) {
    if (!project) throw ArgumentError("A task is created in a project");
    UserPtr signedIn;
    if (auto auth = ref().read(authControllerProvider.notifier())) signedIn = auth->currentUser();
    std::optional<std::string> parentId;
    if (parent) parentId = parent->id;
    Json body = createIssueBody(lineItemType, name, parentId, timeStart, timeEnd, options, signedIn, DateTime::now());

    auto http = co_await httpClient(ref());
    auto reply = co_await http->post(issuesUrl(project->id), {.body = std::move(body), .operationName = "createPMIssue"});
    LineItemPtr created = decodeIssueReply(reply.body);
    if (!mounted()) co_return created;
    publish([&](std::vector<LineItemPtr>& tasks) { tasks.push_back(created); });
    ref().invalidate(ovrinAttentionProvider);
    co_return created;
}

engine::Future<void> IssueNotifier::updateIssue(LineItemPtr task, Json set) {
    return updateIssue(std::move(task), std::move(set), std::nullopt);
}

engine::Future<void> IssueNotifier::updateIssue(LineItemPtr task, Json set, std::optional<Json> removeInput) {
    const std::string projectId = key();
    const IssueWrite write{std::move(set), std::move(removeInput)};
    auto http = co_await httpClient(ref());
    auto reply = co_await http->put(issueUrl(projectId, task->id),
                                    {.body = write.toJson(), .operationName = "updatePMIssue"});
    LineItemPtr saved = decodeIssueReply(reply.body);
    if (!mounted()) co_return;
    task->updateFromJson(saved->toJson());
    replaceInList(saved);
    if (touchesPersonalLists(write.set, write.remove)) {
        invalidatePersonalLists(ref());
        ref().invalidate(ovrinAttentionProvider);
    }
}

engine::Future<void> IssueNotifier::reorderIssue(LineItemPtr dragged, LineItemPtr target,
                                                 IssueDropPosition position) {
    const std::string projectId = key();
    static const std::vector<LineItemPtr> none;
    const std::vector<LineItemPtr>* loaded = state().valueOrNull();
    const ReorderPlan plan = planReorder(loaded ? *loaded : none, *dragged, *target, position);
    for (const OrderKeyWrite& write : plan.keyWrites) {
        // The caller's own object for the dragged task, so its view sees the new key.
        LineItemPtr written = write.task->id == dragged->id ? dragged : write.task;
        co_await updateIssue(written, Json::object({{"orderKey", write.orderKey}}));
        if (!mounted()) co_return;
    }
    if (!plan.parentMove) co_return;
    auto http = co_await httpClient(ref());
    auto reply = co_await http->put(issueUrl(projectId, dragged->id),
                                    {.body = plan.parentMove->body(), .operationName = "reorderPMIssueParent"});
    LineItemPtr saved = decodeIssueReply(reply.body);
    if (!mounted()) co_return;
    dragged->updateFromJson(saved->toJson());
    replaceInList(saved);
    invalidatePersonalLists(ref());
}

engine::Future<void> IssueNotifier::reparentIssue(LineItemPtr task, LineItemPtr newParent) {
    const std::string projectId = key();
    const std::optional<std::string> oldParent = rawParentId(*task);
    const std::string movedId = task->id;
    Json body = reparentBody(*task, *newParent);
    auto http = co_await httpClient(ref());
    auto reply =
        co_await http->put(issueUrl(projectId, movedId), {.body = std::move(body), .operationName = "reparentPMIssue"});
    LineItemPtr saved = decodeIssueReply(reply.body);
    if (!mounted()) co_return;
    task->updateFromJson(saved->toJson());
    const std::string newParentId = newParent->id;
    publish([&](std::vector<LineItemPtr>& tasks) {
        for (LineItemPtr& entry : tasks) {
            if (!entry) continue;
            if (entry->id == movedId) {
                entry = saved;
                continue;
            }
            // Out of the old parent first, so a move under the same parent keeps the child.
            if (oldParent && entry->id == *oldParent) {
                std::erase_if(entry->childLineItems,
                              [&](const LineItemPtr& child) { return child && child->id == movedId; });
            }
            if (entry->id == newParentId) {
                auto& children = entry->childLineItems;
                const bool present = std::any_of(children.begin(), children.end(), [&](const LineItemPtr& child) {
                    return child && child->id == saved->id;
                });
                if (!present) children.push_back(saved);
            }
        }
    });
    invalidatePersonalLists(ref());
}

engine::Future<void> IssueNotifier::deleteIssue(LineItemPtr task) {
    const std::string projectId = key();
    const std::string taskId = task->id;
    auto http = co_await httpClient(ref());
    co_await http->del(issueUrl(projectId, taskId), {.operationName = "deletePMIssue"});
    if (!mounted()) co_return;
    publish([&](std::vector<LineItemPtr>& tasks) {
        std::erase_if(tasks, [&](const LineItemPtr& entry) { return entry && entry->id == taskId; });
    });
    ref().invalidate(ovrinAttentionProvider);
}

const engine::AsyncNotifierFamily<IssueNotifier> issueProvider =
    engine::asyncNotifierFamily<IssueNotifier>("issueProvider").userScoped();

}  // namespace vondi
