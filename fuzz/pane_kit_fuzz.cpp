// Arbitrary doubles and currency symbols through the pane kit's money and
// number texts and its share rounding. The first byte is the symbol's
// length; its bytes follow, then every 8 bytes are one double. No text may
// print "inf" or "nan", money keeps its symbol and sign rules, numbers keep
// at most two decimals, and a rounded share stays within a thousandth.
#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "fuzz/fuzz_require.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using fuzzing::require;

void checkMoney(double amount, std::string_view symbol) {
    const std::string text = quillory::formatPaneMoney(amount, symbol);
    if (!std::isfinite(amount)) {
        require(text == quillory::kPaneNoFigure, "no figure", text);
        return;
    }
    // The sign follows the amount, then the symbol as given.
    const std::string lead = std::string(amount < 0 ? "\u2212" : "") + std::string(symbol);
    std::string_view rest = text;
    require(rest.substr(0, lead.size()) == lead, "sign and symbol", text);
    rest.remove_prefix(lead.size());
    require(!rest.empty(), "digits", text);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // Groups of three from the end: a comma every fourth place.
        const bool comma = (rest.size() - i) % 4 == 0;
        require(comma ? c == ',' : (c >= '0' && c <= '9'), "grouped whole digits", text);
    }
}

void checkNumber(double value) {
    const std::string text = quillory::formatPaneNumber(value);
    if (!std::isfinite(value)) {
        require(text == quillory::kPaneNoFigure, "no figure", text);
        return;
    }
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        require(text.size() - point - 1 <= 2 && text.size() - point - 1 >= 1, "at most two decimals", text);
        require(text.back() != '0', "no trailing zero", text);
    }
    for (const char c : text) require((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-', "number text", text);
}

void checkShare(double fraction) {
    const double rounded = quillory::roundPaneShare(fraction);
    if (!std::isfinite(fraction)) {
        require(std::isnan(fraction) ? std::isnan(rounded) : rounded == fraction, "unchanged", std::to_string(fraction));
        return;
    }
    require(std::isfinite(rounded), "finite", std::to_string(fraction));
    // Within half a thousandth (and a little for the binary form of large values).
    require(std::fabs(rounded - fraction) <= 0.0005 + std::fabs(fraction) * 1e-15, "near", std::to_string(fraction));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t symbolSize = std::min<std::size_t>(data[0] % 8, size - 1);
    const std::string symbol(reinterpret_cast<const char*>(data + 1), symbolSize);
    for (std::size_t at = 1 + symbolSize; at + 8 <= size; at += 8) {
        double value = 0;
        std::memcpy(&value, data + at, sizeof value);
        checkMoney(value, symbol);
        checkNumber(value);
        checkShare(value);
    }
    return 0;
}
