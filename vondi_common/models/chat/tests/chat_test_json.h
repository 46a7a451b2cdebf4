#pragma once

#include "vondi_common/utils/json.h"

#include <string_view>

namespace vondi::chat_test {

// Fixture text as a JSON value.
inline Json parse(std::string_view text) { return Json::parse(text); }

}  // namespace vondi::chat_test
