#pragma once

// A virtual list row's key: its text, hashed once when the key is made. A caller that keeps
// its keys between updates gives the list keys it need not hash again.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine::ui {

class RowKey {
public:
    RowKey() : hash_(std::hash<std::string_view>{}({})) {}
    RowKey(std::string text) : text_(std::move(text)), hash_(std::hash<std::string_view>{}(text_)) {}
    RowKey(const char* text) : RowKey(std::string(text)) {}

    const std::string& text() const { return text_; }
    operator const std::string&() const { return text_; }
    std::size_t hash() const { return hash_; }

    friend bool operator==(const RowKey& a, const RowKey& b) { return a.hash_ == b.hash_ && a.text_ == b.text_; }
    friend bool operator<(const RowKey& a, const RowKey& b) { return a.text_ < b.text_; }

private:
    std::string text_;
    std::size_t hash_;
};

struct RowKeyHash {
    std::size_t operator()(const RowKey& key) const { return key.hash(); }
};

}  // namespace engine::ui
