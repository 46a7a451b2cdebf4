// Carrying a to-do decision out over a loopback backend: the note dialog, the
// requests sent, and the outcome and toast of each reply.

#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "app/screens/assessments/widgets/tests/todos/todo_fixtures.h"
#include "app/screens/assessments/widgets/todo_decisions.h"
#include "app/screens/assessments/widgets/todo_list_parts.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "testing/log_capture.h"
#include "vondi_common/widgets/document/doc_style.h"

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

constexpr const char* kResolve = "/go-api/assessments/a1/todos/t1/resolve";
constexpr const char* kStatus = "/go-api/assessments/a1/todos/t1/status";

Json todoReply(const char* type) {
    return Json::object({{"id", "t1"}, {"todoType", type}, {"status", "SUCCEEDED"}, {"name", "Check wall height"}});
}

class TodoDecisionApplyTest : public DialogTest {
protected:
    // Toasts stay up until time moves: a slow reply cannot outlast an earlier toast.
    engine::ScopedVirtualClock clock;
    Reply reply = Reply::json(200, todoReply("check"));

    void SetUp() override {
        DialogTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:id/todos",
                   Reply::json(200, Json::object({{"todos", Json::array()}, {"hasMore", false}})));
        backend.on("GET", "/go-api/assessment/:id/clarifications",
                   Reply::json(200, Json::parse(R"({"clarifications":[]})")));
        backend.on("POST", kResolve, [this](const files_testing::LoggedRequest&) { return reply; });
        backend.on("PUT", kStatus, [this](const files_testing::LoggedRequest&) { return reply; });
        openWindow();
        // Kept by the test so it outlives leaving the window.
        caller = std::make_unique<Gtk::Label>("caller");
        content->pack_start(*caller);
        caller->show();
    }

    std::unique_ptr<Gtk::Label> caller;

    void TearDown() override {
        if (caller && caller->get_parent()) content->remove(*caller);
        DialogTest::TearDown();
        caller.reset();
    }

    engine::Future<TodoDecisionOutcome> apply(const TodoDecision& decision, quillory::TodoType type,
                                              std::vector<std::string> covered = {}) {
        AssessmentTodo todo = todo_fixtures::todo(type);
        return applyTodoDecision(*caller, screenRef(), "a1", decision, "About this", std::move(todo),
                                 std::move(covered));
    }

    TodoDecisionOutcome finish(engine::Future<TodoDecisionOutcome>& outcome) {
        EXPECT_TRUE(pumpUntil([&] { return outcome.isDone(); }));
        return outcome.value();
    }

    void typeNote(const std::string& text) {
        ASSERT_TRUE(pumpUntil([&] { return exists("todo_note_field"); }));
        named<Gtk::TextView>("todo_note_field").get_buffer()->set_text(text);
    }

    Json sentBody(const char* path) {
        auto sent = backend.requestsTo("POST", path);
        if (sent.empty()) sent = backend.requestsTo("PUT", path);
        return sent.empty() ? Json() : Json::parse(sent.back().body);
    }
};

TEST_F(TodoDecisionApplyTest, NoteIsTrimmedAndSentWithTheResolution) {
    auto outcome = apply(TodoDecision::dismiss, TodoType::check, {"ref-1", "ref-2"});
    typeNote("   ");
    EXPECT_FALSE(named<Gtk::Button>("todo_note_confirm").get_sensitive());
    typeNote("  not a problem ");
    EXPECT_TRUE(named<Gtk::Button>("todo_note_confirm").get_sensitive());
    EXPECT_EQ(named<Gtk::Button>("todo_note_confirm").get_label(), "Dismiss");
    press("todo_note_confirm");
    EXPECT_EQ(finish(outcome), TodoDecisionOutcome::applied);
    const Json body = sentBody(kResolve);
    EXPECT_EQ(body["resolution"], "dismissed");
    EXPECT_EQ(body["note"], "not a problem");
    EXPECT_EQ(body["answer"], "");
    EXPECT_EQ(body["coveredRefs"], Json::array({"ref-1", "ref-2"}));
}

