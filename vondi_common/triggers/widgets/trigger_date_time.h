#pragma once

// A trigger's time as the user's locale writes it: short date, a blank, time of day.

#include <string>

namespace vondi {

class DateTime;

// locale and timeZone: ICU names; empty takes the user's default.
std::string formatTriggerDateTime(const DateTime& time, const std::string& locale = {},
                                  const std::string& timeZone = {});

}  // namespace vondi
