#include "app/screens/assessments/tender/widgets/guided_running_card.h"
#include "tender_kit_fixture.h"

namespace assessment_views_testing {
namespace {

using quillory::GuidedRunActivity;
using quillory::GuidedRunKind;
using quillory::GuidedRunningCard;
using quillory::GuidedRunningCardOptions;
using Phase = GuidedRunningCard::PhaseState;
using vondi::AgentStatus;

GuidedRunActivity calling(std::optional<std::string> tool, std::optional<std::string> context = std::nullopt,
                          AgentStatus status = AgentStatus::toolCalling) {
    return {true, status, std::move(tool), std::move(context)};
}

TEST(GuidedRunTexts, StatusLineByToolLabelContextAndAgentStatus) {
    struct Row {
        const char* name;
        bool started;
        std::optional<GuidedRunActivity> activity;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"not started", false, calling("read_file", "plan.pdf"), "Waiting to start"},
        {"label and context", true, calling("read_file", "plan.pdf"), "Reading file: plan.pdf"},
        {"label, empty context", true, calling("read_file", ""), "Reading file…"},
        {"label only", true, calling("measure_pdf_geometry"), "Measuring the drawing…"},
        {"unknown tool, streaming", true, calling("mystery_tool", "x", AgentStatus::streaming), "Writing…"},
        {"no tool, tool calling", true, calling(std::nullopt), "Calling a tool…"},
        {"reasoning", true, calling(std::nullopt, std::nullopt, AgentStatus::reasoning), "Working through the results…"},
        {"analyzing", true, calling(std::nullopt, std::nullopt, AgentStatus::analyzing), "Analysing the request…"},
        {"compacting", true, calling(std::nullopt, std::nullopt, AgentStatus::compacting), "Compacting the conversation…"},
        {"retrying", true, calling(std::nullopt, std::nullopt, AgentStatus::retrying), "Retrying…"},
        {"saving", true, calling(std::nullopt, std::nullopt, AgentStatus::saving), "Saving results…"},
        {"other status", true, calling(std::nullopt, std::nullopt, AgentStatus::thinking), "Working…"},
        {"no activity", true, std::nullopt, "Working…"},
        // Shown as plain text: the context is the agent's, markup and all.
        {"markup in context", true, calling("read_file", "<b>a & b</b>"), "Reading file: <b>a & b</b>"},
    };
    for (const auto& row : rows) EXPECT_EQ(quillory::guidedStatusLine(row.started, row.activity), row.expected) << row.name;

