#include "app/screens/assessments/tender/widgets/assessment_lifecycle_stepper.h"
#include "tender_kit_fixture.h"
#include "vondi_common/widgets/document/doc_style.h"

namespace assessment_views_testing {
namespace {

using quillory::AssessmentLifecycleStage;
using quillory::AssessmentLifecycleStepper;
using quillory::AssessmentLifecycleStepperOptions;
using State = AssessmentLifecycleStepper::StepState;

class StepperTest : public TenderKitTest {
protected:
    std::vector<int> taps;
    AssessmentLifecycleStepper* show(AssessmentLifecycleStage stage, std::optional<int> selected, bool basic,
                                     int width = 1000) {
        start(width, 300);
        auto* stepper = Gtk::manage(new AssessmentLifecycleStepper(
            {stage, selected, [this](int index) { taps.push_back(index); }, basic}));
        screen->pack_start(*stepper, false, false);
        stepper->show_all();
        layout();
        return stepper;
    }
};

struct StepperCase {
    const char* name;
    AssessmentLifecycleStage stage;
    std::optional<int> selected;
    bool basic;
    std::vector<std::string> labels;
    std::vector<State> states;
    int progressAt;  // -1: no strip
    std::vector<int> tapsAfterTappingAll;
};

TEST_F(StepperTest, TilesFollowTheStageAndTheChosenStep) {
    const std::vector<StepperCase> cases = {
        {"full, running",
         AssessmentLifecycleStage::running,
         std::nullopt,
         false,
         {"Create", "Add inputs", "Assess", "Review"},
         {State::done, State::done, State::done, State::current},
         3,
         {0, 1, 2, 3}},
        {"full, ready, Create chosen",
         AssessmentLifecycleStage::ready,
         0,
         false,
         {"Create", "Add inputs", "Assess", "Review"},
         {State::current, State::upcoming, State::upcoming, State::upcoming},
         -1,
         {0, 1, 2}},
        {"full, running, Assess chosen",
         AssessmentLifecycleStage::running,
         2,
         false,
         {"Create", "Add inputs", "Assess", "Review"},
         {State::done, State::done, State::current, State::upcoming},
         -1,
         {0, 1, 2, 3}},
        {"basic, indexing",
         AssessmentLifecycleStage::indexing,
         std::nullopt,
         true,
         {"Create", "Add inputs and assess"},
         {State::done, State::current},
         -1,
         {0, 1}},
        {"basic, create",
         AssessmentLifecycleStage::create,
         std::nullopt,
         true,
         {"Create", "Add inputs and assess"},
         {State::current, State::upcoming},
         -1,
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        taps.clear();
        auto* stepper = show(c.stage, c.selected, c.basic);
        const auto steps = AssessmentLifecycleStepper::stepsFor({c.stage, c.selected, {}, c.basic});
        ASSERT_EQ(steps.size(), c.labels.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].state, c.states[i]) << i;
            auto* tile = testing_support::findByName(*stepper, "lifecycle_step_" + std::to_string(i));
            ASSERT_NE(tile, nullptr);
            auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*tile, "lifecycle_step_label"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->get_text(), c.labels[i]);
            // Done steps show the done mark, the others their number.
            auto* number = dynamic_cast<Gtk::Label*>(testing_support::findByName(*tile, "lifecycle_step_number"));
            if (c.states[i] == State::done) {
                EXPECT_EQ(number, nullptr) << i;
            } else {
                ASSERT_NE(number, nullptr) << i;
                EXPECT_EQ(number->get_text(), std::to_string(i + 1));
            }
            EXPECT_EQ(testing_support::findByName(*tile, "lifecycle_step_progress") != nullptr, int(i) == c.progressAt)
                << i;
        }
        for (std::size_t i = 0; i < steps.size(); ++i)
            testing_support::tap(*testing_support::findByName(*stepper, "lifecycle_step_" + std::to_string(i)));
        settle();
        EXPECT_EQ(taps, c.tapsAfterTappingAll);
        drop(stepper);
    }
}

TEST_F(StepperTest, RowScrollsBelowItsMinimumWidthAndFillsAbove) {
    struct Row {
        int windowWidth;
        int rowWidth;
    };
    for (auto row : {Row{400, 560}, Row{900, 900}}) {
        auto* stepper = show(AssessmentLifecycleStage::ready, std::nullopt, false, row.windowWidth);
        auto* scroll = find("lifecycle_stepper_scroll");
        auto* rowBox = find("lifecycle_stepper_row");
        ASSERT_NE(scroll, nullptr);
        EXPECT_LE(scroll->get_allocated_width(), row.windowWidth);
        EXPECT_NEAR(rowBox->get_allocated_width(), row.rowWidth, 2) << row.windowWidth;
        drop(stepper);
    }
}

}  // namespace
}  // namespace assessment_views_testing
