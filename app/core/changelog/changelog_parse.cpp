/*
 * Turns Markdown text into versions with categorised entries and orders dotted version numbers.
 * The parser walks the text line by line, keeping the version that entries are added to, and skips
 * what it does not recognise. Comparison is strict instead: it turns each segment into an integer
 * and throws on anything else. The parser does not check version headings, so a bad one surfaces
 * only when versions are compared.
 */
#include "app/core/changelog/changelog.h"

#include "vondi_common/utils/text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quillory {

namespace {

// An optional sign and decimal digits, within the int64 range.
long long segmentValue(std::string_view segment, std::string_view version) {
    std::string_view digits = segment;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Checked by hand because from_chars accepts a minus itself: "+-1" loses its plus here and
    // would otherwise be read as -1.
    const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    long long value = 0;
    if (allDigits) {
        // Parsed with its sign so the int64 minimum fits.
        const std::string_view number = negative ? segment.substr(segment.size() - digits.size() - 1) : digits;
        // A number beyond int64, such as 99999999999999999999, sets error and falls through to the
        // throw.
        const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc() && stop == number.data() + number.size()) return value;
    }
    throw VersionFormatError("Invalid version segment \"" + std::string(segment) + "\" in \"" +
                             std::string(version) + "\"");
}

// "1.4.0" gives {1, 4, 0}. An empty text, "1." and "1..2" each yield an empty segment, which
// segmentValue rejects, so the result has at least one element.
std::vector<long long> segmentsOf(std::string_view version) {
    std::vector<long long> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        out.push_back(segmentValue(version.substr(start, dot == std::string_view::npos ? dot : dot - start), version));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

std::optional<ChangeCategory> parseChangeCategory(std::string_view marker) {
    const std::string key = vondi::lowerAscii(marker);
    if (key == "added") return ChangeCategory::added;
    if (key == "improved") return ChangeCategory::improved;
    if (key == "fixed") return ChangeCategory::fixed;
    if (key == "update") return ChangeCategory::update;
    return std::nullopt;
}

vondi::Argb changeCategoryColor(ChangeCategory category) {
    switch (category) {
        case ChangeCategory::added: return 0xFF4CAF50u;
        case ChangeCategory::improved: return 0xFF2196F3u;
        case ChangeCategory::fixed: return 0xFFFF9800u;
        case ChangeCategory::update: return 0xFF9C27B0u;
    }
    return 0xFF4CAF50u;
}

std::string_view changeCategoryIcon(ChangeCategory category) {
    switch (category) {
        case ChangeCategory::added: return "add_circle";
        case ChangeCategory::improved: return "trending_up";
        case ChangeCategory::fixed: return "build";
        case ChangeCategory::update: return "system_update";
    }
    return "add_circle";
}

Changelog _parseChangelog(std::string_view text) {
    Changelog versions;
    ChangelogVersion* current = nullptr;
    std::size_t start = 0;
    // The bound is inclusive, so a text ending in a newline gives one last empty line, which is
    // skipped. Without a final newline, end is text.size() and start moves past it, which ends the
    // loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = vondi::trimAsciiWhitespace(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        // The blank is part of the test: "### Notes" has a third # in its place and "##1.2" a
        // digit, so neither starts a version.
        if (line.substr(0, 3) == "## ") {
            std::string version(vondi::trimAsciiWhitespace(line.substr(3)));
            auto it = std::find_if(versions.begin(), versions.end(),
                                   [&](const ChangelogVersion& v) { return v.version == version; });
            if (it == versions.end()) {
                versions.push_back({std::move(version), {}});
                // Taken anew after push_back, which may have moved the elements. The vector grows
                // only here, so the pointer holds until the next heading.
                current = &versions.back();
            } else {
                // A repeated heading starts its version over, in its first place.
                it->entries.clear();
                current = &*it;
            }
            continue;
        }
        if (!current || line.substr(0, 3) != "- [") continue;
        // The first bracket closes the marker, so "- [Added]] two]" is an added entry with the
        // text "] two]".
        const std::size_t close = line.find(']', 3);
        if (close == std::string_view::npos) continue;
        const auto category = parseChangeCategory(vondi::trimAsciiWhitespace(line.substr(3, close - 3)));
        const std::string_view description = vondi::trimAsciiWhitespace(line.substr(close + 1));
        if (!category || description.empty()) continue;
        current->entries.push_back({*category, std::string(description)});
    }
    return versions;
}

// Both sides are parsed in full first, so "2.x" against "1.0" throws although the leading segments
// already differ. Otherwise "1.2.3" against "1.2.10" gives 3 - 10 = -7, and "1.4" equals "1.4.0".
long long compareVersions(std::string_view left, std::string_view right) {
    const std::vector<long long> a = segmentsOf(left);
    const std::vector<long long> b = segmentsOf(right);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const long long l = i < a.size() ? a[i] : 0;
        const long long r = i < b.size() ? b[i] : 0;
        if (l == r) continue;
        long long difference = 0;
        // The int64 maximum minus a negative number does not fit; the limit with the right sign is
        // returned, so the order is kept.
        if (__builtin_sub_overflow(l, r, &difference)) {
            return l > r ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
        }
        return difference;
    }
    return 0;
}

}  // namespace quillory
