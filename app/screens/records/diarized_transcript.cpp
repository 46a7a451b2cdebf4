#include "app/screens/records/diarized_transcript.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <cmath>
#include <string_view>

namespace quillory {

namespace {

// A number, or none when absent or null; any other type raises TypeError.
const vondi::Json* optionalNumber(const vondi::Json& map, std::string_view key) {
    const vondi::Json* value = vondi::presentMember(map, key);
    if (value && !value->is_number()) vondi::throwWrongType(*value, "num?", key);
    return value;
}

// Truncated toward zero; a number beyond the 64-bit range reads as 0.
std::int64_t speakerNumber(const vondi::Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            return number > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(number);
        }
        return value.get<std::int64_t>();
    }
    const double number = value.get<double>();
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return 0;
    return static_cast<std::int64_t>(std::trunc(number));
}

}  // namespace

TranscriptSegment TranscriptSegment::fromJson(const vondi::Json& json) {
    vondi::requireObject(json, "segment");
    TranscriptSegment segment;
    const vondi::Json* speaker = optionalNumber(json, "speakerId");
    if (!speaker) speaker = optionalNumber(json, "speaker");
    if (speaker) segment.speakerId = speakerNumber(*speaker);
    if (const vondi::Json* start = optionalNumber(json, "start")) segment.start = start->get<double>();
    optionalNumber(json, "end");
    if (auto text = vondi::optionalText(json, "text")) segment.text = std::move(*text);
    return segment;
}

DiarizedTranscript DiarizedTranscript::fromJson(const vondi::Json& json) {
    vondi::requireObject(json);
    optionalNumber(json, "speakerCount");
    optionalNumber(json, "durationSec");
    DiarizedTranscript transcript;
    const vondi::Json* segments = vondi::presentMember(json, "segments");
    if (!segments) return transcript;
    if (!segments->is_array()) vondi::throwWrongType(*segments, "List<dynamic>?", "segments");
    transcript.segments.reserve(segments->size());
    for (const vondi::Json& segment : *segments) transcript.segments.push_back(TranscriptSegment::fromJson(segment));
    return transcript;
}

std::string speakerDisplayName(std::int64_t speaker, const std::map<std::int64_t, std::string>& labels) {
    if (speaker < 0) return "Unknown";
    if (auto found = labels.find(speaker); found != labels.end() && !found->second.empty()) return found->second;
    return "Speaker " + std::to_string(speaker);
}

}  // namespace quillory
