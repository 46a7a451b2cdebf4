#pragma once

// Hooks of mobile platforms around a recording: a recording notification with
// pause, resume and stop, and now-playing information with remote commands and
// audio-session interruptions. Their native sides are not part of the desktop
// build: the outgoing calls do nothing here, and the incoming handlers are
// registered but never called. They exist so the recorder's call sites stay
// the same on every platform.

#include "engine/async/future.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

class AndroidRecordingNotifications {
public:
    static AndroidRecordingNotifications& instance();

    void setCallbacks(std::function<void()> onPause, std::function<void()> onResume, std::function<void()> onStop);
    // True on the desktop: there is nothing to ask for.
    engine::Future<bool> requestPermissionIfNeeded();
    void start() {}
    void pause() {}
    void stop() {}

    bool registered() const { return registered_; }

private:
    std::function<void()> onPause_;
    std::function<void()> onResume_;
    std::function<void()> onStop_;
    bool registered_ = false;
};

class IosRecordingNowPlaying {
public:
    static constexpr const char* kChannelName = "com.quillory/recording_now_playing";

    // shouldResume: the platform's hint, none when it sent no map.
    using InterruptionEnded = std::function<void(std::optional<bool> shouldResume)>;

    static IosRecordingNowPlaying& instance();

    IosRecordingNowPlaying();
    ~IosRecordingNowPlaying();
    IosRecordingNowPlaying(const IosRecordingNowPlaying&) = delete;
    IosRecordingNowPlaying& operator=(const IosRecordingNowPlaying&) = delete;

    // Stores the callbacks; the first call registers the channel handler.
    void setCallbacks(std::function<void()> onInterruptionBegan, InterruptionEnded onInterruptionEnded,
                      std::function<void()> onPause, std::function<void()> onResume, std::function<void()> onStop);

    // No effect on the desktop.
    engine::Future<void> activateSessionForRecording() { co_return; }
    void start() {}
    void updateElapsed(int /*seconds*/) {}
    void pushAmplitude(double /*level*/) {}
    void paused() {}
    void stopped() {}
    void saved() {}
    void cleared() {}
    void discarded() {}

    bool handlerRegistered() const { return handlerRegistered_; }

private:
    void registerHandler();

    std::function<void()> onInterruptionBegan_;
    InterruptionEnded onInterruptionEnded_;
    std::function<void()> onPause_;
    std::function<void()> onResume_;
    std::function<void()> onStop_;
    bool handlerRegistered_ = false;
    struct Channel;
    std::unique_ptr<Channel> channel_;
};

}  // namespace quillory
