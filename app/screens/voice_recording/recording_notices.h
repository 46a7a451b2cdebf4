#pragma once

// The recorder's four banners: capture stalled, on-device model unavailable,
// recordings waiting to upload, and the uncompressed fallback.

#include "app/screens/voice_recording/voice_recording_rules.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory::voice_recording {

class RecordingNotice : public Gtk::Box {
public:
    RecordingNotice(const char* name, const char* icon, std::string text);
    void setText(const std::string& text) { label_.set_text(text); }
    // The pending notice's "Upload now".
    Gtk::Button& addAction(const char* name, const char* label);

private:
    Gtk::Label label_;
};

inline constexpr const char* kStalledText =
    "No audio is being recorded. Pause and resume, or save now — everything captured so far is safe.";
inline constexpr const char* kModelText = "On-device processing unavailable — cloud transcription will be used.";
inline constexpr const char* kUncompressedText =
    "Audio compression was unavailable — saved as uncompressed audio, so the file is larger. The recording itself "
    "is complete.";

}  // namespace quillory::voice_recording
