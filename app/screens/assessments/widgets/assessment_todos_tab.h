#pragma once

// The to-dos tab of an assessment: a placeholder showing its inputs until the
// to-dos tab is built here.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

struct AssessmentTodosTabInputs {
    std::string assessmentId;
    bool readOnly = true;
    std::function<void(const std::string&)> onJumpToCitation;
    std::function<void(const std::string&)> onJumpToMeasurement;
};

class AssessmentTodosTab : public engine::ui::View<Gtk::Box> {
public:
    AssessmentTodosTab(engine::Ref ref, AssessmentTodosTabInputs inputs);

    const AssessmentTodosTabInputs& inputs() const { return inputs_; }

private:
    AssessmentTodosTabInputs inputs_;
};

}  // namespace quillory
