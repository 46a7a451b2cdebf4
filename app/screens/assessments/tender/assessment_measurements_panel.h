#pragma once

// The workspace's measurements tab in its least form: its name and inputs,
// until the measurements panel is built in its place.

#include "engine/state/ref.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace vondi {
struct SourceAnchor;
}

namespace quillory {

struct AssessmentMeasurementsPanelInputs {
    std::string assessmentId;
    std::function<void(const vondi::SourceAnchor&)> onOpenMeasurementSource;
    std::function<void(const std::string& lineItemId)> onOpenLineItem;
};

class AssessmentMeasurementsPanel : public engine::ui::View<Gtk::Box> {
public:
    AssessmentMeasurementsPanel(engine::Ref ref, AssessmentMeasurementsPanelInputs inputs);
    const AssessmentMeasurementsPanelInputs& inputs() const { return inputs_; }

private:
    AssessmentMeasurementsPanelInputs inputs_;
};

}  // namespace quillory
