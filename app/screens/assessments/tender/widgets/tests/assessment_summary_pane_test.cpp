// The summary pane: which view shows which inputs, the generating strip and
// the empty states, regeneration, and a rebuild that keeps the content view.

#include "tender_kit_fixture.h"

#include "app/screens/assessments/document/remote_ui_assessment_document_view.h"
#include "app/screens/assessments/tender/widgets/assessment_summary_pane.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/viewer_test_support.h"
#include "app/widgets/interactive_html/html_summary_view.h"
#include "testing/remote_ui_compiler.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

namespace assessment_views_testing {
namespace {

using quillory::AssessmentSummaryPane;
using quillory::AssessmentSummaryPaneInputs;
using quillory::HtmlSummaryRoute;
using quillory::SummaryViewport;

// The smallest useful structured document: a root that is one Text widget. document() compiles it
// for the pane.
const char* const kDocument = R"({"imports": ["quillory"], "components": {
  "root": {"$": "widget", "name": "Text", "args": {"text": "Structured roof summary"}}}})";

// Each test builds a pane from a set of inputs with show() and then looks at which view it chose
// and which named widgets exist. A recording web view stands in for the platform's, so HTML
// summaries need no browser engine. The callback from regenerate() counts its calls in a field
// that starts at zero for each test, as the test framework builds a new fixture every time.
class SummaryPaneTest : public TenderKitTest {
protected:
    std::shared_ptr<viewer_testing::RecordingWebView> webView = std::make_shared<viewer_testing::RecordingWebView>();
    AssessmentSummaryPane* pane = nullptr;
    int regenerated = 0;

    // The platform instance is static and outlives a test, so each test installs its own recorder
    // before a pane can ask for it.
    void SetUp() override {
        TenderKitTest::SetUp();
        web_view::WebViewPlatform::setInstance(webView);
    }
    // The base class tears down while this test's recorder is still installed. A fresh one then
    // replaces it, so the next test does not inherit its records.
    void TearDown() override {
        TenderKitTest::TearDown();
        web_view::WebViewPlatform::setInstance(std::make_shared<viewer_testing::RecordingWebView>());
    }
    // Replaces the pane on show, which makes pointers into the earlier one invalid. The inputs
    // come by value because the id is filled in here and the rest is moved on; callers can show
    // the same table row again.
    AssessmentSummaryPane* show(AssessmentSummaryPaneInputs inputs) {
        if (!window) start(900, 700);
        // Two panes in one window would share widget names, and find() could return a part of the
        // old one.
        if (pane) drop(pane);
        inputs.assessmentId = "a1";
        pane = Gtk::manage(new AssessmentSummaryPane(root->ref(), std::move(inputs)));
        pane->set_size_request(700, 600);
        place(pane);
        layout();
        return pane;
    }
    // The callback holds a pointer to the fixture, so it must not be called after the test has
    // ended.
    std::function<void()> regenerate() {
        return [this] { ++regenerated; };
    }
    static vondi::RemoteUiDocument document() {
        return testing_support::compileRemoteUiDocument(kDocument, {.surface = "assessment.summary"});
    }
};

