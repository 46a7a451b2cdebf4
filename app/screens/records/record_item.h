#pragma once

// One voice record as the records screens show it, built from its assessment
// file: the file's fields, its processing state and the texts every screen
// derives from them.

#include "app/screens/records/shared_text.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quillory {

enum class RecordStatus { processing, completed, failed, unknown };

struct RecordItem {
    // The last segment of the storage key without its audio extension.
    std::string id;
    // Empty when the file has no stored object.
    std::string storageKey;
    std::string assessmentFileId;
    // Read only: the texts below share the file's own.
    vondi::AssessmentFilePtr assessmentFile;
    SharedText transcriptJson;
    SharedText summary;
    SharedText mindmap;
    std::optional<std::int64_t> sizeBytes;
    std::optional<vondi::DateTime> createdAt;
    RecordStatus status = RecordStatus::unknown;
    // The file's name, unless empty or exactly "Voice Recording".
    SharedText title;
    std::optional<std::int64_t> speakerCount;
    std::optional<double> durationSec;
    SharedText errorMessage;
    // Speaker number to the name users gave that speaker.
    std::map<std::int64_t, std::string> speakerLabels;

    // Never fails.
    static RecordItem fromAssessmentFile(const vondi::AssessmentFilePtr& file);
    // A key under "/records/" ending in .ogg, .m4a or .wav (any case).
    static bool isRecordFile(const vondi::AssessmentFilePtr& file);

    // The title, else "Recording " and the first 8 characters of the id.
    std::string displayTitle() const;
    // "Mar 5, 2025 · 3:07 PM" in local time, or "Unknown date".
    std::string displayDate() const;
    // "MM:SS" of the rounded seconds, minutes uncapped; empty without a usable duration.
    std::string displayDuration() const;
    // "2 KB" below 1024 KB, else "2.5 MB"; empty without a size.
    std::string displaySize() const;
    bool hasDiarizedTranscript() const { return transcriptJson && !transcriptJson->empty(); }
    bool hasTranscript() const { return hasDiarizedTranscript(); }
    bool hasSummary() const { return summary && !summary->empty(); }
    bool hasMindmap() const;
};

// The local time as "MMM d, yyyy · h:mm a" in English, whatever the process locale.
std::string formatRecordDate(const vondi::DateTime& time);

}  // namespace quillory
