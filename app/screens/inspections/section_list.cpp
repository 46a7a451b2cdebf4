/*
 * Turns the record's active sections into a caption and a column of buttons, which InspectionPlace
 * receives at construction. A tap reports a section id, or no id for the unsorted row.
 */
#include "app/screens/inspections/section_list.h"

#include <vector>

namespace quillory {

namespace {

std::vector<InspectionPlaceButton> rows(const SectionListInputs& inputs) {
    std::vector<InspectionPlaceButton> out;
    auto select = inputs.onSelect;
    // An empty std::function throws when called, so the handler is tested first.
    out.push_back({"section_row_unsorted", "Needs a section", [select] {
                       if (select) select(std::nullopt);
                   }});
    for (const auto& section : inputs.record.activeSections()) {
        // The callback runs long after this loop, so it captures a copy of the id and not the
        // section reference.
        const std::string id = section.id;
        out.push_back({"section_row_" + id, section.title, [select, id] {
                           if (select) select(id);
                       }});
    }
    out.push_back({"section_list_details", "Details", inputs.onDetails});
    return out;
}

}  // namespace

SectionList::SectionList(SectionListInputs inputs)
    : InspectionPlace("section_list",
                      "Section list · " + inspectionCount(inputs.record.activeSections().size(), "section") +
                          " · selected " + inputs.selectedSectionId.value_or("unsorted"),
                      rows(inputs)) {}

}  // namespace quillory
