#pragma once

#include "vondi_common/utils/json.h"

#include <exception>
#include <string>

namespace vondi {

// A reply body read with the HTTP layer's JSON limits: FormatException when
// it is not JSON, nests too deeply or has too many keys; empty gives null.
Json decodeReplyBody(std::string body);

// The failure's own text, as state holders show it ("unknown error" for a
// thrown object that is no std::exception).
std::string failureMessage(const std::exception_ptr& error);

}  // namespace vondi
