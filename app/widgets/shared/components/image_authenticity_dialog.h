#pragma once

// How far a photo can be trusted: the AI authenticity score with its verdict,
// the photo's details and the verdict's recommendations. A verified photo
// offers only "Close"; otherwise "Flag as Suspicious" and "Verify as
// Authentic" each start their action and close the dialog at once: the
// action's own work and reports are the caller's. A tap outside closes it.

#include "engine/async/future.h"

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

class ImageAuthenticityDialog {
public:
    struct Options {
        // 0..100; a score that is not finite shows as 0.
        double authenticityScore = 95;
        bool isVerified = false;
        std::string uploadedBy = "User";
        std::string uploadDate = "Unknown";
        std::function<void()> onVerify;
        std::function<void()> onFlag;
    };

    // The content in context's theme; close closes the dialog.
    static Gtk::Widget* build(const Gtk::Widget& context, Options options, std::function<void()> close);
    // Opens the dialog over context; completes when it has closed.
    static engine::Future<void> show(Gtk::Widget& context, Options options);
};

}  // namespace quillory
