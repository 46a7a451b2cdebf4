#pragma once

// The one share dialog: who has access, a restricted or public link with copy
// and mode changes, and sharing by e-mail. "Done" first commits what the
// views inside still hold pending.

#include "app/widgets/share/share_config.h"
#include "engine/async/future.h"

namespace Gtk {
class Widget;
}

namespace quillory {

class ShareDialog {
public:
    // Opens the modal dialog over context's overlay layer; completes when it closes.
    static engine::Future<void> show(Gtk::Widget& context, ShareConfig config);

    static constexpr int kMaxWidth = 560;
    static constexpr int kMaxHeight = 720;
    static constexpr int kMargin = 24;
};

}  // namespace quillory
