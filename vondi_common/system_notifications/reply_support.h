#pragma once

#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"

#include <exception>
#include <string>

namespace vondi {

// A reply body read with the HTTP layer's JSON limits: FormatException when
// it is not JSON, nests too deeply or has too many keys; empty gives null.
Json decodeReplyBody(std::string body);

}  // namespace vondi
