/*
 * Lists the site visit entries behind an assessment as a heading and one flat button per entry,
 * all built once in the constructor from the inputs. A click opens the inspection screen for the
 * entry's record, passing the assessment and the entry's id along.
 */
#include "app/screens/assessments/widgets/inspection_evidence_links.h"

#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "app/screens/inspections/inspection_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

InspectionEvidenceLinks::InspectionEvidenceLinks(engine::Ref ref, InspectionEvidenceLinksInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 2), inputs_(std::move(inputs)) {
    set_name("inspection_evidence_links");
    set_halign(Gtk::ALIGN_FILL);
    auto* heading = todoPlainLabel("Site visit evidence", "inspection_evidence_heading");
    heading->get_style_context()->add_class("heading");
    pack_start(*heading, false, false);
    for (const vondi::InspectionEntryReference& entry : inputs_.recordEntries) {
        auto* tile = Gtk::make_managed<Gtk::Button>();
        tile->set_name("inspection_evidence_" + entry.id);
        tile->set_relief(Gtk::RELIEF_NONE);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        line->pack_start(*todoIcon("fact_check", 18), false, false);
        // A missing title and an empty one are treated alike: both show "Needs a section".
        const bool titled = entry.sectionTitle && !entry.sectionTitle->empty();
        auto* title = todoPlainLabel(titled ? *entry.sectionTitle : std::string("Needs a section"),
                                     "inspection_evidence_title_" + entry.id);
        line->pack_start(*title, true, true);
        line->pack_start(*todoIcon("open_in_new", 16), false, false);
        tile->add(*line);
        // An entry that names no site visit has nowhere to open.
        tile->set_sensitive(entry.recordId.has_value());
        // The same condition as the sensitivity above, so a greyed-out button has no handler
        // either.
        if (entry.recordId) {
            InspectionTarget target{.record = entry.recordId, .assessment = inputs_.assessmentId};
            const std::string entryId = entry.id;
            // The target and the id are captured as copies, so the handler does not refer to the
            // loop's variables, which are gone by the time of a click.
            tile->signal_clicked().connect([this, target, entryId] {
                // The page stays when these links go; its result is not needed here.
                engine::unawaited(openInspectionScreen(*this, target, entryId));
            });
        }
        pack_start(*tile, false, false);
    }
    show_all_children();
}

InspectionEvidenceLinks::~InspectionEvidenceLinks() = default;

}  // namespace quillory
