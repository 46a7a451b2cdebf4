#pragma once

// Small error helpers the sign-in session's files share.

#include "engine/async/future.h"
#include "engine/async/uncaught.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <optional>
#include <string>

namespace vondi::session_detail {

using vondi::errorText;

// Whether the identity client reports the session as gone.
inline bool isSignedOutError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SignedOutException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A token as the HTTP client's token sources give it.
inline engine::Future<std::optional<std::string>> optionalToken(engine::Future<std::string> token) {
    co_return std::optional<std::string>(co_await token);
}

}  // namespace vondi::session_detail
