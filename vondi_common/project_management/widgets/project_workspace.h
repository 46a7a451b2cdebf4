#pragma once

// A project's workspace: the section navigation with extra actions and a
// "Project settings" button, then the current section. Until the sections are
// built it shows the current section's title, and plain controls call the
// issue and file callbacks with the id typed beside them.

#include "engine/ui/view.h"
#include "vondi_common/project_management/models/file_preview_item.h"
#include "vondi_common/project_management/models/project_workspace_section.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Entry;
class Label;
class ToggleButton;
}  // namespace Gtk

namespace vondi {

struct ProjectWorkspaceInputs {
    std::string projectId;
    ProjectSection currentSection;
    std::function<void(const ProjectSection&)> onSectionChanged;
    std::vector<ProjectSection> sections;
    bool showSectionNavigation = true;
    // Managed widgets placed before the settings button.
    std::vector<Gtk::Widget*> extraActions;
    std::function<void(const std::string& issueId, const std::string& projectId)> onOpenIssue;
    std::function<void()> onOpenSettings;
    std::function<void(const FilePreviewItem&)> onOpenFile;
    DayRailScope dayRailScope = DayRailScope::mine;
};

class ProjectWorkspace : public engine::ui::View<Gtk::Box> {
public:
    ProjectWorkspace(engine::Ref ref, ProjectWorkspaceInputs inputs);

    const ProjectWorkspaceInputs& inputs() const { return inputs_; }
    const std::string& projectId() const { return inputs_.projectId; }
    void setCurrentSection(const ProjectSection& section);
    // Replaces the extra actions (managed widgets; the old ones not given again go).
    void setExtraActions(std::vector<Gtk::Widget*> actions);

private:
    void markCurrent();

    ProjectWorkspaceInputs inputs_;
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 4};
    std::vector<std::pair<std::string, Gtk::ToggleButton*>> sectionButtons_;
    Gtk::Label* content_ = nullptr;
    Gtk::Entry* itemId_ = nullptr;
    bool marking_ = false;
};

}  // namespace vondi
