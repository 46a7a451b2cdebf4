#pragma once

// The assessment type cards (Rapid, Damage & Maintenance, Tender) and the
// introduction of the chosen type below them, which cross-fades on a change.
// A project-management assessment selects no card but shows its introduction.
//
// Named "assessment_type_section": the cards "assessment_type_<name>" (label
// "assessment_type_label"), the panel "assessment_type_intro" with one page
// "assessment_type_intro_<name>" per type ("assessment_type_intro_title",
// "assessment_type_intro_summary", "assessment_type_intro_bullet").

#include "vondi_common/models/assessment_type.h"

#include <gtkmm/box.h>

#include <functional>
#include <utility>
#include <vector>

namespace Gtk {
class Button;
class Stack;
}  // namespace Gtk

namespace quillory {

class AssessmentTypeSection : public Gtk::Box {
public:
    AssessmentTypeSection(vondi::AssessmentType selected, std::function<void(vondi::AssessmentType)> onSelected);

    vondi::AssessmentType selected() const { return selected_; }
    // Draws the cards and starts the introduction's fade; nothing when unchanged.
    void setSelected(vondi::AssessmentType type);

private:
    void refresh();

    vondi::AssessmentType selected_;
    std::function<void(vondi::AssessmentType)> onSelected_;
    std::vector<std::pair<vondi::AssessmentType, Gtk::Button*>> cards_;
    Gtk::Stack* intro_ = nullptr;
};

}  // namespace quillory
