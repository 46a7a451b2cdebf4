#pragma once

// The text of a caught failure as log lines show it: what() of a
// std::exception, without its type name.

#include <exception>
#include <string>
#include <string_view>

namespace vondi {

inline std::string errorText(const std::exception_ptr& error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// The text a user is shown of a failure: its first "Exception: " taken out, as the
// service's own messages carry it.
inline std::string withoutExceptionPrefix(std::string text) {
    constexpr std::string_view prefix = "Exception: ";
    if (auto at = text.find(prefix); at != std::string::npos) text.erase(at, prefix.size());
    return text;
}

}  // namespace vondi
