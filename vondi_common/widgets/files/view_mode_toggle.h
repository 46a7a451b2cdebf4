#pragma once

// The toolbar's list, gallery and preview switch: three icon segments, one
// selected. Picking another reports it; the host passes the new mode back.

#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

#include <array>
#include <functional>
#include <memory>

namespace Gtk {
class ToggleButton;
}

namespace vondi {

class ViewModeToggle : public Gtk::Box {
public:
    ViewModeToggle(FilesViewMode mode, std::function<void(FilesViewMode mode)> onChanged);

    FilesViewMode mode() const { return mode_; }
    void setMode(FilesViewMode mode);

private:
    void sync();

    FilesViewMode mode_;
    std::function<void(FilesViewMode)> onChanged_;
    std::array<Gtk::ToggleButton*, 3> segments_{};
    bool syncing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vondi
