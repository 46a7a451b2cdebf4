#include "vondi_common/system_notifications/reply_support.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/providers/http_client_provider.h"

#include <memory>
#include <utility>

namespace vondi {

Json decodeReplyBody(std::string body) {
    HttpResponse reply;
    reply.body = std::move(body);
    return reply.json();
}

engine::Future<std::string> getReplyBody(engine::Ref ref, std::string url, std::string operationName) {
    std::shared_ptr<HttpClientWrapper> http = co_await ref.read(httpClientProvider.future());
    HttpResponse reply = co_await http->get(std::move(url), {.operationName = std::move(operationName)});
    co_return std::move(reply.body);
}

}  // namespace vondi