TEST_F(SummaryPaneTest, EachInputGoesToItsView) {
    struct Row {
        const char* name;
        AssessmentSummaryPaneInputs inputs;
        SummaryViewport viewport;
        // Empty where no summary view is expected; the loop reads the text just when a route is
        // set, so the two go together.
        std::optional<HtmlSummaryRoute> route;
        std::optional<std::string> text;  // what the summary view is given
        bool ownScrolling;
        bool regenerate;
    };
    // The leading comment is deliberate: the text must be recognised as a whole document although
    // it does not begin with the doctype.
    const std::string standalone = "<!-- made by the agent -->\n<!DOCTYPE html><html><body><p>Whole</p></body></html>";
    std::vector<Row> rows;
    // The format is compared without outer blanks and without regard to case, so "  remote_ui \n"
    // selects the document and the summary text is not used.
    rows.push_back({"structured, format in lower case with blanks",
                    {.summary = "ignored", .document = document(), .contentFormat = "  remote_ui \n"},
                    SummaryViewport::structured, std::nullopt, std::nullopt, false, false});
    // The format is HTML, so the document is passed over and the text decides. It has tags but no
    // document around them, which makes it a fragment.
    rows.push_back({"a document of another format with a fragment",
                    {.summary = "<p>Roof <b>fine</b></p>", .document = document(), .contentFormat = "HTML"},
                    SummaryViewport::htmlText, HtmlSummaryRoute::fragment, "<p>Roof <b>fine</b></p>", true, false});
    rows.push_back({"a standalone document",
                    {.summary = standalone}, SummaryViewport::htmlDocument, HtmlSummaryRoute::document, standalone,
                    false, false});
    // The blank lines in front are cut before the text reaches the view: "\n\n  \n# Roof" arrives
    // as "# Roof". Left in, they would differ from the expected text below.
    rows.push_back({"blank lines, then markdown",
                    {.summary = "\n\n  \n# Roof\n\nNeeds **work**", .onRegenerate = regenerate()},
                    SummaryViewport::htmlText, HtmlSummaryRoute::markdown, "# Roof\n\nNeeds **work**", true, true});
    // A document in a format that does not select it counts as no summary, so the pane falls
    // through to the prompt.
    rows.push_back({"a document of another format and no text",
                    {.document = document(), .contentFormat = "HTML"}, SummaryViewport::generatePrompt,
                    std::nullopt, std::nullopt, false, false});
    // A callback is given here, yet no button may appear: with no summary text there is nothing
    // for it to regenerate.
    rows.push_back({"structured only offers no regeneration",
                    {.document = document(), .contentFormat = "REMOTE_UI", .onRegenerate = regenerate()},
                    SummaryViewport::structured, std::nullopt, std::nullopt, false, false});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        show(row.inputs);
        EXPECT_EQ(pane->viewport(), row.viewport);
        // Comparing both sides as booleans checks presence and absence in one line, so a button
        // that appears in the wrong row fails too.
        EXPECT_EQ(find("summary_regenerate_button") != nullptr, row.regenerate);
        EXPECT_EQ(find("summary_structured_document") != nullptr, row.viewport == SummaryViewport::structured);
        if (row.route) {
            ASSERT_NE(pane->summaryView(), nullptr);
            EXPECT_EQ(pane->summaryView()->route(), *row.route);
            EXPECT_EQ(pane->summaryView()->inputs().text, *row.text);
            // A fragment and markdown scroll in a scroller of the view's own; a whole document
            // must have none.
            EXPECT_EQ(pane->summaryView()->scroller() != nullptr, row.ownScrolling);
        } else {
            EXPECT_EQ(pane->summaryView(), nullptr);
        }
    }
    // The compiled document renders.
    show(rows[0].inputs);
    // The loop checked just the choice of view. Here the pane gets time to render, so an error in
    // the document would show up.
    settle();
    ASSERT_NE(pane->documentView(), nullptr);
    EXPECT_EQ(find("remote_ui_document_error"), nullptr);
    // Regenerate calls back.
    show(rows[3].inputs);
    tap("summary_regenerate_button");
    // Exactly one, since the loop showed panes with this callback but pressed nothing.
    EXPECT_EQ(regenerated, 1);
    EXPECT_NE(testing_support::findLabelByText(*find("html_summary_markdown"), "Roof"), nullptr);
}

