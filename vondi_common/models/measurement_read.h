#pragma once

// Reading helpers shared by the provenance records and the line-item
// side records; internal to the records library.

#include "vondi_common/models/json_read.h"

#include <string>
#include <vector>

namespace vondi::measurement_read {

// Null or absent gives an empty list; a list gives its text elements in
// order, others dropped; any other value raises TypeError.
std::vector<std::string> textElements(const Json& map, const std::string& key);
std::vector<std::string> textElements(MemberRef member);

}  // namespace vondi::measurement_read