    for (auto [seconds, text] : {std::pair{0, "0m 00s"}, std::pair{9, "0m 09s"}, std::pair{61, "1m 01s"},
                                 std::pair{3600, "60m 00s"}, std::pair{-5, "0m 00s"}})
        EXPECT_EQ(quillory::guidedElapsedText(engine::seconds(seconds)), text);
}

TEST(GuidedRunTexts, PhaseOfToolByRunKind) {
    using quillory::guidedPhaseOfTool;
    EXPECT_EQ(guidedPhaseOfTool(GuidedRunKind::assessment, "read_file"), 0);
    EXPECT_EQ(guidedPhaseOfTool(GuidedRunKind::assessment, "upsert_line_items"), 1);
    EXPECT_EQ(guidedPhaseOfTool(GuidedRunKind::assessment, "bim"), 2);
    EXPECT_EQ(guidedPhaseOfTool(GuidedRunKind::assessment, "calculate_costs"), 3);
    EXPECT_EQ(guidedPhaseOfTool(GuidedRunKind::assessment, "generate_report_pdf"), 4);
    EXPECT_EQ(guidedPhaseOfTool(GuidedRunKind::summary, "write_assessment_summary"), 1);
    EXPECT_EQ(guidedPhaseOfTool(GuidedRunKind::summary, "measure_pdf_geometry"), 0);
    for (auto tool : {std::optional<std::string_view>{}, std::optional<std::string_view>{""},
                      std::optional<std::string_view>{"READ_FILE"}, std::optional<std::string_view>{"read_file "}})
        EXPECT_EQ(guidedPhaseOfTool(GuidedRunKind::assessment, tool), std::nullopt);
}

class RunningCardTest : public TenderKitTest {
protected:
    int follows = 0;
    GuidedRunningCard* show(GuidedRunningCardOptions options) {
        start(900, 700);
        options.onFollowInChat = [this] { ++follows; };
        auto* card = Gtk::manage(new GuidedRunningCard(screen->scopes().ref(), std::move(options)));
        screen->pack_start(*card, false, false);
        card->show_all();
        layout();
        return card;
    }
    void advance(engine::Duration by) {
        clock->advance(by);
        settle();
    }
};

TEST_F(RunningCardTest, ToolSequencesMoveThePhaseOnlyForward) {
    struct Case {
        const char* name;
        GuidedRunKind kind;
        bool basic;
        bool runActive;
        std::vector<std::optional<GuidedRunActivity>> activities;
        std::vector<Phase> phases;
        double bar;  // -1: the basic bar
        const char* eyebrow;
        const char* title;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"assessment: read, measure, read again",
         GuidedRunKind::assessment,
         false,
         true,
         {calling("read_file"), calling("measure_pdf_geometry"), calling("read_file", "plan.pdf")},
         {Phase::done, Phase::done, Phase::current, Phase::upcoming, Phase::upcoming},
         3.0 / 5,
         "RUN IN PROGRESS",
         "Running the full assessment",
         "Reading file: plan.pdf"},
        {"summary run writing",
         GuidedRunKind::summary,
         false,
         true,
         {calling("write_assessment_summary")},
         {Phase::done, Phase::current},
         1.0,
         "RUN IN PROGRESS",
         "Writing the assessment summary",
         "Writing the summary…"},
        {"an unknown tool keeps the phase",
         GuidedRunKind::assessment,
         false,
         true,
         {calling("calculate_costs"), calling("mystery_tool", "x", AgentStatus::streaming)},
         {Phase::done, Phase::done, Phase::done, Phase::current, Phase::upcoming},
         4.0 / 5,
         "RUN IN PROGRESS",
         "Running the full assessment",
         "Writing…"},
        {"not started",
         GuidedRunKind::assessment,
         false,
         false,
         {GuidedRunActivity{false, AgentStatus::idle, std::nullopt, std::nullopt}},
         {Phase::upcoming, Phase::upcoming, Phase::upcoming, Phase::upcoming, Phase::upcoming},
         1.0 / 5,
         "RUN QUEUED",
         "Running the full assessment",
         "Waiting to start"},
        {"started by the session alone",
         GuidedRunKind::assessment,
         false,
         false,
         {calling("do_rate_search")},
         {Phase::done, Phase::done, Phase::done, Phase::current, Phase::upcoming},
         4.0 / 5,
         "RUN IN PROGRESS",
         "Running the full assessment",
         "Searching rates…"},
        {"basic",
         GuidedRunKind::assessment,
         true,
         true,
         {calling("measure_pdf_geometry")},
         {},
         -1,
         "RUN IN PROGRESS",
         "Assessing the work",
         "Measuring the drawing…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* card = show({c.kind, c.basic, c.activities.front(), c.runActive, {}});
        for (std::size_t i = 1; i < c.activities.size(); ++i) card->update({c.kind, c.basic, c.activities[i], c.runActive, {}});
        settle();
        EXPECT_EQ(card->phaseStates(), c.phases);
        EXPECT_EQ(find("guided_run_phase_0") != nullptr, !c.phases.empty());
        EXPECT_EQ(text("guided_card_eyebrow"), c.eyebrow);
        EXPECT_EQ(text("guided_card_title"), c.title);
        EXPECT_EQ(text("guided_run_status"), c.status);
        auto* bar = dynamic_cast<Gtk::ProgressBar*>(find("guided_run_progress"));
        if (c.bar >= 0) {
            EXPECT_DOUBLE_EQ(card->progressTarget(), c.bar);
            // Eased over 600 ms from 0.
            advance(engine::milliseconds(300));
            EXPECT_GT(bar->get_fraction(), 0.0);
            EXPECT_LT(bar->get_fraction(), c.bar);
            advance(engine::milliseconds(320));
            EXPECT_DOUBLE_EQ(bar->get_fraction(), c.bar);
        } else {
            EXPECT_TRUE(card->pulsing());
            card->update({c.kind, c.basic, GuidedRunActivity{}, false, {}});
            EXPECT_FALSE(card->pulsing());
            EXPECT_EQ(bar->get_fraction(), 0.0);
        }
        drop(card);
        TearDown();
        SetUp();
    }
}

TEST_F(RunningCardTest, ElapsedChipAndFadeRunOnlyWhileShownAndKeepAcrossInputs) {
    auto* card = show({GuidedRunKind::assessment, false, calling("measure_pdf_geometry"), true, {}});
    EXPECT_EQ(text("guided_elapsed_chip_label"), "0m 00s");
    EXPECT_DOUBLE_EQ(card->statusOpacity(), 1.0);
    advance(engine::milliseconds(1400));
    EXPECT_NEAR(card->statusOpacity(), 0.45, 0.02);
    EXPECT_NEAR(find("guided_run_status_row")->get_opacity(), 0.45, 0.02);
    advance(engine::milliseconds(1400));
    EXPECT_NEAR(card->statusOpacity(), 1.0, 0.02);
    advance(engine::seconds(61) - engine::milliseconds(2800));
    EXPECT_EQ(text("guided_elapsed_chip_label"), "1m 01s");

    // New inputs keep the start time and the highest phase.
    card->update({GuidedRunKind::assessment, false, calling("read_file"), true, [this] { ++follows; }});
    advance(engine::seconds(1));
    EXPECT_EQ(text("guided_elapsed_chip_label"), "1m 02s");
    EXPECT_EQ(card->highestPhase(), 2);

    // Hidden: the fade stands still and the chip is not touched.
    const double opacity = card->statusOpacity();
    card->hide();
    settle();
    advance(engine::seconds(5));
    EXPECT_DOUBLE_EQ(card->statusOpacity(), opacity);
    EXPECT_EQ(text("guided_elapsed_chip_label"), "1m 02s");
    card->show();
    settle();
    advance(engine::seconds(1));
    // The time counts from the first showing, the hidden seconds too.
    EXPECT_EQ(text("guided_elapsed_chip_label"), "1m 08s");

    tap("guided_follow_in_chat");
    settle();
    EXPECT_EQ(follows, 1);
}

}  // namespace
}  // namespace assessment_views_testing
