#pragma once

// The capture actions the site-visit screen hands to the section view, the
// observation cards and the room guide: photo, typing, audio import and the
// voice toggle, each optionally answering a room gap or adding to an entry.

#include "app/services/api/inspection_api.h"
#include "vondi_common/models/inspection_record.h"

#include <functional>
#include <optional>
#include <string>

namespace quillory {

struct CaptureRequest {
    // The room gap the capture answers; its label names what is filed.
    std::optional<RoomGap> check{};
    // The entry the capture adds to.
    std::optional<vondi::RecordEntry> into{};
};

using CaptureAction = std::function<void(CaptureRequest)>;

struct EntryCaptureActions {
    CaptureAction photo;
    CaptureAction type;
    CaptureAction importAudio;
    CaptureAction voice;
    // Voice capture is active, and the entry it records into (none when it files a new one).
    bool recording = false;
    std::optional<std::string> recordingEntryId;
};

// The capture buttons, in their order.
enum class CaptureMode { photo, voice, type };

// Photo for photos, typing for readings, measures and answers, voice for notes and no kind.
inline CaptureMode preferredCaptureMode(std::optional<vondi::EntryKind> kind) {
    if (!kind) return CaptureMode::voice;
    switch (*kind) {
        case vondi::EntryKind::photo: return CaptureMode::photo;
        case vondi::EntryKind::reading:
        case vondi::EntryKind::dimension:
        case vondi::EntryKind::choice: return CaptureMode::type;
        case vondi::EntryKind::note: return CaptureMode::voice;
    }
    return CaptureMode::voice;
}

}  // namespace quillory
