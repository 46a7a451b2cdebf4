#pragma once

#include <string>
#include <string_view>

namespace vondi {

// What a log record may show of an event's data: its JSON with every string
// replaced by its length in characters (keys kept), cut at 500 characters;
// for data that is not JSON, only its length.
std::string sseDataShapeForLog(std::string_view data);

}  // namespace vondi
