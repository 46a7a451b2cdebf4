#pragma once

// The narrow-screen test of the shared views: stricter than the shell's
// 768 px width classes (BuildContextExtensions).

namespace Gtk {
class Widget;
}

namespace quillory {

struct ResponsiveBreakpoints {
    static constexpr double kMobileWidth = 600;

    // The window (or, without one, the widget) is narrower than 600 logical px.
    static bool isMobile(const Gtk::Widget& context);
    static bool isMobile(double width) { return width < kMobileWidth; }
};

}  // namespace quillory
