#include "app/screens/assessments/tender/widgets/guided_pane.h"
#include "tender_kit_fixture.h"

namespace assessment_views_testing {
namespace {

using quillory::AssessmentLifecycleStage;
using quillory::GuidedCardShell;
using quillory::guidedDisplayedStage;

TEST(GuidedDisplayedStage, FollowsTheChosenStep) {
    using St = AssessmentLifecycleStage;
    struct Row {
        St stage;
        std::optional<int> selected;
        bool basic;
        St expected;
    };
    const std::vector<Row> rows = {
        {St::indexing, std::nullopt, false, St::indexing}, {St::indexing, 0, false, St::create},
        {St::indexing, 1, false, St::addInputs},           {St::indexing, 1, true, St::indexing},
        {St::indexing, 2, false, St::indexing},            {St::running, 2, false, St::ready},
        {St::running, 3, false, St::running},              {St::ready, 3, false, St::running},
        {St::ready, 7, false, St::ready},                  {St::ready, -1, false, St::ready},
    };
    for (const auto& row : rows)
        EXPECT_EQ(guidedDisplayedStage(row.stage, row.selected, row.basic), row.expected)
            << int(row.stage) << " step " << row.selected.value_or(-9) << " basic " << row.basic;
}

class GuidedCardShellTest : public TenderKitTest {};

TEST_F(GuidedCardShellTest, ShowsItsTextsTrailingAndBody) {
    start(900, 600);
    auto* trailing = Gtk::manage(new Gtk::Label("chip"));
    auto* body = Gtk::manage(new Gtk::Label("the body"));
    auto* shell = Gtk::manage(new GuidedCardShell({"EYEBROW", "The title", "The subtitle", trailing, body}));
    screen->pack_start(*shell, false, false);
    layout();
    for (auto [name, text] : {std::pair{"guided_card_eyebrow", "EYEBROW"}, std::pair{"guided_card_title", "The title"},
                              std::pair{"guided_card_subtitle", "The subtitle"}}) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->get_text(), text);
    }
    EXPECT_NE(testing_support::findLabelByText(*find("guided_card_body"), "the body"), nullptr);
    EXPECT_EQ(find("guided_card_accent")->get_allocated_width(), 4);
    EXPECT_EQ(trailing->get_valign(), Gtk::ALIGN_START);
}

}  // namespace
}  // namespace assessment_views_testing
