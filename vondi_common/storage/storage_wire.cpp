/*
 * Turns raw HTTP replies into values or typed exceptions. The two identity-pool decoders pass
 * status, headers and body through identity::decodeServiceReply, then pick out the members they
 * need and refuse a reply that lacks one. Storage replies take a separate path: a 2xx status
 * returns without a look at the body, while another status has its XML error text searched for a
 * code and a message, which are checked or cut down before they are thrown. The functions share no
 * state.
 */
#include "vondi_common/storage/storage_wire.h"

#include "vondi_common/identity/identity_wire.h"
#include "vondi_common/identity/identity_client.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

namespace vondi {

// The base class is initialised before the members, so code and message are still intact while the
// what() text is formatted; they are moved from afterwards.
StorageServiceException::StorageServiceException(int status, std::string code, std::string message)
    : std::runtime_error(fmt::format("Storage service error {} ({}): {}", code, status, message)),
      status_(status),
      code_(std::move(code)),
      message_(std::move(message)) {}

namespace storage_wire {

namespace {

// Error texts are short; a longer one is cut rather than carried whole.
constexpr std::size_t maxErrorText = 200;

// Callers pass fixed descriptions, so no value from the reply gets into the exception text.
[[noreturn]] void malformed(std::string_view what) {
    throw IdentityException("InvalidResponseException", fmt::format("The identity pool sent {}", what));
}

// An empty string counts as missing, so a caller can rely on a non-empty result.
std::string requiredText(const Json& object, std::string_view key, std::string_view what) {
    auto text = identity::textMember(object, key);
    if (!text || text->empty()) malformed(what);
    return std::move(*text);
}

// The text between <tag> and </tag> at the top of the error document (no attributes, no nesting).
std::optional<std::string> elementText(std::string_view body, std::string_view tag) {
    const std::string open = fmt::format("<{}>", tag);
    const std::string close = fmt::format("</{}>", tag);
    const auto start = body.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const auto from = start + open.size();
    // The search starts after the opening tag; a stray closing tag earlier in the body cannot make
    // the length wrap around.
    const auto end = body.find(close, from);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(body.substr(from, end - from));
}

// Only printable ASCII survives, and at most maxErrorText of it.
std::string plainText(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (out.size() >= maxErrorText) break;
        // Line breaks and the bytes of multi-byte UTF-8 characters fail this test whether char is
        // signed or not.
        if (c >= 0x20 && c < 0x7F) out.push_back(c);
    }
    return out;
}

// "NoSuchKey" passes; "No Such Key" fails on its space, and the caller falls back to the status.
bool isCode(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string decodeIdentityIdReply(int status, const std::map<std::string, std::string>& headers,
                                  std::string_view body) {
    const Json reply = identity::decodeServiceReply(status, headers, body);
    return requiredText(reply, "IdentityId", "no identity id");
}

PoolCredentials decodeCredentialsReply(int status, const std::map<std::string, std::string>& headers,
                                       std::string_view body) {
    const Json reply = identity::decodeServiceReply(status, headers, body);
    const Json* credentials = reply.findMember("Credentials");
    if (!credentials || !credentials->is_object()) malformed("no credentials");
    PoolCredentials out;
    out.credentials.accessKeyId = requiredText(*credentials, "AccessKeyId", "credentials without a key id");
    out.credentials.secretAccessKey = requiredText(*credentials, "SecretKey", "credentials without a secret");
    out.credentials.sessionToken = requiredText(*credentials, "SessionToken", "credentials without a session token");
    const Json* expiration = credentials->findMember("Expiration");
    if (!expiration || !expiration->is_number()) malformed("credentials without an expiry");
    const double seconds = expiration->get<double>();
    // Beyond year 9999 (or before 1970) the number is not a time and must not overflow the conversion.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 253402300799.0) malformed("an invalid expiry");
    // The cast drops the fraction: 1700000000.9 becomes 1700000000, so the stored expiry is not
    // later than the one sent.
    out.expiration = static_cast<std::int64_t>(seconds);
    out.credentials.expiration = out.expiration;
    return out;
}

void checkStorageReply(int status, std::string_view body) {
    if (status >= 200 && status < 300) return;
    std::string code;
    if (auto text = elementText(body, "Code"); text && isCode(*text)) code = *text;
    // A 503 with an HTML body, for example, becomes "HTTP_503", so code() is not empty.
    if (code.empty()) code = fmt::format("HTTP_{}", status);
    std::string message;
    if (auto text = elementText(body, "Message")) message = plainText(*text);
    if (message.empty()) message = fmt::format("The storage service answered with status {}", status);
    throw StorageServiceException(status, std::move(code), std::move(message));
}

}  // namespace storage_wire

}  // namespace vondi
