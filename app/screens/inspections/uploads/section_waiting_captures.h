#pragma once

// The captures of one section still waiting on this device: a card with
// their count and, unless compact, their previews; a tap opens the uploads
// sheet. Nothing when none waits.

#include "app/services/inspection/inspection_controller.h"
#include "app/services/records/queued_upload.h"
#include "engine/ui/view.h"
#include "vondi_common/models/inspection_record.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct SectionWaitingCapturesInputs {
    InspectionTarget target;
    vondi::InspectionRecord record;
    std::string sectionId;
    // Only the count (the section's content is hidden).
    bool compact = false;
};

class SectionWaitingCaptures : public engine::ui::View<Gtk::Box> {
public:
    SectionWaitingCaptures(engine::Ref ref, SectionWaitingCapturesInputs inputs);

    // The section view hands it the record as it changes.
    void setRecord(vondi::InspectionRecord record);

    ~SectionWaitingCaptures() override;

protected:
    void onMount() override;

private:
    void render();

    SectionWaitingCapturesInputs inputs_;
    std::vector<QueuedUpload> all_;
    std::optional<std::vector<QueuedUpload>> shown_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
