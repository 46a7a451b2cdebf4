#include "vondi_common/project_management/toasts/project_management_toasts.h"

#include "engine/ui/toast_layer.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/logging/user_notification_logger.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/widget.h>

namespace vondi {

namespace {

void showProjectToast(Gtk::Widget& context, const std::string& message, UserNotificationSeverity severity) {
    UserNotificationLogger::log(message, severity, ProjectManagementBuildContextExtensions::kToastSource);
    // A widget outside any toast layer (not on screen yet) shows nothing; the record stays.
    auto* layer = engine::ui::ToastLayer::of(context);
    if (!layer) return;
    engine::ui::Toast toast;
    toast.errorStyle = severity == UserNotificationSeverity::error;
    // The log keeps a failure's error class and code; the user reads its words.
    toast.text = toast.errorStyle ? plainErrorWords(message) : message;
    if (toast.errorStyle) {
        toast.decorate = [](Gtk::Widget& widget) { applyThemeRole(widget.gobj(), ThemeRole::errorFill); };
    }
    layer->show(std::move(toast));
}

}  // namespace

void ProjectManagementBuildContextExtensions::showInfoToast(Gtk::Widget& context, const std::string& message) {
    showProjectToast(context, message, UserNotificationSeverity::info);
}

void ProjectManagementBuildContextExtensions::showErrorToast(Gtk::Widget& context, const std::string& message) {
    showProjectToast(context, message, UserNotificationSeverity::error);
}

}  // namespace vondi
