#include "app/services/records/voice_recording_state.h"

#include <array>
#include <utility>

namespace quillory {

namespace {

constexpr std::array<std::pair<VoiceRecordingStatus, std::string_view>, 8> kStatusNames{{
    {VoiceRecordingStatus::idle, "idle"},
    {VoiceRecordingStatus::preparing, "preparing"},
    {VoiceRecordingStatus::recording, "recording"},
    {VoiceRecordingStatus::paused, "paused"},
    {VoiceRecordingStatus::transcribing, "transcribing"},
    {VoiceRecordingStatus::saving, "saving"},
    {VoiceRecordingStatus::saved, "saved"},
    {VoiceRecordingStatus::error, "error"},
}};

}  // namespace

std::string_view voiceRecordingStatusName(VoiceRecordingStatus status) {
    for (const auto& [value, name] : kStatusNames) {
        if (value == status) return name;
    }
    return "idle";
}

std::optional<VoiceRecordingStatus> voiceRecordingStatusNamed(std::string_view name) {
    for (const auto& [value, text] : kStatusNames) {
        if (text == name) return value;
    }
    return std::nullopt;
}

bool VoiceRecordingState::canSave() const {
    const bool savable = status == VoiceRecordingStatus::recording || status == VoiceRecordingStatus::paused ||
                         status == VoiceRecordingStatus::idle || status == VoiceRecordingStatus::error;
    return savable && durationSec >= 1;
}

VoiceRecordingState VoiceRecordingState::copyWith(std::optional<VoiceRecordingStatus> newStatus,
                                                  std::optional<int> newDurationSec,
                                                  std::optional<std::string> newErrorMessage,
                                                  std::optional<std::optional<std::string>> newAssessmentFileUid,
                                                  std::optional<std::vector<vondi::TranscriptSegment>> newSegments,
                                                  std::optional<vondi::ModelStatus> newModelStatus,
                                                  std::optional<int> newPendingUploadCount,
                                                  std::optional<bool> newSavedUncompressed,
                                                  std::optional<bool> newCaptureStalled, bool clearError) const {
    VoiceRecordingState next = *this;
    if (newStatus) next.status = *newStatus;
    if (newDurationSec) next.durationSec = *newDurationSec;
    if (clearError) {
        next.errorMessage.reset();
    } else if (newErrorMessage) {
        next.errorMessage = std::move(newErrorMessage);
    }
    if (newAssessmentFileUid) next.assessmentFileUid = std::move(*newAssessmentFileUid);
    if (newSegments) next.segments = std::move(*newSegments);
    if (newModelStatus) next.modelStatus = *newModelStatus;
    if (newPendingUploadCount) next.pendingUploadCount = *newPendingUploadCount;
    if (newSavedUncompressed) next.savedUncompressed = *newSavedUncompressed;
    if (newCaptureStalled) next.captureStalled = *newCaptureStalled;
    return next;
}

}  // namespace quillory
