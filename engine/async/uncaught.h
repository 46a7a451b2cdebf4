#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// Where a failure went through: raw return addresses, turned into text only
// when somebody asks (symbolising costs far more than recording). An async
// failure chains the record of where it started before its own frames.
class StackRecord {
public:
    // The calling thread's frames, skipping skipFrames, at most maxFrames of them.
    static std::shared_ptr<const StackRecord> capture(int skipFrames, int maxFrames,
                                                      std::shared_ptr<const StackRecord> earlier = nullptr);
    static std::shared_ptr<const StackRecord> fromText(std::string text);

    // Built on the first call and kept.
    const std::string& text() const;

private:
    std::vector<void*> frames_;
    std::shared_ptr<const StackRecord> earlier_;
    mutable std::string text_;
    mutable bool built_ = false;
};

// Routes exceptions escaping gtkmm signal handlers to the uncaught-error handler.
void installGlibExceptionHandler();

}  // namespace engine
