// Replies of the identity service as they might arrive: any status, an
// optional error-type header, any body. Decoding may only fail with the
// identity client's own error, and an error never comes out empty.
#include "vondi_common/identity/identity_wire.h"
#include "vondi_common/identity/identity_client.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int status = 100 + (data[0] | (data[1] << 8)) % 500;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    std::map<std::string, std::string> headers;
    if (!rest.empty() && rest[0] == 'H') {
        const auto end = rest.find('\n');
        headers["x-amzn-errortype"] = std::string(rest.substr(1, end == std::string_view::npos ? end : end - 1));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    auto check = [&](auto&& decode) {
        try {
            const vondi::Json json = decode();
            if (!json.is_object()) std::abort();
            (void)json.dump();
        } catch (const vondi::IdentityException& e) {
            if (e.type().empty() || e.message().empty()) std::abort();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "unexpected failure: %s\n", e.what());
            std::abort();
        }
    };
    check([&] { return vondi::identity::decodeServiceReply(status, headers, rest); });
    check([&] { return vondi::identity::decodeTokenReply(status, rest); });
    return 0;
}
