#pragma once

// In-text references to an agent memory or a line item, written as
// "quillory://memory/0x1f" or "quillory://line-item/0x2a" links.

#include "engine/async/future.h"

#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Widget;
}

namespace quillory {

class MarkdownObjectKind {
public:
    enum Value : unsigned char { memory, lineItem };

    constexpr MarkdownObjectKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "memory", "line-item"
    std::string_view uriHost() const;
    // "Memory", "Line item"
    std::string_view label() const;

    // The kind whose host is exactly this text (memory tried first).
    static std::optional<MarkdownObjectKind> fromUriHost(std::string_view host);

private:
    Value v_;
};

struct MarkdownObjectReference {
    MarkdownObjectKind kind = MarkdownObjectKind::memory;
    std::string uid;

    // "0x" and one or more hexadecimal digits, nothing else.
    static bool isValidUid(std::string_view text);
    // A reference only for scheme "quillory" (any case), no port, user info,
    // query or fragment, a known host (any case) and exactly one path segment
    // that is a valid uid. Anything that does not parse as a URI gives none.
    static std::optional<MarkdownObjectReference> tryParseUri(std::string_view uri);

    bool operator==(const MarkdownObjectReference&) const = default;
};

// The referenced record in a dialog above the widget's page; completes when it closes.
engine::Future<void> showMarkdownObjectReferenceDialog(Gtk::Widget& context, MarkdownObjectReference reference);

}  // namespace quillory
