#include "vondi_common/system_notifications/reply_support.h"

#include "vondi_common/api/http_response.h"

namespace vondi {

Json decodeReplyBody(std::string body) {
    HttpResponse reply;
    reply.body = std::move(body);
    return reply.json();
}

std::string failureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace vondi
