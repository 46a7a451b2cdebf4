#pragma once

// The widgets of one shown component: the tree of instances mounted as
// widgets, kept by identity, so that an evaluation after a data update
// updates each widget in place.

#include "vondi_common/remote_ui/remote_ui_widget_library.h"

#include "engine/state/ref.h"

#include <memory>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

class RemoteUiMountTree {
public:
    RemoteUiMountTree(std::shared_ptr<const RemoteUiWidgetLibrary> library, const Gtk::Widget& themeSource,
                      engine::Ref ref = {});
    ~RemoteUiMountTree();
    RemoteUiMountTree(const RemoteUiMountTree&) = delete;
    RemoteUiMountTree& operator=(const RemoteUiMountTree&) = delete;

    // Evaluates component of library over the session and brings the widgets
    // up to date. Returns the root widget (null when the component shows
    // nothing), owned by the tree. RemoteUiError when the evaluation fails;
    // the tree is then empty.
    Gtk::Widget* render(const std::shared_ptr<const RemoteUiSession>& session, const std::string& library,
                        const std::string& component);
    // Drops every widget.
    void clear();

    struct Mount;

private:
    std::shared_ptr<const RemoteUiWidgetLibrary> library_;
    const Gtk::Widget& themeSource_;
    engine::Ref ref_;
    std::unique_ptr<Mount> root_;
};

}  // namespace vondi
