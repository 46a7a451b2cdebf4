#include "app/screens/assessments/widgets/run_assessment_wording.h"

#include <optional>

namespace quillory {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The value of a "detail": "..." pair inside braces: the first "{" whose
// stretch up to its next "}" holds such a key wins, with the last key of that
// stretch that has a non-empty quoted value and a "}" somewhere after it (what
// a greedy search gives). Every "{" of one stretch shares its candidate keys,
// so only the stretch's first "{" is tried: each character is looked at a
// bounded number of times.
std::optional<std::string> detailInBraces(std::string_view s) {
    static constexpr std::string_view key = "\"detail\"";
    const std::size_t lastClose = s.rfind('}');
    if (lastClose == std::string_view::npos) return std::nullopt;
    std::size_t open = s.find('{');
    while (open != std::string_view::npos && open < lastClose) {
        const std::size_t close = s.find('}', open + 1);  // never npos: lastClose is after open
        const std::string_view stretch = s.substr(0, close);
        std::optional<std::string> found;
        for (std::size_t at = stretch.find(key, open + 1); at != std::string_view::npos;
             at = stretch.find(key, at + 1)) {
            std::size_t i = at + key.size();
            while (i < s.size() && isSpace(s[i])) ++i;
            if (i >= s.size() || s[i] != ':') continue;
            ++i;
            while (i < s.size() && isSpace(s[i])) ++i;
            if (i >= s.size() || s[i] != '"') continue;
            const std::size_t valueStart = i + 1;
            const std::size_t valueEnd = s.find('"', valueStart);
            if (valueEnd == std::string_view::npos || valueEnd == valueStart || valueEnd >= lastClose) continue;
            found = std::string(s.substr(valueStart, valueEnd - valueStart));
        }
        if (found) return found;
        open = s.find('{', close + 1);
    }
    return std::nullopt;
}

// What follows the first colon after a "Failed to " up to the end of the
// text, white space after the colon skipped, when it holds no line break.
std::optional<std::string> afterFailedTo(std::string_view s) {
    static constexpr std::string_view marker = "Failed to ";
    const std::size_t lastBreak = s.rfind('\n');
    std::size_t colon = std::string_view::npos;
    bool colonKnown = false;
    // Markers before one colon share their outcome: a colon tried once and failed fails again.
    std::size_t triedColon = std::string_view::npos;
    for (std::size_t at = s.find(marker); at != std::string_view::npos; at = s.find(marker, at + 1)) {
        const std::size_t from = at + marker.size();
        // The colon found for an earlier marker still is the first after this one.
        if (!colonKnown || colon == std::string_view::npos || colon < from) {
            colon = s.find(':', from);
            colonKnown = true;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        if (colon == from || colon == triedColon) continue;
        triedColon = colon;
        std::size_t start = colon + 1;
        while (start < s.size() && isSpace(s[start])) ++start;
        if (start == s.size()) {
            // Only white space after the colon: the last character alone, unless it breaks the line.
            if (s.size() > colon + 1 && s.back() != '\n') return std::string(1, s.back());
            continue;
        }
        if (lastBreak != std::string_view::npos && lastBreak >= start) continue;
        return std::string(s.substr(start));
    }
    return std::nullopt;
}

}  // namespace

std::string describeDeferredRun(const vondi::ChatDeliverySelection& delivery) {
    if (std::holds_alternative<vondi::ChatDeliveryFileIndex>(delivery)) return "once every file has finished indexing";
    if (const auto* delay = std::get_if<vondi::ChatDeliveryDelay>(&delivery)) {
        return "in " + std::to_string(delay->delay.value) + " " + std::string(delay->delay.unit.wireValue());
    }
    return "when the current run finishes";
}

std::string extractRunErrorMessage(std::string_view error) {
    if (auto detail = detailInBraces(error)) return *detail;
    if (error.find("Exception: Failed to") != std::string_view::npos) {
        if (auto rest = afterFailedTo(error)) return *rest;
    }
    static constexpr std::string_view client = "ClientException: ";
    if (error.find("ClientException:") != std::string_view::npos) {
        if (const std::size_t at = error.find(client); at != std::string_view::npos) {
            return std::string(error.substr(0, at)) + std::string(error.substr(at + client.size()));
        }
    }
    return std::string(error);
}

}  // namespace quillory
