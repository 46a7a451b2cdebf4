#pragma once

// Geometry values of drawing marks and the number texts of their AI
// descriptions. Every point is in fractions of the page (or photo): x = 0 is
// the left edge, x = 1 the right one; y = 0 the top, y = 1 the bottom.

#include <cstdint>
#include <string>
#include <string_view>

namespace vondi {

// A point in page fractions (or in pixels once scaled).
struct MarkPoint {
    double x = 0;
    double y = 0;

    bool operator==(const MarkPoint&) const = default;
};

// An axis-aligned rectangle, kept as read: left may exceed right.
struct MarkRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    MarkPoint topLeft() const { return {left, top}; }
    MarkPoint topRight() const { return {right, top}; }
    MarkPoint bottomLeft() const { return {left, bottom}; }
    MarkPoint bottomRight() const { return {right, bottom}; }
    MarkPoint center() const { return {left + (right - left) / 2, top + (bottom - top) / 2}; }

    bool operator==(const MarkRect&) const = default;
};

// A size in pixels: the page or photo a mark's fractions refer to.
struct MarkSize {
    double width = 0;
    double height = 0;

    bool operator==(const MarkSize&) const = default;
};

namespace marks {

// Fixed point with exactly one digit after the point, nearest value, an exact
// tie away from zero (12 gives "12.0", 0.25 gives "0.3"). Non-finite values
// read "Infinity", "-Infinity" or "NaN".
std::string oneDecimal(double value);
// The whole part, fraction dropped toward zero, written without a point.
// Never undefined: non-finite values are written as by oneDecimal.
std::string truncated(double value);
// The fraction dropped toward zero, saturating at the ends of the int64 range
// (NaN gives 0), so a hostile number never reaches an undefined cast.
std::int64_t truncateToInt(double value);
// A double as its shortest text that reads back the same, with ".0" on whole
// values and an exponent from 1e21 on ("3.0", "2.5", "1e+21").
std::string doubleText(double value);
// The text without the Unicode white space around it.
std::string trimmed(std::string_view text);

}  // namespace marks

}  // namespace vondi
