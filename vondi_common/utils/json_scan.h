#pragma once

// Finding a part of a JSON text without parsing it, so that a long list can
// be read element by element. The text is still parsed afterwards: the scan
// only says where to look.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vondi {

struct JsonTextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Where the list under `key` of a root object lies in `text`; none when the
// text is not plainly such an object, or when in doubt (an escaped or
// repeated key, a member that is not a list, anything unbalanced), so the
// caller reads it whole.
std::optional<JsonTextSpan> findRootListMember(std::string_view text, std::string_view key);

}  // namespace vondi
