#pragma once

// The text of a caught failure as log lines show it: what() of a
// std::exception, without its type name.

#include <exception>
#include <string>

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

}  // namespace vondi
