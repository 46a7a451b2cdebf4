#pragma once

// The speaker-separated transcript that the backend stores as JSON text on a
// voice record, and how a speaker number is shown. Not the live dictation's
// segment (vondi::TranscriptSegment): this one carries a speaker number.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vondi {
class Json;
}

namespace quillory {

struct TranscriptSegment {
    // Counted from 0; negative marks an unknown speaker.
    std::int64_t speakerId = 0;
    // Seconds from the beginning of the audio.
    double start = 0;
    std::string text;

    // "speakerId", else "speaker", else 0; "start" 0 and "text" empty when
    // missing; "end" must be a number when present. A value of the wrong
    // type, or a segment that is no object, raises vondi::TypeError.
    static TranscriptSegment fromJson(const vondi::Json& json);

    friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;
};

struct DiarizedTranscript {
    std::vector<TranscriptSegment> segments;

    // The decoded transcript object: missing "segments" means none;
    // "speakerCount" and "durationSec" must be numbers when present. A value
    // of the wrong type anywhere raises vondi::TypeError; callers decode the
    // text themselves and catch.
    static DiarizedTranscript fromJson(const vondi::Json& json);
};

// "Unknown" for a negative number, the non-empty label for it, else "Speaker <n>".
std::string speakerDisplayName(std::int64_t speaker, const std::map<std::int64_t, std::string>& labels);

}  // namespace quillory
