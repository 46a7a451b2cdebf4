#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

// Where an uncaught error escaped from: the toolkit (a gtkmm signal handler,
// a page build), the platform side (a channel or messenger handler) or the
// guarded zone (coroutines, timers, listeners: everything else).
enum class ErrorOrigin { zone, toolkit, platform };

// Receives every exception that escapes a coroutine nobody awaits, a timer, a
// stream listener, a channel handler or a gtkmm signal handler. The logging
// service installs the real one; the default prints to stderr.
using UncaughtErrorHandler =
    std::function<void(std::exception_ptr error, const std::string& stackText, ErrorOrigin origin)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);
// A handler that does not care where the error came from. The handler type
// itself is ruled out first: the call inside would otherwise weigh
// std::function's invocability in every unit that includes this header.
template <typename F>
    requires(!std::is_same_v<F, UncaughtErrorHandler> &&
             std::is_invocable_v<F&, std::exception_ptr, const std::string&> &&
             !std::is_invocable_v<F&, std::exception_ptr, const std::string&, ErrorOrigin>)
void setUncaughtErrorHandler(F handler) {
    setUncaughtErrorHandler(UncaughtErrorHandler(
        [handler = std::move(handler)](std::exception_ptr error, const std::string& stackText, ErrorOrigin) mutable {
            handler(std::move(error), stackText);
        }));
}
void reportUncaughtError(std::exception_ptr error, const std::string& stackText = {},
                         ErrorOrigin origin = ErrorOrigin::zone);

// The text of the exception, for logs and messages ("<unknown exception>" when it is not a std::exception).
std::string describeException(const std::exception_ptr& error);
// The exception's own message without its type name, for log lines naming the failed operation.
std::string exceptionMessage(const std::exception_ptr& error);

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
