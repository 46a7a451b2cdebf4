#pragma once

// The preview record of a project file or image, handed unchanged to the
// module's file preview.

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace vondi {

struct FilePreviewItem {
    std::string id;
    std::optional<std::string> name{};
    std::optional<std::string> description{};
    // The stored object and the record the file belongs to, as the server sent them.
    std::optional<Json> storedObject{};
    std::optional<Json> source{};
};

}  // namespace vondi
