#include "app/screens/inspections/section_view.h"

namespace quillory {

namespace {

std::string sectionViewText(const SectionViewInputs& inputs) {
    std::size_t count = 0;
    for (const auto& entry : inputs.record.liveEntries()) {
        if (entry.sectionId == inputs.sectionId) ++count;
    }
    std::string title = "Needs a section";
    if (inputs.sectionId) {
        const vondi::RecordSection* section = inputs.record.sectionById(*inputs.sectionId);
        title = section ? section->title : *inputs.sectionId;
    }
    return "Section view · " + title + " · " + inspectionCount(count, "observation");
}

}  // namespace

SectionView::SectionView(SectionViewInputs inputs)
    : InspectionPlace("section_view", sectionViewText(inputs),
          {{"section_view_finish", "Finish", inputs.onFinish}}) {}

}  // namespace quillory
