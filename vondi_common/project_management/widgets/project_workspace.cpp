#include "vondi_common/project_management/widgets/project_workspace.h"

#include "engine/ui/widget_signals.h"

#include <gtkmm.h>

#include <algorithm>

namespace vondi {

ProjectWorkspace::ProjectWorkspace(engine::Ref ref, ProjectWorkspaceInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)) {
    set_name("ProjectWorkspace");
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    bar->set_name("project-workspace-navigation");
    bar->set_border_width(8);
    for (const auto& section : inputs_.sections) {
        auto* button = Gtk::manage(new Gtk::ToggleButton(section.title));
        button->set_name("project-workspace-section-" + section.id);
        button->signal_toggled().connect([this, section] {
            if (marking_) return;
            if (inputs_.onSectionChanged) inputs_.onSectionChanged(section);
            markCurrent();
        });
        sectionButtons_.emplace_back(section.id, button);
        bar->pack_start(*button, Gtk::PACK_SHRINK);
    }
    bar->set_visible(inputs_.showSectionNavigation);
    bar->set_no_show_all(!inputs_.showSectionNavigation);
    actions_.set_name("project-workspace-actions");
    bar->pack_end(actions_, Gtk::PACK_SHRINK);
    auto* settings = Gtk::manage(new Gtk::Button("Project settings"));
    settings->set_name("project-workspace-settings");
    settings->signal_clicked().connect([this] {
        if (inputs_.onOpenSettings) inputs_.onOpenSettings();
    });
    actions_.pack_end(*settings, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    content_ = Gtk::manage(new Gtk::Label());
    content_->set_name("project-workspace-content");
    content_->set_use_markup(false);
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);

    auto* open = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    open->set_border_width(8);
    itemId_ = Gtk::manage(new Gtk::Entry());
    itemId_->set_name("project-workspace-item-id");
    itemId_->set_placeholder_text("Task or file id");
    open->pack_start(*itemId_, Gtk::PACK_SHRINK);
    auto* issue = Gtk::manage(new Gtk::Button("Open task"));
    issue->set_name("project-workspace-open-issue");
    issue->signal_clicked().connect([this] {
        if (inputs_.onOpenIssue) inputs_.onOpenIssue(itemId_->get_text(), inputs_.projectId);
    });
    open->pack_start(*issue, Gtk::PACK_SHRINK);
    auto* file = Gtk::manage(new Gtk::Button("Open file"));
    file->set_name("project-workspace-open-file");
    file->signal_clicked().connect([this] {
        if (inputs_.onOpenFile) inputs_.onOpenFile(FilePreviewItem{.id = itemId_->get_text(), .name = std::string(itemId_->get_text())});
    });
    open->pack_start(*file, Gtk::PACK_SHRINK);
    pack_start(*open, Gtk::PACK_SHRINK);

    setExtraActions(std::move(inputs_.extraActions));
    markCurrent();
}

void ProjectWorkspace::setCurrentSection(const ProjectSection& section) {
    inputs_.currentSection = section;
    markCurrent();
}

void ProjectWorkspace::markCurrent() {
    marking_ = true;
    for (auto& [id, button] : sectionButtons_) button->set_active(id == inputs_.currentSection.id);
    marking_ = false;
    content_->set_text(inputs_.currentSection.title);
}

void ProjectWorkspace::setExtraActions(std::vector<Gtk::Widget*> actions) {
    for (auto* old : inputs_.extraActions) {
        const bool kept = std::find(actions.begin(), actions.end(), old) != actions.end();
        if (old && !kept && old->get_parent() == &actions_) {
            engine::ui::destroyOnIdle(*old);
        }
    }
    inputs_.extraActions = std::move(actions);
    int position = 0;
    for (auto* action : inputs_.extraActions) {
        if (action->get_parent() != &actions_) {
            actions_.pack_start(*action, Gtk::PACK_SHRINK);
            action->show_all();
        }
        actions_.reorder_child(*action, position++);
    }
}

}  // namespace vondi
