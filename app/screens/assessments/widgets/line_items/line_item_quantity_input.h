#pragma once

// What every line-item quantity field accepts.

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class LineItemQuantityInput {
public:
    // The trimmed text as a plain decimal number: an optional sign, digits
    // with an optional point and fraction, an optional exponent. No groups,
    // no "Infinity" or "NaN", no hex; none for anything else or a number too
    // large for a double.
    static std::optional<double> parse(std::string_view text);
    // None when the text is acceptable (blank is), else the message to show.
    static std::optional<std::string> validate(std::string_view text, bool isGroup);
};

}  // namespace quillory
