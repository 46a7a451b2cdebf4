#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vondi {

// What a log record may show of an event's data: its JSON with every string
// replaced by its length in characters (keys kept), cut at 500 characters;
// for data that is not JSON, only its length.
std::string sseDataShapeForLog(std::string_view data);

// Characters of valid UTF-8 text, U+0000 included (GLib's count stops there).
std::size_t utf8CharacterCount(std::string_view text);

}  // namespace vondi
