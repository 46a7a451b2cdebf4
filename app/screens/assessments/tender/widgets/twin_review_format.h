#pragma once

// The figures the element card and the review panel write alike.

#include <cstdio>
#include <string>

namespace quillory {

// Exactly two decimals, in every locale's "C" form.
inline std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace quillory
