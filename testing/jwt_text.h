#pragma once

// Token texts for tests: the program reads a JWT's claims but never checks
// its signature, so a placeholder signature does.

#include "vondi_common/utils/json.h"

#include <string>
#include <string_view>

namespace testing_support {

// RFC 4648 base64url without padding.
std::string base64Url(std::string_view bytes);

// "header.claims.signature" with these claims and a placeholder signature.
std::string unsignedJwt(const vondi::Json& claims);

}  // namespace testing_support
