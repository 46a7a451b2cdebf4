#pragma once

#include <exception>
#include <functional>
#include <string>

namespace engine {

// Receives every exception that escapes a coroutine nobody awaits, a timer, a
// stream listener, a channel handler or a gtkmm signal handler. The logging
// service installs the real one; the default prints to stderr.
using UncaughtErrorHandler = std::function<void(std::exception_ptr error, const std::string& stackText)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaughtError(std::exception_ptr error, const std::string& stackText = {});

// The text of the exception, for logs and messages ("<unknown exception>" when it is not a std::exception).
std::string describeException(const std::exception_ptr& error);

// A short native stack text of the calling thread.
std::string captureStackText(int skipFrames = 1);

// Routes exceptions escaping gtkmm signal handlers to the uncaught-error handler.
void installGlibExceptionHandler();

}  // namespace engine