TEST_F(TodoDecisionApplyTest, NoteDialogTextsAndTyping) {
    auto outcome = apply(TodoDecision::accept, TodoType::check);
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_note_dialog"); }));
    EXPECT_EQ(text("pane_dialog_eyebrow"), "CHECK");
    // The header's badge shows the type's own glyph.
    auto badge = named<Gtk::Box>("pane_dialog_badge").get_children();
    ASSERT_EQ(badge.size(), 1u);
    EXPECT_EQ(vondi::docIconCodePoint(*badge.front()), todoTypeIcon(TodoType::check));
    EXPECT_EQ(text("pane_dialog_title"), "Check wall height");
    EXPECT_EQ(text("todo_note_about"), "About this");
    EXPECT_EQ(text("todo_note_hint"), "Why the figure is right as it is");
    EXPECT_EQ(text("todo_note_helper"), "Kept with the decision so others can see why.");
    std::vector<std::string> fieldLabels;
    for (auto* w : findAllByName(*window, "pane_field_label")) fieldLabels.push_back(static_cast<Gtk::Label*>(w)->get_text());
    EXPECT_EQ(fieldLabels, (std::vector<std::string>{"About", "Note (required)"}));

    auto& field = named<Gtk::TextView>("todo_note_field");
    auto& confirm = named<Gtk::Button>("todo_note_confirm");
    EXPECT_FALSE(confirm.get_sensitive());
    EXPECT_TRUE(pumpUntil([&] { return field.is_focus(); }));
    auto input = testing_support::InputDriver::of(field);
    input.type("a");
    ASSERT_TRUE(pumpUntil([&] { return confirm.get_sensitive(); }));
    input.keyPress(GDK_KEY_Return);
    input.keyRelease(GDK_KEY_Return);
    input.type("b");
    ASSERT_TRUE(pumpUntil([&] { return viewText("todo_note_field") == "a\nb"; }));
    EXPECT_FALSE(outcome.isDone());
    press("todo_note_cancel");
    EXPECT_EQ(finish(outcome), TodoDecisionOutcome::cancelled);

    // No "About" without a text; a task without a name reads "Untitled to-do".
    auto unnamed = todo_fixtures::task();
    unnamed->name.reset();
    auto second = applyTodoDecision(*caller, screenRef(), "a1", TodoDecision::withdraw, "",
                                    todo_fixtures::todo(TodoType::assumption, unnamed));
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_note_dialog"); }));
    EXPECT_EQ(text("pane_dialog_eyebrow"), "ASSUMPTION");
    EXPECT_EQ(text("pane_dialog_title"), "Untitled to-do");
    EXPECT_FALSE(exists("todo_note_about"));
    press("pane_dialog_close");
    EXPECT_EQ(finish(second), TodoDecisionOutcome::cancelled);
}

TEST_F(TodoDecisionApplyTest, DecisionsWithoutNoteSendAtOnce) {
    struct Case {
        const TodoDecision* decision;
        quillory::TodoType type;
        const char* path;
        std::optional<std::string> resolution;
    };
    const Case cases[] = {{&TodoDecision::confirm, TodoType::assumption, kResolve, "confirmed"},
                          {&TodoDecision::done, TodoType::task, kResolve, "done"},
                          {&TodoDecision::start, TodoType::task, kStatus, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.decision->key));
        auto outcome = apply(*c.decision, c.type);
        EXPECT_EQ(finish(outcome), TodoDecisionOutcome::applied);
        EXPECT_FALSE(exists("todo_note_dialog"));
        const Json body = sentBody(c.path);
        if (c.resolution) {
            EXPECT_EQ(body["resolution"], *c.resolution);
            EXPECT_EQ(body["note"], "");
        } else {
            EXPECT_EQ(body["status"], "IN_PROGRESS");
            EXPECT_FALSE(body.contains("resolution"));
        }
    }
}

