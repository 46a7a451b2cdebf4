// The walk from a section to the previous and next one, or to the finish step.
#include "app/screens/inspections/sections/section_view.h"
#include "app/screens/inspections/sections/section_view_parts.h"
#include "app/screens/inspections/sections/section_view_rules.h"
#include "vondi_common/theme/app_theme.h"

#include <gtkmm.h>

namespace quillory {

// Both record_ and inputs_.sectionId are dereferenced unchecked, so they must be set before this
// runs. The result is nullptr when there is nowhere to go, as in a signed-off record whose only
// active section is this one, so the caller has to test it before packing.
Gtk::Widget* SectionView::buildNavigation() {
    const vondi::AppThemeData& theme = *theme_;
    const SectionFlow flow = sectionFlow(*record_, *inputs_.sectionId);
    if (flow.empty()) return nullptr;
    // Previous one share, a gap, next or finish two shares.
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_name("section-view-navigation");
    // Equal columns give the shares: previous takes column 0, an empty box column 1, and next or
    // finish spans columns 2 and 3.
    grid->set_column_homogeneous(true);
    grid->set_column_spacing(8);
    grid->set_margin_top(12);
    grid->set_margin_bottom(16);
    if (flow.previous) {
        Gtk::Button* back = sectionButton("section-view-previous", flow.previous->title, SectionButtonLook::outlined,
                                          theme, "arrow_back");
        // The click handler outlives flow, which is local to this call, so it captures its own
        // copy of the id.
        const std::string id = flow.previous->id;
        back->signal_clicked().connect([this, id] {
            if (inputs_.onSelect) inputs_.onSelect(id);
        });
        grid->attach(*back, 0, 0, 1, 1);
    } else {
        // An empty box keeps column 0 in use, so the first section's next button stays where the
        // others have theirs.
        grid->attach(*Gtk::make_managed<Gtk::Box>(), 0, 0, 1, 1);
    }
    grid->attach(*Gtk::make_managed<Gtk::Box>(), 1, 0, 1, 1);
    if (flow.next) {
        Gtk::Button* next = sectionButton("section-view-next", "Next · " + flow.next->title, SectionButtonLook::tonal,
                                          theme, "arrow_forward", true);
        const std::string id = flow.next->id;
        next->signal_clicked().connect([this, id] {
            if (inputs_.onSelect) inputs_.onSelect(id);
        });
        grid->attach(*next, 2, 0, 2, 1);
    } else if (flow.finish) {
        Gtk::Button* finish =
            sectionButton("section-view-finish", "Review and finish", SectionButtonLook::filled, theme, "flag");
        finish->signal_clicked().connect([this] {
            if (inputs_.onFinish) inputs_.onFinish();
        });
        grid->attach(*finish, 2, 0, 2, 1);
    }
    return grid;
}

}  // namespace quillory
