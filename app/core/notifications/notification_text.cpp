#include "app/core/notifications/notification_text.h"

#include "vondi_common/utils/text.h"

#include <glib.h>

#include <cstdint>
#include <chrono>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

namespace {

// Blanks and control characters never belong to an address; GLib would keep
// some of them (in a host, say), so they are refused before parsing.
bool hasBlankOrControl(std::string_view text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F) return true;
    }
    return false;
}

// RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
// (GLib's g_uri_peek_scheme would intern every scheme it sees, for good.)
bool hasScheme(std::string_view text) {
    if (text.empty() || !g_ascii_isalpha(text.front())) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return true;
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parseUri(const std::string& text) {
    // ENCODED keeps percent escapes as written, so the text form round-trips.
    return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

// The link search: a look-behind keeps the target of "[text](url)" out, which
// std::regex cannot express. \s is spelled out with the Unicode blanks so that
// a no-break space ends an address as an ordinary one does.
constexpr const char* kBareUrlPattern =
    "(?<!\\]\\()\\b((?:https?:\\/\\/|www\\.)"
    "[^\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}<>()]+"
    "|[a-zA-Z0-9][a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}"
    "[^\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}<>()]*)";

// Whole Markdown links already in the text: "[text](target)".
constexpr const char* kMarkdownLinkPattern = "\\[[^\\[\\]]*\\]\\([^()]*\\)";

GRegex* compiled(const char* pattern) {
    GError* error = nullptr;
    GRegex* regex = g_regex_new(pattern, G_REGEX_OPTIMIZE, GRegexMatchFlags(0), &error);
    if (!regex) {
        // A fixed pattern: failing here is a programming error.
        std::string message = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::logic_error("bad link pattern: " + message);
    }
    return regex;
}

GRegex* bareUrlRegex() {
    static GRegex* const regex = compiled(kBareUrlPattern);
    return regex;
}

GRegex* markdownLinkRegex() {
    static GRegex* const regex = compiled(kMarkdownLinkPattern);
    return regex;
}

struct Span {
    std::size_t start;
    std::size_t end;
};

std::vector<Span> matches(GRegex* regex, const std::string& text, int group) {
    std::vector<Span> out;
    GMatchInfo* info = nullptr;
    g_regex_match_full(regex, text.c_str(), static_cast<gssize>(text.size()), 0, GRegexMatchFlags(0), &info,
                       nullptr);
    while (info && g_match_info_matches(info)) {
        gint start = -1;
        gint end = -1;
        if (g_match_info_fetch_pos(info, group, &start, &end) && start >= 0 && end > start) {
            out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end)});
        }
        if (!g_match_info_next(info, nullptr)) break;
    }
    g_match_info_free(info);
    return out;
}

// Inside the target of an earlier link: the last "](" at or before the start
// has no ")" between it and the match.
bool insideLinkTarget(const std::string& text, std::size_t start) {
    const std::size_t opener = text.rfind("](", start);
    if (opener == std::string::npos) return false;
    return text.find(')', opener + 2) >= start;
}

bool isTrailingPunctuation(char c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
}

// The shown part of a new link: characters that would end the link text or
// start emphasis or code inside it get a backslash, so the address reads as written.
std::string escapeLinkText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '[' || c == ']' || c == '*' || c == '_' || c == '`' || c == '~') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::optional<std::string> parseSystemNotificationUri(std::string_view text) {
    const std::string_view candidate = vondi::trimAsciiWhitespace(text);
    if (candidate.empty() || hasBlankOrControl(candidate)) return std::nullopt;
    std::string source(candidate);
    if (!g_utf8_validate(source.data(), static_cast<gssize>(source.size()), nullptr)) return std::nullopt;
    if (!hasScheme(source)) source = "https://" + source;
    const UriPtr uri = parseUri(source);
    if (!uri) return std::nullopt;
    const std::string scheme = vondi::lowerAscii(g_uri_get_scheme(uri.get()));
    if (scheme == "mailto") {
        // An address needs something to write to.
        if (std::string_view(g_uri_get_path(uri.get())).empty()) return std::nullopt;
    } else if (scheme == "http" || scheme == "https") {
        // A web address without a host cannot be opened.
        const char* host = g_uri_get_host(uri.get());
        if (!host || !*host) return std::nullopt;
    } else {
        return std::nullopt;
    }
    gchar* form = g_uri_to_string(uri.get());
    std::string out = form ? form : "";
    g_free(form);
    // GLib decodes an escaped host ("%0D" becomes a carriage return): such an address is refused.
    if (out.empty() || hasBlankOrControl(out)) return std::nullopt;
    // Decoding can also make another address ("%2541" becomes "%41", read
    // again as "A"): only a text form that reads back as itself is opened.
    const UriPtr again = parseUri(out);
    if (!again) return std::nullopt;
    gchar* againForm = g_uri_to_string(again.get());
    const bool stable = againForm && out == againForm;
    g_free(againForm);
    if (!stable) return std::nullopt;
    return out;
}

