// Replies of the identity pool and the storage service as they might arrive:
// any status, an optional error-type header, any body. Decoding may fail only
// with the client's own errors, never empty, and a storage error's text stays
// short printable ASCII.
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/storage/storage_wire.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

template <typename F>
void guarded(const char* what, F&& decode) {
    try {
        decode();
    } catch (const vondi::IdentityException& e) {
        if (e.type().empty() || e.message().empty()) std::abort();
    } catch (const vondi::StorageServiceException& e) {
        if (e.code().empty() || e.message().empty() || e.message().size() > 200) std::abort();
        for (char c : e.message()) {
            if (c < 0x20 || c > 0x7E) std::abort();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: unexpected failure: %s\n", what, e.what());
        std::abort();
    }
}

}  // namespace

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
    guarded("GetId", [&] {
        if (vondi::storage_wire::decodeIdentityIdReply(status, headers, rest).empty()) std::abort();
    });
    guarded("GetCredentialsForIdentity", [&] {
        const auto c = vondi::storage_wire::decodeCredentialsReply(status, headers, rest);
        if (c.credentials.accessKeyId.empty() || c.credentials.secretAccessKey.empty() ||
            c.credentials.sessionToken.empty() || c.expiration < 0) {
            std::abort();
        }
    });
    guarded("storage reply", [&] { vondi::storage_wire::checkStorageReply(status, rest); });
    return 0;
}
