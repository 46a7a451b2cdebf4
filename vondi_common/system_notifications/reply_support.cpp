#include "vondi_common/system_notifications/reply_support.h"

#include "vondi_common/api/http_response.h"

namespace vondi {

Json decodeReplyBody(std::string body) {
    HttpResponse reply;
    reply.body = std::move(body);
    return reply.json();
}

}  // namespace vondi
