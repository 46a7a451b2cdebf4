#pragma once

// The send-from identities service, as far as connecting an account goes.

#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class Json;

// The provider's sign-in address and the state that ties its answer to us.
struct SendingIdentityOAuthStart {
    std::string authUrl;
    std::string state;

    // Missing or non-text members, or a reply that is no object, read as "".
    static SendingIdentityOAuthStart fromJson(const Json& json);
    // The reply body as text; anything that is not JSON reads as empty.
    static SendingIdentityOAuthStart fromBody(std::string_view body);
};

class SendingIdentitiesNotifier {
public:
    // POST /go-api/email/sending-identities/oauth/<provider>/start?features=<a,b>
    // on the signed-in user's client. A free coroutine: it may outlive the view.
    static engine::Future<SendingIdentityOAuthStart> startOAuth(engine::Ref ref, std::string provider,
                                                                std::vector<std::string> features);
};

}  // namespace vondi
