#pragma once

// A list element as the parser's events left it: one flat run of tokens and
// one block of characters, reused from element to element. Records read from
// it without a value tree; what a reader does not know how to read fast it
// turns into the value (toJson) and hands to the value reader, so the two
// paths cannot disagree on a rarely seen form.

#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

class JsonTape {
public:
    enum class Kind : std::uint8_t { null, boolean, int64, uint64, real, bigInteger, string, object, array };
    struct Token {
        Kind kind;
        // Text length for strings and big integers; member or element count for containers.
        std::uint32_t size;
        // The token after the value (containers); the digits' offset (big
        // integers); for strings, nonzero when the text lies in the source.
        std::uint64_t aux;
        union {
            std::int64_t i;
            std::uint64_t u;
            double d;
            bool b;
            std::uint64_t offset;  // strings: where the text starts in chars or in source
        };
    };

    std::vector<Token> tokens;
    std::string chars;
    // The text read: texts without escapes are not copied out of it, so the
    // tape is valid only while its text is.
    const char* source = nullptr;
};

// One value on a tape; a default-made one stands for an absent member.
class JsonTapeValue {
public:
    using Kind = JsonTape::Kind;

    JsonTapeValue() = default;
    JsonTapeValue(const JsonTape* tape, std::size_t index) : tape_(tape), index_(index) {}

    explicit operator bool() const { return tape_ != nullptr; }
    Kind kind() const { return token().kind; }
    bool isNull() const { return kind() == Kind::null; }
    bool isObject() const { return kind() == Kind::object; }
    bool isArray() const { return kind() == Kind::array; }
    bool isString() const { return kind() == Kind::string; }
    bool isBoolean() const { return kind() == Kind::boolean; }
    // A number the value tree keeps as a plain int64, uint64 or double.
    bool isPlainNumber() const { return kind() == Kind::int64 || kind() == Kind::uint64 || kind() == Kind::real; }

    std::string_view text() const {
        const JsonTape::Token& t = token();
        return {(t.aux ? tape_->source : tape_->chars.data()) + t.offset, t.size};
    }
    bool boolean() const { return token().b; }
    std::int64_t int64() const { return token().i; }
    // A plain number as the value tree's get<double>() gives it.
    double number() const {
        const JsonTape::Token& t = token();
        switch (t.kind) {
            case Kind::int64: return static_cast<double>(t.i);
            case Kind::uint64: return static_cast<double>(t.u);
            default: return t.d;
        }
    }
    std::size_t size() const { return token().size; }

    // The index after this value.
    std::size_t end() const {
        const JsonTape::Token& t = token();
        return t.kind == Kind::object || t.kind == Kind::array ? static_cast<std::size_t>(t.aux) : index_ + 1;
    }
    std::size_t index() const { return index_; }
    const JsonTape* tape() const { return tape_; }

    // Members of an object in text order: key at i, value at i + 1.
    template <typename F>
    void forEachMember(F&& each) const {
        std::size_t i = index_ + 1;
        for (std::uint32_t n = 0; n < size(); ++n) {
            const JsonTapeValue value(tape_, i + 1);
            each(JsonTapeValue(tape_, i).text(), value);
            i = value.end();
        }
    }
    template <typename F>
    void forEachElement(F&& each) const {
        std::size_t i = index_ + 1;
        for (std::uint32_t n = 0; n < size(); ++n) {
            const JsonTapeValue value(tape_, i);
            each(value);
            i = value.end();
        }
    }
    // The member the value tree would keep for key (the last of repeated
    // keys); absent when there is none.
    JsonTapeValue find(std::string_view key) const;
    // How many elements of a list are objects.
    std::size_t objectCount() const;

    // The value tree the value reader would have been given.
    Json toJson() const;

private:
    const JsonTape::Token& token() const { return tape_->tokens[index_]; }

    const JsonTape* tape_ = nullptr;
    std::size_t index_ = 0;
};

// Receives a list's elements. An element nested too deeply to be read on the
// caller's stack comes whole as a value instead of a tape. Either is valid
// only during the call: the next element is recorded over the same tape.
class JsonElementSink {
public:
    virtual ~JsonElementSink() = default;
    virtual void element(const JsonTapeValue& element) = 0;
    virtual void element(Json& element) = 0;
    // The list read so far does not count: a later member of the same key replaces it.
    virtual void restart() {}

    // A list member of the elements that is handed to `sink` element by
    // element as the parser goes by, instead of lying whole on the element's
    // tape, where it then stands as an empty list. The sink is restarted as
    // each element begins and at each member of the key, so that once the
    // element is handed over it holds what the element's last such member
    // listed. Nothing it throws is held back.
    struct NestedList {
        std::string_view key;
        JsonElementSink* sink = nullptr;
    };
    // Asked once, before the text is read.
    virtual NestedList nestedList() { return {}; }
};

// One record per element, read by `read` from a tape or, for an element too
// deep for the tape, from its value: `read` takes both.
template <typename T, typename Read>
class RecordListSink final : public JsonElementSink {
public:
    explicit RecordListSink(Read read) : read_(std::move(read)) {}
    void element(const JsonTapeValue& element) override { records.push_back(read_(element)); }
    void element(Json& element) override { records.push_back(read_(static_cast<const Json&>(element))); }
    void restart() override { records.clear(); }

    std::vector<T> records;

private:
    Read read_;
};

// As Json::forEachElement, each element handed over as a tape.
void forEachElementTape(std::string_view text, const JsonLimits& limits, JsonElementSink& sink);

// Reads an object's text in one pass, the elements of its list member `key`
// handed over as forEachElementTape hands them. Returns the root as the value
// tree holds it, with that list emptied when `listRead` comes back true (the
// member the tree keeps was a list and was handed over); otherwise the list,
// if any, stands in the value and what was handed over does not count. Limits
// and errors are those of Json::parse.
Json readWithListMember(std::string_view text, const JsonLimits& limits, std::string_view key, JsonElementSink& sink,
                        bool& listRead);

}  // namespace vondi
