#pragma once

// The one chat panel for every screen: around the routed content, it draws
// the panel for the newest visible chat context a host published and pads
// the content on the right by the docked panel's width.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

namespace vondi {

class GlobalChatOverlay : public engine::ui::View<Gtk::Overlay> {
public:
    // child: the routed content (managed; the overlay holds it from now on).
    GlobalChatOverlay(const engine::Ref& ref, Gtk::Widget& child);
    ~GlobalChatOverlay() override;

private:
    void onMount() override;
    void rebuild();
    void removePanel();

    Gtk::Box padding_;
    Gtk::Widget* panel_ = nullptr;
    engine::Subscription popups_;
    engine::Subscription resizeHook_;
    engine::Subscription keepClearHook_;
    engine::Subscription destroyed_;
    sigc::connection keepClear_;
    double keptClear_ = 0;
    double keptClearTop_ = 0;
    int lastWidth_ = -1;
    int lastHeight_ = -1;
    bool tearingDown_ = false;
};

}  // namespace vondi
