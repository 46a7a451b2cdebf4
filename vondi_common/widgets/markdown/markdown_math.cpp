// The math pre-pass. cmark-gfm's core claims "\" and "*" before any
// extension sees them, so formulas are found here, on the source, and handed
// to the parser as placeholders. Every scan is linear: each "$" or "\(" looks
// only as far as the next candidate closer, found from precomputed tables.
#include "vondi_common/widgets/markdown/markdown_blocks.h"
#include "vondi_common/widgets/markdown/markdown_placeholders.h"

#include <glib.h>

#include <algorithm>
#include <map>

namespace vondi {
namespace {

bool isBlankSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end && isBlankSpace(text[start])) ++start;
    while (end > start && isBlankSpace(text[end - 1])) --end;
    return std::string(text.substr(start, end - start));
}

// Leading columns of white space (a tab to the next multiple of 4).
int indentColumns(std::string_view line) {
    int columns = 0;
    for (char c : line) {
        if (c == ' ') ++columns;
        else if (c == '\t') columns += 4 - columns % 4;
        else break;
    }
    return columns;
}

bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return isBlankSpace(c); });
}

// A fence opener or closer: the fence character and run length, or 0.
std::pair<char, std::size_t> fenceOf(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (indent > 3 || indent >= line.size()) return {0, 0};
    const char c = line[indent];
    if (c != '`' && c != '~') return {0, 0};
    std::size_t run = 0;
    while (indent + run < line.size() && line[indent + run] == c) ++run;
    if (run < 3) return {0, 0};
    if (c == '`' && line.substr(indent + run).find('`') != std::string_view::npos) return {0, 0};
    return {c, run};
}

bool startsListItem(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i + 1 < line.size() && (line[i] == '-' || line[i] == '*' || line[i] == '+') && (line[i + 1] == ' ' || line[i + 1] == '\t')) {
        return true;
    }
    std::size_t digits = 0;
    while (i + digits < line.size() && digits < 10 && line[i + digits] >= '0' && line[i + digits] <= '9') ++digits;
    return digits > 0 && i + digits + 1 < line.size() && (line[i + digits] == '.' || line[i + digits] == ')') &&
           (line[i + digits + 1] == ' ' || line[i + digits + 1] == '\t');
}

GRegex* displayOpener() {
    static GRegex* regex = g_regex_new("^\\s*(\\$\\$|\\\\\\[)", G_REGEX_OPTIMIZE, G_REGEX_MATCH_NOTEMPTY, nullptr);
    return regex;
}

class Pass {
public:
    explicit Pass(MarkdownMathPass& out) : out_(out) {}

    std::string inlineMath(std::string source, std::string_view tex) {
        return add(std::move(source), trimmed(tex), false);
    }
    std::string displayMath(std::string source, std::string_view tex) { return add(std::move(source), trimmed(tex), true); }

    // One paragraph chunk (no blank lines): code spans kept, formulas and
    // literal asterisks found left to right.
    std::string chunk(std::string_view text) {
        const std::size_t n = text.size();
        // Next "\)" at or after each position, and the next line break.
        std::vector<std::size_t> nextClose(n + 1, std::string_view::npos), nextBreak(n + 1, n);
        for (std::size_t k = n; k-- > 0;) {
            nextClose[k] = (text[k] == '\\' && k + 1 < n && text[k + 1] == ')') ? k : nextClose[k + 1];
            nextBreak[k] = text[k] == '\n' ? k : nextBreak[k + 1];
        }
        // A backtick run of this length has no closer from here on.
        std::map<std::size_t, std::size_t> noCloserFrom;
        std::string result;
        result.reserve(n + 16);
        std::size_t i = 0;
        while (i < n) {
            const char c = text[i];
            const char before = i > 0 ? text[i - 1] : '\n';
            if (c == '`') {
                std::size_t run = 0;
                while (i + run < n && text[i + run] == '`') ++run;
                std::size_t close = std::string_view::npos;
                if (before != '\\') {
                    const auto known = noCloserFrom.find(run);
                    if (known == noCloserFrom.end() || known->second > i) {
                        std::size_t q = i + run;
                        while (q < n) {
                            if (text[q] != '`') {
                                ++q;
                                continue;
                            }
                            std::size_t r = 0;
                            while (q + r < n && text[q + r] == '`') ++r;
                            if (r == run) {
                                close = q;
                                break;
                            }
                            q += r;
                        }
                        if (close == std::string_view::npos) noCloserFrom[run] = i;
                    }
                }
                if (close == std::string_view::npos) {
                    result.append(text.substr(i, run));
                    i += run;
                } else {
                    result.append(text.substr(i, close + run - i));
                    i = close + run;
                }
                continue;
            }
            if (c == '$' && before != '\\') {
                if (const std::size_t end = dollarEnd(text, i); end != std::string_view::npos) {
                    result += inlineMath(std::string(text.substr(i, end - i)), text.substr(i + 1, end - i - 2));
                    i = end;
                    continue;
                }
            }
            if (c == '\\' && i + 1 < n && text[i + 1] == '(') {
                // The body is at least one character, on the line.
                const std::size_t close = i + 3 <= n ? nextClose[std::min(i + 3, n)] : std::string_view::npos;
                if (close != std::string_view::npos && close < nextBreak[i]) {
                    result += inlineMath(std::string(text.substr(i, close + 2 - i)), text.substr(i + 2, close - i - 2));
                    i = close + 2;
                    continue;
                }
            }
            if (c == '\\' && i + 1 < n) {
                // An escape keeps its character: "\*" and "\$" stay as written.
                result.append(text.substr(i, 2));
                i += 2;
                continue;
            }
            if (c == '*' && i + 1 < n && closesFactor(before) && opensFactor(text[i + 1])) {
                result += kLiteralAsterisk;
                ++i;
                continue;
            }
            result += c;
            ++i;
        }
        return result;
    }

private:
    static bool closesFactor(char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ')' || c == ']' || c == '}';
    }
    static bool opensFactor(char c) { return (c >= '0' && c <= '9') || c == '(' || c == '{' || c == '['; }

