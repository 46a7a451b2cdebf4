#pragma once

// A small map that keeps insertion order, for record members read from JSON
// objects and written back in the order they came. Lookup is linear: these
// maps hold a handful of entries.

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vondi {

template <typename Key, typename T>
class OrderedMap : public std::vector<std::pair<Key, T>> {
    using Base = std::vector<std::pair<Key, T>>;

public:
    using key_type = Key;
    using mapped_type = T;
    using typename Base::const_iterator;
    using typename Base::iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<std::pair<Key, T>> init) {
        for (const auto& [key, value] : init) emplace(key, value);
    }

    template <typename K>
    iterator find(const K& key) {
        return std::find_if(this->begin(), this->end(), [&](const auto& entry) { return entry.first == key; });
    }
    template <typename K>
    const_iterator find(const K& key) const {
        return std::find_if(this->begin(), this->end(), [&](const auto& entry) { return entry.first == key; });
    }
    template <typename K>
    std::size_t count(const K& key) const {
        return find(key) == this->end() ? 0 : 1;
    }

    // Adds key unless present; the bool tells whether it was added.
    std::pair<iterator, bool> emplace(const Key& key, T value) {
        auto found = find(key);
        if (found != this->end()) return {found, false};
        this->emplace_back(key, std::move(value));
        return {std::prev(this->end()), true};
    }
    std::pair<iterator, bool> insert(std::pair<Key, T> entry) {
        return emplace(entry.first, std::move(entry.second));
    }

    T& operator[](const Key& key) { return emplace(key, T{}).first->second; }

    template <typename K>
    T& at(const K& key) {
        auto found = find(key);
        if (found == this->end()) throw std::out_of_range("key not found");
        return found->second;
    }
    template <typename K>
    const T& at(const K& key) const {
        auto found = find(key);
        if (found == this->end()) throw std::out_of_range("key not found");
        return found->second;
    }

    // Removing keeps the order of the rest.
    template <typename K>
    std::size_t erase(const K& key) {
        auto found = find(key);
        if (found == this->end()) return 0;
        Base::erase(found);
        return 1;
    }
    using Base::erase;
};

}  // namespace vondi
