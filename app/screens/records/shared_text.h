#pragma once

// An optional text behind a shared handle. A record derived from another
// shares its texts instead of copying them (a transcript is hundreds of
// kilobytes); reads are those of std::optional<std::string>. The text itself
// is never changed through it: assigning gives the handle a new text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillory {

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::nullopt_t) noexcept {}
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(const std::optional<std::string>& text) {
        if (text) text_ = std::make_shared<const std::string>(*text);
    }

    // The text held in `owner`'s block, kept alive with it and not copied;
    // none when `text` is none. `text` must live in `owner` and not change.
    template <typename Owner>
    static SharedText within(const std::shared_ptr<Owner>& owner, const std::optional<std::string>& text) {
        SharedText shared;
        if (owner && text) shared.text_ = std::shared_ptr<const std::string>(owner, &*text);
        return shared;
    }

    bool has_value() const noexcept { return text_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    const std::string& value() const {
        if (!text_) throw std::bad_optional_access();
        return *text_;
    }
    std::string value_or(std::string fallback) const { return text_ ? *text_ : std::move(fallback); }
    void reset() noexcept { text_.reset(); }
    operator std::optional<std::string>() const { return text_ ? std::optional<std::string>(*text_) : std::nullopt; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        if (!a.text_ || !b.text_) return !a.text_ && !b.text_;
        return *a.text_ == *b.text_;
    }
    friend bool operator==(const SharedText& a, std::nullopt_t) noexcept { return !a.text_; }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.text_ && *a.text_ == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a == std::string_view(b); }
    friend bool operator==(const SharedText& a, const std::string& b) { return a == std::string_view(b); }
    friend bool operator==(const SharedText& a, const std::optional<std::string>& b) {
        if (!a.text_ || !b) return !a.text_ && !b;
        return *a.text_ == *b;
    }

private:
    std::shared_ptr<const std::string> text_;
};

}  // namespace quillory
