#pragma once

// The chrome's gradient and header height, scoped to the shell's subtree:
// every ChromeGradientSurface below paints one window-anchored gradient.

#include "engine/async/subscription.h"
#include "vondi_common/theme/appearance/linear_gradient.h"

#include <functional>

namespace Gtk {
class Widget;
}

namespace vondi {

struct AppChromeScope {
    LinearGradient gradient;
    // The header band's height in logical pixels.
    double headerHeight = 64;

    friend bool operator==(const AppChromeScope&, const AppChromeScope&) = default;

    // The nearest scope at or above widget, or null.
    static const AppChromeScope* maybeOf(const Gtk::Widget& widget);
    // Calls back when the nearest scope's value changes.
    static engine::Subscription listen(const Gtk::Widget& widget, std::function<void(const AppChromeScope&)> onChange);
    // Places the scope on widget's subtree; dependants hear of it only when it
    // differs from the one placed there before.
    static void provide(Gtk::Widget& widget, AppChromeScope scope);
    // Replaces the scope and tells dependants even when it is equal (tests).
    static void provideAlways(Gtk::Widget& widget, AppChromeScope scope);
};

}  // namespace vondi
