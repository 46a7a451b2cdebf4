#pragma once

// The one implementation of the standard message and method encodings. The
// GObject codecs and the application side both go through here.

#include "engine/embedding/fl_message_codec.h"
#include "engine/embedding/value_private.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace engine::codec {

// Deepest nesting of lists and maps accepted when encoding or decoding, so a
// hostile message cannot exhaust the stack.
inline constexpr int kMaxDepth = 64;

// On failure these return NULL / false and set error in FL_MESSAGE_CODEC_ERROR.
GBytes* encodeMessage(FlValue* value, GError** error);
FlValue* decodeMessage(const uint8_t* data, size_t size, GError** error);

GBytes* encodeMethodCall(const char* name, FlValue* args, GError** error);
bool decodeMethodCall(const uint8_t* data, size_t size, std::string* name, detail::ValuePtr* args, GError** error);

GBytes* encodeSuccessEnvelope(FlValue* result, GError** error);
GBytes* encodeErrorEnvelope(const char* code, const char* message, FlValue* details, GError** error);

struct Response {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    detail::ValuePtr value;  // the result, or the error's details
    std::string code;
    std::optional<std::string> message;
};
bool decodeResponse(const uint8_t* data, size_t size, Response* out, GError** error);

}  // namespace engine::codec
