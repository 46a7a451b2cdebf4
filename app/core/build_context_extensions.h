#pragma once

// Toasts by severity and the window-width classes every screen lays itself
// out by. The context is any widget of the screen: the toast goes to the
// toast layer above it, the width is its window's.

#include "engine/async/clock.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {
struct TextTheme;
}

namespace quillory {

struct BuildContextExtensions {
    static constexpr const char* kToastSource = "quillory.toast";
    static constexpr engine::Duration kToastDuration = std::chrono::seconds(3);
    static constexpr engine::Duration kErrorToastDuration = std::chrono::seconds(5);

    static constexpr double kTabletWidth = 768;
    static constexpr double kDesktopWidth = 1024;

    // Each is also recorded through the user-notification logger (warnings and errors reach the log).
    static void showSuccessToast(Gtk::Widget& context, const std::string& message,
                                 std::optional<std::string> description = std::nullopt);
    static void showInfoToast(Gtk::Widget& context, const std::string& message);
    static void showWarningToast(Gtk::Widget& context, const std::string& message);
    static void showErrorToast(Gtk::Widget& context, const std::string& message,
                               std::optional<std::string> description = std::nullopt);

    // The window's width in logical pixels (the widget's own width while it has no window).
    static double screenWidth(const Gtk::Widget& context);
    static bool isMobile(const Gtk::Widget& context) { return isMobile(screenWidth(context)); }
    static bool isTablet(const Gtk::Widget& context) { return isTablet(screenWidth(context)); }
    static bool isDesktop(const Gtk::Widget& context) { return isDesktop(screenWidth(context)); }
    static bool hasSidebarNav(const Gtk::Widget& context) { return hasSidebarNav(screenWidth(context)); }
    static int responsiveSpacing(const Gtk::Widget& context) { return responsiveSpacing(screenWidth(context)); }
    static const vondi::TextTheme& textTheme(const Gtk::Widget& context);

    // The same tests on a width.
    static bool isMobile(double width) { return width < kTabletWidth; }
    static bool isTablet(double width) { return width >= kTabletWidth && width < kDesktopWidth; }
    static bool isDesktop(double width) { return width >= kDesktopWidth; }
    static bool hasSidebarNav(double width) { return width >= kTabletWidth; }
    static int responsiveSpacing(double width) { return isMobile(width) ? 16 : isTablet(width) ? 20 : 24; }
};

}  // namespace quillory
