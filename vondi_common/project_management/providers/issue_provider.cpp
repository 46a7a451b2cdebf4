#include "vondi_common/project_management/providers/issue_provider.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"

#include <memory>

namespace vondi {

engine::Future<std::vector<LineItemPtr>> IssueNotifier::build(const std::string& projectId) {
    const std::string id = projectId;
    auto pending = ref().read(httpClientProvider.future());
    std::shared_ptr<HttpClientWrapper> http = co_await pending;
    auto reply = co_await http->get(apiUrl({"pm", "projects", id, "issues"}), {.operationName = "listPMIssues"});
    Json list = reply.json();
    if (!list.is_array()) throwWrongType(list, "List<dynamic>", "");
    std::vector<LineItemPtr> tasks;
    for (const Json& element : list) {
        requireObject(element);
        tasks.push_back(LineItem::fromJson(element));
    }
    co_return tasks;
}

const engine::AsyncNotifierFamily<IssueNotifier> issueProvider =
    engine::asyncNotifierFamily<IssueNotifier>("issueProvider");

}  // namespace vondi
