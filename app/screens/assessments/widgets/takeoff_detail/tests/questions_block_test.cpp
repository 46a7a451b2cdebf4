// The questions block: open to-dos as callouts with their reason, settled
// ones in a collapsed fold with how each was settled.

#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/screens/assessments/widgets/takeoff_detail/questions_block.h"
#include "takeoff_detail_test_support.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;
using takeoff_test::TakeoffWidgetTest;
using testing_support::findAllByName;
using testing_support::tap;

// Defaults give an open to-do: status "NEEDS_INPUT", no name and no resolution. The task is a new
// item held by pointer, so a test can still set its description through t.task before handing the
// to-do over.
AssessmentTodo todo(std::string id, std::optional<std::string> name = std::nullopt,
                    std::optional<TodoResolution> resolution = std::nullopt, std::string status = "NEEDS_INPUT") {
    AssessmentTodo t;
    t.task = std::make_shared<vondi::LineItem>(id);
    t.task->name = std::move(name);
    t.resolution = resolution;
    t.status = std::move(status);
    return t;
}

TEST(QuestionLabelsTest, TypesResolutionsAndStatements) {
    EXPECT_EQ(todoTypeLabel(TodoType::task), "Task");
    EXPECT_EQ(todoTypeLabel(TodoType::assumption), "Assumption");
    EXPECT_EQ(todoTypeLabel(TodoType::check), "Check");
    // Labels are not one to one: no resolution and done both read "Done", confirmed and accepted
    // both read "Accepted". A label therefore can't be turned back into its resolution.
    const std::vector<std::pair<std::optional<TodoResolution>, std::string>> labels = {
        {std::nullopt, "Done"},
        {TodoResolution::done, "Done"},
        {TodoResolution::confirmed, "Accepted"},
        {TodoResolution::corrected, "Corrected"},
        {TodoResolution::withdrawn, "Withdrawn"},
        {TodoResolution::accepted, "Accepted"},
        {TodoResolution::fixed, "Fixed"},
        {TodoResolution::dismissed, "Dismissed"},
        {TodoResolution::cleared, "Cleared"},
        {TodoResolution::merged, "Merged"}};
    for (const auto& [resolution, label] : labels) EXPECT_EQ(todoResolutionLabel(resolution), label) << label;

    // The statement comes from details when they hold text, else from the trimmed description,
    // else it is empty. An empty details string counts as absent, so "Check the lintels" still
    // shows after details is set to "".
    auto t = todo("t1");
    EXPECT_EQ(todoStatement(t), "");
    t.task->description = "  Check the lintels  ";
    EXPECT_EQ(todoStatement(t), "Check the lintels");
    t.details = "";
    EXPECT_EQ(todoStatement(t), "Check the lintels");
    t.details = "Spans over 2 m";
    EXPECT_EQ(todoStatement(t), "Spans over 2 m");
}

class QuestionsBlockTest : public TakeoffWidgetTest {
protected:
    // The item's id matters to the tests, as the settled fold carries it in its name:
    // takeoff_detail_fold_settled_li-1. The callback records into this fixture, so the panel must
    // not call it once the fixture is gone.
    LineItemTakeoffDetail& build(std::vector<AssessmentTodo> todos) {
        LineItemTakeoffDetailInputs in;
        in.item = vondi::LineItem("li-1");
        in.todos = std::move(todos);
        in.onOpenTodo = [this](const AssessmentTodo& t) { opened.push_back(t.task->id); };
        return show(Gtk::manage(new LineItemTakeoffDetail(ref(), std::move(in))));
    }
    // Task ids in the order they were opened. Each test gets a fresh fixture, so the list starts
    // empty.
    std::vector<std::string> opened;
};

TEST_F(QuestionsBlockTest, OpenToDosAreCalloutsWithWhyAndReview) {
    auto described = todo("t1", "Lintel sizes");
    described.todoType = TodoType::check;
    described.task->description = " Spans over 2 m ";
    auto bare = todo("t2");
    // Four open to-dos pass the limit of three callouts by one, and s1 is settled by its
    // resolution although its status is still the default "NEEDS_INPUT".
    auto& panel = build({described, bare, todo("t3", "C"), todo("t4", "D"), todo("s1", "Settled", TodoResolution::fixed)});
    settle();
    auto& first = dynamic_cast<vondi::DocCallout&>(named(panel, "takeoff_detail_question_t1"));
    EXPECT_EQ(first.title()->visibleText(), "Lintel sizes");
    // The why part follows the description: t1 has one and shows it, t2 has none and gets no why
    // widget.
    EXPECT_TRUE(has(first, "takeoff_detail_why_t1"));
    EXPECT_EQ(dynamic_cast<vondi::DocCallout&>(named(panel, "takeoff_detail_question_t2")).title()->visibleText(),
              "Untitled to-do");
    EXPECT_FALSE(has(panel, "takeoff_detail_why_t2"));
    // Three callouts show; the fourth waits behind the fold's control.
    EXPECT_FALSE(has(panel, "takeoff_detail_question_t4") && seen(named(panel, "takeoff_detail_question_t4")));
    EXPECT_TRUE(has(named(panel, "takeoff_detail_questions"), "doc_fold_toggle"));
    // The untitled to-do is used here, so what comes back has to be the task's id and not its
    // title.
    tap(named(panel, "takeoff_detail_review_t2"));
    EXPECT_EQ(opened, (std::vector<std::string>{"t2"}));

    auto& settled = dynamic_cast<vondi::DocSection&>(named(panel, "takeoff_detail_fold_settled_li-1"));
    EXPECT_FALSE(settled.expanded());
    // The summary counts settled to-dos only: one of the five given.
    EXPECT_EQ(settled.summary()->visibleText(), "1 settled");
}

TEST_F(QuestionsBlockTest, OnlySettledToDosGiveTheCollapsedFoldAlone) {
    // Two ways of being settled: s1 by the status "SUCCEEDED" with no resolution, s2 by its
    // resolution with the status left at "NEEDS_INPUT".
    auto& panel = build({todo("s1", "By status", std::nullopt, "SUCCEEDED"), todo("s2", "Ok", TodoResolution::confirmed)});
    settle();
    EXPECT_TRUE(findAllByName(panel, "doc_callout").empty());
    auto& settled = dynamic_cast<vondi::DocSection&>(named(panel, "takeoff_detail_fold_settled_li-1"));
    settled.controller().expand();
    settle();
    EXPECT_TRUE(settled.expanded());
    std::vector<std::string> tags;
    for (Gtk::Widget* tag : findAllByName(settled, "doc_tag"))
        tags.push_back(dynamic_cast<vondi::DocTag&>(*tag).label().visibleText());
    // s1 has no resolution and so falls back to "Done", while s2 reads "Accepted" for confirmed.
    // The tags keep the order in which the to-dos were given.
    EXPECT_EQ(tags, (std::vector<std::string>{"Done", "Accepted"}));
    // The view control of a settled row reports through the same callback as the review control of
    // an open callout.
    tap(named(panel, "takeoff_detail_view_s2"));
    EXPECT_EQ(opened, (std::vector<std::string>{"s2"}));
}

}  // namespace
