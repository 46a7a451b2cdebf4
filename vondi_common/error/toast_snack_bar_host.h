#pragma once

#include "engine/ui/toast_layer.h"
#include "vondi_common/error/centralized_error_handler.h"

namespace vondi {

// The application's snack bar host: the engine's toast layer answering the
// error handler. Put the screens inside it; handleError on any widget below
// shows its text here.
class ToastSnackBarHost : public engine::ui::ToastLayer, public SnackBarHost {
public:
    void showSnackBar(const SnackBarRequest& request) override;
    void hideCurrentSnackBar() override;
};

}  // namespace vondi
