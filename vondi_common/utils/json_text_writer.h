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

// A member name. A literal is looked at once, at compile time: when it needs
// no escaping (printable ASCII but quotes and backslashes) the writer copies
// it as it is. Other names are checked and escaped as they are written, or
// checked once by checked().
class JsonName {
public:
    constexpr JsonName() = default;
    consteval JsonName(const char* name) : name_(name), plain_(plain(name_)) {}
    JsonName(std::string_view name) : name_(name) {}
    JsonName(const std::string& name) : name_(name) {}
    static JsonName checked(std::string_view name) {
        JsonName out(name);
        out.plain_ = plain(name);
        return out;
    }

    std::string_view view() const { return name_; }
    // Known to need no escaping.
    bool plain() const { return plain_; }

private:
    static constexpr bool plain(std::string_view name) {
        for (char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') return false;
        }
        return true;
    }

    std::string_view name_;
    bool plain_ = false;
};

class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(JsonName name);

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
    void member(JsonName name, const T& v) {
        if constexpr (std::same_as<T, std::string> || std::same_as<T, std::string_view>) {
            textMember(name, v);
        } else {
            key(name);
            value(v);
        }
    }
    // A member whose value is text: the common case, written in one piece.
    void textMember(JsonName name, std::string_view text);
    // Nothing when unset, as the records' putIfSet.
    template <typename T>
    void memberIfSet(JsonName name, const std::optional<T>& v) {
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
