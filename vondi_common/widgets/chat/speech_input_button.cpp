/*
 * Runs one round of dictation at a time and draws the control from the round's phase. A tap from
 * idle runs start(), which waits for the notifier to begin listening and then moves to recording;
 * the next tap, or a cancel, runs finish(), which stops the notifier and, unless cancelled, passes
 * the joined text to the callback. A tap or cancel while the start is under way is kept as a flag
 * that start() acts on later. Phases change through setPhase(), so rebuild() can work out the look
 * afresh. The coroutines can outlast the button, so they check alive_ after an await before they
 * touch members.
 */
#include "vondi_common/widgets/chat/speech_input_button.h"

#include "engine/ui/toast_layer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/speech/speech_recognition_notifier.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/floating_chat_panel_history.h"

#include <glibmm/main.h>

#include <chrono>
#include <utility>

namespace vondi {

SpeechInputButton::SpeechInputButton(const engine::Ref& ref, bool enabled, ChatSpeechTextCallback onTranscript,
                                     SpeechRecognitionService* service)
    : View(ref, Gtk::ORIENTATION_HORIZONTAL, 8),
      enabled_(enabled),
      onTranscript_(std::move(onTranscript)),
      service_(service) {
    set_name("speech_input");
    set_hexpand(true);
    toggle_.set_name("speech_input_toggle");
    toggle_.set_hexpand(true);
    toggle_.set_size_request(-1, 48);
    toggle_.get_style_context()->add_class("speech-input-toggle");
    icon_.set_pixel_size(18);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    face_.set_halign(Gtk::ALIGN_CENTER);
    face_.pack_start(icon_, false, false);
    face_.pack_start(label_, false, false);
    toggle_.add(face_);
    toggle_.signal_clicked().connect([this] { onTap(); });
    cancel_.set_name("speech_input_cancel");
    cancel_.set_tooltip_text("Cancel recording");
    cancel_.set_relief(Gtk::RELIEF_NONE);
    cancel_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    cancel_.signal_clicked().connect([this] { onCancel(); });
    // Keeps show_all() from revealing the cancel button; rebuild() alone decides when it shows.
    cancel_.set_no_show_all(true);
    pack_start(toggle_, true, true);
    pack_start(cancel_, false, false);
    show_all();
    rebuild();
}

SpeechInputButton::~SpeechInputButton() {
    *alive_ = false;
    // The timer's callback captures this, so its subscription is dropped before the rest of the
    // teardown.
    elapsedTimer_ = {};
    // A start still running also stops itself when it ends (see start); this
    // covers one that ended before its continuation ran.
    if (speech_ && (phase_ == Phase::recording || phase_ == Phase::starting)) {
        // A value capture: the widget is gone when this runs.
        std::shared_ptr<SpeechRecognitionNotifier> speech = speech_;
        // The stop runs on the main loop's next idle turn, not inside the destructor, and its
        // transcript is dropped.
        Glib::signal_idle().connect_once([speech] { engine::unawaited(speech->stopListening()); });
    }
}

void SpeechInputButton::onMount() {
    speech_ = read(speechRecognitionProvider.notifier());
    // Rebuilt on the notifier's news only when the look depends on it (none today);
    // the phase is ours.
    std::weak_ptr<bool> alive = alive_;
    // Warm-up waits for a frame and is skipped if the button is disabled by then; a later
    // setEnabled(true) does not make up for it. A throw is logged and goes no further.
    warmUpHook_ = afterFrame([this, alive] {
        if (!alive.lock() || !enabled_) return;
        try {
            (service_ ? *service_ : SpeechRecognitionService::instance()).warmUp();
        } catch (...) {
            logWarning("Speech warm-up failed: " + errorText(std::current_exception()));
        }
    });
    rebuild();
}

void SpeechInputButton::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    rebuild();
}

// Nothing here listens for a client coming or going, so a change shows at the next rebuild().
bool SpeechInputButton::isServiceConfigured() const {
    return (service_ ? *service_ : SpeechRecognitionService::instance()).hasTranscriptionClient();
}

void SpeechInputButton::onTap() {
    switch (phase_) {
        case Phase::idle: spawn(start()); break;
        // There may be no recording to stop yet, so the tap is noted and start() finishes as soon
        // as listening has begun.
        case Phase::starting: stopRequested_ = true; break;
        case Phase::recording: spawn(finish(false)); break;
        case Phase::transcribing: break;
    }
}

void SpeechInputButton::onCancel() {
    if (phase_ == Phase::starting) {
        stopRequested_ = true;
        // Both flags are needed: stopRequested_ makes start() call finish(), and cancelRequested_
        // is the argument it passes, which drops the transcript.
        cancelRequested_ = true;
    } else if (phase_ == Phase::recording) {
        spawn(finish(true));
    }
}

