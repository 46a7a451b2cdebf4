#include "app/screens/assessments/tender/widgets/guided_pipeline_card.h"
#include "tender_kit_fixture.h"
#include "vondi_common/models/assessment_file.h"

namespace assessment_views_testing {
namespace {

using quillory::AssessmentLifecycleStage;
using quillory::GuidedPipelineCard;
using quillory::GuidedPipelineCardOptions;
using vondi::ProcessingStatus;
using St = AssessmentLifecycleStage;

std::vector<vondi::AssessmentFilePtr> files(std::vector<std::optional<ProcessingStatus>> statuses) {
    std::vector<vondi::AssessmentFilePtr> out;
    for (auto status : statuses) {
        auto file = std::make_shared<vondi::AssessmentFile>("f" + std::to_string(out.size()));
        file->name = "file " + std::to_string(out.size());
        file->status = status;
        out.push_back(file);
    }
    return out;
}

const char* kAllInChat = "All of these run in the chat panel; the full assessment and the summary take a few minutes.";

TEST(GuidedPipelineCardTexts, FollowStageBasicFlagAndCallbacks) {
    auto run = [] {};
    auto wait = [](bool) {};
    struct Row {
        const char* name;
        GuidedPipelineCardOptions options;
        GuidedPipelineCard::Texts expected;
    };
    auto opts = [&](St stage, std::vector<vondi::AssessmentFilePtr> f, int visits, bool withRun, bool tracks,
                    bool withWait = false, bool waiting = false) {
        GuidedPipelineCardOptions o;
        o.stage = stage;
        o.files = std::move(f);
        o.inspectionCount = visits;
        if (withRun) o.onRunAssessment = run;
        o.tracksIndexing = tracks;
        if (withWait) o.onWaitForIndexingChanged = wait;
        o.waitForIndexing = waiting;
        return o;
    };
    const char* uploads = "Uploads have landed. You can keep adding files or start an assessment now.";
    const char* explicitTrigger =
        "Without an explicit Message Trigger, these actions are sent to chat immediately and do not wait for "
        "indexing. Retry failed files if the assessment needs them.";
    const std::vector<Row> rows = {
        {"indexing, one of two",
         opts(St::indexing, files({ProcessingStatus::succeeded, ProcessingStatus::inProgress}), 0, true, true),
         {"SOURCE PROCESSING", "1 of 2 inputs are indexed",
          "Indexing is continuing in the background. You can start any action now; retry failed files here or "
          "manage them in the Files tab.",
          explicitTrigger}},
        {"indexing, one file", opts(St::indexing, files({ProcessingStatus::inProgress}), 2, true, true),
         {"SOURCE PROCESSING", "0 of 1 input is indexed", "", explicitTrigger}},
        {"one file and two visits", opts(St::addInputs, files({ProcessingStatus::queued}), 2, true, true),
         {"INPUTS RECEIVED", "3 inputs have arrived", uploads, explicitTrigger}},
        {"one input", opts(St::addInputs, files({std::nullopt}), 0, true, true),
         {"INPUTS RECEIVED", "1 input has arrived", uploads, explicitTrigger}},
        {"basic in ready", opts(St::ready, files({ProcessingStatus::succeeded}), 0, true, false, true),
         {"INPUTS RECEIVED", "1 input has arrived", uploads, kAllInChat}},
        {"ready, full", opts(St::ready, files({ProcessingStatus::succeeded}), 0, true, true),
         {"INDEXING COMPLETE · NO RUN QUEUED", "Inputs are ready; no assessment has run",
          "Run the full assessment or generate the summary now. Both start in the chat panel and take a few minutes.",
          kAllInChat}},
        {"no callbacks", opts(St::ready, files({ProcessingStatus::succeeded}), 0, false, true, true),
         {"INDEXING COMPLETE · NO RUN QUEUED", "Inputs are ready; no assessment has run",
          "Tell the agent what you need and it works through your inputs in the chat panel.",
          "This runs in the chat panel, where you can keep talking to the agent as it works."}},
        {"waiting for indexing", opts(St::indexing, files({ProcessingStatus::queued}), 0, true, true, true, true),
         {"SOURCE PROCESSING", "0 of 1 input is indexed", "",
          "These actions are queued and start in the chat panel once every file has finished indexing. Retry failed "
          "files or they will hold the run."}},
        {"not waiting", opts(St::indexing, files({ProcessingStatus::queued}), 0, true, true, true, false),
         {"SOURCE PROCESSING", "0 of 1 input is indexed", "",
          "These actions are sent to the chat panel immediately and do not wait for indexing. Retry failed files if "
          "the assessment needs them."}},
    };
    for (const auto& row : rows) {
        const auto texts = GuidedPipelineCard::textsFor(row.options);
        EXPECT_EQ(texts.eyebrow, row.expected.eyebrow) << row.name;
        EXPECT_EQ(texts.title, row.expected.title) << row.name;
        if (!row.expected.subtitle.empty()) EXPECT_EQ(texts.subtitle, row.expected.subtitle) << row.name;
        EXPECT_EQ(texts.startNote, row.expected.startNote) << row.name;
    }
}

class GuidedPipelineCardTest : public TenderKitTest {
protected:
    GuidedPipelineCard* show(GuidedPipelineCardOptions options) {
        start(1200, 900);
        auto* card = Gtk::manage(new GuidedPipelineCard(std::move(options)));
        screen->pack_start(*card, false, false);
        layout();
        return card;
    }
    std::vector<std::string> texts(const std::string& name) {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*window, name))
            out.push_back(dynamic_cast<Gtk::Label*>(widget)->get_text());
        return out;
    }
};

