#include "vondi_common/project_management/providers/comment_provider.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/message.h"
#include "vondi_common/providers/http_client_provider.h"

#include <memory>

namespace vondi {

engine::Future<std::vector<MessagePtr>> CommentNotifier::build(const CommentQuery& query) {
    const auto [includeDescendants, issueId] = query;
    auto pending = ref().read(httpClientProvider.future());
    std::shared_ptr<HttpClientWrapper> http = co_await pending;
    QueryParameters parameters;
    if (includeDescendants) parameters.emplace_back("includeDescendants", "true");
    auto reply = co_await http->get(apiUrl({"pm", "issues", issueId, "comments"}, parameters),
                                    {.operationName = "listPMIssueComments"});
    Json list = reply.json();
    if (!list.is_array()) throwWrongType(list, "List<dynamic>", "");
    std::vector<MessagePtr> messages;
    for (const Json& element : list) {
        requireObject(element);
        messages.push_back(Message::fromJson(element));
    }
    co_return messages;
}

const engine::AsyncNotifierFamily<CommentNotifier> commentProvider =
    engine::asyncNotifierFamily<CommentNotifier>("commentProvider").userScoped();

}  // namespace vondi
