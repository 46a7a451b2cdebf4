#pragma once

// The recorder's ambient area: glow, ripple rings, halo and the record button,
// drawn with cairo on one drawing area and animated from the frame clock.

#include "app/screens/voice_recording/voice_recording_rules.h"
#include "engine/async/clock.h"

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>

namespace quillory::voice_recording {

class AmbientRecordArea : public Gtk::DrawingArea {
public:
    AmbientRecordArea();

    void setStatus(VoiceRecordingStatus status);
    void setLevelDb(double db) { levelDb_ = db; }
    // Moves the button's vertical alignment there over 300 ms.
    void setAlignmentTarget(double target);
    double alignmentNow() const;
    // Called with the button's action when it is pressed while enabled.
    std::function<void(RecordAction)> onPress;
    const RecordButtonState& button() const { return button_; }
    double levelNow() const { return level_; }

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_release_event(GdkEventButton* event) override;
    void on_map() override;
    void on_unmap() override;
    long long elapsedMs() const;
    void buttonCentre(double& x, double& y) const;
    void paintGlow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double radius, std::uint32_t accent,
                   double alpha);

    VoiceRecordingStatus status_ = VoiceRecordingStatus::idle;
    RecordButtonState button_;
    double levelDb_ = -60;
    double level_ = 0;
    LevelSmoothing smoothing_;
    engine::Duration startedAt_{};
    double alignFrom_ = 0, alignTo_ = 0;
    engine::Duration alignStartedAt_{};
    guint tick_ = 0;
    Cairo::RefPtr<Cairo::ImageSurface> glow_;
    // What the button drew last, and where its change to the current state began.
    std::uint32_t drawnFill_ = 0;
    ButtonShadow drawnShadow_;
    std::uint32_t fromFill_ = 0;
    ButtonShadow fromShadow_;
    engine::Duration buttonChangedAt_{};
    bool drawnOnce_ = false;
    std::uint32_t glowAccent_ = 0;
};

// The 10 px dot before "Recording".
class BlinkingDot : public Gtk::DrawingArea {
public:
    BlinkingDot();

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;
    engine::Duration startedAt_{};
    guint tick_ = 0;
};

}  // namespace quillory::voice_recording
