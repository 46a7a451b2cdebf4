#pragma once

// The composer's dictation control: tap to talk, tap again to stop, and the
// final transcript goes to the callback. Capture and transcription are the
// speech service's; this is the control's own small state machine.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

namespace vondi {

class SpeechRecognitionNotifier;
class SpeechRecognitionService;

class SpeechInputButton : public engine::ui::View<Gtk::Box> {
public:
    enum class Phase { idle, starting, recording, transcribing };

    // service: what tells whether dictation is configured; the process's by default.
    SpeechInputButton(const engine::Ref& ref, bool enabled, ChatSpeechTextCallback onTranscript,
                      SpeechRecognitionService* service = nullptr);
    ~SpeechInputButton() override;

    Phase phase() const { return phase_; }
    // A new start needs it; a running recording can always be stopped.
    void setEnabled(bool enabled);
    long long elapsedSeconds() const { return elapsedSeconds_; }

private:
    void onMount() override;
    bool isServiceConfigured() const;
    void onTap();
    void onCancel();
    engine::Future<void> start();
    engine::Future<void> finish(bool cancel);
    void setPhase(Phase phase);
    void rebuild();

    bool enabled_;
    ChatSpeechTextCallback onTranscript_;
    SpeechRecognitionService* service_;
    std::shared_ptr<SpeechRecognitionNotifier> speech_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Phase phase_ = Phase::idle;
    bool stopRequested_ = false;
    bool cancelRequested_ = false;
    engine::Subscription elapsedTimer_;
    engine::Subscription warmUpHook_;
    long long elapsedSeconds_ = 0;

    Gtk::Button toggle_;
    Gtk::Box face_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Image icon_;
    Gtk::Label label_;
    Gtk::Button cancel_;
};

}  // namespace vondi
