#pragma once

// The "What's New" dialog: the given versions with their categorised entries,
// closed by "Got it" or a tap outside it.

#include "app/core/changelog/changelog.h"
#include "engine/async/future.h"

#include <functional>

namespace Gtk {
class Widget;
}

namespace quillory {

class WhatsNewDialog {
public:
    // Opens the dialog modally over the layer above context; completes when it
    // closes. Fails when context has no dialog layer above it.
    static engine::Future<void> show(Gtk::Widget& context, Changelog changelog);
};

// The dialog's card (managed), named "whats_new_dialog"; "Got it" calls onClose.
Gtk::Widget* makeWhatsNewDialogContent(const Gtk::Widget& themed, const Changelog& changelog,
                                       std::function<void()> onClose);

}  // namespace quillory
