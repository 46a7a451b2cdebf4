#pragma once

// Start-up of the logging service and the crash hooks that turn uncaught
// errors into exception records.

#include "engine/async/uncaught.h"

#include <exception>
#include <functional>
#include <string>

namespace vondi {

class AppLoggingInitializer {
public:
    // Installs the toolkit, platform and zone hooks, then runs body; a
    // failure escaping body is a zone error.
    static void enableCrashReporting(const std::function<void()>& body);
    // LoggingConfig and the service, with the remembered version or "unknown".
    static void initialize();
    static void setApplicationVersion(const std::string& version);

    // What the installed hook does with one uncaught error.
    static void handleUncaughtError(const std::exception_ptr& error, const std::string& stackText,
                                    engine::ErrorOrigin origin);
    // Failures of the toolkit's own checks that are not the program's.
    static bool isIgnoredError(const std::string& text);
};

}  // namespace vondi
