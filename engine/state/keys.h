#pragma once

// Family keys: any value with == and a hash that owns its data. Strings,
// numbers, enums, pairs, tuples, optionals and vectors of those work as they
// are; a struct key gives itself a `std::size_t hash() const` (or a std::hash
// specialisation) and, for readable provider names, a `std::string toString()
// const` or a fmt formatter.
//
// The owning rule. A family keeps each member's key for the life of the
// member and compares new keys against it, so a key that points at data it
// does not own (a std::string_view, a C string, a span, a pointer) compares
// against whatever lies there later. Such keys do not compile. A struct key
// declares itself owning, in the struct or beside it:
//
//   struct PriceListFilters { std::string query; int page; using OwnsItsData = void; ... };
//   template <> struct engine::KeyOwnsItsData<ThirdPartyKey> : std::true_type {};
//
// and where C++ can look inside (an aggregate) its members are checked too,
// through the containers they are (sets, maps, unordered ones, arrays,
// variants): a declared struct with a std::string_view member, or a
// std::set<std::string_view>, is still refused. A class with private members
// is taken at its word.

#include <boost/pfr/core.hpp>
#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// The key of a provider that is not a family member.
struct NoKey {
    bool operator==(const NoKey&) const = default;
};

// Combines a hash into a running seed (for hand-written key hashes).
inline void hashCombine(std::size_t& seed, std::size_t hash) {
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::string demangledTypeName(const std::type_info& type);

namespace detail {

template <typename T> struct IsPair : std::false_type {};
template <typename A, typename B> struct IsPair<std::pair<A, B>> : std::true_type {};
template <typename T> struct IsTuple : std::false_type {};
template <typename... A> struct IsTuple<std::tuple<A...>> : std::true_type {};
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename> inline constexpr bool alwaysFalse = false;

template <typename T> struct IsSpan : std::false_type {};
template <typename T, std::size_t N> struct IsSpan<std::span<T, N>> : std::true_type {};
template <typename T> struct IsStringView : std::false_type {};
template <typename C, typename Tr> struct IsStringView<std::basic_string_view<C, Tr>> : std::true_type {};

template <typename T> struct IsString : std::false_type {};
template <typename C, typename Tr, typename A> struct IsString<std::basic_string<C, Tr, A>> : std::true_type {};
template <typename T> struct IsVariant : std::false_type {};
template <typename... A> struct IsVariant<std::variant<A...>> : std::true_type {};

// A container of the standard library's kind (set, map, unordered_*, array, deque, list): its
// elements are what it owns, or borrows.
template <typename T>
concept KeyContainer = requires(const T& c) {
    typename T::value_type;
    c.begin();
    c.end();
};
template <typename T>
concept KeyMap = KeyContainer<T> && requires {
    typename T::key_type;
    typename T::mapped_type;
};

}  // namespace detail

// A struct key's declaration that it owns its data (see the rule above).
template <typename K>
struct KeyOwnsItsData : std::bool_constant<requires { typename K::OwnsItsData; }> {};

namespace detail {

enum class KeyOwnership { owning, borrowing, undeclared };

constexpr KeyOwnership both(KeyOwnership a, KeyOwnership b) {
    if (a == KeyOwnership::borrowing || b == KeyOwnership::borrowing) return KeyOwnership::borrowing;
    if (a == KeyOwnership::undeclared || b == KeyOwnership::undeclared) return KeyOwnership::undeclared;
    return KeyOwnership::owning;
}

template <typename K>
constexpr KeyOwnership keyOwnership() {
    using enum KeyOwnership;
    if constexpr (std::is_pointer_v<K> || std::is_array_v<K> || std::is_reference_v<K> || IsSpan<K>::value ||
                  IsStringView<K>::value) {
        return borrowing;
    } else if constexpr (IsPair<K>::value) {
        return both(keyOwnership<typename K::first_type>(), keyOwnership<typename K::second_type>());
    } else if constexpr (IsTuple<K>::value) {
        return []<typename... A>(std::tuple<A...>*) {
            KeyOwnership all = owning;
            ((all = both(all, keyOwnership<A>())), ...);
            return all;
        }(static_cast<K*>(nullptr));
    } else if constexpr (IsVariant<K>::value) {
        return []<typename... A>(std::variant<A...>*) {
            KeyOwnership all = owning;
            ((all = both(all, keyOwnership<A>())), ...);
            return all;
        }(static_cast<K*>(nullptr));
    } else if constexpr (!std::is_class_v<K> || IsString<K>::value || std::is_same_v<K, NoKey>) {
        return owning;
    } else if constexpr (IsOptional<K>::value) {
        return keyOwnership<typename K::value_type>();
    } else if constexpr (KeyMap<K>) {
        return both(keyOwnership<typename K::key_type>(), keyOwnership<typename K::mapped_type>());
    } else if constexpr (KeyContainer<K>) {
        return keyOwnership<typename K::value_type>();
    } else {
        KeyOwnership members = owning;
        if constexpr (std::is_aggregate_v<K> && std::is_empty_v<K>) {
            // nothing inside to check
        } else if constexpr (std::is_aggregate_v<K>) {
            members = []<std::size_t... I>(std::index_sequence<I...>) {
                KeyOwnership all = owning;
                ((all = both(all, keyOwnership<boost::pfr::tuple_element_t<I, K>>())), ...);
                return all;
            }(std::make_index_sequence<boost::pfr::tuple_size_v<K>>{});
        }
        if (members == borrowing) return borrowing;
        return KeyOwnsItsData<K>::value ? owning : undeclared;
    }
}

}  // namespace detail

// What a family may be keyed by: values that own their data, struct keys that say so.
template <typename K>
concept OwningKey = detail::keyOwnership<K>() == detail::KeyOwnership::owning;

template <typename K>
std::size_t keyHash(const K& key) {
    if constexpr (std::is_same_v<K, NoKey>) {
        return 0;
    } else if constexpr (std::is_floating_point_v<K>) {
        // Every NaN is one key.
        return std::isnan(key) ? 0x7ff8 : std::hash<K>{}(key);
    } else if constexpr (requires { { key.hash() } -> std::convertible_to<std::size_t>; }) {
        return key.hash();
    } else if constexpr (requires { std::hash<K>{}(key); }) {
        return std::hash<K>{}(key);
    } else if constexpr (detail::IsPair<K>::value) {
        std::size_t seed = keyHash(key.first);
        hashCombine(seed, keyHash(key.second));
        return seed;
    } else if constexpr (detail::IsTuple<K>::value) {
        std::size_t seed = 0;
        std::apply([&](const auto&... part) { (hashCombine(seed, keyHash(part)), ...); }, key);
        return seed;
    } else if constexpr (detail::IsOptional<K>::value) {
        return key ? keyHash(*key) + 1 : 0;
    } else if constexpr (detail::IsVector<K>::value) {
        std::size_t seed = key.size();
        for (const auto& part : key) hashCombine(seed, keyHash(part));
        return seed;
    } else {
        static_assert(detail::alwaysFalse<K>,
                      "a family key needs a hash: give it `std::size_t hash() const` or specialise std::hash");
    }
}

struct KeyHasher {
    template <typename K>
    std::size_t operator()(const K& key) const {
        return keyHash(key);
    }
};

// ==, except that every NaN equals every other NaN (else each read of a NaN key
// would make a new family member).
template <typename K>
bool keyEqual(const K& a, const K& b) {
    if constexpr (std::is_floating_point_v<K>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else if constexpr (detail::IsPair<K>::value) {
        return keyEqual(a.first, b.first) && keyEqual(a.second, b.second);
    } else if constexpr (detail::IsTuple<K>::value) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (keyEqual(std::get<I>(a), std::get<I>(b)) && ...);
        }(std::make_index_sequence<std::tuple_size_v<K>>{});
    } else if constexpr (detail::IsOptional<K>::value) {
        return a.has_value() == b.has_value() && (!a || keyEqual(*a, *b));
    } else if constexpr (detail::IsVector<K>::value) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!keyEqual(a[i], b[i])) return false;
        }
        return true;
    } else {
        return a == b;
    }
}

