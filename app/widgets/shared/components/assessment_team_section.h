#pragma once

// "Share with Team": the company's users, less the signed-in one, as check
// rows with a round letter avatar in a bordered list at most 220 high. Only
// the rows in view are built (a company can have thousands of members) and a
// tick redraws its own row only. The dialog keeps the choice.
//
// Named "assessment_team_section": "assessment_team_heading",
// "assessment_team_about", the bar "assessment_team_loading", the box
// "assessment_team_error" ("assessment_team_error_text"), the card
// "assessment_team_empty", the list "assessment_team_list" in
// "assessment_team_scroller", with rows "assessment_team_user_<id>" (titles
// "assessment_team_user_title_<id>", subtitles "assessment_team_user_subtitle_<id>",
// avatars "assessment_team_avatar_<id>").

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace Gtk {
class Label;
class ProgressBar;
class ScrolledWindow;
}  // namespace Gtk

namespace engine {
template <typename T>
class AsyncValue;
namespace ui {
class VirtualList;
}
}  // namespace engine

namespace quillory {

class AssessmentTeamSection : public engine::ui::View<Gtk::Box> {
public:
    // A row was ticked or unticked.
    using OnToggle = std::function<void(const vondi::UserPtr& user, bool ticked)>;

    AssessmentTeamSection(engine::Ref ref, const std::vector<vondi::UserPtr>& chosen, OnToggle onToggle);
    ~AssessmentTeamSection() override;

    // The users offered, in row order.
    const std::vector<vondi::UserPtr>& users() const { return users_; }
    // Ticks the rows of these users and no other.
    void setChosen(const std::vector<vondi::UserPtr>& chosen);

private:
    void onMount() override;
    void fitList();
    void show(const engine::AsyncValue<std::vector<vondi::UserRolePtr>>& members);
    Gtk::Widget* buildRow(std::size_t index);
    void fillRow(Gtk::Widget& widget, std::size_t index);
    void toggle(const vondi::UserPtr& user, bool ticked);
    void resizeForm();

    OnToggle onToggle_;
    std::unordered_set<std::string> chosen_;
    std::vector<vondi::UserPtr> users_;

    Gtk::ProgressBar* loading_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Box* empty_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
};

}  // namespace quillory
