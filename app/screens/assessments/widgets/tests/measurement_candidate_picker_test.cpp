// The measurement choice over a dialog layer, and the check that its view is shown.
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"

#include "app/screens/assessments/widgets/tests/dialog_host.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

namespace {

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

class CandidatePicker : public ::testing::Test {
protected:
    std::vector<MeasurementCandidate> candidates() const {
        return {{"w1", "Area", 12, "m"}, {"w2", "", 4, ""}, {"w3", "Wall", 12.345, "m"}};
    }

    link_dialog_testing::DialogHost host;
    std::unique_ptr<Gtk::Window>& window = host.window;
    Gtk::Label*& view = host.view;
};

TEST_F(CandidatePicker, OffersEachCandidateAndGivesTheChosenId) {
    struct Case {
        bool link;
        std::string title;
        std::optional<std::string> tapped;
    } cases[] = {
        {true, "Which measurement should back the line item?", "measurement_candidate_w3"},
        {false, "Which measurement should stop backing the line item?", std::nullopt},
    };
    for (const auto& c : cases) {
        auto chosen = showMeasurementCandidatePicker(*view, candidates(), c.link);
        pumpUntilIdle();
        EXPECT_NE(testing_support::findLabelByText(*window, c.title), nullptr) << c.title;
        for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
                 {"measurement_candidate_w1", "Area — 12 m"},
                 {"measurement_candidate_w2", "Measurement — 4"},
                 {"measurement_candidate_w3", "Wall — 12.35 m"}}) {
            auto* button = dynamic_cast<Gtk::Button*>(findByName(*window, key));
            ASSERT_NE(button, nullptr) << key;
            EXPECT_NE(testing_support::findLabelByText(*button, text), nullptr) << text;
        }
        if (c.tapped) {
            testing_support::tap(*findByName(*window, *c.tapped));
            EXPECT_EQ(testing_support::runUntilComplete(chosen), "w3");
        } else {
            engine::ui::OverlayLayer::of(*view)->closeTop();
            EXPECT_EQ(testing_support::runUntilComplete(chosen), std::nullopt);
        }
        pumpUntilIdle();
    }
}

TEST_F(CandidatePicker, AViewNoLongerShownIsNotAsked) {
    auto choice = measurementChoiceFor(*view);
    EXPECT_TRUE(choice.stillShown());
    view->hide();
    pumpUntilIdle();
    EXPECT_FALSE(choice.stillShown());
    auto chosen = choice.pick(candidates(), true);
    EXPECT_EQ(testing_support::runUntilComplete(chosen), std::nullopt);
    EXPECT_EQ(findByName(*window, "measurement_candidate_w1"), nullptr);
    view->show();
    pumpUntilIdle();
    EXPECT_TRUE(choice.stillShown());
}

}  // namespace
