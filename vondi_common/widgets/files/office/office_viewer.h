#pragma once

// A hosted document viewer that can show a stored office file, and the
// resolver that asks for them by the file's name.

#include "engine/async/future.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <functional>
#include <string>
#include <vector>

namespace vondi {

class Json;

struct OfficeViewer {
    OfficeViewerProvider provider = OfficeViewerProvider::microsoft;
    std::string url;

    // "Microsoft", "Google".
    std::string label() const { return officeViewerProviderLabel(provider); }

    // A list's objects in order, duplicates kept; unknown providers and addresses the client
    // does not open are skipped. A `provider` or `url` that is neither a string nor absent
    // fails the whole list (TypeError); anything but a list gives none.
    static std::vector<OfficeViewer> listFromJson(const Json& value);
};

using OfficeViewerResolver = std::function<engine::Future<std::vector<OfficeViewer>>(std::string fileName)>;

}  // namespace vondi
