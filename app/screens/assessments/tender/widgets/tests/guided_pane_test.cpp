#include "app/screens/assessments/tender/widgets/guided_pane.h"
#include "app/screens/assessments/tender/widgets/guided_running_card.h"
#include "plugins/drop_target/client/drop_target.h"
#include "tender_kit_fixture.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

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

std::vector<vondi::AssessmentFilePtr> paneFiles(std::vector<vondi::ProcessingStatus> statuses) {
    std::vector<vondi::AssessmentFilePtr> out;
    for (auto status : statuses) {
        auto file = std::make_shared<vondi::AssessmentFile>("pf" + std::to_string(out.size()));
        file->name = "drawing " + std::to_string(out.size()) + ".pdf";
        file->status = status;
        out.push_back(file);
    }
    return out;
}

// Drag events as the plug-in's channel would send them, in the toplevel's coordinates.
class ScriptedDrops : public drop_target::DropTargetPlatform {
public:
    engine::Stream<drop_target::DropEvent> events() override { return controller.stream(); }
    engine::StreamController<drop_target::DropEvent> controller{true};
};

class GuidedPaneTest : public TenderKitTest {
protected:
    quillory::AssessmentGuidedPane* pane = nullptr;
    std::vector<std::vector<std::string>> dropped;

    quillory::AssessmentGuidedPaneInputs inputs(AssessmentLifecycleStage stage, bool basic = false) {
        quillory::AssessmentGuidedPaneInputs in;
        in.stage = stage;
        in.files = paneFiles({vondi::ProcessingStatus::succeeded, vondi::ProcessingStatus::inProgress});
        in.inspectionCount = 1;
        in.onUploadFiles = [] {};
        in.onFilesDropped = [this](const std::vector<std::string>& paths) { dropped.push_back(paths); };
        in.uploadHint = "Max file size: 50MB. Multiple files allowed.";
        in.onRunAssessment = [] {};
        in.onFollowInChat = [] {};
        in.runActive = stage == AssessmentLifecycleStage::running;
        in.tracksIndexing = !basic;
        in.isBasicAssessment = basic;
        return in;
    }
    void show(quillory::AssessmentGuidedPaneInputs in, int width = 1200) {
        start(width, 900);
        pane = Gtk::manage(new quillory::AssessmentGuidedPane(screen->scopes().ref(), std::move(in)));
        screen->pack_start(*pane, true, true);
        pane->show_all();
        layout();
    }
    void step(int index) {
        tap("lifecycle_step_" + std::to_string(index));
        layout();
    }
    std::string card() {
        for (const char* name : {"guided_create_card", "guided_pipeline_card", "guided_running_card"})
            if (find(name)) return name;
        return "none";
    }
};

TEST_F(GuidedPaneTest, ChosenStepsShowTheirCardsAndANewStageFollowsTheAssessment) {
    using St = AssessmentLifecycleStage;
    struct Case {
        const char* name;
        St stage;
        bool basic;
        std::vector<int> taps;
        std::string card;
        std::string eyebrow;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"indexing", St::indexing, false, {}, "guided_pipeline_card", "SOURCE PROCESSING", "1 of 2 inputs are indexed"},
        {"indexing, Add inputs", St::indexing, false, {1}, "guided_pipeline_card", "INPUTS RECEIVED",
         "3 inputs have arrived"},
        {"indexing, Create", St::indexing, false, {1, 0}, "guided_create_card", "ASSESSMENT CREATED",
         "Start with the documents that define the work"},
        {"running", St::running, false, {}, "guided_running_card", "RUN IN PROGRESS", "Running the full assessment"},
        {"running, Assess", St::running, false, {2}, "guided_pipeline_card", "INDEXING COMPLETE · NO RUN QUEUED",
         "Inputs are ready; no assessment has run"},
        {"running, Assess then Review", St::running, false, {2, 3}, "guided_running_card", "RUN IN PROGRESS",
         "Running the full assessment"},
        {"basic indexing, Add inputs and assess", St::indexing, true, {1}, "guided_pipeline_card", "INPUTS RECEIVED",
         "3 inputs have arrived"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(inputs(c.stage, c.basic));
        for (int index : c.taps) step(index);
        EXPECT_EQ(card(), c.card);
        EXPECT_EQ(text("guided_card_eyebrow"), c.eyebrow);
        EXPECT_EQ(text("guided_card_title"), c.title);
        if (c.card == "guided_create_card") EXPECT_EQ(text("guided_inputs_chip_label"), "3 inputs");
        if (c.basic) EXPECT_EQ(pane->displayedStage(), c.stage);
        TearDown();
        SetUp();
    }

    // Indexing finishes while "Add inputs" is chosen: the pane follows the stage again.
    show(inputs(St::indexing));
    step(1);
    EXPECT_EQ(pane->selectedStep(), std::optional<int>(1));
    auto ready = inputs(St::ready);
    ready.files = paneFiles({vondi::ProcessingStatus::succeeded, vondi::ProcessingStatus::succeeded});
    pane->setInputs(std::move(ready));
    layout();
    EXPECT_EQ(pane->selectedStep(), std::nullopt);
    EXPECT_EQ(text("guided_card_eyebrow"), "INDEXING COMPLETE · NO RUN QUEUED");
    // The same stage again keeps the choice.
    step(0);
    pane->setInputs(inputs(St::ready));
    layout();
    EXPECT_EQ(card(), "guided_create_card");
}

