#pragma once

// The horizontal stepper heading the guided pane: one tile per step, the
// steps before the shown one done, later ones upcoming.

#include "app/screens/assessments/tender/assessment_lifecycle_stage.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct AssessmentLifecycleStepperOptions {
    AssessmentLifecycleStage stage = AssessmentLifecycleStage::create;
    // The step the user chose to look at; none shows the stage's own step.
    std::optional<int> selectedIndex;
    std::function<void(int)> onStepTap;
    bool isBasicAssessment = false;
};

class AssessmentLifecycleStepper : public Gtk::Box {
public:
    enum class StepState { done, current, upcoming };
    struct Step {
        std::string label;
        StepState state;
        bool showProgress;
        bool tappable;
    };

    explicit AssessmentLifecycleStepper(AssessmentLifecycleStepperOptions options);
    ~AssessmentLifecycleStepper() override;

    static const std::vector<std::string>& labelsFor(bool isBasicAssessment);
    // The tiles as they are built; the view draws exactly these.
    static std::vector<Step> stepsFor(const AssessmentLifecycleStepperOptions& options);

private:
    std::vector<std::unique_ptr<vondi::DocThemeFollow>> follows_;
};

}  // namespace quillory
