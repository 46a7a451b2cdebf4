#pragma once

// An optional value held in a block of its own. A record pays one pointer for
// a large member that is usually absent, instead of the member's full size in
// every copy; reads are those of std::optional (test, *, ->, value, ==), and
// copies are deep, so the record keeps its value semantics.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vondi {

template <typename T>
class OptionalBox;

namespace optional_box_detail {
template <typename U>
struct IsOptional : std::false_type {};
template <typename U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <typename U>
struct IsOptional<OptionalBox<U>> : std::true_type {};
// A value that converts to T, not an optional or none.
template <typename T, typename U>
concept Plain = !IsOptional<std::remove_cvref_t<U>>::value && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                std::is_constructible_v<T, U>;
}  // namespace optional_box_detail

template <typename T>
class OptionalBox {
public:
    using value_type = T;

    OptionalBox() noexcept = default;
    OptionalBox(std::nullopt_t) noexcept {}
    template <typename U = T>
        requires optional_box_detail::Plain<T, U>
    OptionalBox(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}
    OptionalBox(const std::optional<T>& value) {
        if (value) value_ = std::make_unique<T>(*value);
    }
    OptionalBox(std::optional<T>&& value) {
        if (value) value_ = std::make_unique<T>(std::move(*value));
    }
    OptionalBox(const OptionalBox& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;

    OptionalBox& operator=(const OptionalBox& other) {
        if (this != &other) assign(other.value_.get());
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(std::nullopt_t) noexcept {
        value_.reset();
        return *this;
    }
    template <typename U = T>
        requires optional_box_detail::Plain<T, U> && std::is_assignable_v<T&, U>
    OptionalBox& operator=(U&& value) {
        if (value_) {
            *value_ = std::forward<U>(value);
        } else {
            value_ = std::make_unique<T>(std::forward<U>(value));
        }
        return *this;
    }
    OptionalBox& operator=(const std::optional<T>& value) {
        assign(value ? &*value : nullptr);
        return *this;
    }
    OptionalBox& operator=(std::optional<T>&& value) {
        if (value) return *this = std::move(*value);
        value_.reset();
        return *this;
    }

    bool has_value() const noexcept { return value_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    T& value() {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    const T& value() const {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    template <typename U>
    T value_or(U&& fallback) const {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }

    template <typename... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    void reset() noexcept { value_.reset(); }

    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
        if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
        return *a.value_ == *b.value_;
    }
    friend bool operator==(const OptionalBox& a, std::nullopt_t) noexcept { return !a.value_; }
    template <typename U>
    friend bool operator==(const OptionalBox& a, const std::optional<U>& b) {
        if (!a.value_ || !b) return !a.value_ && !b;
        return *a.value_ == *b;
    }
    template <typename U>
        requires(!optional_box_detail::IsOptional<U>::value && !std::is_same_v<U, std::nullopt_t>)
    friend bool operator==(const OptionalBox& a, const U& b) {
        return a.value_ && *a.value_ == b;
    }

private:
    void assign(const T* value) {
        if (!value) {
            value_.reset();
        } else if (value_) {
            *value_ = *value;
        } else {
            value_ = std::make_unique<T>(*value);
        }
    }

    std::unique_ptr<T> value_;
};

}  // namespace vondi
