#include "vondi_common/remote_ui/remote_ui_readers.h"

#include <algorithm>
#include <cctype>

namespace vondi::remote_ui {

namespace {

std::string upperWord(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimBlank(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool isOneOf(const std::string& word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

std::optional<double> numberValue(const RemoteUiDataSource& source, const RemoteUiPath& path) {
    if (auto real = source.real(path)) return real;
    if (auto integer = source.integer(path)) return static_cast<double>(*integer);
    return std::nullopt;
}

std::optional<std::string> rowText(const RemoteUiDataSource& source, std::size_t i,
                                           const std::vector<std::string>& keys) {
    std::string joined;
    bool any = false;
    for (const std::string& key : keys) {
        const RemoteUiPath path{"data", i, key};
        std::optional<std::string> text = source.text(path);
        if (!text) {
            if (auto number = numberValue(source, path)) text = remoteUiNumberText(*number);
        }
        if (!text) continue;
        const std::string_view kept = trimBlank(*text);
        if (kept.empty()) continue;
        if (any) joined += " \u00B7 ";
        joined += kept;
        any = true;
    }
    if (!any) return std::nullopt;
    return joined;
}

std::string humanizeKey(std::string_view key) {
    std::string spaced;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (c == '_') {
            spaced += ' ';
            continue;
        }
        if (c >= 'A' && c <= 'Z' && i > 0) {
            const char before = key[i - 1];
            if ((before >= 'a' && before <= 'z') || (before >= '0' && before <= '9')) spaced += ' ';
        }
        spaced += c;
    }
    const std::string_view text = trimBlank(spaced);
    if (text.empty()) return std::string(key);
    std::string out(text);
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    for (std::size_t i = 1; i < out.size(); ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

std::optional<char32_t> namedIcon(std::optional<std::string_view> name) {
    if (!name) return std::nullopt;
    static const std::pair<std::string_view, char32_t> icons[] = {
        {"listTree", 0xE408}, {"clipboardCheck", 0xE219}, {"images", 0xE5C4}, {"image", 0xE0F6},
        {"triangleAlert", 0xE193}, {"bookOpenCheck", 0xE381}, {"ruler", 0xE14B}, {"network", 0xE125},
        {"shieldCheck", 0xE1FF}, {"fileText", 0xE0CC}, {"list", 0xE106}, {"circleDot", 0xE345}};
    const std::string_view wanted = trimBlank(*name);
    for (const auto& [iconName, codePoint] : icons) {
        if (iconName == wanted) return codePoint;
    }
    return std::nullopt;
}

std::optional<Argb> statusTone(const AppSemanticColors& palette, std::string_view status) {
    const std::string word = upperWord(status);
    if (isOneOf(word, {"SUCCEEDED", "COMPLETED", "DONE", "ACCEPTED"})) return palette.statusDone;
    if (isOneOf(word, {"IN_PROGRESS", "RUNNING", "PROCESSING"})) return palette.statusReview;
    if (isOneOf(word, {"FAILED", "BLOCKED", "REJECTED"})) return palette.statusBlocked;
    if (word == "CANCELLED") return palette.statusNeutral;
    if (isOneOf(word, {"PENDING", "OPEN", "TODO"})) return palette.statusPending;
    return std::nullopt;
}

std::optional<Argb> priorityTone(const AppSemanticColors& palette, std::string_view priority) {
    const std::string word = upperWord(priority);
    if (isOneOf(word, {"URGENT", "CRITICAL", "HIGH"})) return palette.severityHigh;
    if (word == "MEDIUM") return palette.severityMedium;
    if (word == "LOW") return palette.severityLow;
    return std::nullopt;
}

bool isSettledStatus(std::string_view status) {
    return isOneOf(upperWord(status), {"SUCCEEDED", "COMPLETED", "DONE", "ACCEPTED", "CANCELLED"});
}

}  // namespace vondi::remote_ui
