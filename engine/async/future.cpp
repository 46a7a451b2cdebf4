#include "engine/async/future.h"

namespace engine {
namespace detail {

AsyncStackCarrier& asyncStackCarrier() {
    static AsyncStackCarrier carrier;
    return carrier;
}

std::string stackTextForCurrentException() {
    auto current = std::current_exception();
    auto& carrier = asyncStackCarrier();
    std::string here = captureStackText(3);
    if (carrier.error && carrier.error == current) {
        // Rethrown from an awaited future: keep where it started and add this frame.
        std::string text = carrier.text + "<asynchronous suspension>\n" + here;
        carrier = {};
        return text;
    }
    return here;
}

}  // namespace detail

Future<void> whenAll(std::vector<Future<void>> futures) {
    std::exception_ptr firstError;
    for (auto& f : futures) {
        try {
            co_await f;
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace engine
