#pragma once

// The transport shared by the identity services' clients (user pool and
// identity pool): one POST per request under a common time limit, a
// transport failure coming out as IdentityException("NetworkError").

#include "vondi_common/api/http_client_io.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vondi::identity {

// The services' replies are a few tokens at most; a longer one is not read.
inline constexpr std::size_t maxIdentityReplyBytes = 256 * 1024;

// Sends the request; cancellation passes through unchanged. A reply longer
// than maxIdentityReplyBytes is IdentityException("InvalidResponseException").
engine::Future<http_io::Reply> sendIdentityRequest(http_io::Session http, http_io::Request request,
                                                   engine::AbortSignal cancel = {});

// A JSON operation: `body` POSTed to `url` with "X-Amz-Target: <target>".
// The serialised body is wiped once sent, as it may carry a token.
engine::Future<http_io::Reply> sendJsonOperation(http_io::Session http, std::string url, std::string target,
                                                 const Json& body, engine::AbortSignal cancel = {});

std::string_view replyText(const http_io::Reply& reply);

}  // namespace vondi::identity
