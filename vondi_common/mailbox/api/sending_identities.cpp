/*
 * Starts the sign-in that connects a sending account: one POST through the provided HTTP client,
 * whose reply is reduced to two texts. startOAuth waits for the client, builds the address, then
 * hands the reply body through fromBody to fromJson. A reply that lacks the members therefore
 * yields empty strings instead of an exception.
 */
#include "vondi_common/mailbox/api/sending_identities.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <utility>

namespace vondi {

namespace {

std::string replyText(const Json& json, const char* key) {
    const Json* value = json.findMember(key);
    return value && value->is_string() ? value->stringRef() : std::string();
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        // The comma goes in only once out holds text: a and b give "a,b", while an empty first
        // part adds nothing at all.
        if (!out.empty()) out += ',';
        out += part;
    }
    return out;
}

}  // namespace

SendingIdentityOAuthStart SendingIdentityOAuthStart::fromJson(const Json& json) {
    if (!json.is_object()) return {};
    return {replyText(json, "authUrl"), replyText(json, "state")};
}

SendingIdentityOAuthStart SendingIdentityOAuthStart::fromBody(std::string_view body) {
    // Depth-limited: the reply comes from the server.
    return fromJson(parseErrorBody(std::string(body)));
}

engine::Future<SendingIdentityOAuthStart> SendingIdentitiesNotifier::startOAuth(engine::Ref ref, std::string provider,
                                                                                std::vector<std::string> features) {
    // ref is used here alone, ahead of the first wait; the address is then built from the
    // coroutine's own parameters.
    engine::Future<std::shared_ptr<HttpClientWrapper>> reading = ref.read(httpClientProvider.future());
    std::shared_ptr<HttpClientWrapper> client = co_await reading;
    PostOptions options;
    options.operationName = "startSendingIdentityOAuth";
    const std::string url =
        apiUrl({"email", "sending-identities", "oauth", provider, "start"}, {{"features", joined(features)}});
    HttpResponse reply = co_await client->post(url, std::move(options));
    co_return SendingIdentityOAuthStart::fromBody(reply.body);
}

}  // namespace vondi
