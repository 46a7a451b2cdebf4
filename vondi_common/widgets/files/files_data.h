#pragma once

// What a host screen hands to the file browser, one entry per listed record.

#include "vondi_common/models/model_fwd.h"

#include <memory>
#include <variant>

namespace vondi {

// One row of the file browser.
struct FilesEntry {
    // The wrapped record: an assessment file, a photo, or another item that
    // the browser shows with neutral fallbacks.
    using Item = std::variant<AssessmentFilePtr, AssessmentImagePtr, std::shared_ptr<const void>>;

    Item item;
};

}  // namespace vondi
