/*
 * Turns a JSON number into a signed 64-bit integer, handling unsigned, signed and real storage in
 * turn.
 */
#include "vondi_common/models/chat/chat_call_numbers.h"

#include "vondi_common/utils/big_int.h"

#include <limits>

namespace vondi {

std::optional<std::int64_t> truncatedWholeNumber(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Compared while still unsigned: 9223372036854775808 is one past the signed maximum and
        // gives none.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number_float()) return std::nullopt;
    return truncateToInt64(value.get<double>());
}

}  // namespace vondi
