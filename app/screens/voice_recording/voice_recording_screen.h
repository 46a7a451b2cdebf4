#pragma once

// The full-screen voice recorder ("/voice-recording"). It only reads the
// recording holder and calls it; every rule of capture and saving is there.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/overlay.h>

#include <cstdint>
#include <memory>

namespace quillory {

class VoiceRecordingScreen : public engine::ui::View<Gtk::Overlay> {
public:
    explicit VoiceRecordingScreen(const engine::Ref& ref);
    ~VoiceRecordingScreen() override;

    // What Back and the back arrow do: save what can be saved, then go home.
    void leave();
    // The entry's check for an interrupted capture has run.
    bool entered() const { return entered_; }

private:
    struct Parts;
    void onMount() override;
    engine::Future<void> enter();
    engine::Future<void> offerRecovery(int seconds);
    engine::Future<void> saveAndGoHome();
    engine::Future<void> leaving();
    void goHome();
    void pressRecord(int action);
    void showState();

    std::unique_ptr<Parts> parts_;
    bool leaving_ = false;
    bool recoveryOffered_ = false;
    bool entered_ = false;
    std::uint64_t savingDialog_ = 0;
    engine::Subscription popGuard_;
    engine::Subscription afterFirstFrame_;
};

}  // namespace quillory
