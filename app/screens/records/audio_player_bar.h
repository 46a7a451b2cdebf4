#pragma once

// The compact player for a recording: play, pause and replay, the elapsed
// time, a seek slider and the total time. Playback is libmpv's, driven on
// the main loop through its wakeup callback.

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Label;
class Scale;
class Stack;
}

namespace quillory {

// "mm:ss" of whole minutes (not capped at 59) and seconds; "--:--" when missing.
std::string formatPlayerTime(std::optional<std::int64_t> milliseconds);

// Whether the bar opens the source as an address (http, https, data, in any case) or a local path.
bool isAddressSource(const std::string& source);

// Opens the playback library and gives its handle; null where there is none.
using LibmpvLoader = std::function<void*()>;

struct AudioPlayerSettings {
    LibmpvLoader loader{};  // none: the system's libmpv
    std::string audioOutput = "auto";
};

enum class PlayerProcessingState { idle, loading, buffering, ready, completed };

class AudioPlayerBar : public Gtk::Box {
public:
    // The settings bars made from now on use.
    static void configure(AudioPlayerSettings settings);

    explicit AudioPlayerBar(std::string source);
    ~AudioPlayerBar() override;

    // What is shown, for tests and hosts.
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    bool playing() const { return playing_; }
    PlayerProcessingState processingState() const { return state_; }
    std::int64_t positionMs() const { return positionMs_; }
    std::optional<std::int64_t> durationMs() const { return durationMs_; }

    void play();
    void pause();
    void seek(std::int64_t milliseconds);

    struct Core;

private:
    void initPlayer();
    void fail(std::string text);
    void handleEvents();
    void render();
    void buildControls();

    std::string source_;
    std::shared_ptr<Core> core_;
    bool loading_ = true;
    std::optional<std::string> error_;
    bool playing_ = false;
    bool eof_ = false;
    bool buffering_ = false;
    PlayerProcessingState state_ = PlayerProcessingState::loading;
    std::int64_t positionMs_ = 0;
    std::optional<std::int64_t> durationMs_;
    bool settingSlider_ = false;

    Gtk::Stack* stack_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    Gtk::Stack* control_ = nullptr;
    Gtk::Button* playButton_ = nullptr;
    Gtk::Label* position_ = nullptr;
    Gtk::Scale* slider_ = nullptr;
    Gtk::Label* duration_ = nullptr;
};

}  // namespace quillory
