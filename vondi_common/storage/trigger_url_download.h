#pragma once

// Hands a download address to the desktop, which saves or opens it.

#include "engine/async/future.h"

#include <string>

namespace vondi {

// Opens url through the URL launcher; fails with "Could not open download
// URL" when the launcher refuses it or nothing can open it. The address is
// written to no log line (a signed one grants access).
engine::Future<void> triggerUrlDownload(std::string url);

}  // namespace vondi
