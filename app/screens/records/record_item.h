#pragma once

// One voice record of the records list, built from its assessment file.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillory {

struct RecordItem {
    // The last segment of the storage key without its audio extension.
    std::string id;
    std::string storageKey;
    std::string assessmentFileId;
    vondi::AssessmentFilePtr assessmentFile;
    std::optional<std::string> transcriptJson;
    std::optional<std::string> summary;
    std::optional<std::int64_t> sizeBytes;
    std::optional<vondi::DateTime> createdAt;
    // The file's name, unless empty or exactly "Voice Recording".
    std::optional<std::string> title;
    std::optional<double> durationSec;

    // Never fails.
    static RecordItem fromAssessmentFile(const vondi::AssessmentFilePtr& file);

    // The title, else "Recording " and the first 8 characters of the id.
    std::string displayTitle() const;
};

}  // namespace quillory
