#pragma once

// The one voice capture's state, watched by the recorder screen, the mini
// recorder bar and the site-visit voice capture.

#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/speech/transcript_segment.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The names are persisted in the recording draft.
enum class VoiceRecordingStatus { idle, preparing, recording, paused, transcribing, saving, saved, error };

std::string_view voiceRecordingStatusName(VoiceRecordingStatus status);
std::optional<VoiceRecordingStatus> voiceRecordingStatusNamed(std::string_view name);

struct VoiceRecordingState {
    VoiceRecordingStatus status = VoiceRecordingStatus::idle;
    // Seconds recorded in the current capture, paused time excluded.
    int durationSec = 0;
    std::optional<std::string> errorMessage;
    std::optional<std::string> assessmentFileUid;
    std::vector<vondi::TranscriptSegment> segments;
    vondi::ModelStatus modelStatus = vondi::ModelStatus::notReady;
    int pendingUploadCount = 0;
    // The delivered file is the uncompressed fallback.
    bool savedUncompressed = false;
    // The heartbeat found that audio stopped arriving.
    bool captureStalled = false;

    bool canSave() const;

    // clearError drops errorMessage; otherwise a given one replaces it.
    VoiceRecordingState copyWith(std::optional<VoiceRecordingStatus> status = std::nullopt,
                                 std::optional<int> durationSec = std::nullopt,
                                 std::optional<std::string> errorMessage = std::nullopt,
                                 std::optional<std::optional<std::string>> assessmentFileUid = std::nullopt,
                                 std::optional<std::vector<vondi::TranscriptSegment>> segments = std::nullopt,
                                 std::optional<vondi::ModelStatus> modelStatus = std::nullopt,
                                 std::optional<int> pendingUploadCount = std::nullopt,
                                 std::optional<bool> savedUncompressed = std::nullopt,
                                 std::optional<bool> captureStalled = std::nullopt, bool clearError = false) const;

    friend bool operator==(const VoiceRecordingState&, const VoiceRecordingState&) = default;
};

// Where a capture is to be filed. The recorder screen gives none.
struct RecordingTargets {
    std::optional<std::string> assessmentUid;
    std::optional<std::string> inspectionRecordUid;
    std::optional<std::string> recordEntryUid;
    bool inspectionBriefing = false;
    // An observation to file later, when it could not be filed offline; only
    // its "captureKey" is compared.
    std::optional<vondi::Json> newEntry;

    bool any() const;
};

// The outcome of one audio import: the backend's file id when it took the
// file, a refusal message when it refused it, neither while it waits in the queue.
struct AudioImportResult {
    std::optional<std::string> assessmentFileUid;
    std::optional<std::string> refusal;

    bool queued() const { return !assessmentFileUid && !refusal; }
    friend bool operator==(const AudioImportResult&, const AudioImportResult&) = default;
};

}  // namespace quillory
