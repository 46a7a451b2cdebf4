#pragma once

#include "vondi_common/theme/appearance/linear_gradient.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class Ref;
}

namespace ovrin {

// How the module is mounted: under which base path, embedded in a host or on its own,
// and where its chrome gradient comes from.
struct OvrinConfig {
    std::string basePath{};
    // Embedded: the host provides sign-in, settings and profile.
    bool embedded = false;
    std::function<vondi::LinearGradient(const engine::Ref&)> gradientBuilder{};

    // The module path under the base path: resolve("/today") is "/ovrin/today" for "/ovrin".
    std::string resolve(std::string_view path) const;
};

}  // namespace ovrin