std::string escapeMarkdownInline(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        switch (c) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '{':
        case '}':
        case '[':
        case ']':
        case '(':
        case ')':
        case '#':
        case '+':
        case '-':
        case '.':
        case '!':
        case '|':
        case '>':
            out.push_back('\\');
            break;
        default:
            break;
        }
        out.push_back(c);
    }
    return out;
}

std::string linkifyBareUrls(std::string_view message) {
    std::string text(message);
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        text = valid;
        g_free(valid);
    }
    const std::vector<Span> found = matches(bareUrlRegex(), text, 1);
    if (found.empty()) return text;
    const std::vector<Span> links = matches(markdownLinkRegex(), text, 0);

    std::string out;
    out.reserve(text.size() + found.size() * 16);
    std::size_t copied = 0;
    std::size_t linkIndex = 0;
    for (const Span& match : found) {
        while (linkIndex < links.size() && links[linkIndex].end <= match.start) ++linkIndex;
        const bool inExistingLink = linkIndex < links.size() && links[linkIndex].start <= match.start;
        const bool inAutolink = match.start > 0 && text[match.start - 1] == '<' && match.end < text.size() &&
                                text[match.end] == '>';
        if (inExistingLink || inAutolink || insideLinkTarget(text, match.start)) continue;

        std::size_t bodyEnd = match.end;
        while (bodyEnd > match.start && isTrailingPunctuation(text[bodyEnd - 1])) --bodyEnd;
        const std::string_view body(text.data() + match.start, bodyEnd - match.start);
        const std::optional<std::string> url = parseSystemNotificationUri(body);
        if (!url) continue;

        out.append(text, copied, match.start - copied);
        out += '[';
        out += escapeLinkText(body);
        out += "](";
        out += *url;
        out += ')';
        out.append(text, bodyEnd, match.end - bodyEnd);
        copied = match.end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

std::string systemNotificationMarkdown(const vondi::SystemNotification& notification) {
    // An untrimmed title would leave "**" unmatched and shown; an empty one
    // would show "****" (or a rule), so it is left out.
    const std::string_view title = vondi::trimAsciiWhitespace(notification.title);
    std::string out = title.empty() ? std::string() : "**" + escapeMarkdownInline(title) + "** ";
    if (notification.source == vondi::SystemNotificationSource::shareGranted) {
        out += escapeMarkdownInline(vondi::trimAsciiWhitespace(notification.message));
    } else {
        out += linkifyBareUrls(notification.message);
    }
    return out;
}

std::optional<std::string> systemNotificationTimestampLabel(std::optional<vondi::DateTime> createdAt,
                                                            vondi::DateTime now) {
    if (!createdAt) return std::nullopt;
    const auto age = now.difference(*createdAt);
    const std::int64_t minutes = std::chrono::duration_cast<std::chrono::minutes>(age).count();
    if (age.count() < 0 || minutes < 1) return "Just now";
    if (minutes < 60) return std::to_string(minutes) + "m ago";
    const std::int64_t hours = minutes / 60;
    if (hours < 24) return std::to_string(hours) + "h ago";
    const std::int64_t days = hours / 24;
    if (days < 7) return std::to_string(days) + "d ago";
    const vondi::DateTime::Day day = createdAt->toLocal().calendarDay();
    return std::to_string(day.day) + "/" + std::to_string(day.month) + "/" + std::to_string(day.year);
}

}  // namespace quillory
