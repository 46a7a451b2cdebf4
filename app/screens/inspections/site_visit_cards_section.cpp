#include "app/screens/inspections/site_visit_cards_section.h"

namespace quillory {

SiteVisitCardsSection::SiteVisitCardsSection(engine::Ref ref, SiteVisitCardsSectionInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("site_visit_cards_section");
    // No visits are loaded yet: kept out of show_all so it takes no space.
    set_no_show_all(true);
    hide();
}

}  // namespace quillory
