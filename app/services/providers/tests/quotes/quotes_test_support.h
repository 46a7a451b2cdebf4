#pragma once

// What the to-do and quote holder tests share: ids that must stay one path
// segment, and a log of the order in which watched providers refetch.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace quillory::quotes_testing {

// An id holding "/", "?", "#", "%", a blank and a non-ASCII letter, and the
// one path segment it must become.
inline const std::string kAwkwardId = "a/b?c#d%e f\u00fc";
inline const std::string kAwkwardSegment = "a%2Fb%3Fc%23d%25e%20f%C3%BC";
inline std::string awkwardId(const std::string& prefix) { return prefix + kAwkwardId; }
inline std::string awkwardSegment(const std::string& prefix) { return prefix + kAwkwardSegment; }

// How a decoder treated its input.
enum class DecodeOutcome { ok, typeError, formatError };
inline DecodeOutcome decodeOutcomeOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const vondi::TypeError&) {
        return DecodeOutcome::typeError;
    } catch (const vondi::FormatException&) {
        return DecodeOutcome::formatError;
    }
    return DecodeOutcome::ok;
}

template <typename T>
engine::Future<void> ignoreValue(engine::Future<T> future) {
    co_await future;
}

// Names the watched providers in the order they begin a new load (or, when
// their load completes at once, take a new value); counters on each change.
class RefetchLog {
public:
    template <typename P>
    void watch(engine::ProviderContainer& container, const P& provider, std::string name) {
        keep_.push_back(container.listen(provider, [this, name](const auto* previous, const auto& next) {
            using V = std::decay_t<decltype(next)>;
            if constexpr (std::is_arithmetic_v<V>) {
                events_.push_back(name);
            } else {
                if (next.isLoading() || (previous && !previous->isLoading())) events_.push_back(name);
            }
        }));
    }
    const std::vector<std::string>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<std::string> events_;
    std::vector<engine::Subscription> keep_;
};

}  // namespace quillory::quotes_testing
