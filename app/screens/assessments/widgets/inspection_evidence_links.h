#pragma once

// The site-visit entries a line item was drawn from, each opening the site
// visit at that entry.

#include "engine/ui/view.h"
#include "vondi_common/models/line_item_citation.h"

#include <gtkmm/box.h>

#include <string>
#include <vector>

namespace quillory {

struct InspectionEvidenceLinksInputs {
    std::string assessmentId;
    std::vector<vondi::InspectionEntryReference> recordEntries;
};

class InspectionEvidenceLinks : public engine::ui::View<Gtk::Box> {
public:
    InspectionEvidenceLinks(engine::Ref ref, InspectionEvidenceLinksInputs inputs);
    ~InspectionEvidenceLinks() override;

private:
    InspectionEvidenceLinksInputs inputs_;
};

}  // namespace quillory
