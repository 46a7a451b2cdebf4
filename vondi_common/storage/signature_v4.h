#pragma once

// Signature Version 4 of the storage service: the canonical request, the
// string to sign, the derived key, and the two ways a request carries the
// result (the Authorization header, or the query of a presigned address).
// Nothing here logs; signatures and keys stay in the values returned.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi::sigv4 {

constexpr std::string_view algorithm = "AWS4-HMAC-SHA256";
constexpr std::string_view unsignedPayload = "UNSIGNED-PAYLOAD";
// The longest a presigned address may stay valid (seven days).
constexpr std::int64_t maxPresignSeconds = 604800;

struct Credentials {
    std::string accessKeyId;
    std::string secretAccessKey;
    // Empty for long-term keys.
    std::string sessionToken;
    // When temporary keys stop working, in Unix seconds; 0 for long-term keys.
    std::int64_t expiration = 0;
};

// One request as it is signed.
struct Request {
    std::string method;
    // The path exactly as sent (already URI-encoded).
    std::string canonicalUri;
    // Decoded names and values; the canonical form encodes and sorts them.
    std::vector<std::pair<std::string, std::string>> query;
    // The headers to sign, host included; names in any case.
    std::vector<std::pair<std::string, std::string>> headers;
    // Hex SHA-256 of the body, or UNSIGNED-PAYLOAD.
    std::string payloadHash;
};

// Encodes every byte but A-Z a-z 0-9 - _ . ~ as %XX (upper case); '/' stays when keepSlash.
std::string uriEncode(std::string_view text, bool keepSlash);
// "20130524T000000Z" for a time in Unix seconds.
std::string amzDate(std::int64_t unixSeconds);
// "20130524/us-east-1/s3/aws4_request"
std::string credentialScope(std::string_view amzDate, std::string_view region, std::string_view service);

// "host;range;x-amz-date": lower-case, sorted, without repeats.
std::string signedHeaderNames(const Request& request);
std::string canonicalRequest(const Request& request);
std::string stringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonicalRequest);
// Hex HMAC of stringToSign under the key derived from secret, date, region and service.
std::string signatureHex(std::string_view secretAccessKey, std::string_view amzDate, std::string_view region,
                         std::string_view service, std::string_view stringToSign);

// The Authorization header's value for request, which already carries
// x-amz-date (and the session token header when there is one).
std::string authorizationHeader(const Credentials& credentials, const Request& request, std::string_view amzDate,
                                std::string_view region, std::string_view service);

// The query string of a presigned address: request's own query plus the
// X-Amz-* parameters (the session token too), canonical order, then
// X-Amz-Signature. Only the host header is signed; the payload is unsigned.
// Throws std::invalid_argument when expiresSeconds is outside 1…7 days.
std::string presignedQuery(const Credentials& credentials, Request request, std::string_view amzDate,
                           std::string_view region, std::string_view service, std::int64_t expiresSeconds);

}  // namespace vondi::sigv4
