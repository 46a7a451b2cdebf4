#pragma once

#include "vondi_common/utils/json.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace vondi {

// What an ApiError was made from: nothing, a reply body (status errors) or the
// thrown value that was converted.
using ApiErrorCause = std::variant<std::monostate, std::string, std::exception_ptr>;

// Every failure of a backend call reaches callers as this family. Catch by
// reference: the class tells the kind, `code` tells programs what happened.
class ApiError : public std::exception {
public:
    // Overloads rather than default arguments: a defaulted cause would build
    // and destroy a variant in every unit that parses this header.
    explicit ApiError(std::string message);
    explicit ApiError(std::string message, std::optional<std::string> code);
    explicit ApiError(std::string message, std::optional<std::string> code, ApiErrorCause cause);

    const std::string& message() const { return message_; }
    const std::optional<std::string>& code() const { return code_; }
    const ApiErrorCause& cause() const { return cause_; }
    // The cause as text: the body, the converted error's text, or empty.
    std::string causeText() const;

    virtual std::string errorTypeName() const;
    // "<errorTypeName>: <message>" and " (code: <code>)" when there is a code.
    std::string toString() const;
    // The toString() text, as logs and messages show the error.
    const char* what() const noexcept override;

    // Throws a copy with its dynamic type, so a held error keeps its class.
    [[noreturn]] virtual void raise() const;
    virtual std::shared_ptr<ApiError> clone() const;
    std::exception_ptr toExceptionPtr() const;

private:
    std::string message_;
    std::optional<std::string> code_;
    ApiErrorCause cause_;
    mutable std::string whatText_;
};

#define VONDI_API_ERROR_SUBCLASS(Name)                                                             \
    class Name : public ApiError {                                                                 \
    public:                                                                                        \
        using ApiError::ApiError;                                                                  \
        std::string errorTypeName() const override;                                                \
        [[noreturn]] void raise() const override;                                                  \
        std::shared_ptr<ApiError> clone() const override;                                          \
    };

// Codes "NETWORK_ERROR", "REQUEST_FAILED", "TIMEOUT".
VONDI_API_ERROR_SUBCLASS(NetworkError)
// Code "TOKEN_EXPIRED".
VONDI_API_ERROR_SUBCLASS(AuthenticationError)
// Code "FORBIDDEN".
VONDI_API_ERROR_SUBCLASS(AuthorizationError)
// Code "VALIDATION_ERROR".
VONDI_API_ERROR_SUBCLASS(ValidationError)

#undef VONDI_API_ERROR_SUBCLASS

// A 5xx reply; code "SERVER_ERROR".
class ServerError : public ApiError {
public:
    // Without a code, "SERVER_ERROR".
    ServerError(std::string message, int statusCode);
    ServerError(std::string message, int statusCode, std::optional<std::string> code);
    ServerError(std::string message, int statusCode, std::optional<std::string> code, ApiErrorCause cause);

    int statusCode() const { return statusCode_; }
    std::string errorTypeName() const override;
    [[noreturn]] void raise() const override;
    std::shared_ptr<ApiError> clone() const override;

private:
    int statusCode_;
};

// The text of the API gateway's own 404 page: the backend behind it is not
// the one expected (misrouted, or without the endpoint).
inline constexpr const char* kGatewayNotFoundText = "V1 API - Unified API Gateway";

// Raised by the HTTP client provider when nobody is signed in or the signed-in
// user changed. Not an ApiError.
class AuthRequiredException : public std::runtime_error {
public:
    explicit AuthRequiredException(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
    std::string toString() const { return "AuthRequiredException: " + message(); }
};

// The agent chat client's own failed calls. Not an ApiError.
class ApiException : public std::runtime_error {
public:
    ApiException(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
    std::string message() const { return what(); }
    int status() const { return status_; }
    std::string toString() const { return "ApiException: " + message() + " (status: " + std::to_string(status_) + ")"; }

private:
    int status_;
};

// A failure of the HTTP layer itself, below any status: the socket (refused,
// unresolved, reset) or the client (bad reply framing, TLS, redirects).
class HttpTransportError : public std::runtime_error {
public:
    enum class Kind { socket, client };
    HttpTransportError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class ApiErrorHandler {
public:
    // Converts any thrown value into the family; an ApiError comes back unchanged.
    static std::shared_ptr<ApiError> handleException(std::exception_ptr error);
};

// The message of an error reply body: its JSON "error"/"message"/"detail"/
// "error_description" (joined with "details" when that differs), the trimmed
// text when it is not JSON and plain text is acceptable, else the fallback.
std::string errorMessageFromBody(const std::string& body, const std::string& fallback, bool allowPlainText = true);

// An error body read as JSON, discarded when it is not JSON. Containers nested
// deeper than maxErrorBodyDepth are left out: the body comes from the server,
// and walking an absurdly deep document would exhaust the stack.
constexpr int maxErrorBodyDepth = 256;
Json parseErrorBody(const std::string& body);

}  // namespace vondi
