#pragma once

// Pieces of the assessment file's reader for readers that take only some of
// a file's members (a records reply's list): the same rules, not copies.

#include "vondi_common/utils/ordered_map.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vondi {

// The speaker labels of a file from their JSON text; anything malformed gives none.
OrderedMap<std::int64_t, std::string> speakerLabelsFromText(std::string_view text);
// A member the file's reader reads.
bool isAssessmentFileMember(std::string_view name);

}  // namespace vondi
