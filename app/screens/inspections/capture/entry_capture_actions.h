#pragma once

// The capture actions the site-visit screen hands to its entry cards and the
// room gaps guide: each starts one way of capturing, optionally for a missing
// item of a room (check) or into an existing observation (into).

#include "app/services/api/inspection_api.h"
#include "vondi_common/models/inspection_record.h"

#include <functional>
#include <optional>
#include <string>

namespace quillory {

// The kinds of capture button, in the order the card shows them.
enum class CaptureMode { photo, voice, type };

// The button a kind of observation is usually captured with.
constexpr CaptureMode preferredCaptureMode(std::optional<vondi::EntryKind> kind) {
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

// The named arguments of every capture action.
struct CaptureTarget {
    std::optional<RoomGap> check{};
    std::optional<vondi::RecordEntry> into{};
};

using CaptureAction = std::function<void(CaptureTarget)>;

struct EntryCaptureActions {
    CaptureAction photo{};
    // The composer, editing `into` when given.
    CaptureAction type{};
    CaptureAction importAudio{};
    // Starts voice capture, or stops the one running.
    CaptureAction voice{};
    // Voice capture is active.
    bool recording = false;
    // The entry voice capture records into while active.
    std::optional<std::string> recordingEntryId{};
};

}  // namespace quillory
