/*
 * Builds backend addresses from path segments and query pairs, and inspects or strips finished
 * URLs. apiUrl encodes each part before joining, so separators inside a value cannot change the
 * structure. Redaction and the credential check judge parameter names by one shared test, and
 * signedUrlObject relies on that check to decide whether to shorten a URL.
 */
#include "vondi_common/api/api_url.h"

#include "engine/router/location.h"
#include "vondi_common/config/config.h"

#include <glib.h>

#include <algorithm>
#include <stdexcept>

namespace vondi {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
}

// Markers match anywhere in the lowercased name, so "apiKey" counts, and so does "author" because
// of "auth". "code" and "sig" must be the whole name, otherwise "zipcode" and "design" would
// match.
bool looksLikeCredential(std::string_view name) {
    std::string n = lower(name);
    for (const char* marker : {"token", "key", "secret", "password", "passwd", "pwd", "signature", "auth",
                               "credential", "session", "cookie", "jwt"}) {
        if (n.find(marker) != std::string::npos) return true;
    }
    return n == "code" || n == "sig";
}

}  // namespace

std::string percentEncode(std::string_view text) { return engine::encodeComponent(text); }

// Splits at spaces before encoding, so the added plus signs are not encoded themselves: "a b c"
// becomes "a+b+c".
std::string formEncode(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text.find(' ', start);
        out += percentEncode(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        out += '+';
        start = space + 1;
    }
    return out;
}

std::string apiUrl(const std::vector<std::string>& segments, const QueryParameters& query, QueryEncoding encoding) {
    const auto encode = encoding == QueryEncoding::form ? formEncode : percentEncode;
    // Trailing slashes are dropped so that joining with "/go-api/" does not double them.
    std::string url = Config::goRestUrl();
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += "/go-api/";
    bool first = true;
    for (const auto& segment : segments) {
        // Empty, "." and ".." cannot be one segment: the HTTP layer decodes "%2E"
        // and resolves dot segments, so they would address another resource.
        if (segment.empty() || segment == "." || segment == "..") {
            throw std::invalid_argument("path segment \"" + segment + "\" cannot be part of an API address");
        }
        if (!first) url += '/';
        first = false;
        // Segments are percent-encoded even in form mode, because a plus sign stands for a space
        // only in a query.
        url += percentEncode(segment);
    }
    char separator = '?';
    for (const auto& [name, value] : query) {
        url += separator;
        separator = '&';
        url += encode(name);
        url += '=';
        url += encode(value);
    }
    return url;
}

std::optional<std::string> urlOrigin(std::string_view url) {
    std::string text(url);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    std::optional<std::string> origin;
    if (scheme && host && *host) {
        std::string s = lower(scheme);
        int port = g_uri_get_port(uri);
        // Filling in the default port makes an https URL without a port equal to one with 443.
        // Other schemes without a port get -1, which still compares equal among themselves.
        if (port < 0) port = s == "https" ? 443 : s == "http" ? 80 : -1;
        origin = s + "://" + lower(host) + ":" + std::to_string(port);
    }
    // scheme and host point into uri, so origin must be built before this release.
    g_uri_unref(uri);
    return origin;
}

// Works on the text instead of a parsed URI, so a URL the parser would reject is still processed.
// For example, "?a=1&Token=x" becomes "?a=1&Token=REDACTED", with order and spelling kept.
std::string redactUrl(std::string_view url) {
    std::string text(url);
    // User information ("user:password@") never belongs in a log.
    std::size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string::npos) {
        std::size_t authorityStart = schemeEnd + 3;
        std::size_t authorityEnd = text.find_first_of("/?#", authorityStart);
        if (authorityEnd == std::string::npos) authorityEnd = text.size();
        // Takes the last "@" before the path, so a password that contains "@" is replaced whole.
        std::size_t at = text.rfind('@', authorityEnd);
        if (at != std::string::npos && at >= authorityStart) {
            text.replace(authorityStart, at - authorityStart, "REDACTED");
        }
    }
    std::size_t question = text.find('?');
    if (question == std::string::npos) return text;
    std::size_t hash = text.find('#', question);
    std::string fragment = hash == std::string::npos ? "" : text.substr(hash);
    std::string query = text.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
    std::string out = text.substr(0, question + 1);
    std::size_t start = 0;
    bool first = true;
    // The <= lets an empty last piece through, so the trailing "&" of "a=1&" survives.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string piece = query.substr(start, end - start);
        if (!first) out += '&';
        first = false;
        std::size_t eq = piece.find('=');
        std::string name = piece.substr(0, eq);
        // Only the test uses the decoded name: "%74oken" is recognised as "token" but written back
        // as it came. Decoding returns null on a bad escape, and then the raw name is tested.
        gchar* decoded = g_uri_unescape_string(name.c_str(), nullptr);
        bool secret = looksLikeCredential(decoded ? decoded : name);
        g_free(decoded);
        out += secret && eq != std::string::npos ? name + "=REDACTED" : piece;
        start = end + 1;
    }
    return out + fragment;
}

bool urlCarriesCredentials(std::string_view url) {
    const std::string text(url);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return false;
    bool carries = g_uri_get_userinfo(uri) != nullptr;
    if (const char* query = g_uri_get_query(uri); query && !carries) {
        GUriParamsIter iter;
        g_uri_params_iter_init(&iter, query, -1, "&", G_URI_PARAMS_NONE);
        gchar* name = nullptr;
        gchar* value = nullptr;
        // Each step hands over newly allocated strings, already decoded, so both are freed every
        // round, after the name has been tested.
        while (!carries && g_uri_params_iter_next(&iter, &name, &value, nullptr)) {
            carries = name && looksLikeCredential(name);
            g_free(name);
            g_free(value);
            name = value = nullptr;
        }
    }
    g_uri_unref(uri);
    return carries;
}

// Gives one stable string for an object whose signature changes: "/a.png?sig=1" and "/a.png?sig=2"
// on the same host give the same result. User information, query and fragment are dropped, while a
// URL without credentials comes back untouched, query included.
std::string signedUrlObject(std::string_view url) {
    if (!urlCarriesCredentials(url)) return std::string(url);
    const std::string text(url);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::string(url);
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    std::string out = lower(scheme ? scheme : "") + "://" + lower(host ? host : "");
    // Unlike urlOrigin, this adds a port only when the URL names one.
    if (const int port = g_uri_get_port(uri); port > 0) out += ":" + std::to_string(port);
    out += g_uri_get_path(uri);
    g_uri_unref(uri);
    return out;
}

}  // namespace vondi
