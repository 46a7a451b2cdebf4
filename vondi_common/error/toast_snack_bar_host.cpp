#include "vondi_common/error/toast_snack_bar_host.h"

namespace vondi {

void ToastSnackBarHost::showSnackBar(const SnackBarRequest& request) {
    engine::ui::Toast toast;
    toast.text = request.text;
    toast.errorStyle = request.errorStyle;
    // A persistent bar stays until its action (or the user) dismisses it.
    if (request.persistent) {
        toast.duration = std::nullopt;
    } else {
        toast.duration = request.duration;
    }
    toast.actionLabel = request.actionLabel;
    // The toast goes when its action is used; nothing more to do.
    toast.action = [] {};
    show(std::move(toast));
}

void ToastSnackBarHost::hideCurrentSnackBar() { dismissCurrent(); }

}  // namespace vondi