TEST_F(GuidedPipelineCardTest, RowsShowStatesAndRetryOnlyWithACallback) {
    std::vector<std::string> retried;
    GuidedPipelineCardOptions options;
    options.stage = St::indexing;
    options.files = files({ProcessingStatus::succeeded, ProcessingStatus::inProgress, ProcessingStatus::errored,
                           ProcessingStatus::notStarted});
    show(options);
    EXPECT_EQ(texts("guided_file_status"), (std::vector<std::string>{"Ready", "Indexing", "Failed", "Queued"}));
    EXPECT_EQ(find("guided_file_retry"), nullptr);

    options.onRetryIndex = [&](const vondi::AssessmentFilePtr& file) { retried.push_back(file->id); };
    show(options);
    tap("guided_file_retry");
    settle();
    EXPECT_EQ(retried, std::vector<std::string>{"f2"});
}

TEST_F(GuidedPipelineCardTest, ElevenFilesShowEightRowsAndTheRest) {
    GuidedPipelineCardOptions options;
    options.stage = St::addInputs;
    options.files = files(std::vector<std::optional<ProcessingStatus>>(11, ProcessingStatus::queued));
    show(options);
    EXPECT_EQ(testing_support::findAllByName(*window, "guided_file_row").size(), 8u);
    EXPECT_EQ(texts("guided_more_files"), std::vector<std::string>{"+3 more in the Files tab"});
}

TEST_F(GuidedPipelineCardTest, BasicRowsAreNamesOnlyWithoutTheSwitch) {
    GuidedPipelineCardOptions options;
    options.stage = St::ready;
    options.files = files({ProcessingStatus::succeeded, ProcessingStatus::errored});
    options.files[1]->name = "";
    options.tracksIndexing = false;
    options.onRunAssessment = [] {};
    options.onWaitForIndexingChanged = [](bool) {};
    show(options);
    EXPECT_EQ(texts("guided_file_name"), (std::vector<std::string>{"file 0", "Untitled file"}));
    EXPECT_TRUE(texts("guided_file_status").empty());
    EXPECT_EQ(find("guided_wait_for_indexing"), nullptr);
    EXPECT_EQ(texts("guided_start_note"), std::vector<std::string>{kAllInChat});
}

TEST_F(GuidedPipelineCardTest, ReadOnlyShowsTheHeadingAndFirstNoteOnly) {
    GuidedPipelineCardOptions options;
    options.stage = St::ready;
    options.files = files({ProcessingStatus::succeeded});
    show(options);
    EXPECT_NE(testing_support::findLabelByText(*window, "Choose what to do"), nullptr);
    for (const char* name : {"guided_run_assessment", "guided_generate_summary", "guided_instruct_agent",
                             "guided_wait_for_indexing"})
        EXPECT_EQ(find(name), nullptr) << name;
    EXPECT_EQ(texts("guided_start_note"),
              std::vector<std::string>{"This runs in the chat panel, where you can keep talking to the agent as it works."});
}

TEST_F(GuidedPipelineCardTest, WaitSwitchShowsItsCaptionAndReportsChanges) {
    std::vector<bool> changes;
    for (auto [waiting, caption] : {std::pair{true, "Queued until every file is ready (up to 10 min per file)"},
                                    std::pair{false, "Runs now on what is already indexed"}}) {
        changes.clear();
        GuidedPipelineCardOptions options;
        options.stage = St::indexing;
        options.files = files({ProcessingStatus::inProgress});
        options.onRunAssessment = [] {};
        options.waitForIndexing = waiting;
        options.onWaitForIndexingChanged = [&](bool value) { changes.push_back(value); };
        show(options);
        EXPECT_EQ(texts("guided_wait_for_indexing_caption"), std::vector<std::string>{caption});
        auto* toggle = dynamic_cast<Gtk::Switch*>(find("guided_wait_for_indexing"));
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->get_active(), waiting);
        tap("guided_wait_for_indexing");
        settle();
        EXPECT_EQ(changes, std::vector<bool>{!waiting});
    }
}

}  // namespace
}  // namespace assessment_views_testing
