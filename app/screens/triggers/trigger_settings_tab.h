#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The tabs of the trigger settings page.
class TriggerSettingsTab {
public:
    enum Value { yours, subject };

    constexpr TriggerSettingsTab(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view slug() const;
    std::string_view label() const;

    // The tab whose slug equals the text trimmed and lower-cased; yours otherwise.
    static TriggerSettingsTab fromSlug(const std::optional<std::string>& text);

private:
    Value v_;
};

}  // namespace quillory
