#pragma once

#include <nlohmann/json.hpp>

namespace vondi {

// Keeps key order and tells integers from doubles, as the wire forms need.
using Json = nlohmann::ordered_json;

}  // namespace vondi
