#pragma once

// Which file, page and annotations a source anchor leads to among the open
// assessment's files, and whether that file changed since the anchor was made.

#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/model_fwd.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quillory {

enum class SourceAnchorNavigationStatus {
    ready,             // found, and unchanged (or the change cannot be told)
    staleSource,       // found, but its content hash differs from the anchor's
    missingFile,       // no file of the assessment has the anchor's file id
    unsupportedImage,  // a mark on a photo that names no file
    unsupportedKind,   // the anchor has no kind
};

struct SourceAnchorNavigation {
    SourceAnchorNavigationStatus status = SourceAnchorNavigationStatus::unsupportedKind;
    // Set only for ready and staleSource.
    vondi::AssessmentFilePtr file;
    std::int64_t pageIndex = 0;
    std::set<std::string> annotationIds;
};

class SourceAnchorNavigator {
public:
    // The one instance every caller uses; it holds no state.
    static const SourceAnchorNavigator& instance();

    // files may hold null entries. Never fails.
    SourceAnchorNavigation resolve(const vondi::SourceAnchor& anchor,
                                   const std::vector<vondi::AssessmentFilePtr>& files) const;
};

}  // namespace quillory
