#pragma once

// A record reader's members found in one walk over the JSON object, so that
// every key costs one lookup however many keys the record knows (most of
// them absent in a given reply). A reader declares its keys once:
//
//     constexpr auto kKeys = memberKeys({"id", "email", ...});
//     const RecordMembers<kKeys> m(json);
//     user->email = optionalText(m["email"]);
//
// m["email"] is resolved while compiling; a name missing from the list does
// not compile.

#include "vondi_common/models/json_read.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace vondi {

namespace json_members_detail {

constexpr std::size_t tableSize(std::size_t keys) {
    std::size_t size = 8;
    while (size < 2 * keys) size *= 2;
    return size;
}

// Cheap on purpose: length and three bytes tell record keys apart well enough,
// and a table at most half full keeps probing short for any name.
constexpr std::size_t hashKey(std::string_view name) {
    const std::size_t n = name.size();
    if (n == 0) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(name[i])); };
    std::size_t h = n * 0x9E3779B1u ^ byte(0) * 0x85EBCA77u ^ byte(n - 1) * 0xC2B2AE3Du ^ byte(n / 2) * 0x27D4EB2Fu;
    return h ^ (h >> 15);
}

// Two texts of the same length, compared in word loads rather than a call:
// record keys are short and a lookup runs once per member read.
constexpr bool sameBytes(std::string_view a, std::string_view b) noexcept {
    if (std::is_constant_evaluated()) return a == b;
    const std::size_t n = a.size();
    const auto load8 = [](const char* p) {
        std::uint64_t v;
        __builtin_memcpy(&v, p, 8);
        return v;
    };
    const auto load4 = [](const char* p) {
        std::uint32_t v;
        __builtin_memcpy(&v, p, 4);
        return v;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (load8(a.data() + i) != load8(b.data() + i)) return false;
        }
        return load8(a.data() + n - 8) == load8(b.data() + n - 8);
    }
    if (n >= 4) return load4(a.data()) == load4(b.data()) && load4(a.data() + n - 4) == load4(b.data() + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace json_members_detail

// The keys a record reads, with a lookup table from name to position built
// while compiling.
template <std::size_t N>
class MemberKeys {
public:
    static_assert(N > 0 && N < 255, "a record reads between 1 and 254 keys");
    static constexpr std::size_t size = N;

    consteval explicit MemberKeys(const std::string_view (&names)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            names_[i] = names[i];
            for (std::size_t j = 0; j < i; ++j) {
                if (names_[j] == names_[i]) throw "a key is listed twice";
            }
            std::size_t slot = json_members_detail::hashKey(names_[i]) & (kTable - 1);
            while (table_[slot] != 0) slot = (slot + 1) & (kTable - 1);
            table_[slot] = static_cast<std::uint8_t>(i + 1);
        }
    }

    // The key's position in the list, or size when it is not a key of the record.
    constexpr std::size_t find(std::string_view name) const noexcept {
        std::size_t slot = json_members_detail::hashKey(name) & (kTable - 1);
        while (std::uint8_t entry = table_[slot]) {
            const std::string_view key = names_[entry - 1];
            if (key.size() == name.size() && json_members_detail::sameBytes(key, name)) return entry - 1;
            slot = (slot + 1) & (kTable - 1);
        }
        return N;
    }

    // find, trying guess first. Replies of one kind name their members in one
    // order, so a reader keeps, for the n-th member of an object, where the
    // n-th member of the last one stood; a wrong guess costs a length compare.
    [[gnu::always_inline]] constexpr std::size_t find(std::string_view name, std::uint8_t& guess) const noexcept {
        if (guess < N) {
            const std::string_view key = names_[guess];
            if (key.size() == name.size() && json_members_detail::sameBytes(key, name)) [[likely]] return guess;
        }
        return findAndGuess(name, guess);
    }

    consteval std::size_t position(std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (names_[i] == name) return i;
        }
        throw "not a key of this record";
    }

    constexpr std::string_view name(std::size_t position) const noexcept { return names_[position]; }

private:
    // The guess missed: looked up and kept for the next object.
    [[gnu::noinline]] constexpr std::size_t findAndGuess(std::string_view name, std::uint8_t& guess) const noexcept {
        const std::size_t found = find(name);
        guess = static_cast<std::uint8_t>(found);
        return found;
    }

    static constexpr std::size_t kTable = json_members_detail::tableSize(N);
    std::array<std::string_view, N> names_{};
    std::array<std::uint8_t, kTable> table_{};
};

template <std::size_t N>
consteval MemberKeys<N> memberKeys(const std::string_view (&names)[N]) {
    return MemberKeys<N>(names);
}

// One reader's guesses for MemberKeys::find on one thread: where each of an
// object's first members stood among the keys in the last object it read.
class MemberGuesses {
public:
    template <std::size_t N>
    [[gnu::always_inline]] std::size_t find(const MemberKeys<N>& keys, std::string_view name,
                                            std::size_t member) noexcept {
        return member < guesses_.size() ? keys.find(name, guesses_[member]) : keys.find(name);
    }

private:
    std::array<std::uint8_t, 96> guesses_{};
};

// The members of one object by key: a member is absent when the object lacks
// it (or is not an object at all); JSON null is handed on for the readers to
// treat as absent.
template <const auto& Keys>
class RecordMembers {
public:
    // A key of the record, checked while compiling.
    struct Key {
        std::size_t position;
        consteval Key(const char* name) : position(Keys.position(name)) {}
    };

    explicit RecordMembers(const Json& json) noexcept {
        if (!json.is_object()) return;
        for (const auto& [name, value] : json.get_ref<const Json::object_t&>()) {
            const std::size_t position = Keys.find(name);
            // The first of a repeated key wins, as in a lookup by key.
            if (position < Keys.size && !slots_[position]) slots_[position] = &value;
        }
    }

    MemberRef operator[](Key key) const noexcept { return {slots_[key.position], Keys.name(key.position)}; }
    // The member is in the object (perhaps as null).
    bool has(Key key) const noexcept { return slots_[key.position] != nullptr; }

private:
    std::array<const Json*, Keys.size> slots_{};
};

}  // namespace vondi
