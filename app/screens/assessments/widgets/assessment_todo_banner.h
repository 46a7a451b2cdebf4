#pragma once

// The strip over an assessment's tabs that says how many to-dos are open and
// leads to them. It takes no space while none is open.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quillory {

struct AssessmentTodoBannerInputs {
    std::string assessmentId;
    std::function<void()> onOpen;
};

// "1 assessment todo needs attention", "2 assessment todos need attention".
std::string todoBannerTitle(std::int64_t open);

class AssessmentTodoBanner : public engine::ui::View<Gtk::Box> {
public:
    AssessmentTodoBanner(engine::Ref ref, AssessmentTodoBannerInputs inputs);
    ~AssessmentTodoBanner() override;

    const AssessmentTodoBannerInputs& inputs() const { return inputs_; }
    // How often the strip was drawn afresh: once per change of the count.
    int redraws() const { return redraws_; }

private:
    void onMount() override;
    void draw(std::int64_t open);

    AssessmentTodoBannerInputs inputs_;
    int redraws_ = 0;
};

}  // namespace quillory
