#include "vondi_common/project_management/widgets/project_calendar_settings.h"

#include <gtkmm/label.h>

namespace vondi {

ProjectCalendarSettings::ProjectCalendarSettings(engine::Ref ref, std::string projectId, bool canManage)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), projectId_(std::move(projectId)), canManage_(canManage) {
    set_name("ProjectCalendarSettings");
    auto add = [this](const std::string& text, const char* name) {
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_use_markup(false);
        label->set_text(text);
        label->set_name(name);
        label->set_xalign(0);
        pack_start(*label, Gtk::PACK_SHRINK);
    };
    add("ProjectCalendarSettings", "project-calendar-settings-title");
    add("Project " + projectId_, "project-calendar-settings-project");
    add(canManage_ ? "Editable" : "Read-only", "project-calendar-settings-permission");
}

}  // namespace vondi
