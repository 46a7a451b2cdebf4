#pragma once

// The "Team" tab of the assessment screens: the people-and-roles panel with
// the assessment's texts, its permission rule and its four operations.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

namespace vondi {
class UserRoleTeamPanel;
}

namespace quillory {

class AssessmentTeamTab : public engine::ui::View<Gtk::Box> {
public:
    AssessmentTeamTab(engine::Ref ref, vondi::AssessmentPtr assessment);

    vondi::UserRoleTeamPanel* panel() const { return panel_; }

protected:
    void onMount() override;

private:
    vondi::AssessmentPtr assessment_;
    vondi::UserRoleTeamPanel* panel_ = nullptr;
};

}  // namespace quillory
