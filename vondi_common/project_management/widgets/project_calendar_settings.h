#pragma once

// A project's working-calendar settings (working days, holidays, shutdowns,
// jurisdiction). Until the settings sheet is built this shows the project and
// whether the form may be edited.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <string>

namespace vondi {

class ProjectCalendarSettings : public engine::ui::View<Gtk::Box> {
public:
    ProjectCalendarSettings(engine::Ref ref, std::string projectId, bool canManage);

    const std::string& projectId() const { return projectId_; }
    bool canManage() const { return canManage_; }

private:
    std::string projectId_;
    bool canManage_;
};

}  // namespace vondi