TEST_F(GuidedPaneTest, KeepsTheSiteVisitSectionAcrossItsCards) {
    auto in = inputs(AssessmentLifecycleStage::indexing);
    auto* section = Gtk::manage(new Gtk::Label("Site visits (1)"));
    section->set_name("test_site_visits");
    in.siteVisitSection = section;
    show(in);
    ASSERT_NE(find("test_site_visits"), nullptr);
    step(0);
    EXPECT_EQ(find("test_site_visits"), nullptr);
    step(2);
    settle();
    ASSERT_EQ(find("test_site_visits"), section);
    // The screen's next rebuild passes the same section again.
    pane->setInputs(in);
    layout();
    EXPECT_EQ(find("test_site_visits"), section);
}

TEST_F(GuidedPaneTest, FilesDroppedOnTheCreateCardReachTheScreen) {
    auto drops = std::make_shared<ScriptedDrops>();
    drop_target::DropTargetPlatform::setInstance(drops);
    show(inputs(AssessmentLifecycleStage::create));
    auto* surface = find("file_upload_surface");
    ASSERT_NE(surface, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(surface->translate_coordinates(*window, 20, 20, x, y));
    using Type = drop_target::DropEvent::Type;
    drops->controller.add({Type::enter, double(x), double(y), {}});
    settle();
    EXPECT_EQ(text("file_upload_title"), "Drop files here");
    drops->controller.add({Type::move, 2.0, 2.0, {}});
    settle();
    EXPECT_EQ(text("file_upload_title"), "Upload files");
    drops->controller.add({Type::move, double(x), double(y), {}});
    drops->controller.add({Type::leave, 0, 0, {}});
    drops->controller.add({Type::drop, double(x), double(y), {"/tmp/plan.pdf", "/tmp/rates.xlsx"}});
    settle();
    EXPECT_EQ(text("file_upload_title"), "Upload files");
    EXPECT_EQ(dropped, (std::vector<std::vector<std::string>>{{"/tmp/plan.pdf", "/tmp/rates.xlsx"}}));
    // A drop beside the surface is not one for it.
    drops->controller.add({Type::drop, 2.0, 2.0, {"/tmp/other.pdf"}});
    settle();
    EXPECT_EQ(dropped.size(), 1u);
    drop_target::DropTargetPlatform::setInstance(std::make_shared<ScriptedDrops>());
}

// The screen's way of feeding the pane: only a change of the four fields reaches it.
class ActivityHost : public engine::ui::View<Gtk::Box> {
public:
    ActivityHost(engine::Ref ref, quillory::AssessmentGuidedPaneInputs inputs)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
        pane_ = Gtk::manage(new quillory::AssessmentGuidedPane(this->ref(), inputs_));
        pack_start(*pane_, true, true);
    }
    quillory::AssessmentGuidedPane* pane() const { return pane_; }

private:
    void onMount() override {
        listen(quillory::guidedRunActivitySelection("a1"), [this](const quillory::GuidedRunActivity& activity) {
            inputs_.runActivity = activity;
            pane_->setInputs(inputs_);
        });
    }
    quillory::AssessmentGuidedPaneInputs inputs_;
    quillory::AssessmentGuidedPane* pane_ = nullptr;
};

