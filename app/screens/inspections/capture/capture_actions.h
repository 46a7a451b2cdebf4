#pragma once

// The site visit's photo capture and audio import. Each runs inside the
// visit's session controller (busy meanwhile; a failure becomes its error)
// and keeps running when the screen that started it closes: what was picked
// is queued on the device and delivered by the queues, and the work touches
// no widget.

#include "app/services/inspection/inspection_controller.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/inspection_record.h"

#include <optional>
#include <string>

namespace quillory {

struct CaptureInto {
    // An existing observation to add to; none files a new one.
    std::optional<vondi::RecordEntry> into{};
    // The label of a new observation.
    std::optional<std::string> label{};
};

inline constexpr const char* kPhotoKeptPrefix = "Photo kept on this device: ";
inline constexpr const char* kPhotoSaved = "Photo saved on this device. It uploads when the connection is back.";
inline constexpr const char* kAudioKeptPrefix = "Audio kept on this device: ";
inline constexpr const char* kAudioSaved = "Audio saved on this device. It uploads when the connection is back.";

// The new observation of a photo (kind "PHOTO") or of imported audio (kind
// "NOTE", audio pending): a fresh capture key, the section (null when none),
// the label only when given, status "DONE".
vondi::Json newPhotoObservation(const std::optional<std::string>& sectionId, const std::optional<std::string>& label);
vondi::Json newAudioObservation(const std::optional<std::string>& sectionId, const std::optional<std::string>& label);

// Picks images, queues each (one pick without `into` makes one new
// observation), delivers them at once and tells the user what stays on the
// device. Completes when that is done; never fails. Nothing without a record.
engine::Future<void> captureInspectionPhoto(engine::Ref ref, std::optional<std::string> sectionId,
                                            InspectionTarget target, CaptureInto options = {});

// Picks one audio file and imports it as a voice observation (into the entry
// given, else a new one); the recording queue keeps it until delivered.
engine::Future<void> importInspectionAudio(engine::Ref ref, std::optional<std::string> sectionId,
                                           InspectionTarget target, CaptureInto options = {});

}  // namespace quillory
