#pragma once

// The compact bar of a voice recording that is running, paused or finished
// but not yet saved, shown first in the shell body on every screen except the
// recorder screen itself. A tap opens the recorder screen.

#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// What the bar shows, from the recorder's status, seconds and whether the
// capture can be saved.
enum class MiniRecorderBarMode { hidden, recording, paused, readyToSave };

// Named "mini_recorder_bar"; Gtk::manage'd. Takes no space while hidden. Its
// parts: "mini_recorder_bar_dot" (blinking, while recording),
// "mini_recorder_bar_icon" (save or pause), "mini_recorder_bar_label",
// "mini_recorder_bar_time" and "mini_recorder_bar_chevron".
Gtk::Widget* makeMiniRecorderBar(const engine::Ref& ref);

// "MM:SS"; minutes grow past two digits (3,725 s gives "62:05").
std::string miniRecorderElapsedText(int durationSec);

// The blinking dot's opacity elapsedMs after it appeared: 0.3 up to 1.0 over
// 900 ms and back, repeating.
double miniRecorderDotOpacity(long long elapsedMs);

}  // namespace quillory
