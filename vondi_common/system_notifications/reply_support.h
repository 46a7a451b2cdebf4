#pragma once

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/utils/json.h"

#include <string>

namespace vondi {

// A reply body read with the HTTP layer's JSON limits: FormatException when
// it is not JSON, nests too deeply or has too many keys; empty gives null.
Json decodeReplyBody(std::string body);

// The body of a GET through the HTTP client that is current when it is sent.
engine::Future<std::string> getReplyBody(engine::Ref ref, std::string url, std::string operationName);

}  // namespace vondi
