#include "app/services/api/server_path.h"

#include <glib.h>

#include <stdexcept>

namespace quillory {

namespace {

// The path part of a URI reference, still encoded.
std::string pathPart(std::string_view reference) {
    std::string text(reference);
    // Only the path is kept: cut the fragment and the query first, so that
    // whatever they hold cannot look like an authority.
    text = text.substr(0, text.find('#'));
    text = text.substr(0, text.find('?'));
    std::size_t start = 0;
    const std::size_t colon = text.find(':');
    const std::size_t slash = text.find('/');
    // "scheme:" comes before any "/"; a scheme begins with a letter.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash) && colon > 0 &&
        g_ascii_isalpha(text[0])) {
        bool scheme = true;
        for (std::size_t i = 1; i < colon; ++i) {
            const char c = text[i];
            if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') scheme = false;
        }
        if (scheme) start = colon + 1;
    }
    // "//authority" follows the scheme, or opens a scheme-relative reference.
    if (text.compare(start, 2, "//") == 0) {
        const std::size_t end = text.find('/', start + 2);
        start = end == std::string::npos ? text.size() : end;
    }
    return text.substr(start);
}

std::string percentDecoded(const std::string& piece) {
    gchar* decoded = g_uri_unescape_string(piece.c_str(), nullptr);
    if (!decoded) throw std::invalid_argument("a server path holds a malformed escape");
    std::string out(decoded);
    g_free(decoded);
    return out;
}

}  // namespace

std::vector<std::string> serverPathSegments(std::string_view reference) {
    const std::string part = pathPart(reference);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= part.size()) {
        std::size_t end = part.find('/', start);
        if (end == std::string::npos) end = part.size();
        std::string piece = percentDecoded(part.substr(start, end - start));
        if (!piece.empty() && piece != "." && piece != "..") segments.push_back(std::move(piece));
        start = end + 1;
    }
    return segments;
}

}  // namespace quillory
