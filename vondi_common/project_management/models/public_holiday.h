#pragma once

// One public holiday of a working calendar.

#include "vondi_common/utils/json.h"

#include <string>

namespace vondi {

struct PublicHoliday {
    // "yyyy-MM-dd" when the server's text reads as a date; otherwise its text unchanged.
    std::string date;
    std::string name;
    std::string localName;
    bool observed = false;

    // TypeError for a non-object or a text member of another type.
    static PublicHoliday fromJson(const Json& json);
};

}  // namespace vondi
