#pragma once

// The banner over the tabs that leads to the to-dos: a placeholder showing its
// inputs until the banner is built here. It takes no height of its own.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

struct AssessmentTodoBannerInputs {
    std::string assessmentId;
    std::function<void()> onOpen;
};

class AssessmentTodoBanner : public engine::ui::View<Gtk::Box> {
public:
    AssessmentTodoBanner(engine::Ref ref, AssessmentTodoBannerInputs inputs);

    const AssessmentTodoBannerInputs& inputs() const { return inputs_; }

private:
    AssessmentTodoBannerInputs inputs_;
};

}  // namespace quillory
