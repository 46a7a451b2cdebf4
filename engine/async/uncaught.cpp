/*
 * Gives escaped exceptions one place to go and turns exceptions and call stacks into text. The
 * handler is a single process-wide slot; reportUncaughtError passes the error to it, and prints to
 * stderr when the slot is empty or the handler throws. Stack records keep raw addresses and
 * symbolise them on demand, while captureStackText does so at once through the same helper. The
 * GLib hook looks the slot up per error, so a handler set later still receives toolkit errors.
 */
#include "engine/async/uncaught.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <glibmm/exceptionhandler.h>
#include <glibmm/error.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace engine {
namespace {

UncaughtErrorHandler& handlerSlot() {
    // Built on first use, so static initialisers elsewhere can already reach it.
    static UncaughtErrorHandler handler;
    return handler;
}

}  // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportUncaughtError(std::exception_ptr error, const std::string& stackText, ErrorOrigin origin) {
    auto& handler = handlerSlot();
    if (handler) {
        try {
            handler(error, stackText, origin);
            return;
        } catch (...) {
            // A failing handler must not take the loop down; fall back to stderr.
        }
    }
    std::fprintf(stderr, "[Uncaught] %s\n%s", describeException(error).c_str(), stackText.c_str());
}

std::string exceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return describeException(error);
    }
}

std::string describeException(const std::exception_ptr& error) {
    if (!error) return "<no exception>";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        int status = 0;
        // __cxa_demangle allocates with malloc, hence std::free. If it fails, the raw typeid name
        // is used; otherwise a runtime_error("boom") reads "std::runtime_error: boom".
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
        return std::string(status == 0 && name ? name.get() : typeid(e).name()) + ": " + e.what();
    } catch (const Glib::Error& e) {
        return "Glib::Error: " + std::string(e.what());
    } catch (...) {
        return "<unknown exception>";
    }
}

namespace {

std::string symbolise(void* const* frames, int count) {
    if (count <= 0) return {};
    // The strings live in the same block as the array, so one free releases both. If symbolising
    // fails, each frame still gets its number, followed by "?".
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "#" + std::to_string(i) + " ";
        text += symbols ? symbols.get()[i] : "?";
        text += '\n';
    }
    return text;
}

}  // namespace

std::string captureStackText(int skipFrames) {
    void* frames[32];
    int count = backtrace(frames, 32);
    if (skipFrames >= count) return {};
    return symbolise(frames + skipFrames, count - skipFrames);
}

std::shared_ptr<const StackRecord> StackRecord::capture(int skipFrames, int maxFrames,
                                                        std::shared_ptr<const StackRecord> earlier) {
    void* frames[64];
    // Unwinding costs by the frame: walk no further than what is kept.
    int count = backtrace(frames, std::clamp(skipFrames + 1 + maxFrames, 1, 64));
    auto record = std::make_shared<StackRecord>();
    // With skipFrames 2 and maxFrames 10, up to 13 frames are walked and 3 to 12 kept. If the
    // stack has only 2, first and last are both 2 and the record is empty.
    int first = std::min(skipFrames + 1, count);  // this function's own frame too
    int last = std::min(count, first + maxFrames);
    record->frames_.assign(frames + first, frames + last);
    record->earlier_ = std::move(earlier);
    return record;
}

std::shared_ptr<const StackRecord> StackRecord::fromText(std::string text) {
    auto record = std::make_shared<StackRecord>();
    record->text_ = std::move(text);
    // Marks the text as final, so text() returns it without symbolising the empty frame list.
    record->built_ = true;
    return record;
}

const std::string& StackRecord::text() const {
    if (!built_) {
        // The earlier record's text comes first, and frame numbers start again at #0 after the
        // marker line.
        if (earlier_) text_ = earlier_->text() + "<asynchronous suspension>\n";
        text_ += symbolise(frames_.data(), static_cast<int>(frames_.size()));
        built_ = true;
    }
    return text_;
}

void installGlibExceptionHandler() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Glib::add_exception_handler(
        [] { reportUncaughtError(std::current_exception(), captureStackText(2), ErrorOrigin::toolkit); });
}

}  // namespace engine
