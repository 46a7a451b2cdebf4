#pragma once

// The compact bar of a voice recording that is running or paused, shown first
// in the shell body. Until voice recording exists it never shows anything.

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// Named "mini_recorder_bar"; Gtk::manage'd. An empty box of no size while no
// recording is under way.
Gtk::Widget* makeMiniRecorderBar(const engine::Ref& ref);

}  // namespace quillory
