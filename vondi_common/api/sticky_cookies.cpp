/*
 * Remembers chosen cookies from replies and sends them back with later requests. store finds the
 * Set-Cookie header, storeFromSetCookie updates entries_ from it, and addTo writes the entries
 * into one Cookie header.
 */
#include "vondi_common/api/sticky_cookies.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <optional>

namespace vondi {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The first value of name in the header text: at the start or after a comma,
// optional white space, the name (any case), "=", then up to ";" or ",".
std::optional<std::string> findCookie(std::string_view text, std::string_view name) {
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        // A cookie can start only at the beginning or after a comma, since repeated headers are
        // joined by commas: in "a=1; Path=/,b=2" the name b is found after the comma and gives
        // "2".
        if (pos > 0 && text[pos - 1] != ',') continue;
        std::size_t at = pos;
        while (at < text.size() && isSpace(text[at])) ++at;
        // The extra 1 is for "="; this check also keeps the index below within the text.
        if (text.size() - at < name.size() + 1) continue;
        if (!equalsIgnoringAsciiCase(text.substr(at, name.size()), name) || text[at + name.size()] != '=') continue;
        std::size_t start = at + name.size() + 1;
        std::size_t end = text.find_first_of(";,", start);
        return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    }
    return std::nullopt;
}

}  // namespace

void StickyCookies::store(const std::map<std::string, std::string>& replyHeaders) {
    for (const auto& [name, value] : replyHeaders) {
        if (equalsIgnoringAsciiCase(name, "set-cookie")) {
            storeFromSetCookie(value);
            return;
        }
    }
}

void StickyCookies::storeFromSetCookie(std::string_view setCookie) {
    if (setCookie.empty()) return;
    for (const char* name : names) {
        auto value = findCookie(setCookie, name);
        if (!value) continue;
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; });
        // An empty value removes the cookie, while a name absent from the header leaves its entry
        // alone.
        if (value->empty()) {
            if (it != entries_.end()) entries_.erase(it);
        } else if (it != entries_.end()) {
            // Replaced in place, so the order of the cookies sent does not change.
            it->second = *value;
        } else {
            entries_.emplace_back(name, *value);
        }
    }
}

void StickyCookies::addTo(HeaderList& headers) const {
    if (entries_.empty()) return;
    for (const auto& [name, value] : headers) {
        // A Cookie header set by the caller wins; the stored cookies are not merged into it.
        if (equalsIgnoringAsciiCase(name, "Cookie")) return;
    }
    std::string cookie;
    for (const auto& [name, value] : entries_) {
        if (!cookie.empty()) cookie += "; ";
        cookie += name + "=" + value;
    }
    headers.emplace_back("Cookie", std::move(cookie));
}

}  // namespace vondi
