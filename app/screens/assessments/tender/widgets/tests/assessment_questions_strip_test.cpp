// The questions strip: no room unless something is open, the pager, where it
// lands after an answer, focus requests, risk flags, failed answers, and the
// full list in its dialog.

#include "clarifications_fixture.h"

#include "app/screens/assessments/tender/widgets/assessment_questions_strip.h"
#include "app/screens/assessments/tender/widgets/clarifications_drawer.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"

#include <gtkmm/entry.h>

namespace assessment_views_testing {
namespace {

using quillory::AssessmentQuestionsStrip;

// Tests put one strip for assessment "a1" into the fixture's window and drive it through widget
// names, as a user would. They change the fixture's question list or failure codes, call reload()
// where a new list is needed, and drain() before they read the strip. The strip pointer is null
// until open() has run, so the helpers below need that call first.
class StripTest : public ClarificationsTest {
protected:
    AssessmentQuestionsStrip* strip = nullptr;

    // Starts a window just when there is none, so width and height are ignored if the test has
    // already started one. Questions and failure codes set before this call are what the strip's
    // first load gets.
    AssessmentQuestionsStrip* open(int width = 900, int height = 900) {
        if (!window) start(width, height);
        strip = place(Gtk::manage(new AssessmentQuestionsStrip(root->ref(), "a1")));
        layout();
        drain();
        return strip;
    }
    // The limit is 1 and not 0 because GTK 3 allocates at least one pixel, even to a widget that
    // asks for no height.
    bool takesRoom() {
        layout();
        return strip->get_allocated_height() > 1;
    }
    std::string position() { return text("strip_position"); }
    // Moves the test clock by 4 x 16 = 64 ms. The predicate is constantly false, so each pumpUntil
    // runs the real main loop for its full 20 ms and gives queued work a chance between the steps.
    void frames() {
        for (int i = 0; i < 4; ++i) {
            clock->advance(engine::milliseconds(16));
            settle();
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
        }
    }
    // Answers the question at the strip's current position. The control's name ends in that
    // question's id, so at least one question must be open. With no option it types "ok" and sends
    // it; otherwise the argument is the name of the widget to click. A failed ASSERT leaves this
    // helper but not the test that called it.
    void answerShown(const std::string& option = "") {
        auto* control = find("strip_answer_" + strip->openList()[strip->position()].id);
        ASSERT_NE(control, nullptr);
        if (option.empty()) {
            testing_support::typeInto(*control, "clarification_answer_field", "ok");
            testing_support::click(*control, "clarification_answer_send");
        } else {
            testing_support::click(*control, option);
        }
        drain();
    }
};

TEST_F(StripTest, TakesNoRoomWhileLoadingAfterAFailureOrWithNothingOpen) {
    // The reply is made as the request arrives; it is held back, then released.
    listFailure = 400;
    backend.holdAnswers("GET", "/go-api/assessment/:id/clarifications");
    open();
    EXPECT_FALSE(takesRoom());
    // Holding is switched off before the waiting reply goes out, because the reloads further down
    // have no release of their own.
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    // The log line proves that the failure has arrived. Without this wait, the next check could
    // pass merely because the strip was still loading.
    ASSERT_TRUE(pumpUntil([&] { return logged("warn", "AssessmentQuestionsStrip: error loading clarifications: "); }));
    EXPECT_FALSE(takesRoom());
    listFailure = 0;
    // This list loads and is not empty, but its one question is answered, so there is still
    // nothing open to show.
    add("q1", "info_request", "info", "answered");
    reload();
    drain();
    EXPECT_FALSE(takesRoom());
    add("q2");
    reload();
    drain();
    EXPECT_TRUE(takesRoom());
    EXPECT_EQ(text("strip_title"), "Question q2");
}

TEST_F(StripTest, ThePagerStepsThroughTheOpenQuestions) {
    add("q1");
    // An answered question between open ones must be skipped: four questions give "1 / 3", and two
    // steps from q1 lead to q3.
    add("done", "info_request", "info", "answered");
    add("q2");
    add("q3");
    open();
    EXPECT_EQ(position(), "1 / 3");
    EXPECT_FALSE(sensitive("strip_previous"));
    EXPECT_TRUE(sensitive("strip_next"));
    tap("strip_next");
    tap("strip_next");
    EXPECT_EQ(position(), "3 / 3");
    EXPECT_EQ(text("strip_title"), "Question q3");
    EXPECT_TRUE(sensitive("strip_previous"));
    EXPECT_FALSE(sensitive("strip_next"));

    // The strip stands on the third question when the list shrinks to one. Its old index 2 is out
    // of range, so it must fall back to the one left, where neither button has anywhere to go.
    items = {clarificationJson("only", "info_request", "info", "open", "Only")};
    reload();
    drain();
    EXPECT_EQ(position(), "1 / 1");
    EXPECT_FALSE(sensitive("strip_previous"));
    EXPECT_FALSE(sensitive("strip_next"));
}

TEST_F(StripTest, AfterAnAnswerItShowsTheNextOrTheNewLast) {
    for (const char* id : {"q1", "q2", "q3", "q4"}) add(id);
    open();
    tap("strip_next");
    EXPECT_EQ(position(), "2 / 4");
    // Answering q2 leaves q1, q3 and q4. The index stays at 1, which is now q3, hence "2 / 3".
    answerShown();
    ASSERT_TRUE(pumpUntil([&] { return position() == "2 / 3"; })) << position();
    EXPECT_EQ(text("strip_title"), "Question q3");
    tap("strip_next");
    EXPECT_EQ(position(), "3 / 3");
    // Now q4, the last, is answered. Index 2 no longer exists in q1 and q3, so the strip steps
    // back to index 1, again q3.
    answerShown();
    ASSERT_TRUE(pumpUntil([&] { return position() == "2 / 2"; })) << position();
    EXPECT_EQ(text("strip_title"), "Question q3");
    // Later frames must not move the strip a second time for the same answer.
    frames();
    EXPECT_EQ(position(), "2 / 2");
    EXPECT_EQ(answerBodies().size(), 2u);
}

TEST_F(StripTest, AFocusRequestMovesThereOnceAndIsCleared) {
    for (const char* id : {"q1", "q2", "q3", "q4"}) add(id);
    add("old", "info_request", "info", "answered");
    open();
    // Sends a focus request and waits until the provider is empty again, which is how the strip
    // shows that it has taken the request. The frames run inside the predicate so that the test
    // clock advances on each try.
    auto focus = [&](const std::string& id) {
        container->read(quillory::focusedClarificationProvider("a1").notifier())->focus(id);
        settle();
        ASSERT_TRUE(pumpUntil([&] {
            frames();
            return !container->read(quillory::focusedClarificationProvider("a1"));
        }));
    };
    focus("q4");
    EXPECT_EQ(position(), "4 / 4");
    // Stepping back shows that the request is used up; one still in force would pull the strip
    // back to q4.
    tap("strip_previous");
    EXPECT_EQ(position(), "3 / 4");
    // Answered or unknown: cleared, and the position stays.
    for (const char* id : {"old", "nobody"}) {
        // "old" is in the list but answered, while "nobody" has no entry at all. Both requests
        // must be cleared, or the wait in focus() would fail.
        SCOPED_TRACE(id);
        focus(id);
        EXPECT_EQ(position(), "3 / 4");
    }
}

TEST_F(StripTest, AnOpenRiskFlagShowsItsTextAndPagerButNoAnswerControl) {
    put(add("r1", "risk_flag", "blocking"), "context", "Roof may hold asbestos");
    // With an assumption and no context, the context line shows the assumption behind "Assumed: ".
    put(add("q2"), "interimAssumption", "Two storeys");
    open();
    EXPECT_EQ(text("strip_title"), "Question r1");
    EXPECT_EQ(text("strip_context"), "Roof may hold asbestos");
    // The risk flag counts in the pager although it takes no answer.
    EXPECT_EQ(position(), "1 / 2");
    EXPECT_FALSE(shown("strip_answer_r1"));
    tap("strip_next");
    EXPECT_EQ(text("strip_context"), "Assumed: Two storeys");
    EXPECT_TRUE(shown("strip_answer_q2"));
}

TEST_F(StripTest, FailedAnswersAreLoggedAndKeepTheTypedText) {
    add("free");
    // Single and multiple answers have log messages of their own, so the test needs one question
    // of each sort.
    put(put(add("multi"), "options", Json::array({"A", "B"})), "multiSelect", true);
    open();
    // Set after open(), so that just the answers fail.
    answerFailure = 400;
    auto* control = find("strip_answer_free");
    ASSERT_NE(control, nullptr);
    testing_support::typeInto(*control, "clarification_answer_field", "Typed answer");
    testing_support::click(*control, "clarification_answer_send");
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    drain();
    EXPECT_TRUE(logged("error", "AssessmentQuestionsStrip: answer failed: "));
    // rfind with position 0 tests for a prefix; what follows it is the error's own text.
    EXPECT_EQ(toasts().front().rfind("Failed to submit answer: ", 0), 0u);
    // The field is looked up again, so the check reads what is on show after the failure and not a
    // widget from before it.
    auto* field = dynamic_cast<Gtk::Entry*>(testing_support::findByName(*find("strip_answer_free"), "clarification_answer_field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_text(), "Typed answer");
    EXPECT_TRUE(field->is_sensitive());
    EXPECT_FALSE(strip->busy());

    tap("strip_next");
    // Paging on is still possible after a failure. The chip just selects "B"; the submit button
    // sends it.
    control = find("strip_answer_multi");
    testing_support::click(*control, "clarification_chip_1");
    testing_support::click(*control, "clarification_submit");
    ASSERT_TRUE(pumpUntil([&] { return logged("error", "AssessmentQuestionsStrip: multi-answer failed: "); }));
}

TEST_F(StripTest, TheFullListDialogIsFramedByTheWindow) {
    struct Row {
        int width, height;
        quillory::ClarificationsDialogFrame frame;
    };
    // A window 767 wide is filled completely, while one 800 wide gets a 560 wide box. The height
    // is 680 where there is room and drops to 510 in a window 600 high.
    for (const Row& row : {Row{767, 900, {true, 767, 900}}, Row{1200, 900, {false, 560, 680}},
                           Row{800, 600, {false, 560, 510}}}) {
        const auto frame = quillory::clarificationsDialogFrame(row.width, row.height);
        EXPECT_EQ(frame.fullScreen, row.frame.fullScreen) << row.width;
        EXPECT_EQ(frame.width, row.frame.width) << row.width;
        EXPECT_EQ(frame.height, row.frame.height) << row.width;
    }
    add("q1");
    add("q2");
    open(1200, 900);
    layout();
    // Moves off the first question, so that a dialog which simply marked its first card would fail
    // the check on q2.
    tap("strip_next");
    tap("strip_view_all");
    drain();
    auto* box = find("clarifications_dialog_box");
    ASSERT_NE(box, nullptr);
    int w = 0, h = 0;
    // Reads the size the box asks for, which does not depend on what the layout made of it.
    box->get_size_request(w, h);
    EXPECT_EQ(w, 560);
    EXPECT_EQ(h, 680);
    // The strip's question is the focused card.
    auto* sheet = dynamic_cast<quillory::ClarificationsSheetContent*>(find("clarifications_sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->card("q2")->shownTint().fill == 0.12);
    // A tap on the barrier closes it.
    tap("clarifications_dialog-scrim");
    drain();
    EXPECT_EQ(find("clarifications_dialog_box"), nullptr);
}

TEST_F(StripTest, AnswersAndContinueInTheDialog) {
    add("q1");
    add("q2");
    open(1200, 900);
    chatFor();
    // The panel starts minimized, so the last checks can tell that continuing brought it back.
    panel()->setMinimized(true);
    tap("strip_view_all");
    drain();
    auto* sheet = dynamic_cast<quillory::ClarificationsSheetContent*>(find("clarifications_sheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->card("q1")->control(), nullptr);
    // An answer in the dialog moves the strip on too.
    testing_support::typeInto(*sheet->card("q1")->control(), "clarification_answer_field", "Yes");
    testing_support::click(*sheet->card("q1")->control(), "clarification_answer_send");
    // The dialog and the strip show the same questions: once q1 is answered in the dialog, the
    // strip is left with q2 as its single open one.
    ASSERT_TRUE(pumpUntil([&] { return position() == "1 / 1"; })) << position();
    EXPECT_EQ(text("strip_title"), "Question q2");
    // Continue becomes available once an answered question is in the reloaded list, which may come
    // after the strip has moved.
    ASSERT_TRUE(pumpUntil([&] { return sensitive("clarifications_continue"); }));
    tap("clarifications_continue");
    drain();
    EXPECT_EQ(find("clarifications_sheet"), nullptr);
    EXPECT_FALSE(container->read(vondi::floatingChatPanelControllerProvider).isMinimized);
    // The message may go out after the dialog has closed, so it gets its own wait.
    ASSERT_TRUE(pumpUntil([&] { return continueMessageSent(); }));
}

}  // namespace
}  // namespace assessment_views_testing
