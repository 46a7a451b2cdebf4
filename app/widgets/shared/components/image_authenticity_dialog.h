#pragma once

// How far a photo can be trusted: its authenticity score, source and date.
// A photo already checked offers only "Close"; otherwise "Flag as Suspicious"
// and "Verify as Authentic" each call their action, wait for it, then close
// the dialog. A tap outside closes it.

#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

class ImageAuthenticityDialog {
public:
    // An action gets the dialog's handle: mounted while the dialog is still open.
    using Action = std::function<engine::Future<void>(WidgetHandle dialog)>;

    struct Options {
        double authenticity = 95;
        bool isChecked = false;
        std::string source = "User";
        std::string date;
        Action onVerify;
        Action onFlag;
    };

    // Opens the dialog over context; completes when it has closed.
    static engine::Future<void> show(Gtk::Widget& context, Options options);
};

}  // namespace quillory
