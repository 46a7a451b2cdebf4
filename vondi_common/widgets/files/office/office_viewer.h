#pragma once

// A hosted document viewer that can show a stored office file, and the
// resolver that asks for them by the file's name.

#include "engine/async/future.h"

#include <functional>
#include <string>
#include <vector>

namespace vondi {

struct OfficeViewer {
    std::string provider;
    std::string label;
    std::string url;
};

using OfficeViewerResolver = std::function<engine::Future<std::vector<OfficeViewer>>(std::string fileName)>;

}  // namespace vondi
