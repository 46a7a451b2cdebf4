#pragma once

// The device's time zone as an IANA name (Pacific/Auckland), or as a fixed
// offset text when no name can be found.

#include "engine/async/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// From TZ, then the target of the zone link, then the current offset; never empty.
std::string resolveIanaTimezone();
// The same with its inputs given: the value of TZ (none when unset) and the
// path that stands for "/etc/localtime".
std::string resolveIanaTimezone(const std::optional<std::string>& tzValue, const std::string& localtimePath);

// A zone name from a TZ value (":" and zoneinfo paths allowed), or "" when it
// names none (POSIX rules such as EST5EDT are not taken).
std::string normalizeTzEnvValue(const std::optional<std::string>& value);

// The zone a path below a "zoneinfo/" folder names ("posix/" and "right/"
// dropped), or "".
std::string ianaZoneFromZoneinfoPath(std::string_view path);

// Whether the text has the form of a zone name: segments of ASCII letters,
// digits, "+", "_" and "-" joined by single "/", the first starting with a
// letter, and either a "/" in it or exactly "UTC" or "GMT".
bool isIanaZoneName(std::string_view name);

// "UTC+05:45", "UTC-03:30": the offset's whole minutes.
std::string utcOffsetSpec(engine::Duration offset);

}  // namespace vondi
