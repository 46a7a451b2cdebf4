#pragma once

// Internal to the records library: the member readers of json_read.h for a
// record read from the parser's tape (json_tape.h). A record's reader is one
// template over its source, so both sources go through the same steps in the
// same order; each tape reader below takes the usual forms straight from the
// tape and hands any other to the value reader, turned into its value, so
// that the two give the same record, defaults and errors.

#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/optional_box.h"
#include "vondi_common/utils/json_tape.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vondi {

// A member of a record on a tape; a default value stands for an absent one.
struct TapeMemberRef {
    JsonTapeValue value;
    std::string_view key;
};

// RecordMembers for a tape.
template <const auto& Keys>
class TapeRecordMembers {
public:
    struct Key {
        std::size_t position;
        consteval Key(const char* name) : position(Keys.position(name)) {}
    };
    explicit TapeRecordMembers(const JsonTapeValue& json) noexcept : tape_(json.tape()) {
        if (!json.isObject()) return;
        static thread_local MemberGuesses guesses;
        std::size_t member = 0;
        json.forEachMember([&](std::string_view name, const JsonTapeValue& value) {
            const std::size_t position = guesses.find(Keys, name, member++);
            // The value tree keeps the last of repeated keys.
            if (position < Keys.size) slots_[position] = static_cast<std::uint32_t>(value.index() + 1);
        });
    }
    TapeMemberRef operator[](Key key) const noexcept {
        const std::uint32_t slot = slots_[key.position];
        return {slot ? JsonTapeValue(tape_, slot - 1) : JsonTapeValue(), Keys.name(key.position)};
    }
    // The member is in the object (perhaps as null).
    bool has(Key key) const noexcept { return slots_[key.position] != 0; }

private:
    const JsonTape* tape_;
    // Token index + 1 of each member, 0 when absent: a tape holds far fewer
    // than 2^32 tokens (each takes 24 bytes).
    std::array<std::uint32_t, Keys.size> slots_{};
};

template <const auto& Keys>
RecordMembers<Keys> recordMembers(const Json& json) {
    return RecordMembers<Keys>(json);
}
template <const auto& Keys>
TapeRecordMembers<Keys> recordMembers(const JsonTapeValue& json) {
    return TapeRecordMembers<Keys>(json);
}

// The member as the value reader takes it, for steps without a tape form.
template <typename F>
auto withMember(MemberRef member, F read) {
    return read(member);
}
template <typename F>
auto withMember(const TapeMemberRef& member, F read) {
    if (!member.value) return read(MemberRef{nullptr, member.key});
    const Json value = member.value.toJson();
    return read(MemberRef{&value, member.key});
}

// Present and not JSON null.
bool presentOnTape(const TapeMemberRef& member);
inline bool isPresent(MemberRef member) { return presentMember(member) != nullptr; }
inline bool isPresent(const TapeMemberRef& member) { return presentOnTape(member); }

void requireObject(const JsonTapeValue& json);
void requireObject(const JsonTapeValue& json, const std::string& what);
std::optional<std::string> optionalText(const TapeMemberRef& member);
std::string requiredText(const TapeMemberRef& member);
std::optional<double> optionalDouble(const TapeMemberRef& member);
std::optional<bool> optionalBool(const TapeMemberRef& member);
std::optional<std::int64_t> optionalTruncatedInt(const TapeMemberRef& member);
std::optional<DateTime> optionalDateTime(const TapeMemberRef& member);
std::optional<std::vector<std::string>> optionalTextList(const TapeMemberRef& member);
std::optional<std::vector<double>> optionalDoubleList(const TapeMemberRef& member);

// to = optionalText(member) (or, for a plain text, its value_or("")), a text
// on the tape made in its place rather than moved there.
inline void placeText(std::optional<std::string>& to, std::string_view text) { to.emplace(text); }
inline void placeText(OptionalBox<std::string>& to, std::string_view text) { to = std::string(text); }
inline void placeText(std::string& to, std::string_view text) { to.assign(text.data(), text.size()); }
template <typename T>
void readText(T& to, MemberRef member) {
    if constexpr (std::is_same_v<T, std::string>) {
        to = optionalText(member).value_or("");
    } else {
        to = optionalText(member);
    }
}
template <typename T>
void readText(T& to, const TapeMemberRef& member) {
    if (member.value && member.value.isString()) {
        placeText(to, member.value.text());
    } else if constexpr (std::is_same_v<T, std::string>) {
        to = optionalText(member).value_or("");
    } else {
        to = optionalText(member);
    }
}

