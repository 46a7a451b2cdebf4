#pragma once

// The recording draft: a small JSON object in the preferences store that
// names the open capture, its targets and its owner, so that a capture
// survives a crash. Also the conversion of drafts of earlier versions.

#include "app/services/records/voice_recording_platform.h"
#include "app/services/records/voice_recording_state.h"
#include "plugins/sonvelle/client/sonvelle.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The files of one capture in the voice records folder.
struct CaptureFiles {
    std::string uuid;
    sonvelle::CaptureFormat format = sonvelle::CaptureFormat::aacAdts;
    std::filesystem::path capturePath;
    std::filesystem::path outputPath;

    // "recording_<uuid><extension>" in the folder, for the format's two extensions.
    static CaptureFiles named(const std::filesystem::path& directory, std::string uuid, sonvelle::CaptureFormat format);
    std::filesystem::path partialEncodePath() const;
    bool capturesDeliverable() const { return capturePath == outputPath; }
};

struct RecordingDraft {
    CaptureFiles files;
    RecordingTargets targets;
    // Whose capture this is; none in drafts of earlier versions.
    std::optional<RecordingOwnerId> owner;
    std::optional<std::int64_t> persistedAtMs;
    std::int64_t durationAtLastTick = 0;
    std::string status;
    // Every segment, partial ones included.
    std::vector<vondi::TranscriptSegment> segments;
    // The user discarded the capture; whoever reads this finishes the discard.
    bool discarded = false;
};

// What reading a stored draft gave.
struct DraftReading {
    enum class Outcome {
        // Not a JSON object: dropped with a warning.
        corrupt,
        // uuid, format or a path missing: dropped silently.
        incomplete,
        // A uuid that is no plain name, or paths that are not that uuid's files
        // in the voice records folder: dropped with a warning.
        foreign,
        ok,
    };
    Outcome outcome = Outcome::corrupt;
    std::string error;
    std::optional<RecordingDraft> draft;
    // Set when "segments" could not be read: the draft is kept without them.
    std::optional<std::string> segmentsError;
};

// A value of the wrong type (a number where a text belongs, say): the draft is
// kept and tried again at the next start.
class DraftTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::optional<sonvelle::CaptureFormat> captureFormatNamed(std::string_view name);

// Reads a draft whose files must lie in directory. Throws DraftTypeError.
DraftReading readRecordingDraft(std::string_view text, const std::filesystem::path& directory);

// The stored form of a draft.
std::string encodeRecordingDraft(const RecordingDraft& draft);

// Segments as stored: a non-list gives none; an element that is not a
// well-formed segment throws std::invalid_argument.
std::vector<vondi::TranscriptSegment> decodeDraftSegments(const vondi::Json& value);

// The capture path of an older WAV draft: the output path up to its last ".",
// then ".tmp.wav".
std::string wavCapturePathFor(std::string_view outputPath);

// Converts one draft of an earlier version ("m4aPath" or "path", optional
// "wavPath") into the current form with format "wav"; none without an output
// path. Throws on text that is not a JSON object.
std::optional<std::string> migrateWavDraft(std::string_view text);

// A JSON number as a whole number: truncated, and 0 when it is no number,
// not finite or beyond the 64-bit range.
std::int64_t draftWholeNumber(const vondi::Json& value);

}  // namespace quillory