struct KeyEquality {
    template <typename K>
    bool operator()(const K& a, const K& b) const {
        return keyEqual(a, b);
    }
};

// The key as it appears in a family member's name: "name(key)".
template <typename K>
std::string keyText(const K& key) {
    if constexpr (std::is_convertible_v<const K&, std::string_view>) {
        return std::string(std::string_view(key));
    } else if constexpr (std::is_same_v<K, bool>) {
        return key ? "true" : "false";
    } else if constexpr (std::is_arithmetic_v<K>) {
        return fmt::format("{}", key);
    } else if constexpr (requires { { key.toString() } -> std::convertible_to<std::string>; }) {
        return key.toString();
    } else if constexpr (requires { { toString(key) } -> std::convertible_to<std::string>; }) {
        return toString(key);
    } else if constexpr (std::is_enum_v<K>) {
        return fmt::format("{}", static_cast<std::underlying_type_t<K>>(key));
    } else if constexpr (detail::IsPair<K>::value) {
        return "(" + keyText(key.first) + ", " + keyText(key.second) + ")";
    } else if constexpr (detail::IsTuple<K>::value) {
        std::string text;
        std::apply([&](const auto&... part) { ((text += (text.empty() ? "" : ", ") + keyText(part)), ...); }, key);
        return "(" + text + ")";
    } else if constexpr (detail::IsOptional<K>::value) {
        return key ? keyText(*key) : "null";
    } else if constexpr (detail::IsVector<K>::value) {
        std::string text;
        for (const auto& part : key) text += (text.empty() ? "" : ", ") + keyText(part);
        return "[" + text + "]";
    } else if constexpr (fmt::is_formattable<K>::value) {
        return fmt::format("{}", key);
    } else {
        // Stable for equal keys within a run, which is what logs need to tell members apart.
        return fmt::format("{}#{:x}", demangledTypeName(typeid(K)), keyHash(key));
    }
}

}  // namespace engine
