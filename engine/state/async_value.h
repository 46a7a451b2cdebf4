#pragma once

#include "engine/async/uncaught.h"

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

// A call made in a state that does not allow it (no container, a disposed provider, no value yet).
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
    ~StateError() override;
};

namespace detail {
// What an AsyncValue holds besides its value, the same for every value type:
// the container's elements handle states through it without knowing the type.
class AsyncValueBase {
public:
    bool isLoading() const { return loading_; }
    bool hasError() const { return error_ != nullptr; }
    const std::exception_ptr& error() const { return error_; }
    const std::string& stackText() const { return stackText_; }
    std::string errorText() const { return error_ ? describeException(error_) : std::string(); }

protected:
    std::exception_ptr error_;
    std::string stackText_;
    bool loading_ = true;
    bool reloading_ = false;
};
}  // namespace detail

// The state of an asynchronous provider: loading, data or error. A reload keeps
// what was there before, so a view can go on showing the last value (and tell
// that a reload runs through isRefreshing), and a failed reload keeps the last
// value beside the error. A reload because a watched provider changed is also
// isReloading: the data it stood on is gone, where a refresh or an
// invalidation only fetches the same again.
template <typename T>
class AsyncValue : public detail::AsyncValueBase {
public:
    using ValueType = T;
    using AsyncValueBase::error;

    // Loading, with nothing from before.
    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.loading_ = false;
        v.value_.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr error, std::string stackText = {}) {
        AsyncValue v;
        v.loading_ = false;
        v.error_ = std::move(error);
        v.stackText_ = std::move(stackText);
        return v;
    }

    bool hasValue() const { return value_.has_value(); }
    // Loading again while showing an earlier value or error.
    bool isRefreshing() const { return loading_ && (hasValue() || hasError()); }
    // Refreshing because a provider it watches changed (not a refresh or invalidation of its own).
    bool isReloading() const { return isRefreshing() && reloading_; }

    // The value, also the one kept through a reload or a failed reload. Without
    // one it rethrows the error, or throws StateError while loading.
    const T& value() const {
        if (value_) return *value_;
        if (error_) std::rethrow_exception(error_);
        throw StateError("AsyncValue has no value yet");
    }
    const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }


    // This state as a reload of itself: loading, keeping value and error.
    AsyncValue asLoading() const {
        AsyncValue v = *this;
        v.loading_ = true;
        v.reloading_ = false;
        return v;
    }
    // The same, reloading because a watched provider changed.
    AsyncValue asReloading() const {
        AsyncValue v = asLoading();
        v.reloading_ = true;
        return v;
    }

    // Carries over what this state lacks from the previous one: a loading state
    // keeps the previous value and error, an error keeps the previous value.
    AsyncValue copyWithPrevious(const AsyncValue& previous) const {
        AsyncValue v = *this;
        if (loading_) {
            if (!v.value_ && !v.error_) {
                v.value_ = previous.value_;
                v.error_ = previous.error_;
                v.stackText_ = previous.stackText_;
            }
        } else if (error_ && !v.value_) {
            v.value_ = previous.value_;
        }
        return v;
    }

    // Picks one branch: a first load shows loading, an error wins over a kept
    // value, and a reload over a value goes on showing it. The error branch may
    // take (error) or (error, stackText).
    template <typename OnData, typename OnError, typename OnLoading>
    auto when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const {
        if (error_ && !(loading_ && value_)) return callError(onError);
        if (value_) return onData(*value_);
        return onLoading();
    }

    // As when, with any missing branch answered by orElse.
    template <typename R>
    struct Cases {
        std::function<R(const T&)> data = nullptr;
        std::function<R(const std::exception_ptr&)> error = nullptr;
        std::function<R()> loading = nullptr;
    };
    template <typename R>
    R maybeWhen(const Cases<R>& cases, const std::function<R()>& orElse) const {
        return when(
            [&](const T& v) { return cases.data ? cases.data(v) : orElse(); },
            [&](const std::exception_ptr& e) { return cases.error ? cases.error(e) : orElse(); },
            [&] { return cases.loading ? cases.loading() : orElse(); });
    }

    // The same state with the value mapped (an error in map becomes the error).
    template <typename F>
    auto whenData(F&& map) const -> AsyncValue<std::decay_t<std::invoke_result_t<F&, const T&>>> {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        AsyncValue<U> out = AsyncValue<U>::loading();
        if (value_) {
            try {
                out = AsyncValue<U>::data(map(*value_));
            } catch (...) {
                out = AsyncValue<U>::error(std::current_exception());
            }
        }
        if (error_ && !out.hasError()) {
            auto withError = AsyncValue<U>::error(error_, stackText_);
            out = out.hasValue() ? withError.copyWithPrevious(out) : withError;
        }
        if (!loading_) return out;
        return reloading_ ? out.asReloading() : out.asLoading();
    }

private:
    template <typename OnError>
    auto callError(OnError& onError) const {
        if constexpr (std::is_invocable_v<OnError&, const std::exception_ptr&, const std::string&>) {
            return onError(error_, stackText_);
        } else {
            return onError(error_);
        }
    }

    std::optional<T> value_;
};

}  // namespace engine
