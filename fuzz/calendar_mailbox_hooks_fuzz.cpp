// Arbitrary bytes as a sign-in start reply and as the error a calendar call
// failed with (its body, code and message cut from the bytes). Reading never
// throws, and the text shown is never empty: at worst the fallback.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/calendar/calendar_connection.h"
#include "vondi_common/mailbox/api/sending_identities.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "calendar hooks: %s\n", what);
    std::abort();
}

const char* const kCodes[] = {"HTTP_409", "HTTP_429", "FORBIDDEN", "calendar_reauth_required", "HTTP_500",
                              "NETWORK_ERROR", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)vondi::SendingIdentityOAuthStart::fromBody(bytes);

    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    const std::string message(bytes.substr(0, cut));
    const std::string body(bytes.substr(cut));
    const char* code = kCodes[size == 0 ? 0 : data[size - 1] % std::size(kCodes)];
    const auto error = std::make_exception_ptr(
        vondi::ApiError(message, *code ? std::optional<std::string>(code) : std::nullopt, vondi::ApiErrorCause(body)));
    const std::string shown = vondi::calendarErrorMessage(error, "Could not start calendar sign-in.");
    check(!shown.empty(), "an empty text");
    return 0;
}
