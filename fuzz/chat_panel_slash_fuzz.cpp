// The chat panel's slash-command reply texts on arbitrary bytes. Input: the
// first byte picks the path: a reply parsed as JSON through the formatter
// (which either gives a text or fails with std::runtime_error, nothing else),
// or eight bytes as an integer through the grouping, whose digits read back
// give the number again.

#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/chat/floating_chat_panel_slash_format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

using fuzzing::require;
using namespace vondi;

namespace {

void formatReply(std::string_view text) {
    Json reply;
    try {
        reply = Json::parse(text);
    } catch (const Json::parse_error&) {
        return;
    }
    try {
        const std::string out = chat_slash::formatSlashCommandResult(reply);
        require(reply.is_object(), "only an object reply is formatted", std::string(text));
        if (const Json* data = reply.findMember("data"); data && data->is_object()) {
            (void)chat_slash::formatSessionInfo("context", "fallback", *data);
            (void)chat_slash::formatSessionInfo("status", "fallback", *data);
            (void)chat_slash::formatCronJobLine(*data);
        }
    } catch (const std::runtime_error&) {
        // A malformed reply: the panel shows it as a failure.
    }
}

void groupDigits(const std::uint8_t* data, std::size_t size) {
    std::int64_t value = 0;
    std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    const std::string grouped = chat_slash::formatThousands(value);
    std::string digits;
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        const char c = grouped[i];
        if (c == ',') {
            // Never first, never after the sign, always followed by three digits.
            require(i > 0 && grouped[i - 1] != '-', "a separator leads", grouped);
            require((grouped.size() - i - 1) % 4 == 3, "a group of three", grouped);
            continue;
        }
        digits += c;
    }
    require(digits == std::to_string(value), "grouping changed the number", grouped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        groupDigits(data + 1, size - 1);
    } else {
        formatReply(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    return 0;
}
