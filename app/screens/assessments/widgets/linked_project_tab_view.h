#pragma once

// The assessment screens' view of the linked delivery project: an invitation
// to generate one, a load error with a retry, or the project's workspace
// (task flow and schedule) with the programme's status banner.

#include "app/screens/assessments/widgets/linked_project_tab.h"
#include "engine/ui/view.h"
#include "vondi_common/models/linked_project_summary.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <any>
#include <functional>
#include <optional>
#include <string>

namespace vondi {
class ProjectWorkspace;
}

namespace quillory {

class AssessmentWorkingCalendarButton;

struct LinkedProjectTabInputs {
    std::string assessmentId;
    bool canGenerate = false;
    // Given exactly when canGenerate is on.
    std::function<void()> onGenerate;
    // 0 or less opens the task flow, a positive value the schedule; any change moves to the schedule.
    int initialSectionIndex = 0;
};

class LinkedProjectTab : public engine::ui::View<Gtk::Box> {
public:
    // Under these widths the calendar and the management buttons are compact.
    static constexpr int kFullCalendarButtonWidth = 1024;
    static constexpr int kFullManagementButtonWidth = 720;

    LinkedProjectTab(engine::Ref ref, LinkedProjectTabInputs inputs);
    ~LinkedProjectTab() override;

    // The screen's inputs after its rebuild.
    void update(LinkedProjectTabInputs inputs);

    const std::string& section() const { return sections_.current(); }
    vondi::ProjectWorkspace* workspace() const { return workspace_; }

protected:
    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    enum class Shown { nothing, spinner, loadError, noProject, workspace };

    void rebuild();
    void followSession(const std::string& projectId);
    void showOnly(Shown shown, Gtk::Widget* body);
    Gtk::Widget* buildNoProject();
    Gtk::Widget* buildLoadError();
    void showBanner(const std::optional<ProgrammeBannerTexts>& banner, ProjectProgrammeDisplayPhase phase);
    void showWorkspace(const vondi::LinkedProjectSummary& project);
    void placeActions();
    void pickSection(const std::string& id);
    void push(const std::string& location, std::any extra = {});

    LinkedProjectTabInputs inputs_;
    LinkedProjectSectionRule sections_;
    Gtk::Box bannerSlot_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box bodySlot_{Gtk::ORIENTATION_VERTICAL};
    Shown shown_ = Shown::nothing;
    bool shownCanGenerate_ = false;
    std::optional<std::string> shownBanner_;
    vondi::ProjectWorkspace* workspace_ = nullptr;
    // In the workspace's actions while workspace_ is shown.
    AssessmentWorkingCalendarButton* calendarButton_ = nullptr;
    std::string sessionProjectId_;
    engine::ListenerHandle session_;
    // The compact forms the workspace's actions were built in: calendar, management.
    std::optional<std::pair<bool, bool>> actionForms_;
    sigc::connection pendingActions_;
};

}  // namespace quillory