// A record read from either source: from the tape when the record has a tape
// reader, else from the element's value.
template <typename R>
auto fromSource(const Json& json) {
    return R::fromJson(json);
}
template <typename R>
auto fromSource(const JsonTapeValue& json) {
    if constexpr (requires { R::fromTape(json); }) {
        return R::fromTape(json);
    } else {
        return R::fromJson(json.toJson());
    }
}

// fromSource<R> as a reader to hand on.
template <typename R>
inline constexpr auto readFromSource = [](const auto& json) { return fromSource<R>(json); };

// A record made by `make` straight into the place emplace_back gives it: the
// conversion's result initialises that place, so no finished record is moved.
template <typename F>
struct MadeInPlace {
    F make;
    operator std::invoke_result_t<F&>() { return make(); }
};
template <typename F>
MadeInPlace(F) -> MadeInPlace<F>;

namespace tape_read_detail {

// `read` on a tape element: a reader of values gets the element's value.
template <typename F>
auto readElement(F& read, const JsonTapeValue& element) {
    if constexpr (std::is_invocable_v<F&, const JsonTapeValue&>) {
        return read(element);
    } else {
        return read(element.toJson());
    }
}
template <typename F>
using TapeReadResult = std::decay_t<decltype(readElement(std::declval<F&>(), std::declval<const JsonTapeValue&>()))>;

[[noreturn]] void wrongType(const JsonTapeValue& value, const char* expected, std::string_view key);

}  // namespace tape_read_detail

// json_read.h's nested readers on a tape.
template <typename F>
MaybeRecord<tape_read_detail::TapeReadResult<F>> readIfObject(const TapeMemberRef& member, F read) {
    if (!presentOnTape(member) || !member.value.isObject()) return {};
    return tape_read_detail::readElement(read, member.value);
}

template <typename F>
MaybeRecord<tape_read_detail::TapeReadResult<F>> readObject(const TapeMemberRef& member, F read) {
    if (!presentOnTape(member)) return {};
    if (!member.value.isObject()) tape_read_detail::wrongType(member.value, "Map<String, dynamic>?", member.key);
    return tape_read_detail::readElement(read, member.value);
}

template <typename F>
MaybeRecord<tape_read_detail::TapeReadResult<F>> readIfIdPresent(const TapeMemberRef& member, F read) {
    if (!presentOnTape(member)) return {};
    if (!member.value.isObject()) tape_read_detail::wrongType(member.value, "Map<String, dynamic>?", member.key);
    if (!presentOnTape({member.value.find("id"), "id"})) return {};
    return tape_read_detail::readElement(read, member.value);
}

namespace tape_read_detail {

template <typename F>
std::vector<TapeReadResult<F>> objectElements(const TapeMemberRef& member, F& read, bool skipOthers) {
    std::vector<TapeReadResult<F>> out;
    if (!presentOnTape(member)) return out;
    if (!member.value.isArray()) wrongType(member.value, "List<dynamic>?", member.key);
    out.reserve(member.value.objectCount());
    member.value.forEachElement([&](const JsonTapeValue& element) {
        if (!element.isObject()) {
            if (skipOthers) return;
            wrongType(element, "Map<String, dynamic>", member.key);
        }
        out.emplace_back(MadeInPlace{[&] { return readElement(read, element); }});
    });
    return out;
}

}  // namespace tape_read_detail

template <typename F>
std::vector<tape_read_detail::TapeReadResult<F>> readObjectList(const TapeMemberRef& member, F read) {
    return tape_read_detail::objectElements(member, read, false);
}

template <typename F>
std::vector<tape_read_detail::TapeReadResult<F>> readObjectListSkipping(const TapeMemberRef& member, F read) {
    return tape_read_detail::objectElements(member, read, true);
}

// readObjectListSkipping into an empty list, each record read in its place by
// readInto(record, element) instead of read aside and moved in.
template <typename T, typename F>
void readObjectListSkippingInto(MemberRef member, std::vector<T>& out, F readInto) {
    const Json* value = presentMember(member);
    if (!value) return;
    if (!value->is_array()) throwWrongType(*value, "List<dynamic>?", member.key);
    out.reserve(objectCount(*value));
    for (const Json& element : *value) {
        if (element.is_object()) readInto(out.emplace_back(), element);
    }
}
template <typename T, typename F>
void readObjectListSkippingInto(const TapeMemberRef& member, std::vector<T>& out, F readInto) {
    if (!presentOnTape(member)) return;
    if (!member.value.isArray()) tape_read_detail::wrongType(member.value, "List<dynamic>?", member.key);
    out.reserve(member.value.objectCount());
    member.value.forEachElement([&](const JsonTapeValue& element) {
        if (element.isObject()) readInto(out.emplace_back(), element);
    });
}

}  // namespace vondi
