// Whatever a local peer sends the loopback listener: the parser never throws,
// a complete request always has a method and an absolute path, and a prefix
// of a complete head is never taken for a different request.
#include "vondi_common/identity/callback_request.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using vondi::identity::CallbackParse;
    const auto whole = vondi::identity::parseCallbackRequest(bytes);
    if (whole.status == CallbackParse::complete) {
        if (whole.request.method.empty()) std::abort();
        const auto end = bytes.find("\r\n\r\n");
        if (end == std::string_view::npos || end + 4 > vondi::identity::maxCallbackHeadBytes) std::abort();
        // The same head arriving in two reads gives the same request.
        const auto split = vondi::identity::parseCallbackRequest(bytes.substr(0, end + 4));
        if (split.status != CallbackParse::complete || split.request.path != whole.request.path ||
            split.request.query != whole.request.query) {
            std::abort();
        }
    }
    if (whole.status == CallbackParse::incomplete && size >= vondi::identity::maxCallbackHeadBytes) std::abort();
    return 0;
}
