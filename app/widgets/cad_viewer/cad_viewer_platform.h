#pragma once

// Where the CAD drawing view's page comes from on this platform: the loopback
// server of the "assets/cad" folder.

#include "engine/async/future.h"

#include <string>

namespace quillory {

// The CAD page's address (its folder's origin and "/index.html"). Each view
// asks once, when it is made, and keeps the future.
engine::Future<std::string> resolveCadPageUrl();

}  // namespace quillory
