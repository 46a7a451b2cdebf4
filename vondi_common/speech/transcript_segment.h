#pragma once

// One stretch of recognised speech, as the recogniser or the transcription
// endpoint reports it.

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace vondi {

struct TranscriptSegment {
    std::string text;
    std::string speaker;
    double startTime = 0;
    // True while the recogniser may still revise the segment.
    bool isPartial = false;

    Json toMap() const;
    // "text" and "speaker" must be texts and "startTime" a number, else
    // std::invalid_argument; "isPartial" is false when missing.
    static TranscriptSegment fromMap(const Json& map);
    TranscriptSegment copyWith(std::optional<std::string> text = std::nullopt,
                               std::optional<std::string> speaker = std::nullopt,
                               std::optional<double> startTime = std::nullopt,
                               std::optional<bool> isPartial = std::nullopt) const;

    friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;
};

}  // namespace vondi
