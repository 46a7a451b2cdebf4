#pragma once

// Decoding the identity service's replies: the JSON operations (one POST per
// operation, errors as "__type" + "message") and the hosted page's token
// endpoint (OAuth errors). Failures become IdentityException with the
// service's type and message only; request parameters never enter them.

#include "vondi_common/utils/json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vondi::identity {

// A 2xx reply gives its JSON object; anything else (an empty body included)
// throws IdentityException.
Json decodeServiceReply(int status, const std::map<std::string, std::string>& headers, std::string_view body);

// The token endpoint: a 2xx JSON object, else IdentityException("invalid_grant", …).
Json decodeTokenReply(int status, std::string_view body);

// A text member of a decoded reply; none when absent or not a text.
std::optional<std::string> textMember(const Json& object, std::string_view key);

}  // namespace vondi::identity
