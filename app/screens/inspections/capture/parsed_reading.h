#pragma once

// A reading or measurement read out of free text ("18 %WME dry 12"), and the
// one way a reading is written back as text (entry cards, the composer's preview).

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

struct ParsedReading {
    std::optional<double> value;
    std::optional<std::string> unit;
    std::optional<double> referenceValue;
    std::optional<std::string> text;

    // A leading number, then an optional dry or reference number anywhere in
    // the rest, then a short first word as the unit; what is left is the text.
    // Text that does not start with a number is text only. A number too large
    // for a double counts as absent.
    static ParsedReading parse(std::string_view text);

    // Value, unit, "dry <reference>" and text, each when present, joined by single
    // spaces. Whole numbers are written without a fraction ("12"), others in the
    // shortest form that reads back the same ("0.30000000000000004"); a value
    // that is not finite is left out.
    static std::string format(std::optional<double> value, const std::optional<std::string>& unit,
                              std::optional<double> reference, const std::optional<std::string>& text = std::nullopt);

    bool operator==(const ParsedReading&) const = default;
};

// The number as format writes it; none for infinity or nan.
std::optional<std::string> readingNumberText(double value);

}  // namespace quillory