TEST_F(TodoDecisionApplyTest, ClosingTheDialogSendsNothing) {
    for (const char* close : {"todo_note_cancel", "pane_dialog_close"}) {
        SCOPED_TRACE(close);
        auto outcome = apply(TodoDecision::correct, TodoType::assumption);
        typeNote("use 2.4 m");
        press(close);
        EXPECT_EQ(finish(outcome), TodoDecisionOutcome::cancelled);
    }
    EXPECT_TRUE(backend.requestsTo("POST", kResolve).empty());
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(TodoDecisionApplyTest, FailuresGiveOutcomeAndToast) {
    struct Case {
        Reply reply;
        TodoDecisionOutcome outcome;
        std::string toast;
    };
    const Case cases[] = {
        {Reply::json(403, Json::object({{"message", "No access for you"}})), TodoDecisionOutcome::forbidden,
         "You can read these to-dos but not decide them. Ask a member who manages this assessment."},
        // Any other refusal shows the error's own message, never the read-only one.
        {Reply::json(500, Json::object({{"message", "Database down"}})), TodoDecisionOutcome::failed, "Database down"},
    };
    toasts->setMaxVisible(5);
    for (const Case& c : cases) {
        reply = c.reply;
        const std::size_t before = toastTexts().size();
        auto outcome = apply(TodoDecision::done, TodoType::task);
        EXPECT_EQ(finish(outcome), c.outcome);
        ASSERT_TRUE(pumpUntil([&] { return toastTexts().size() > before; }));
        EXPECT_EQ(toastTexts().back(), c.toast);
    }
}

// A reply that is no to-do is a failure of its own kind: the general message.
TEST_F(TodoDecisionApplyTest, AReplyThatCannotBeReadGivesTheGeneralMessage) {
    reply = Reply::text(200, "<html>gateway</html>", "text/html");
    auto outcome = apply(TodoDecision::done, TodoType::task);
    EXPECT_EQ(finish(outcome), TodoDecisionOutcome::failed);
    ASSERT_TRUE(pumpUntil([&] { return !toastTexts().empty(); }));
    EXPECT_EQ(toastTexts().back(), "Could not update the to-do.");
}

// The failure is logged with the decision and the error, never the user's note.
TEST_F(TodoDecisionApplyTest, TheFailureLogLineLeavesTheNoteOut) {
    testing_support::LogCapture logs;
    reply = Reply::json(500, Json::object({{"message", "Database down"}}));
    auto outcome = apply(TodoDecision::dismiss, TodoType::check);
    typeNote("my private reason");
    press("todo_note_confirm");
    EXPECT_EQ(finish(outcome), TodoDecisionOutcome::failed);
    bool logged = false;
    for (const std::string& message : logs.messages()) logged |= message.rfind("Failed to Dismiss to-do: ", 0) == 0;
    EXPECT_TRUE(logged) << logs.all();
    EXPECT_FALSE(logs.mentions("my private reason")) << logs.all();
    EXPECT_EQ(sentBody(kResolve)["note"].stringRef(), "my private reason");
}

TEST_F(TodoDecisionApplyTest, CallerGoneBeforeSendingOrOnFailure) {
    auto outcome = apply(TodoDecision::dismiss, TodoType::check);
    typeNote("reason");
    // The caller leaves its window while the dialog is open: the dialog goes with it.
    content->remove(*caller);
    EXPECT_EQ(finish(outcome), TodoDecisionOutcome::cancelled);
    EXPECT_TRUE(backend.requestsTo("POST", kResolve).empty());

    // Gone when the refusal arrives: no toast.
    content->pack_start(*caller);
    reply = Reply::json(403, Json::object());
    const std::size_t before = backend.requests().size();
    auto refused = apply(TodoDecision::done, TodoType::task);
    ASSERT_TRUE(backend.waitForRequests(before + 1));
    content->remove(*caller);
    EXPECT_EQ(finish(refused), TodoDecisionOutcome::failed);
    EXPECT_TRUE(toastTexts().empty());
}

}  // namespace
}  // namespace quillory::dialog_testing
