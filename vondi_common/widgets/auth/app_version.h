#pragma once

// The application's version name as the package information gives it: the
// one this build was made with. Tests replace the source (a failing one, an
// empty one) to see what the screens do.

#include "engine/async/future.h"

#include <functional>
#include <string>

namespace vondi {

using AppVersionSource = std::function<engine::Future<std::string>()>;

// The current source's answer; by default the build's version name.
engine::Future<std::string> loadAppVersionName();

// Replaces the source; null restores the build's.
void setAppVersionSource(AppVersionSource source);

}  // namespace vondi
