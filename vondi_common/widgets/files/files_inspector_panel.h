#pragma once

// The browser's right column on the focused entry: its type, name and path,
// size, date and id, description and summary, and the host's actions on it.
// Stateless: built from its parameters, it reports through them.

#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/files_view_types.h"

#include <gtkmm/box.h>

#include <functional>

namespace vondi {

struct FilesInspectorPanelParams {
    FilesEntry entry;
    FilesCapabilities capabilities;
    FilesCallbacks callbacks;
    std::function<void()> onClose;
};

class FilesInspectorPanel : public Gtk::Box {
public:
    explicit FilesInspectorPanel(FilesInspectorPanelParams params);

private:
    FilesInspectorPanelParams params_;
};

}  // namespace vondi