TEST_F(GuidedPaneTest, StreamedEventsThatLeaveTheActivityAloneDoNotRebuildThePane) {
    start(1200, 900);
    auto* host = Gtk::manage(new ActivityHost(screen->scopes().ref(), inputs(AssessmentLifecycleStage::running)));
    screen->pack_start(*host, true, true);
    host->show_all();
    layout();
    auto session = container->read(vondi::goAgentSessionControllerProvider("a1").notifier());
    session->copyState({.runtimeStatus = vondi::SessionRuntimeStatus::running,
                        .agentStatus = vondi::AgentStatus::toolCalling,
                        .currentTool = std::string("read_file")});
    settle();
    const int builds = host->pane()->buildCount();
    EXPECT_EQ(text("guided_run_status"), "Reading file…");
    std::string streamed;
    for (int i = 0; i < 1000; ++i) {
        streamed += "token ";
        if (i % 2 == 0) {
            session->copyState({.streamingMessage = streamed, .isStreaming = true});
        } else {
            vondi::Part part;
            part.id = "part-" + std::to_string(i);
            part.type = vondi::PartType::tool;
            part.tool = vondi::ToolPartData{.toolCallId = "call-" + std::to_string(i), .name = "read_file"};
            session->copyState({.toolTimelineParts = session->state().toolTimelineParts.pushBack(part)});
        }
    }
    settle();
    EXPECT_EQ(host->pane()->buildCount(), builds);
    session->copyState({.currentTool = std::string("measure_pdf_geometry")});
    settle();
    EXPECT_EQ(host->pane()->buildCount(), builds + 1);
    EXPECT_EQ(host->pane()->runningCard()->highestPhase(), 2);
}

// The screen answers "Follow it in the chat" by revealing the chat and
// rebuilding the pane at once, with a new callback in the new inputs.
TEST_F(GuidedPaneTest, FollowingTheChatMayRebuildThePaneFromTheCallback) {
    struct Captured {
        explicit Captured(bool* flag) : gone(flag) {}
        ~Captured() { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    bool goneDuringCall = true;
    auto in = inputs(AssessmentLifecycleStage::running);
    in.onFollowInChat = [this, &goneDuringCall, &gone, captured = std::make_shared<Captured>(&gone)] {
        auto next = inputs(AssessmentLifecycleStage::running);
        next.onFollowInChat = [] {};
        pane->setInputs(std::move(next));
        // The callback still runs: what it captured must still be there.
        goneDuringCall = gone;
    };
    show(std::move(in));
    tap("guided_follow_in_chat");
    settle();
    EXPECT_FALSE(goneDuringCall);
    EXPECT_TRUE(gone);
    EXPECT_NE(find("guided_running_card"), nullptr);
}

TEST_F(GuidedPaneTest, NarrowPaneStacksTheCardAndScrollsTheStepper) {
    auto in = inputs(AssessmentLifecycleStage::indexing);
    in.onWaitForIndexingChanged = [](bool) {};
    in.onGenerateSummary = [] {};
    in.onInstructAgent = [] {};
    show(in, 400);
    auto* body = dynamic_cast<quillory::GuidedSplitBody*>(find("guided_pipeline_body"));
    ASSERT_NE(body, nullptr);
    EXPECT_LE(pane->get_allocated_width(), 400);
    EXPECT_LT(body->get_allocated_width(), 400);
    EXPECT_FALSE(body->sideBySide()) << body->get_allocated_width();
    EXPECT_LE(find("guided_pipeline_card")->get_allocated_width(), 400 - 32);
    EXPECT_EQ(find("lifecycle_stepper_row")->get_allocated_width(), 560);
}

}  // namespace
}  // namespace assessment_views_testing
