#include "vondi_common/identity/identity_transport.h"

#include "engine/async/abort.h"
#include "vondi_common/identity/identity_client.h"

#include <openssl/crypto.h>

#include <chrono>
#include <exception>

namespace vondi::identity {

engine::Future<http_io::Reply> sendIdentityRequest(http_io::Session http, http_io::Request request,
                                                   engine::AbortSignal cancel) {
    http_io::Options options;
    options.timeout = std::chrono::seconds(30);
    options.maxBodyBytes = maxIdentityReplyBytes;
    options.abort = std::move(cancel);
    std::exception_ptr failure;
    http_io::Reply reply;
    try {
        reply = co_await http_io::send(std::move(http), std::move(request), std::move(options));
    } catch (const IdentityException&) {
        failure = std::current_exception();
    } catch (const engine::AbortedError&) {
        failure = std::current_exception();
    } catch (const http_io::ReplyTooLargeError& e) {
        failure = std::make_exception_ptr(IdentityException("InvalidResponseException", e.what()));
    } catch (const std::exception& e) {
        failure = std::make_exception_ptr(IdentityException("NetworkError", e.what()));
    }
    if (failure) std::rethrow_exception(failure);
    co_return reply;
}

engine::Future<http_io::Reply> sendJsonOperation(http_io::Session http, std::string url, std::string target,
                                                 const Json& body, engine::AbortSignal cancel) {
    http_io::Request request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"Content-Type", "application/x-amz-json-1.1"}, {"X-Amz-Target", std::move(target)}};
    std::string text = body.dump();
    request.body = Bytes(text.begin(), text.end());
    OPENSSL_cleanse(text.data(), text.size());
    return sendIdentityRequest(std::move(http), std::move(request), std::move(cancel));
}

std::string_view replyText(const http_io::Reply& reply) {
    return {reinterpret_cast<const char*>(reply.body.data()), reply.body.size()};
}

}  // namespace vondi::identity
