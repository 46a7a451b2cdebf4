/*
 * Decodes the middle part of a three-part token into a JSON object and derives expiry times from
 * its claims. Every public method goes through parseToken, directly or by way of
 * getExpirationTime, and nothing is cached, so each call decodes the token again. An unreadable
 * token becomes an empty optional there, which the callers turn into their own fallback.
 */
#include "vondi_common/utils/jwt_utils.h"

#include <glib.h>

#include <algorithm>

namespace vondi {

namespace {

// base64url (padded to a multiple of four) to bytes; none when the text is not base64url.
std::optional<std::string> decodeBase64Url(std::string text) {
    // Maps the URL alphabet to the standard one that GLib decodes. A '+' or '/' already in the
    // input is refused, as neither belongs to base64url.
    for (char& c : text) {
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        } else if (!g_ascii_isalnum(c) && c != '=') {
            return std::nullopt;
        }
    }
    while (text.size() % 4 != 0) text += '=';
    // Padding only at the end.
    const auto firstPad = text.find('=');
    if (firstPad != std::string::npos && text.find_first_not_of('=', firstPad) != std::string::npos) return std::nullopt;
    // At most two padding characters are valid. A text of 5 characters would need three to reach
    // 8, so it is refused here, while one of 6 gets two and passes.
    if (text.size() - (firstPad == std::string::npos ? text.size() : firstPad) > 2) return std::nullopt;
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    // The bytes may contain zeros, so the length comes from the decoder. The buffer belongs to
    // GLib's allocator and is released with g_free once copied.
    std::string decoded(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return decoded;
}

}  // namespace

std::optional<Json> JwtUtils::parseToken(const std::optional<std::string>& token) {
    try {
        if (!token || token->empty()) return std::nullopt;
        const auto& t = *token;
        const auto first = t.find('.');
        if (first == std::string::npos) return std::nullopt;
        const auto second = t.find('.', first + 1);
        // Exactly two dots are required; the parts before and after the payload are not looked at.
        if (second == std::string::npos || t.find('.', second + 1) != std::string::npos) return std::nullopt;
        auto payload = decodeBase64Url(t.substr(first + 1, second - first - 1));
        if (!payload || !g_utf8_validate(payload->data(), static_cast<gssize>(payload->size()), nullptr)) {
            return std::nullopt;
        }
        Json json = Json::parse(*payload, nullptr, false);
        if (json.is_discarded() || !json.is_object()) return std::nullopt;
        return json;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<DateTime> JwtUtils::getExpirationTime(const std::string& token) {
    auto payload = parseToken(token);
    if (!payload) return std::nullopt;
    auto exp = payload->find("exp");
    // A fractional or textual "exp" counts as no expiry.
    if (exp == payload->end() || !exp->is_number_integer()) return std::nullopt;
    const std::int64_t seconds = exp->get<std::int64_t>();
    // Beyond this the microseconds would overflow; no real token gets there.
    if (seconds > 8640000000000 || seconds < -8640000000000) return std::nullopt;
    // At the largest accepted value the product is 8.64e18, still below the int64 maximum of about
    // 9.22e18.
    return DateTime::fromMicrosecondsSinceEpoch(seconds * 1000000, true);
}

engine::Duration JwtUtils::renewalMargin(const std::string& token) {
    const engine::Duration longest = engine::minutes(10);
    auto payload = parseToken(token);
    if (!payload) return longest;
    const Json* iat = payload->findMember("iat");
    const Json* exp = payload->findMember("exp");
    if (!iat || !exp || !iat->is_number_integer() || !exp->is_number_integer()) return longest;
    // A lifetime of 600 seconds gives a margin of 5 minutes. One of 3600 would give 30, so the cap
    // of 10 applies; the two meet at 20 minutes.
    const std::int64_t lifetime = exp->get<std::int64_t>() - iat->get<std::int64_t>();
    if (lifetime <= 0) return longest;
    // Half the life of a short-lived token: renewing it in its last 10 minutes
    // would renew it from the start, and its successor as well.
    return std::min(longest, std::chrono::duration_cast<engine::Duration>(std::chrono::seconds(lifetime)) / 2);
}

bool JwtUtils::isTokenExpired(const std::string& token) {
    auto expiry = getExpirationTime(token);
    if (!expiry) return true;
    // A token issued at 11:50 that expires at 12:00 counts as expired once 11:55 has passed.
    return DateTime::nowUtc().isAfter(expiry->subtract(renewalMargin(token)));
}

std::optional<engine::Duration> JwtUtils::getTimeUntilExpiration(const std::string& token) {
    auto expiry = getExpirationTime(token);
    if (!expiry) return std::nullopt;
    // The renewal margin is not taken off here, so a token that isTokenExpired already reports as
    // expired can still have minutes left.
    const auto left = expiry->difference(DateTime::nowUtc());
    return left.count() < 0 ? engine::Duration(0) : left;
}

}  // namespace vondi
