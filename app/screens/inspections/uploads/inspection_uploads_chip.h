#pragma once

// The site visit's count of uploads still on this device, or of those the
// server refused; nothing when none waits. A tap opens the uploads sheet.

#include "app/services/inspection/inspection_controller.h"
#include "app/services/records/queued_upload.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
}

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct InspectionUploadsChipInputs {
    InspectionTarget target;
};

class InspectionUploadsChip : public engine::ui::View<Gtk::Box> {
public:
    InspectionUploadsChip(engine::Ref ref, InspectionUploadsChipInputs inputs);

    ~InspectionUploadsChip() override;

protected:
    void onMount() override;

private:
    void follow(const std::optional<std::string>& recordId);
    void render();

    InspectionUploadsChipInputs inputs_;
    std::optional<std::string> recordId_;
    engine::ListenerHandle uploads_;
    std::vector<QueuedUpload> rows_;
    Gtk::Button* button_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
