#pragma once

// Digests, MACs, randomness and encodings the identity client needs (OpenSSL
// and GLib underneath). Bytes travel as std::string.

#include <cstddef>
#include <string>
#include <string_view>

namespace vondi::identity {

std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
// Bytes from OpenSSL's secure random source; throws std::runtime_error when it fails.
std::string secureRandomBytes(std::size_t count);

std::string toHex(std::string_view bytes);
// Throws std::invalid_argument for odd length or a non-hex digit.
std::string fromHex(std::string_view hex);

std::string base64Encode(std::string_view bytes);
// Throws std::invalid_argument when the text is not standard base64.
std::string base64Decode(std::string_view text);
// RFC 4648 base64url without padding.
std::string base64UrlEncode(std::string_view bytes);
// Accepts missing padding; throws std::invalid_argument otherwise malformed.
std::string base64UrlDecode(std::string_view text);

// Percent-encodes everything but unreserved characters (RFC 3986).
std::string percentEncode(std::string_view text);
// Decodes %XX and, for form bodies and queries, "+" as a blank; throws std::invalid_argument for a bad escape.
std::string percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace vondi::identity
