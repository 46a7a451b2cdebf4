/*
 * Parses the head of an HTTP request in one pass over the bytes received so far, so a caller can
 * repeat the call with a longer buffer while the result is incomplete. Checks run from the size
 * limit through the request line and headers to the decoding of path and query. The result turns
 * complete at the very end, after every check has passed.
 */
#include "vondi_common/identity/callback_request.h"

#include "vondi_common/identity/identity_crypto.h"

#include <stdexcept>

namespace vondi::identity {

// A parameter that is present without a value gives an empty string; nullopt means that the name
// does not occur.
std::optional<std::string> CallbackRequest::queryValue(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

namespace {

bool isTokenChar(char c) {
    return (c >= 'A' && c <= 'Z');
}

bool validTarget(std::string_view target) {
    if (target.empty() || target[0] != '/') return false;
    for (unsigned char c : target) {
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    return true;
}

// The second argument must already be in lower case, since only text is folded.
bool lowerEquals(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

CallbackParseResult parseCallbackRequest(std::string_view bytes) {
    CallbackParseResult result;
    const auto end = bytes.find("\r\n\r\n");
    // The limit includes the four bytes of the terminator: one found at 8188 ends the head at
    // exactly 8192 and is accepted, one at 8189 is refused.
    if (end == std::string_view::npos || end + 4 > maxCallbackHeadBytes) {
        result.status = bytes.size() >= maxCallbackHeadBytes ? CallbackParse::invalid : CallbackParse::incomplete;
        return result;
    }
    // Set in advance, so that each early return below reports a refusal.
    result.status = CallbackParse::invalid;
    const std::string_view head = bytes.substr(0, end);
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);

    const auto firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos || firstSpace == 0) return result;
    const auto secondSpace = line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos) return result;
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // Takes everything after the second space, so a further space in the line makes the version
    // comparison fail.
    const std::string_view version = line.substr(secondSpace + 1);
    for (char c : method) {
        if (!isTokenChar(c)) return result;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return result;
    if (!validTarget(target)) return result;

    // Header lines: only a body is refused; a GET with one is not a browser's callback.
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const auto next = rest.find("\r\n");
        const std::string_view header = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 2);
        const auto colon = header.find(':');
        if (colon == std::string_view::npos || colon == 0) return result;
        const std::string_view name = header.substr(0, colon);
        const std::string_view value = trimmed(header.substr(colon + 1));
        if (lowerEquals(name, "transfer-encoding")) return result;
        // The comparison is textual: "0" passes, while "00" or an empty value is refused.
        if (lowerEquals(name, "content-length") && value != "0") return result;
    }

    try {
        const auto question = target.find('?');
        result.request.path = percentDecode(target.substr(0, question), false);
        if (question != std::string_view::npos) {
            // The query is split before it is decoded, so an escaped separator stays inside its
            // value: "a=b%26c" is one pair, with the value "b&c".
            std::string_view query = target.substr(question + 1);
            while (!query.empty()) {
                const auto amp = query.find('&');
                const std::string_view pair = query.substr(0, amp);
                query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
                // Skips the gaps in queries such as "a=1&&b=2".
                if (pair.empty()) continue;
                // Only the first '=' separates: "k=a=b" gives the value "a=b".
                const auto eq = pair.find('=');
                std::string key = percentDecode(pair.substr(0, eq), true);
                std::string value = eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
                result.request.query.emplace_back(std::move(key), std::move(value));
            }
        }
    } catch (const std::invalid_argument&) {
        // Drops the path and the pairs decoded before the bad escape, so an invalid result carries
        // no partial request.
        result.request = {};
        return result;
    }
    result.request.method = std::string(method);
    result.status = CallbackParse::complete;
    return result;
}

}  // namespace vondi::identity