TEST_F(SummaryPaneTest, GeneratingAndEmptyStates) {
    struct Row {
        const char* name;
        AssessmentSummaryPaneInputs inputs;
        // Pairs of widget name and expected text; the names in absent must not be found at all.
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<std::string> absent;
    };
    // The rows cross two questions: is there a summary, and is one being generated? With text,
    // generating adds a strip; without text, it shows the first-run message. When idle and empty,
    // the callback decides between a button and the advice to ask a manager.
    const std::vector<Row> rows = {
        {"updating an existing summary",
         {.summary = "Roof needs work", .isGenerating = true, .onRegenerate = regenerate()},
         {{"summary_generating_text", "Updating summary..."}},
         {"summary_regenerate_button", "summary_first_run"}},
        {"the first run",
         {.isGenerating = true, .onRegenerate = regenerate()},
         {{"summary_first_run_title", "Generating summary..."},
          {"summary_first_run_note", "The assistant is writing it in the chat panel. This takes a few minutes."}},
         {"summary_generating_status", "summary_generate_prompt"}},
        {"no summary, nobody to start one",
         {},
         {{"summary_prompt_title", "No summary yet"},
          {"summary_prompt_text", "Upload and index files, then ask a manager to generate the summary."}},
         {"summary_generate_button", "summary_first_run"}},
        {"no summary, with a start",
         {.onRegenerate = regenerate()},
         {{"summary_prompt_title", "No summary yet"},
          {"summary_prompt_text",
           "The assistant reads the files, line items and notes on this assessment and writes the summary from them. "
           "It runs in the chat panel and takes a few minutes."},
          {"summary_generate_label", "Generate summary"}},
         {"summary_regenerate_button"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        show(row.inputs);
        for (const auto& [name, expected] : row.texts) EXPECT_EQ(text(name), expected) << name;
        for (const auto& name : row.absent) EXPECT_EQ(find(name), nullptr) << name;
    }
    // Uses the pane that the last row left on show, the one with a generate button. Another row
    // added after it would break this tap.
    tap("summary_generate_button");
    EXPECT_EQ(regenerated, 1);
    // All three conditions must hold: the first argument is false, a callback exists and the text
    // is more than blanks. Each of the three calls after this one breaks a single condition.
    EXPECT_TRUE(AssessmentSummaryPane::canRegenerate(false, regenerate(), std::string("Text")));
    EXPECT_FALSE(AssessmentSummaryPane::canRegenerate(false, regenerate(), std::string(" \n ")));
    EXPECT_FALSE(AssessmentSummaryPane::canRegenerate(true, regenerate(), std::string("Text")));
    EXPECT_FALSE(AssessmentSummaryPane::canRegenerate(false, nullptr, std::string("Text")));
}

TEST_F(SummaryPaneTest, ARebuildWithTheSameTextKeepsTheContentViewAndItsScroll) {
    std::string longText;
    // 200 paragraphs are far more than fit into the 600 pixels of the pane, so there is something
    // to scroll.
    for (int i = 0; i < 200; ++i) longText += "Paragraph " + std::to_string(i) + " of the roof summary.\n\n";
    show({.summary = longText});
    auto* view = pane->summaryView();
    ASSERT_NE(view, nullptr);
    Gtk::Widget* content = view->content();
    auto adjustment = view->scroller()->get_vadjustment();
    // Without a scroll range GTK would clamp the value set next to the start, and the test could
    // not tell a kept position from a reset one.
    ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size());
    adjustment->set_value(300);
    settle();
    // setInputs() is called directly, so the id that show() would fill in has to be given here.
    // The text is the same and just the callback is new.
    pane->setInputs({.summary = longText, .onRegenerate = regenerate(), .assessmentId = "a1"});
    layout();
    // Same addresses mean that the view and its content were kept, not rebuilt with equal text. A
    // rebuilt scroller would begin at the top.
    EXPECT_EQ(pane->summaryView(), view);
    EXPECT_EQ(view->content(), content);
    EXPECT_EQ(adjustment->get_value(), 300);
    EXPECT_NE(find("summary_regenerate_button"), nullptr);
    // Generating puts the strip above the same content.
    pane->setInputs({.summary = longText, .isGenerating = true, .assessmentId = "a1"});
    layout();
    EXPECT_EQ(text("summary_generating_text"), "Updating summary...");
    EXPECT_EQ(view->content(), content);
    EXPECT_EQ(find("summary_regenerate_button"), nullptr);
    // Another text replaces the content.
    pane->setInputs({.summary = "Short", .assessmentId = "a1"});
    layout();
    // The old content may be gone by now, so its address is compared and not followed.
    EXPECT_NE(pane->summaryView()->content(), content);
}

}  // namespace
}  // namespace assessment_views_testing
