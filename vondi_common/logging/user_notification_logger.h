#pragma once

#include <string>

namespace vondi {

enum class UserNotificationSeverity { info, success, warning, error };

// Records the warnings and errors that were shown to the user (toasts, snack bars).
class UserNotificationLogger {
public:
    // source: the calling feature's dotted tag, e.g. "quillory.toast".
    static void log(const std::string& message, UserNotificationSeverity severity, const std::string& source);
};

}  // namespace vondi
