#pragma once

// The time of day or the date of an instant as the user's locale writes it
// ("14:05", "2:05 PM"), through ICU: the locale comes from the environment the user
// set, not from the process's C locale.

#include <cstdint>
#include <string>

namespace vondi {

// locale and timeZone: ICU names; empty takes the user's default.
std::string localTimeOfDay(std::int64_t millisSinceEpoch, const std::string& locale = {},
                           const std::string& timeZone = {});
// The date part in full, in the locale's words ("Monday, 5 January 2026").
std::string localFullDate(std::int64_t millisSinceEpoch, const std::string& locale = {},
                          const std::string& timeZone = {});

}  // namespace vondi
