#pragma once

// Writes the compact wire form straight to text, without building a Json
// value first. The bytes are those Json::writeTo gives for the same content:
// the same number forms and escapes, invalid UTF-8 replaced by U+FFFD.
// The writer trusts its caller to nest calls properly (a key before each
// member value, ends matching begins); it does not check.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vondi {

class Json;

class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void null();
    void value(bool value);
    void value(std::int64_t value);
    void value(std::uint64_t value);
    void value(double value);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    // A value tree, for the parts that are not worth writing by hand.
    void value(const Json& json);
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, std::int64_t> &&
                 !std::same_as<T, std::uint64_t>)
    void value(T number) {
        if constexpr (std::is_signed_v<T>) {
            value(static_cast<std::int64_t>(number));
        } else {
            value(static_cast<std::uint64_t>(number));
        }
    }

    template <typename T>
    void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }
    // Nothing when unset, as the records' putIfSet.
    template <typename T>
    void memberIfSet(std::string_view name, const std::optional<T>& v) {
        if (v) member(name, *v);
    }

    std::string& out() noexcept { return out_; }

private:
    std::string& out_;
    // A comma goes before the next key or element.
    bool comma_ = false;

    void separate() {
        if (comma_) out_ += ',';
    }
};

}  // namespace vondi
