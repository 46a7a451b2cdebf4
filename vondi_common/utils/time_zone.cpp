/*
 * Finds a name for the device's time zone by trying sources in turn: the TZ value, the path the
 * zone link leads to, and last the current offset as text. Each of the first two answers with an
 * empty string when it has no name, which passes the question on. Names from both go through the
 * same form check, which does not ask whether such a zone exists.
 */
#include "vondi_common/utils/time_zone.h"

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/text.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vondi {

namespace {

bool zoneNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '_' ||
           c == '-';
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The zone link's final target, or "" when the file or a link in its chain is missing.
std::string resolvedLinkTarget(const std::string& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return "";
    return target.string();
}

}  // namespace

bool isIanaZoneName(std::string_view name) {
    if (name.empty() || !isLetter(name.front())) return false;
    // True just after a "/". It starts false because the check above has already refused a leading
    // "/".
    bool segmentStart = false;
    for (char c : name) {
        if (c == '/') {
            if (segmentStart) return false;  // "//"
            segmentStart = true;
            continue;
        }
        if (!zoneNameChar(c)) return false;
        segmentStart = false;
    }
    if (segmentStart) return false;  // a trailing "/"
    // A bare word counts only if it is UTC or GMT, so "EST5EDT" is refused though its characters
    // are all allowed.
    return name.find('/') != std::string_view::npos || name == "UTC" || name == "GMT";
}

std::string ianaZoneFromZoneinfoPath(std::string_view path) {
    constexpr std::string_view kFolder = "zoneinfo/";
    // The last such folder counts, whatever directories stand before it:
    // "/usr/share/zoneinfo/posix/Europe/Berlin" leaves "posix/Europe/Berlin", then
    // "Europe/Berlin".
    const auto at = path.rfind(kFolder);
    if (at == std::string_view::npos) return "";
    std::string_view rest = path.substr(at + kFolder.size());
    // Both prefixes are six characters long, so one removal serves either.
    if (rest.starts_with("posix/") || rest.starts_with("right/")) rest.remove_prefix(6);
    return isIanaZoneName(rest) ? std::string(rest) : "";
}

std::string normalizeTzEnvValue(const std::optional<std::string>& value) {
    std::string_view rest = trimWhitespace(value ? std::string_view(*value) : std::string_view());
    if (rest.starts_with(':')) rest.remove_prefix(1);
    if (rest.starts_with('/')) return ianaZoneFromZoneinfoPath(rest);
    return isIanaZoneName(rest) ? std::string(rest) : "";
}

std::string utcOffsetSpec(engine::Duration offset) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(offset).count();
    // The sign is taken off first, as the remainder of a negative count would be negative too. For
    // -12600 s, -210 minutes become 210, then 3 hours and 30 minutes.
    const long long m = minutes < 0 ? -static_cast<long long>(minutes) : static_cast<long long>(minutes);
    const long long hours = m / 60;
    const long long rest = m % 60;
    std::string out = offset.count() < 0 ? "UTC-" : "UTC+";
    if (hours < 10) out += '0';
    out += std::to_string(hours) + ":";
    if (rest < 10) out += '0';
    out += std::to_string(rest);
    return out;
}

std::string resolveIanaTimezone(const std::optional<std::string>& tzValue, const std::string& localtimePath) {
    if (std::string fromEnv = normalizeTzEnvValue(tzValue); !fromEnv.empty()) return fromEnv;
    // When the path is a plain copy and no link, its resolved path has no "zoneinfo/" folder, so
    // the offset decides.
    if (std::string fromLink = ianaZoneFromZoneinfoPath(resolvedLinkTarget(localtimePath)); !fromLink.empty()) {
        return fromLink;
    }
    return utcOffsetSpec(std::chrono::seconds(DateTime::now().timeZoneOffsetSeconds()));
}

std::string resolveIanaTimezone() {
    const char* tz = std::getenv("TZ");
    return resolveIanaTimezone(tz ? std::optional<std::string>(tz) : std::nullopt, "/etc/localtime");
}

}  // namespace vondi
