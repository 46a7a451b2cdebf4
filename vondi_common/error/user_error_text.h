#pragma once

// The words a screen shows for a failure. Error classes, codes and stack
// texts are for logs: a user reads what went wrong in plain words, or
// "Something went wrong. Please try again." when the failure carries none.

#include <exception>
#include <string>

namespace vondi {

inline constexpr const char* kSomethingWentWrong = "Something went wrong. Please try again.";

// For an error of the HTTP layer the text its class is shown with (the
// handler's words for validation, permission, sign-in, server and network
// failures; the message of any other); for another failure its own text;
// either without error-class names or codes.
std::string userErrorText(const std::exception_ptr& error);

// A text formed from failures with every error-class name ("ApiError: ",
// "vondi::ApiError: ") and code ("(code: HTTP_404)", "ASSESSMENT_FETCH_ERROR")
// taken out; kSomethingWentWrong when no words are left.
std::string plainErrorWords(const std::string& text);

}  // namespace vondi
