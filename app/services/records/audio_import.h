#pragma once

// What the audio import needs besides the recording queue: the extensions it
// accepts, its state, and the private file that picked bytes without a path
// are written to before they go through the queue.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The audio ones of the supported upload extensions, in their order: mp3, wav, flac, ogg, oga, opus, m4a,
// aac, amr, 3gp, 3gpp, aiff, aif, caf, wma, mp4, webm.
const std::vector<std::string>& importableAudioExtensions();

// The summary of supported types shown when a picked file is refused.
inline constexpr const char* kImportableAudioSummary = "MP3, WAV, FLAC, OGG, M4A, AAC and other audio files";

enum class AudioUploadStatus { idle, picking, uploading, queued, done, error };

std::string_view audioUploadStatusName(AudioUploadStatus status);

struct AudioUploadState {
    AudioUploadStatus status = AudioUploadStatus::idle;
    // Only with error.
    std::optional<std::string> errorMessage;
    // Only with done, and then possibly absent.
    std::optional<std::string> assessmentFileUid;

    bool operator==(const AudioUploadState&) const = default;
};

// Writes bytes to a new private file in folder (0600, created exclusively,
// named "import_XXXXXX" plus the picked name's extension, so the queue keeps
// the type) and syncs it; gives its path. The folder must exist. Throws
// std::system_error.
std::string writePrivateImportFile(const std::string& folder, const std::string& pickedName,
                                   std::span<const std::uint8_t> bytes);

// Deletes the private import files of folder (only names writePrivateImportFile
// makes, regular files, not links) modified at least 5 minutes before nowEpoch:
// what a kill mid-import left behind. Younger ones may belong to an import
// still running. Gives the names deleted; never throws.
std::vector<std::string> deleteStaleImportFiles(const std::string& folder, std::int64_t nowEpoch);

}  // namespace quillory