    // The end (past the closing "$") of inline dollar math opening at i, or npos.
    static std::size_t dollarEnd(std::string_view text, std::size_t i) {
        const std::size_t n = text.size();
        if (i + 1 >= n || isBlankSpace(text[i + 1])) return std::string_view::npos;
        std::size_t j = i + 1;
        while (j < n) {
            const char c = text[j];
            if (c == '\\') {
                if (j + 1 >= n || text[j + 1] == '\n') return std::string_view::npos;
                j += 2;
                continue;
            }
            if (c == '\n') return std::string_view::npos;
            if (c == '$') {
                // The body cannot hold an unescaped "$": this is the only closer.
                if (j == i + 1 || isBlankSpace(text[j - 1])) return std::string_view::npos;
                if (j + 1 < n && text[j + 1] >= '0' && text[j + 1] <= '9') return std::string_view::npos;
                return j + 1;
            }
            ++j;
        }
        return std::string_view::npos;
    }

    std::string add(std::string source, std::string tex, bool display) {
        const std::size_t index = out_.maths.size();
        out_.maths.push_back({std::move(tex), display});
        out_.sources.push_back(std::move(source));
        return markdownPlaceholder(index, display);
    }

    MarkdownMathPass& out_;
};

}  // namespace

std::string markdownPlaceholder(std::size_t index, bool display) {
    return std::string(display ? kDisplayOpen : kInlineOpen) + std::to_string(index) + std::string(kPlaceholderClose);
}

MarkdownMathPass extractMarkdownMath(std::string_view source) {
    MarkdownMathPass out;
    Pass pass(out);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(source.substr(start));
            break;
        }
        lines.push_back(source.substr(start, end - start));
        start = end + 1;
    }
    // Every line goes out with a line break; the one after the last is taken off at the end.
    std::string& text = out.text;
    text.reserve(source.size() + 16);
    std::string chunk;
    auto flush = [&] {
        if (chunk.empty()) return;
        chunk.pop_back();
        text += pass.chunk(chunk);
        text += '\n';
        chunk.clear();
    };
    auto keep = [&](std::string_view kept) {
        text.append(kept);
        text += '\n';
    };
    char fence = 0;
    std::size_t fenceLength = 0;
    bool indentedCode = false;
    bool previousBlank = true;
    bool listContext = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (fence) {
            const auto [c, run] = fenceOf(line);
            if (c == fence && run >= fenceLength && isBlankLine(line.substr(line.find(c) + run))) fence = 0;
            keep(line);
            continue;
        }
        if (isBlankLine(line)) {
            flush();
            keep(line);
            previousBlank = true;
            continue;
        }
        const int indent = indentColumns(line);
        if (indent >= 4 && (indentedCode || (previousBlank && !listContext && chunk.empty()))) {
            flush();
            indentedCode = true;
            keep(line);
            continue;
        }
        indentedCode = false;
        if (const auto [c, run] = fenceOf(line); c) {
            flush();
            fence = c;
            fenceLength = run;
            keep(line);
            previousBlank = false;
            continue;
        }
        const std::string owned(line);
        GMatchInfo* match = nullptr;
        if (g_regex_match(displayOpener(), owned.c_str(), static_cast<GRegexMatchFlags>(0), &match)) {
            int start = 0, end = 0;
            g_match_info_fetch_pos(match, 1, &start, &end);
            g_match_info_free(match);
            flush();
            const bool dollars = owned.compare(static_cast<std::size_t>(start), 2, "$$") == 0;
            const std::string_view closer = dollars ? "$$" : "\\]";
            std::string collected(line.substr(static_cast<std::size_t>(end)));
            std::string original(line);
            std::size_t j = i;
            while (collected.find(closer) == std::string::npos && j + 1 < lines.size()) {
                ++j;
                collected += '\n';
                collected.append(lines[j]);
                original += '\n';
                original.append(lines[j]);
            }
            if (const std::size_t cut = collected.find(closer); cut != std::string::npos) collected.resize(cut);
            // A paragraph of its own, at the opener's indent so it stays inside a list item.
            if (!text.empty() && !text.ends_with("\n\n")) text += '\n';
            text.append(line.substr(0, std::min<std::size_t>(static_cast<std::size_t>(start), 3)));
            text += pass.displayMath(std::move(original), collected);
            text += "\n\n";
            i = j;
            previousBlank = true;
            continue;
        }
        g_match_info_free(match);
        if (startsListItem(line)) listContext = true;
        else if (indent == 0 && previousBlank) listContext = false;
        chunk.append(line);
        chunk += '\n';
        previousBlank = false;
    }
    flush();
    if (!text.empty()) text.pop_back();
    return out;
}

}  // namespace vondi
