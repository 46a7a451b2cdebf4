#pragma once

// How the product mounts the Ovrin module: under "/ovrin", embedded, its
// chrome painted with the appearance preferences' gradient. The route table,
// the app bar and the drawer share it.

#include <string_view>

namespace ovrin {
struct OvrinConfig;
}

namespace quillory {

const ovrin::OvrinConfig& ovrinConfig();

// The module's base path or a location below it.
bool isOvrinLocation(std::string_view location);

}  // namespace quillory
