/*
 * Reads a number, a unit, a reference number and the remaining text out of free text, and writes
 * such parts back as one line. Parsing repairs the UTF-8 first, then works from the front: the
 * leading number, the reference cut out of the rest, the unit, and what is left as the text. Match
 * positions are byte offsets, so they cut the string directly. Each pattern is compiled on first
 * use and shared by later calls.
 */
#include "app/screens/inspections/capture/parsed_reading.h"

#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <stdexcept>

namespace quillory {

namespace {

// ASCII digits and ASCII word boundaries: GRegex gives \d and \b their Unicode
// meaning, and a digit of another script is not a number the reader can read.
constexpr const char* kLeadingNumber = "^\\s*(-?[0-9]+(?:\\.[0-9]+)?)\\s*(.*)$";
// The gap after the keyword is lazy so that a minus sign goes to the number: "dry -3" captures -3,
// where a greedy gap would swallow the minus and leave 3.
constexpr const char* kReference =
    "(?<![A-Za-z0-9_])(?:dry|ref(?:erence)?)(?![A-Za-z0-9_])[^0-9]*?(-?[0-9]+(?:\\.[0-9]+)?)";

GRegex* compileReadingPattern(const char* pattern, GRegexCompileFlags flags) {
    GError* error = nullptr;
    GRegex* regex = g_regex_new(pattern, static_cast<GRegexCompileFlags>(flags | G_REGEX_OPTIMIZE),
                                static_cast<GRegexMatchFlags>(0), &error);
    if (!regex) {
        // The message is copied before the GError that owns it is freed.
        std::string message = error ? error->message : "invalid pattern";
        if (error) g_error_free(error);
        throw std::logic_error("reading pattern: " + message);
    }
    return regex;
}

// The static is built once, even with several threads, and is not released; callers borrow it and
// must not unref it. The two flags let the last group run over line breaks to the very end of the
// text.
GRegex* leadingNumberPattern() {
    static GRegex* regex = compileReadingPattern(kLeadingNumber, static_cast<GRegexCompileFlags>(G_REGEX_DOTALL | G_REGEX_DOLLAR_ENDONLY));
    return regex;
}

GRegex* referencePattern() {
    static GRegex* regex = compileReadingPattern(kReference, G_REGEX_CASELESS);
    return regex;
}

GRegex* whiteRunPattern() {
    static GRegex* regex = compileReadingPattern("\\s+", static_cast<GRegexCompileFlags>(0));
    return regex;
}

struct ReadingSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The spans of the whole match and its groups; none without a match (or when
// the matcher gives up).
bool readingMatchSpans(GRegex* regex, std::string_view text, ReadingSpan* spans, int count) {
    GMatchInfo* info = nullptr;
    const bool found = g_regex_match_full(regex, text.data(), static_cast<gssize>(text.size()), 0,
                                          static_cast<GRegexMatchFlags>(0), &info, nullptr);
    if (found) {
        for (int group = 0; group < count; ++group) {
            gint start = -1;
            gint end = -1;
            g_match_info_fetch_pos(info, group, &start, &end);
            // A group that took no part reports -1, which would turn into a huge size_t, so it
            // becomes an empty span at 0.
            spans[group] = start < 0 ? ReadingSpan{} : ReadingSpan{static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
        }
    }
    // GLib sets the match info even when nothing matched, so it is freed on both paths.
    g_match_info_free(info);
    return found;
}

std::optional<double> readingNumber(std::string_view digits) {
    auto decimal = vondi::DecimalText::parse(digits);
    if (!decimal) return std::nullopt;
    return decimal->toDouble();
}

// The patterns work on UTF-8; anything else has its broken bytes replaced first.
std::string readingUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

// Counted in characters, not bytes: "metres" has 6 and fits, "meters2" has 7 and stays in the
// text.
constexpr std::size_t kMaxReadingUnitLength = 6;

}  // namespace

std::optional<std::string> readingNumberText(double value) {
    auto decimal = vondi::DecimalText::fromDouble(value);
    if (!decimal) return std::nullopt;
    return decimal->plain();
}

ParsedReading ParsedReading::parse(std::string_view input) {
    const std::string text = readingUtf8(input);
    ParsedReading out;
    ReadingSpan lead[3];
    if (!readingMatchSpans(leadingNumberPattern(), text, lead, 3)) {
        out.text = std::string(vondi::trimWhitespace(text));
        return out;
    }
    out.value = readingNumber(std::string_view(text).substr(lead[1].start, lead[1].end - lead[1].start));
    std::string rest = text.substr(lead[2].start, lead[2].end - lead[2].start);

    ReadingSpan ref[2];
    // The reference goes before the unit is looked for: in "12 dry 4 mm" the first word left is
    // then "mm", not "dry".
    if (readingMatchSpans(referencePattern(), rest, ref, 2)) {
        out.referenceValue = readingNumber(std::string_view(rest).substr(ref[1].start, ref[1].end - ref[1].start));
        // The space keeps the neighbours of the cut apart: "m/dry 4wall" becomes "m/ wall", not
        // "m/wall".
        rest.replace(ref[0].start, ref[0].end - ref[0].start, " ");
    }

    const std::string_view trimmed = vondi::trimWhitespace(rest);
    if (trimmed.empty()) {
        // An empty string rather than an absent text, so that parse sets a text on every path.
        out.text = std::string();
        return out;
    }
    ReadingSpan gap[1];
    const bool split = readingMatchSpans(whiteRunPattern(), trimmed, gap, 1);
    const std::string_view token = split ? trimmed.substr(0, gap[0].start) : trimmed;
    if (g_utf8_strlen(token.data(), static_cast<gssize>(token.size())) <= static_cast<glong>(kMaxReadingUnitLength)) {
        out.unit = std::string(token);
        out.text = split ? std::string(vondi::trimWhitespace(trimmed.substr(gap[0].end))) : std::string();
    } else {
        out.text = std::string(trimmed);
    }
    return out;
}

std::string ParsedReading::format(std::optional<double> value, const std::optional<std::string>& unit,
                                  std::optional<double> reference, const std::optional<std::string>& text) {
    std::string out;
    auto add = [&out](std::string_view part) {
        if (!out.empty()) out += ' ';
        out += part;
    };
    if (value) {
        if (auto written = readingNumberText(*value)) add(*written);
    }
    if (unit && !unit->empty()) add(*unit);
    if (reference) {
        if (auto written = readingNumberText(*reference)) add("dry " + *written);
    }
    if (text && !text->empty()) add(*text);
    return out;
}

}  // namespace quillory
