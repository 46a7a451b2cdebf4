/*
 * Builds a caption with the section's title and observation count, a Finish button and, when a
 * target is given, one card per matching entry. The caption and the cards apply the same filter to
 * the live entries, so the count and the cards agree.
 */
#include "app/screens/inspections/section_view.h"

#include "app/screens/inspections/entries/entry_card.h"

namespace quillory {

namespace {

std::string sectionViewText(const SectionViewInputs& inputs) {
    std::size_t count = 0;
    for (const auto& entry : inputs.record.liveEntries()) {
        // Two empty optionals compare equal, so with no section id this picks exactly the entries
        // that have none.
        if (entry.sectionId == inputs.sectionId) ++count;
    }
    std::string title = "Needs a section";
    if (inputs.sectionId) {
        const vondi::RecordSection* section = inputs.record.sectionById(*inputs.sectionId);
        // An id the record does not know is shown as it is.
        title = section ? section->title : *inputs.sectionId;
    }
    return "Section view · " + title + " · " + inspectionCount(count, "observation");
}

}  // namespace

SectionView::SectionView(SectionViewInputs inputs)
    : InspectionPlace("section_view", sectionViewText(inputs),
          {{"section_view_finish", "Finish", inputs.onFinish}}) {
    // Cards need a target to act on, so without one only the caption and button remain.
    if (!inputs.target) return;
    std::vector<vondi::RecordEntry> shown;
    for (const auto& entry : inputs.record.liveEntries()) {
        if (entry.sectionId == inputs.sectionId) shown.push_back(entry);
    }
    auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    cards->set_name("section_view_entries");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        cards->pack_start(*Gtk::make_managed<EntryCard>(inputs.ref, EntryCardInputs{.target = *inputs.target,
                                                                                  .entry = shown[i],
                                                                                  .captureActions = inputs.captureActions,
                                                                                  .last = i + 1 == shown.size()}),
                          false, false);
    }
    pack_start(*cards, false, false);
}

}  // namespace quillory
