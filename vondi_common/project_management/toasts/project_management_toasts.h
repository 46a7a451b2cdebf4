#pragma once

// Short messages of the project-management views (and the profile dialog):
// each is recorded as shown to the user, then floats on the nearest toast
// layer above the widget.

#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

struct ProjectManagementBuildContextExtensions {
    static constexpr const char* kToastSource = "project_management.toast";

    static constexpr double kMobileWidth = 768;

    // On the status green.
    static void showSuccessToast(Gtk::Widget& context, const std::string& message);
    static void showInfoToast(Gtk::Widget& context, const std::string& message);
    // In the error style.
    static void showErrorToast(Gtk::Widget& context, const std::string& message);

    // The context's window is narrower than 768 logical pixels.
    static bool isMobile(const Gtk::Widget& context);
    // A width that is not a finite number counts as wide.
    static bool isMobile(double width);
};

}  // namespace vondi
