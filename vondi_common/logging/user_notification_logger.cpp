/*
 * Turns warnings and errors that a user was shown into log entries, with a prefix on the text and
 * the source as a property; info and success messages are not logged.
 */
#include "vondi_common/logging/user_notification_logger.h"

#include "vondi_common/logging/app_logging_service.h"

namespace vondi {

void UserNotificationLogger::log(const std::string& message, UserNotificationSeverity severity,
                                 const std::string& source) {
    // visibleToUser is the text "true", not a JSON boolean.
    const Json properties = Json::object({{"source", source}, {"visibleToUser", "true"}});
    switch (severity) {
        case UserNotificationSeverity::info:
        case UserNotificationSeverity::success:
            return;
        case UserNotificationSeverity::warning:
            logWarning("User-visible warning: " + message, properties);
            return;
        case UserNotificationSeverity::error:
            logError("User-visible error: " + message, properties);
            return;
    }
}

}  // namespace vondi
