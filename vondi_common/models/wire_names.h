#pragma once

// Name tables of the records' enumerations: one entry per value, in the
// order of the enumeration's values.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vondi {

struct WireName {
    std::string_view wire;
    std::string_view name;
};

// With a label shown to people.
struct LabelledWireName {
    std::string_view wire;
    std::string_view name;
    std::string_view label;
};

// The index of the entry whose wire text equals text exactly.
template <typename Entry, std::size_t N>
constexpr std::optional<std::size_t> findWire(const std::array<Entry, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].wire == text) return i;
    }
    return std::nullopt;
}

// The value whose wire text equals text exactly, or none.
template <typename E, typename Entry, std::size_t N>
constexpr std::optional<E> matchWire(const std::array<Entry, N>& names, std::string_view text) {
    if (auto i = findWire(names, text)) return E(static_cast<typename E::Value>(*i));
    return std::nullopt;
}

// Every value of an enumeration class with N values, in order.
template <typename E, std::size_t N = E::count>
std::array<E, N> allEnumValues() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<E, N>{E(static_cast<typename E::Value>(I))...};
    }(std::make_index_sequence<N>{});
}

}  // namespace vondi
