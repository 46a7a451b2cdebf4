#pragma once

// The request head the loopback listener reads from the browser: our own
// small parser, so it can be fuzzed on its own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi::identity {

// A head longer than this is refused: the callback carries a code and a state.
inline constexpr std::size_t maxCallbackHeadBytes = 8192;

struct CallbackRequest {
    std::string method;
    std::string path;  // decoded
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order

    // The first value of a query parameter.
    std::optional<std::string> queryValue(std::string_view name) const;
};

enum class CallbackParse { incomplete, complete, invalid };

struct CallbackParseResult {
    CallbackParse status = CallbackParse::incomplete;
    CallbackRequest request;
};

// Reads the request line of an HTTP/1.x head once the head has ended
// ("\r\n\r\n"). An unfinished head is incomplete until maxCallbackHeadBytes,
// then invalid. A request with a body is invalid. Never throws.
CallbackParseResult parseCallbackRequest(std::string_view bytes);

}  // namespace vondi::identity
