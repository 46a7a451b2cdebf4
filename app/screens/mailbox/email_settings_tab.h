#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The tabs of the e-mail settings page, in order.
class EmailSettingsTab {
public:
    enum Value { mailboxes, sendFrom, blockedSenders };

    constexpr EmailSettingsTab(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view slug() const;
    std::string_view label() const;

    // The tab whose slug equals the text trimmed and lower-cased; mailboxes otherwise.
    static EmailSettingsTab fromSlug(const std::optional<std::string>& text);

private:
    Value v_;
};

}  // namespace quillory
