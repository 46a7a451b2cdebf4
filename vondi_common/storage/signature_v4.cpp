/*
 * Turns a request into a canonical text, hashes that into a string to sign, and signs it with a
 * key derived from the secret, date, region and service. Both authorizationHeader and
 * presignedQuery run this same chain and differ in where the result travels. The functions keep no
 * state, so a caller must pass the same time, region and service throughout, and must send the
 * headers and query that were signed.
 */
#include "vondi_common/storage/signature_v4.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/utils/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace vondi::sigv4 {

namespace {

// Leading and trailing blanks go; runs of blanks inside become one.
std::string trimmedValue(std::string_view value) {
    std::string out;
    bool blank = false;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered here and written when a later character arrives, so
            // trailing ones vanish; leading ones are not even remembered because out is still
            // empty. " a  b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// Names lower-cased and sorted; values of a repeated name joined by ',' in their order.
std::vector<std::pair<std::string, std::string>> canonicalHeaders(const Request& request) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, value] : request.headers) {
        const std::string lower = vondi::lowerAscii(name);
        // Merging by lower-cased name leaves each name once, which keeps the header block and the
        // signed name list in step, as both are built from this result.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == lower; });
        if (it == out.end()) {
            out.emplace_back(lower, trimmedValue(value));
        } else {
            it->second += "," + trimmedValue(value);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

std::string canonicalQuery(const std::vector<std::pair<std::string, std::string>>& query) {
    std::vector<std::pair<std::string, std::string>> encoded;
    encoded.reserve(query.size());
    // Encoding comes before sorting because the order is that of the encoded bytes: "/" sorts
    // after "-" when raw, but as "%2F" it sorts before. Equal names are then ordered by value, and
    // an empty value still yields "name=".
    for (const auto& [name, value] : query) encoded.emplace_back(uriEncode(name, false), uriEncode(value, false));
    std::sort(encoded.begin(), encoded.end());
    std::string out;
    for (const auto& [name, value] : encoded) {
        if (!out.empty()) out.push_back('&');
        out.append(name).append("=").append(value);
    }
    return out;
}

}  // namespace

std::string uriEncode(std::string_view text, bool keepSlash) {
    if (!keepSlash) return percentEncode(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t start = 0;;) {
        const std::size_t slash = text.find('/', start);
        // On the last piece slash is npos, and the huge count is clamped by substr to the end of
        // the text. "a b/c" gives "a%20b/c"; empty pieces are kept, so leading and doubled slashes
        // survive.
        out += percentEncode(text.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

std::string amzDate(std::int64_t unixSeconds) {
    using namespace std::chrono;
    const sys_seconds time{seconds(unixSeconds)};
    // Rounds down rather than toward zero, so the clock part stays between 0 and 24 hours even
    // before 1970: -1 gives "19691231T235959Z".
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count());
}

// Takes the day from the first eight characters of amzDate, the same slice that signatureHex feeds
// into the key; the two must agree for the signature to verify.
std::string credentialScope(std::string_view amzDate, std::string_view region, std::string_view service) {
    return fmt::format("{}/{}/{}/aws4_request", amzDate.substr(0, 8), region, service);
}

std::string signedHeaderNames(const Request& request) {
    std::string out;
    for (const auto& [name, value] : canonicalHeaders(request)) {
        if (!out.empty()) out.push_back(';');
        out += name;
    }
    return out;
}

std::string canonicalRequest(const Request& request) {
    std::string headers;
    for (const auto& [name, value] : canonicalHeaders(request)) headers.append(name).append(":").append(value).append("\n");
    // Each header line already ends in a newline and the format adds another, which makes the
    // required blank line before the signed names. An empty path is signed as "/".
    return fmt::format("{}\n{}\n{}\n{}\n{}\n{}", request.method, request.canonicalUri.empty() ? "/" : request.canonicalUri,
                       canonicalQuery(request.query), headers, signedHeaderNames(request), request.payloadHash);
}

std::string stringToSign(std::string_view amzDate, std::string_view scope, std::string_view canonicalRequest) {
    return fmt::format("{}\n{}\n{}\n{}", algorithm, amzDate, scope,
                       identity::toHex(identity::sha256(canonicalRequest)));
}

std::string signatureHex(std::string_view secretAccessKey, std::string_view amzDate, std::string_view region,
                         std::string_view service, std::string_view stringToSign) {
    // Each HMAC result becomes the key of the next, so the order of date, region, service and the
    // closing literal is fixed. Only the final result is turned into hex.
    std::string key = identity::hmacSha256("AWS4" + std::string(secretAccessKey), amzDate.substr(0, 8));
    key = identity::hmacSha256(key, region);
    key = identity::hmacSha256(key, service);
    key = identity::hmacSha256(key, "aws4_request");
    return identity::toHex(identity::hmacSha256(key, stringToSign));
}

// Signs the request as given and adds nothing to it, so headers and payloadHash must be complete
// before the call; a header added later is not covered by the signature.
std::string authorizationHeader(const Credentials& credentials, const Request& request, std::string_view amzDate,
                                std::string_view region, std::string_view service) {
    const std::string scope = credentialScope(amzDate, region, service);
    const std::string toSign = stringToSign(amzDate, scope, canonicalRequest(request));
    return fmt::format("{} Credential={}/{},SignedHeaders={},Signature={}", algorithm, credentials.accessKeyId, scope,
                       signedHeaderNames(request),
                       signatureHex(credentials.secretAccessKey, amzDate, region, service, toSign));
}

std::string presignedQuery(const Credentials& credentials, Request request, std::string_view amzDate,
                           std::string_view region, std::string_view service, std::int64_t expiresSeconds) {
    // Both ends are allowed: 604800 passes, 604801 throws.
    if (expiresSeconds < 1 || expiresSeconds > maxPresignSeconds) {
        throw std::invalid_argument("A presigned address is valid for one second to seven days");
    }
    const std::string scope = credentialScope(amzDate, region, service);
    // request is a by-value copy, so the caller's payload hash and query stay unchanged.
    request.payloadHash = std::string(unsignedPayload);
    request.query.emplace_back("X-Amz-Algorithm", std::string(algorithm));
    request.query.emplace_back("X-Amz-Credential", credentials.accessKeyId + "/" + scope);
    request.query.emplace_back("X-Amz-Date", std::string(amzDate));
    request.query.emplace_back("X-Amz-Expires", std::to_string(expiresSeconds));
    if (!credentials.sessionToken.empty()) request.query.emplace_back("X-Amz-Security-Token", credentials.sessionToken);
    // Lists whatever request.headers holds, so whoever uses the address must send those headers
    // with the signed values.
    request.query.emplace_back("X-Amz-SignedHeaders", signedHeaderNames(request));
    // Taken once all the parameters above are in place, so the returned text matches the query
    // inside the canonical request. The signature is appended afterwards because it cannot cover
    // itself.
    const std::string query = canonicalQuery(request.query);
    const std::string toSign = stringToSign(amzDate, scope, canonicalRequest(request));
    return query + "&X-Amz-Signature=" + signatureHex(credentials.secretAccessKey, amzDate, region, service, toSign);
}

}  // namespace vondi::sigv4
