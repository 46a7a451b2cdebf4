/*
 * Turns an event's data into text for a log line: the data is parsed, the value tree is walked
 * depth first into one string that every level of the recursion appends to, and the result is cut
 * if it holds too many characters. Data that fails to parse is described by its length alone.
 */
#include "vondi_common/services/chat/sse_data_shape.h"

#include "vondi_common/utils/json.h"

#include <glib.h>

namespace vondi {

namespace sse_shape {
namespace {

constexpr std::size_t kLoggedDataChars = 500;
// As deep as the stream client reads events.
constexpr int kMaxDepth = 512;

// Appends to out and returns nothing: {"text":"héllo","n":3} becomes {"text":5,"n":3}. Numbers,
// booleans and null are written as they are.
void writeShape(const Json& value, std::string& out, std::size_t limit) {
    if (out.size() > limit) return;
    if (value.is_string()) {
        out += std::to_string(utf8CharacterCount(value.stringRef()));
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.objectRef()) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            // The key is dumped as a JSON string so that quotes and control characters in it stay
            // escaped.
            out += Json(key).dump();
            out += ':';
            writeShape(member, out, limit);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const Json& element : value.arrayRef()) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            writeShape(element, out, limit);
        }
        out += ']';
    } else {
        out += value.dump();
    }
}

}  // namespace
}  // namespace sse_shape

std::size_t utf8CharacterCount(std::string_view text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "é" (C3 A9) counts
    // once.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string sseDataShapeForLog(std::string_view data) {
    JsonLimits limits;
    limits.maxDepth = sse_shape::kMaxDepth;
    Json decoded;
    try {
        decoded = Json::parse(data, limits);
    } catch (...) {
        return "(not JSON, " + std::to_string(utf8CharacterCount(data)) + " characters)";
    }
    std::string shape;
    sse_shape::writeShape(decoded, shape, sse_shape::kLoggedDataChars);
    if (utf8CharacterCount(shape) <= sse_shape::kLoggedDataChars) return shape;
    // Cut on a character boundary (key text may hold any character).
    const char* cut = g_utf8_offset_to_pointer(shape.data(), static_cast<glong>(sse_shape::kLoggedDataChars));
    return shape.substr(0, static_cast<std::size_t>(cut - shape.data())) + "...";
}

}  // namespace vondi
