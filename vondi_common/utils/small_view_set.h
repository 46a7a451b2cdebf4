#pragma once

// A set of texts that live elsewhere, for the few ids one record holds: the
// first eight are looked through in place, so a small set costs no
// allocation; past that they go into a hash set.

#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_set>

namespace vondi {

class SmallViewSet {
public:
    // False when text was there already.
    bool insert(std::string_view text) {
        if (!many_.empty()) return many_.insert(text).second;
        for (std::size_t i = 0; i < few_; ++i) {
            if (first_[i] == text) return false;
        }
        if (few_ < first_.size()) {
            first_[few_++] = text;
            return true;
        }
        many_.insert(first_.begin(), first_.end());
        return many_.insert(text).second;
    }
    void clear() {
        few_ = 0;
        many_.clear();
    }

private:
    std::array<std::string_view, 8> first_;
    std::size_t few_ = 0;
    std::unordered_set<std::string_view> many_;
};

}  // namespace vondi
