#include "vondi_common/project_management/providers/issue_detail_provider.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/project_management/providers/my_tasks_provider.h"
#include "vondi_common/project_management/utils/task_writes.h"
#include "vondi_common/providers/http_client_provider.h"

#include <memory>
#include <utility>

namespace vondi {

namespace {

std::string issueDetailUrl(const std::string& taskId) { return apiUrl({"pm", "issues", taskId}); }

engine::Future<std::shared_ptr<HttpClientWrapper>> issueDetailHttpClient(engine::Ref ref) {
    auto pending = ref.read(httpClientProvider.future());
    co_return co_await pending;
}

}  // namespace

engine::Future<LineItemPtr> IssueDetailNotifier::fetch(std::string taskId) {
    auto http = co_await issueDetailHttpClient(ref());
    auto reply = co_await http->get(issueDetailUrl(taskId), {.operationName = "getPMIssueDetail"});
    co_return decodeIssueDetail(reply.body);
}

engine::Future<LineItemPtr> IssueDetailNotifier::build(const std::string& taskId) { return fetch(taskId); }

engine::Future<void> IssueDetailNotifier::refresh() {
    const std::string taskId = key();
    try {
        LineItemPtr task = co_await fetch(taskId);
        // Every assignment notifies, so the same task by id still reaches the watchers.
        if (mounted()) setData(std::move(task));
    } catch (...) {
        if (mounted()) setError(std::current_exception());
    }
}

engine::Future<void> IssueDetailNotifier::updateField(Json set) {
    return updateField(std::move(set), std::nullopt);
}

engine::Future<void> IssueDetailNotifier::updateField(Json set, std::optional<Json> removeInput) {
    const LineItemPtr* heldEntry = state().valueOrNull();
    if (!heldEntry || !*heldEntry) co_return;
    const LineItemPtr held = *heldEntry;
    const std::optional<std::string> parentId = rawParentId(*held);
    const IssueWrite write{std::move(set), std::move(removeInput)};
    auto http = co_await issueDetailHttpClient(ref());
    auto reply = co_await http->put(issueDetailUrl(held->id),
                                    {.body = write.toJson(), .operationName = "updatePMIssueDetail"});
    LineItemPtr saved = decodeIssueReply(reply.body);
    if (!mounted()) co_return;
    setData(std::move(saved));
    // Every loaded project list fetches again: this task may sit in any of them.
    ref().invalidate(issueProvider);
    if (detailEditTouchesPersonalLists(write.set, write.remove)) invalidatePersonalLists(ref());
    if (parentId) ref().invalidate(issueDetailProvider(*parentId));
}

const engine::AsyncNotifierFamily<IssueDetailNotifier> issueDetailProvider =
    engine::asyncNotifierFamily<IssueDetailNotifier>("issueDetailProvider").userScoped();

}  // namespace vondi
