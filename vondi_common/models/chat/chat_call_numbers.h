#pragma once

// Whole numbers where a reply allows only numbers: integers, and reals to be
// truncated. A real with no 64-bit whole form (out of range, NaN) is
// unreadable, never cast.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>

namespace vondi {

// An integer as it is, another number truncated toward zero; none for any
// other value and for numbers beyond the 64-bit range.
std::optional<std::int64_t> truncatedWholeNumber(const Json& value);

}  // namespace vondi
