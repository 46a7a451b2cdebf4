#pragma once

// Opens an address in the user's browser; completes once it has been handed
// over and fails when it cannot be opened. The integrations page hands it on
// unchanged to the cards that sign in to an outside system.

#include "engine/async/future.h"

#include <functional>
#include <string>

namespace vondi {

using UrlOpener = std::function<engine::Future<void>(std::string url)>;

}  // namespace vondi
