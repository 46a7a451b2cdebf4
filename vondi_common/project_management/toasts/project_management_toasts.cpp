/*
 * Logs a short message and, if the widget sits under a toast layer, floats it there in a look
 * chosen by severity. The three public show calls differ only in the severity they pass to one
 * shared helper, which logs, finds the layer, fills in a toast and hands it over. Errors take a
 * theme role, successes a CSS class whose rules are installed on first use, and info keeps the
 * layer's default look. Apart from toasts, a width check tells narrow windows from wide ones.
 */
#include "vondi_common/project_management/toasts/project_management_toasts.h"

#include "engine/ui/toast_layer.h"
#include "engine/ui/window_width.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/logging/user_notification_logger.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/argb.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <gtkmm/widget.h>

#include <cmath>

namespace vondi {

namespace {

// Used both in the CSS selector and on the widget, so the two cannot drift apart.
constexpr const char* kSuccessToastClass = "project-toast-success";

// The status green behind the surface colour, once per screen.
void installSuccessToastStyle() {
    static bool installed = false;
    if (installed) return;
    auto screen = Gdk::Screen::get_default();
    // Returning before the flag is set lets a later toast try again once a screen exists.
    if (!screen) return;
    installed = true;
    auto provider = Gtk::CssProvider::create();
    // Doubled braces come out as single CSS braces. Labels get their own rule because a colour
    // merely inherited from the toast would lose to any rule that matches labels directly.
    provider->load_from_data(fmt::format("#toast.{0} {{ background: {1}; color: #FFFFFF; }}\n"
                                         "#toast.{0} label {{ color: #FFFFFF; }}\n",
                                         kSuccessToastClass, cssColor(AppSemanticColors::light().success)));
    // The raised priority lets these rules win over providers added at the plain application
    // level. The screen keeps its own reference, so the provider outlives this function.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

void showProjectToast(Gtk::Widget& context, const std::string& message, UserNotificationSeverity severity) {
    UserNotificationLogger::log(message, severity, ProjectManagementBuildContextExtensions::kToastSource);
    // A widget outside any toast layer (not on screen yet) shows nothing; the record stays.
    auto* layer = engine::ui::ToastLayer::of(context);
    if (!layer) return;
    engine::ui::Toast toast;
    // This flag drives both the wording and the decoration below.
    toast.errorStyle = severity == UserNotificationSeverity::error;
    // The log keeps a failure's error class and code; the user reads its words.
    toast.text = toast.errorStyle ? plainErrorWords(message) : message;
    if (toast.errorStyle) {
        toast.decorate = [](Gtk::Widget& widget) { applyThemeRole(widget.gobj(), ThemeRole::errorFill); };
    } else if (severity == UserNotificationSeverity::success) {
        // Needed before the class has any effect; after the first success it returns at once.
        installSuccessToastStyle();
        toast.decorate = [](Gtk::Widget& widget) { widget.get_style_context()->add_class(kSuccessToastClass); };
    }
    layer->show(std::move(toast));
}

}  // namespace

void ProjectManagementBuildContextExtensions::showSuccessToast(Gtk::Widget& context, const std::string& message) {
    showProjectToast(context, message, UserNotificationSeverity::success);
}

void ProjectManagementBuildContextExtensions::showInfoToast(Gtk::Widget& context, const std::string& message) {
    showProjectToast(context, message, UserNotificationSeverity::info);
}

void ProjectManagementBuildContextExtensions::showErrorToast(Gtk::Widget& context, const std::string& message) {
    showProjectToast(context, message, UserNotificationSeverity::error);
}

bool ProjectManagementBuildContextExtensions::isMobile(const Gtk::Widget& context) {
    return isMobile(static_cast<double>(engine::ui::windowWidthOf(context)));
}

// The limit itself counts as wide: 767.5 is mobile, 768 is not. The finite check matters for
// negative infinity, which would pass the comparison alone.
bool ProjectManagementBuildContextExtensions::isMobile(double width) { return std::isfinite(width) && width < kMobileWidth; }

}  // namespace vondi