engine::Future<void> SpeechInputButton::start() {
    // speech_ is null until onMount() has run, so an earlier tap does nothing.
    if (!enabled_ || !isServiceConfigured() || !speech_) co_return;
    // Cleared before the phase changes, so a stop or cancel asked for during an earlier start
    // cannot end this one.
    stopRequested_ = false;
    cancelRequested_ = false;
    setPhase(Phase::starting);
    std::shared_ptr<SpeechRecognitionNotifier> speech = speech_;
    std::weak_ptr<bool> alive = alive_;
    // The scope ending with this button would cut the start short half way
    // (the service left starting, the microphone opened for nobody): a second
    // waiter keeps it running to its end, and stops it when the button is gone.
    engine::Future<void> starting = speech->startSimpleListening();
    starting.onComplete([speech, alive] {
        if (!alive.lock()) engine::unawaited(speech->stopListening());
    });
    co_await starting;
    // alive_ goes with the button, so a failed lock() means that this is gone; the locals speech
    // and alive can still be used.
    if (!alive.lock()) {
        engine::unawaited(speech->stopListening());
        co_return;
    }
    // The notifier's state, not the awaited future, tells whether listening began; otherwise the
    // phase falls back to idle and a message, if there is one, goes to a toast.
    if (speech->state().isListening) {
        elapsedSeconds_ = 0;
        setPhase(Phase::recording);
        elapsedTimer_ = every(std::chrono::seconds(1), [this, alive] {
            if (!alive.lock()) return;
            ++elapsedSeconds_;
            rebuild();
        });
        // A tap or cancel made while starting comes due here, once there is a recording to stop.
        if (stopRequested_) co_await finish(cancelRequested_);
        co_return;
    }
    setPhase(Phase::idle);
    const std::string error = speech->state().errorMessage;
    if (!error.empty()) {
        if (auto* layer = engine::ui::ToastLayer::of(*this)) {
            engine::ui::Toast toast;
            toast.text = "Mic error: " + error;
            toast.errorStyle = true;
            layer->show(std::move(toast));
        }
    }
}

engine::Future<void> SpeechInputButton::finish(bool cancel) {
    elapsedTimer_ = {};
    // Set before the await: while transcribing, onTap() and onCancel() do nothing, so the same
    // recording is not finished twice.
    setPhase(cancel ? Phase::idle : Phase::transcribing);
    std::shared_ptr<SpeechRecognitionNotifier> speech = speech_;
    std::weak_ptr<bool> alive = alive_;
    // Likewise a stop runs to its end, so the recorder is always told to stop.
    engine::Future<std::vector<TranscriptSegment>> stopping = speech->stopListening();
    stopping.onComplete([speech] {});
    const std::vector<TranscriptSegment> segments = co_await stopping;
    if (!alive.lock()) co_return;
    setPhase(Phase::idle);
    if (cancel) co_return;
    // Partial and empty segments are left out and the rest joined by single blanks: final "call",
    // partial "Bo", final "Bob" gives "call Bob".
    std::string text;
    for (const TranscriptSegment& segment : segments) {
        if (segment.isPartial || segment.text.empty()) continue;
        if (!text.empty()) text += ' ';
        text += segment.text;
    }
    // A recording with no final text ends without calling back.
    if (!text.empty() && onTranscript_) onTranscript_(text);
}

void SpeechInputButton::setPhase(Phase phase) {
    phase_ = phase;
    rebuild();
}

void SpeechInputButton::rebuild() {
    const bool configured = isServiceConfigured();
    const bool live = phase_ == Phase::starting || phase_ == Phase::recording;
    std::string text;
    const char* iconName = "audio-input-microphone-symbolic";
    bool sensitive = true;
    // Tested before the phase, so a missing transcription client decides the text, the icon and
    // the sensitivity whatever the phase is.
    if (!configured) {
        text = "Speech unavailable";
        iconName = "microphone-sensitivity-muted-symbolic";
        sensitive = false;
    } else if (phase_ == Phase::starting) {
        text = "Starting…";
    } else if (phase_ == Phase::recording) {
        text = "Stop · " + chat_composer::speechTimerLabel(elapsedSeconds_);
        iconName = "media-playback-stop-symbolic";
    } else if (phase_ == Phase::transcribing) {
        text = "Transcribing…";
        sensitive = false;
    } else {
        text = "Tap to talk";
        sensitive = enabled_;
    }
    label_.set_text(text);
    icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
    icon_.set_pixel_size(18);
    toggle_.set_sensitive(sensitive);
    // Dims the idle button that is disabled; while transcribing it is insensitive too, but keeps
    // full opacity.
    toggle_.set_opacity(configured && phase_ == Phase::idle && !enabled_ ? 0.5 : 1.0);
    auto style = toggle_.get_style_context();
    const char* errorClass = themeRoleClass(ThemeRole::errorFill);
    const char* mutedClass = themeRoleClass(ThemeRole::surfaceContainerHigh);
    // The class of the other look goes first, so the two fills never stand on the toggle together.
    style->remove_class(live ? mutedClass : errorClass);
    applyThemeRole(GTK_WIDGET(toggle_.gobj()), live ? ThemeRole::errorFill : ThemeRole::surfaceContainerHigh);
    if (auto* accessible = toggle_.get_accessible().get()) {
        // Starting already counts as live, since a tap then asks for a stop.
        accessible->set_name(live ? "Stop recording and send" : "Start voice input");
    }
    cancel_.set_visible(live);
}

}  // namespace vondi
