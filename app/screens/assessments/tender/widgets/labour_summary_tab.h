#pragma once

// the labour summary of an assessment: a placeholder showing its inputs until the tab is built here.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

struct LabourSummaryTabInputs {
    std::string assessmentId;

};

class LabourSummaryTab : public engine::ui::View<Gtk::Box> {
public:
    LabourSummaryTab(engine::Ref ref, LabourSummaryTabInputs inputs);

    const LabourSummaryTabInputs& inputs() const { return inputs_; }

private:
    LabourSummaryTabInputs inputs_;
};

}  // namespace quillory
