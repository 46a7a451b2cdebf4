#pragma once

// The live transcript: one paragraph per speaker turn, drawn from the bottom,
// plain text with Pango attributes (spoken "<b>" shows as said).

#include "app/screens/voice_recording/voice_recording_rules.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <vector>

namespace quillory::voice_recording {

class TranscriptOverlay : public Gtk::ScrolledWindow {
public:
    TranscriptOverlay();
    void show(const VoiceRecordingState& state);
    // The paragraphs' texts as shown, for tests.
    std::vector<std::string> paragraphs() const;

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void setParagraph(Gtk::Label& label, const SpeakerGroup& group);

    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label hint_;
    std::vector<Gtk::Label*> labels_;
    std::vector<SpeakerGroup> shown_;
};

}  // namespace quillory::voice_recording
