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
    // Its button only dismisses the toast.
    toast.actionLabel = request.actionLabel;
    show(std::move(toast));
}

void ToastSnackBarHost::hideCurrentSnackBar() { dismissCurrent(); }

}  // namespace vondi
