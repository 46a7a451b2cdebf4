/*
 * Implements the ApiError family and converts thrown values and error reply bodies into it.
 * handleException rethrows what it is given and lets the order of its catch clauses choose the
 * class, keeping the original as the cause unless it already was an ApiError. Reply bodies take
 * another path: they are trimmed, parsed without throwing and searched for the first readable
 * text.
 */
#include "vondi_common/api/api_error.h"

#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

namespace vondi {

ApiError::ApiError(std::string message) : ApiError(std::move(message), std::nullopt, {}) {}

ApiError::ApiError(std::string message, std::optional<std::string> code)
    : ApiError(std::move(message), std::move(code), {}) {}

ApiError::ApiError(std::string message, std::optional<std::string> code, ApiErrorCause cause)
    : message_(std::move(message)), code_(std::move(code)), cause_(std::move(cause)) {}

std::string ApiError::errorTypeName() const { return "ApiError"; }

// A throw expression uses the static type of *this, so a subclass that inherited this body would
// be thrown as a plain ApiError. That is why raise() and clone() are overridden in each subclass.
void ApiError::raise() const { throw *this; }

std::shared_ptr<ApiError> ApiError::clone() const { return std::make_shared<ApiError>(*this); }

// Out of line, so each class's vtable and its copy are compiled here once.
#define VONDI_API_ERROR_SUBCLASS_BODY(Name)                                                  \
    std::string Name::errorTypeName() const { return #Name; }                              \
    void Name::raise() const { throw *this; }                                              \
    std::shared_ptr<ApiError> Name::clone() const { return std::make_shared<Name>(*this); }

VONDI_API_ERROR_SUBCLASS_BODY(NetworkError)
VONDI_API_ERROR_SUBCLASS_BODY(AuthenticationError)
VONDI_API_ERROR_SUBCLASS_BODY(AuthorizationError)
VONDI_API_ERROR_SUBCLASS_BODY(ValidationError)
VONDI_API_ERROR_SUBCLASS_BODY(ServerError)

#undef VONDI_API_ERROR_SUBCLASS_BODY

ServerError::ServerError(std::string message, int statusCode)
    : ServerError(std::move(message), statusCode, std::string("SERVER_ERROR"), {}) {}

// A code passed as nullopt stays absent here; only the two-argument constructor fills in
// "SERVER_ERROR".
ServerError::ServerError(std::string message, int statusCode, std::optional<std::string> code)
    : ServerError(std::move(message), statusCode, std::move(code), {}) {}

ServerError::ServerError(std::string message, int statusCode, std::optional<std::string> code, ApiErrorCause cause)
    : ApiError(std::move(message), std::move(code), std::move(cause)), statusCode_(statusCode) {}

std::string ApiError::causeText() const {
    if (auto* text = std::get_if<std::string>(&cause_)) return *text;
    if (auto* error = std::get_if<std::exception_ptr>(&cause_)) return engine::describeException(*error);
    return {};
}

std::string ApiError::toString() const {
    std::string text = errorTypeName() + ": " + message_;
    if (code_) text += " (code: " + *code_ + ")";
    return text;
}

// The returned pointer refers to whatText_, which is rebuilt on each call, so it is good only
// until the next what() or the end of the object. Building the text can run out of memory, and an
// exception leaving a noexcept function would end the program, hence the fallback to the stored
// message.
const char* ApiError::what() const noexcept {
    try {
        whatText_ = toString();
        return whatText_.c_str();
    } catch (...) {
        return message_.c_str();
    }
}

// Goes through the virtual raise() because std::make_exception_ptr(*this) would copy the static
// type and lose the subclass.
std::exception_ptr ApiError::toExceptionPtr() const {
    try {
        raise();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;  // raise() always throws
}

// The pointer must not be null, since rethrowing a null exception_ptr is undefined. The first
// matching clause wins, so specific types have to stand before std::exception; a new one added
// below it would never be reached.
std::shared_ptr<ApiError> ApiErrorHandler::handleException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        // The clone keeps class, code and cause, so converting an error twice does not wrap it
        // again.
        return e.clone();
    } catch (const HttpTransportError& e) {
        if (e.kind() == HttpTransportError::Kind::socket) {
            return std::make_shared<NetworkError>("Unable to connect to server. Please check your internet connection.",
                                                  "NETWORK_ERROR", error);
        }
        return std::make_shared<NetworkError>("Could not reach the server. Check your connection and try again.",
                                              "REQUEST_FAILED", error);
    } catch (const engine::TimeoutError&) {
        return std::make_shared<NetworkError>("Request timed out. Please try again.", "TIMEOUT", error);
    } catch (const http_io::ReplyTooLargeError& e) {
        return std::make_shared<ApiError>(e.what(), "REPLY_TOO_LARGE", error);
    } catch (const FormatException&) {
        return std::make_shared<ValidationError>("Invalid data format", "VALIDATION_ERROR", error);
    } catch (const Json::parse_error&) {
        return std::make_shared<ValidationError>("Invalid data format", "VALIDATION_ERROR", error);
    } catch (const std::exception& e) {
        // With no code set, callers can tell these errors apart only by message or cause.
        return std::make_shared<ApiError>(e.what(), std::nullopt, error);
    } catch (...) {
        // Reached by thrown values that do not derive from std::exception, such as an int.
        return std::make_shared<ApiError>(engine::describeException(error), std::nullopt, error);
    }
}

namespace {

// Compares with six ASCII characters, so the result does not depend on the locale and bytes of
// UTF-8 letters are not taken for blanks.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Searches depth first and returns the first text that is not blank; numbers, booleans and null
// yield nothing. Objects are tried in the fixed key order below, not in document order. For
// {"message":"Bad","error":{"id":5}}, "error" is tried first, holds no text under a known key, and
// the search goes on to "Bad".
std::optional<std::string> extractMessage(const Json& value) {
    if (value.is_string()) {
        auto text = trim(value.get<std::string>());
        if (text.empty()) return std::nullopt;
        return text;
    }
    if (value.is_array()) {
        for (const auto& element : value) {
            if (auto message = extractMessage(element)) return message;
        }
        return std::nullopt;
    }
    if (value.is_object()) {
        for (const char* key : {"error", "message", "detail", "error_description"}) {
            auto it = value.find(key);
            if (it == value.end()) continue;
            if (auto message = extractMessage(*it)) return message;
        }
    }
    return std::nullopt;
}

}  // namespace

Json parseErrorBody(const std::string& body) {
    JsonLimits limits;
    limits.skipDepth = maxErrorBodyDepth;
    try {
        return Json::parse(body, limits);
    } catch (const Json::parse_error&) {
        // Bad JSON becomes a discarded value, which callers must test for before reading it.
        return Json(Json::value_t::discarded);
    }
}

std::string errorMessageFromBody(const std::string& body, const std::string& fallback, bool allowPlainText) {
    std::string trimmed = trim(body);
    if (trimmed.empty()) return fallback;
    Json decoded = parseErrorBody(trimmed);
    if (decoded.is_discarded()) return allowPlainText ? trimmed : fallback;
    auto message = extractMessage(decoded);
    // JSON without a usable text gives the fallback even when plain text is allowed, so raw JSON
    // is not returned as the message. A body holding just "details" ends here too.
    if (!message) return fallback;
    if (decoded.is_object()) {
        auto details = decoded.find("details");
        if (details != decoded.end()) {
            auto detail = extractMessage(*details);
            // {"error":"Bad input","details":["name missing"]} gives "Bad input: name missing";
            // details equal to the message are not repeated.
            if (detail && *detail != *message) return *message + ": " + *detail;
        }
    }
    return *message;
}

}  // namespace vondi
