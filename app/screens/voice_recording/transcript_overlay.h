#pragma once

// The live transcript: one paragraph per speaker turn, the newest at the
// bottom, plain text with Pango attributes (spoken "<b>" shows as said). An
// hour is a few hundred paragraphs: only those in view are built.

#include "app/screens/voice_recording/voice_recording_rules.h"
#include "engine/state/ref.h"

#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

namespace engine::ui {
class VirtualList;
}

namespace quillory::voice_recording {

class TranscriptOverlay : public Gtk::Overlay {
public:
    explicit TranscriptOverlay(const engine::Ref& ref);
    void show(const VoiceRecordingState& state);
    // Every paragraph's text as its row shows it, built or not, for tests.
    std::vector<std::string> paragraphs() const;
    // The paragraphs' list, for tests.
    const engine::ui::VirtualList& list() const { return *list_; }

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    Gtk::Widget* buildParagraph(std::size_t index);
    void updateParagraph(Gtk::Widget& widget, std::size_t index);
    void keepNewestInSight();

    Gtk::ScrolledWindow scroller_;
    engine::ui::VirtualList* list_ = nullptr;
    Gtk::Label hint_;
    std::vector<SpeakerGroup> groups_;
};

// A paragraph's text: the speaker, two spaces, the final words, then the partial ones.
std::string paragraphText(const SpeakerGroup& group);

}  // namespace quillory::voice_recording
