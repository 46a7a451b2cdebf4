// The to-do dialog over a loopback backend: finding the to-do, what a settled
// and a read-only one show, and sending a message.

#include "app/screens/assessments/widgets/assessment_todo_dialog.h"
#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/async/clock.h"
#include "engine/async/uncaught.h"
#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/utils/error_text.h"

#include <glib/gstdio.h>

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

constexpr const char* kList = "/go-api/assessments/a1/todos";
constexpr const char* kOne = "/go-api/assessments/a1/todos/t1";
constexpr const char* kMessages = "/go-api/assessments/a1/todos/t1/messages";

Json openCheck() {
    return Json::object({{"id", "t1"}, {"todoType", "check"}, {"status", "NOT_STARTED"}, {"name", "Check wall height"},
                         {"priority", "high"}});
}

class AssessmentTodoDialogTest : public DialogTest {
protected:
    engine::ScopedVirtualClock clock;
    Json listed = Json::array({openCheck()});
    engine::Future<void> shown;

    void SetUp() override {
        DialogTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", kList, [this](const files_testing::LoggedRequest&) {
            return Reply::json(200, Json::object({{"todos", listed}, {"hasMore", false}}));
        });
        backend.on("GET", "/go-api/assessment/:id/clarifications", Reply::json(200, Json::parse(R"({"clarifications":[]})")));
        backend.on("POST", kMessages, Reply::json(200, openCheck()));
        openWindow();
    }

    void open(bool readOnly = false) {
        shown = showAssessmentTodoDialog(*content, screenRef(), {.assessmentId = "a1", .taskId = "t1", .readOnly = readOnly});
    }

    bool showsText(const std::string& text) { return testing_support::findLabelByText(*window, text) != nullptr; }
};

TEST_F(AssessmentTodoDialogTest, OpenCheckFromTheList) {
    open();
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog"); }));
    settleUi();
    EXPECT_TRUE(showsText("Check wall height"));
    EXPECT_EQ(named<Gtk::Label>("pane_dialog_eyebrow").get_text(), "CHECK");
    EXPECT_TRUE(showsText("High"));
    EXPECT_TRUE(showsText("No files attached"));
    EXPECT_TRUE(showsText("No messages yet"));
    EXPECT_FALSE(exists("todo_dialog_resolution"));
    EXPECT_FALSE(exists("todo_dialog_read_only"));
    EXPECT_TRUE(exists("todo_dialog_send"));
    EXPECT_TRUE(exists("todo_dialog_attach"));

    // Spaces only send nothing; a text is sent once, trimmed, and the composer empties.
    EXPECT_EQ(named<Gtk::Label>("todo_dialog_message_hint").get_text(), "Leave a message");
    EXPECT_TRUE(named<Gtk::Label>("todo_dialog_message_hint").get_visible());
    named<Gtk::TextView>("todo_dialog_message_field").get_buffer()->set_text("   ");
    EXPECT_FALSE(named<Gtk::Label>("todo_dialog_message_hint").get_visible());
    press("todo_dialog_send");
    settleUi();
    EXPECT_TRUE(backend.requestsTo("POST", kMessages).empty());
    named<Gtk::TextView>("todo_dialog_message_field").get_buffer()->set_text("  looks fine ");
    press("todo_dialog_send");
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("POST", kMessages).size() == 1 && showsText("Message added"); }));
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", kMessages)[0].body)["content"], "looks fine");
    ASSERT_TRUE(pumpUntil([&] {
        return exists("todo_dialog_message_field") &&
               named<Gtk::TextView>("todo_dialog_message_field").get_buffer()->get_text().empty();
    }));
}

TEST_F(AssessmentTodoDialogTest, SettledElsewhereIsFetchedById) {
    listed = Json::array();
    Json settled = openCheck();
    settled["status"] = "SUCCEEDED";
    settled["resolution"] = "dismissed";
    settled["resolvedBy"] = "person";
    settled["resolutionNote"] = "not a problem";
    backend.on("GET", kOne, Reply::json(200, settled));
    open();
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog_resolution"); }));
    settleUi();
    EXPECT_EQ(backend.requestsTo("GET", kOne).size(), 1u);
    EXPECT_TRUE(showsText("Dismissed"));
    EXPECT_FALSE(exists("todo_dialog_send"));
    EXPECT_FALSE(exists("todo_dialog_attach"));
    EXPECT_TRUE(showsText("No messages yet"));
}

TEST_F(AssessmentTodoDialogTest, ReadOnlyShowsWhy) {
    open(true);
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog_read_only"); }));
    EXPECT_TRUE(showsText(
        "You can read these to-dos but not decide them. Ask a member who manages this assessment."));
    EXPECT_FALSE(exists("todo_dialog_send"));
}

TEST_F(AssessmentTodoDialogTest, PrerequisitesAndARefusedDecision) {
    struct Case {
        std::vector<const char*> statuses;
        const char* text;
    };
    const Case cases[] = {
        {{"SUCCEEDED", "QUEUED"}, "Complete 1 prerequisite first"},
        {{"QUEUED", "IN_PROGRESS", "SUCCEEDED"}, "Complete 2 prerequisites first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Json todo = openCheck();
        Json deps = Json::array();
        int n = 0;
        for (const char* status : c.statuses) deps.push_back(Json::object({{"id", "d" + std::to_string(++n)}, {"status", status}}));
        todo["dependencyLineItems"] = deps;
        listed = Json::array({todo});
        open();
        ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog_prerequisites"); }));
        settleUi();
        EXPECT_EQ(named<Gtk::Label>("todo_dialog_prerequisites").get_text(), c.text);
        EXPECT_FALSE(named<Gtk::Button>("todo_dialog_dismiss").get_sensitive());
        press("pane_dialog_close");
        ASSERT_TRUE(pumpUntil([&] { return shown.isDone(); }));
        screenRef().invalidate(assessmentTodosProvider("a1"));
    }

    // A refusal turns the dialog read-only.
    listed = Json::array({openCheck()});
    backend.on("POST", "/go-api/assessments/a1/todos/t1/resolve", Reply::json(403, Json::object({{"error", "no"}})));
    open();
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog_dismiss") && exists("todo_dialog_send"); }));
    settleUi();
    press("todo_dialog_dismiss");
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_note_field"); }));
    named<Gtk::TextView>("todo_note_field").get_buffer()->set_text("not real");
    press("todo_note_confirm");
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog_read_only"); }));
    settleUi();
    EXPECT_FALSE(exists("todo_dialog_send"));
    EXPECT_FALSE(exists("todo_dialog_attach"));
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/todos/t1/resolve").size(), 1u);
}

TEST_F(AssessmentTodoDialogTest, AnsweringTheOpenQuestionOnce) {
    Json todo = openCheck();
    todo["messages"] = Json::array({Json::object({{"id", "q7"}, {"content", "Is the wall load bearing?"},
                                                  {"sender", "agent"}, {"messageType", "AGENT_QUESTION"},
                                                  {"audience", "human"}, {"options", Json::array({"Yes", "No"})}})});
    listed = Json::array({todo});
    const char* answer = "/go-api/assessment/a1/clarifications/q7/answer";
    Reply answered = Reply::json(200, Json::parse(R"({"clarification":{"id":"q7","kind":"info_request",)"
                                                  R"("status":"answered","title":"Wall?",)"
                                                  R"("createdAt":"2025-01-01T00:00:00Z",)"
                                                  R"("updatedAt":"2025-01-02T00:00:00Z"}})"));
    answered.after(std::chrono::milliseconds(200));
    backend.on("POST", answer, [&](const files_testing::LoggedRequest&) { return answered; });
    open();
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog_answer_q7"); }));
    settleUi();
    EXPECT_EQ(named<Gtk::Label>("todo_dialog_question").get_text(), "Is the wall load bearing?");
    press("clarification_option_0");
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("POST", answer).size() == 1; }));
    settleUi();
    // Busy: the other actions are off while the answer runs.
    EXPECT_FALSE(named<Gtk::Button>("todo_dialog_send").get_sensitive());
    EXPECT_FALSE(named<Gtk::Button>("todo_dialog_attach").get_sensitive());
    clock->advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(pumpUntil([&] { return showsText("Answer recorded"); }));
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", answer)[0].body)["answer"], "Yes");

    // A refused answer is told in a toast and goes no further.
    std::vector<std::string> uncaught;
    engine::setUncaughtErrorHandler([&](std::exception_ptr error, const std::string&) {
        uncaught.push_back(vondi::errorText(error));
    });
    answered = Reply::json(400, Json::object({{"error", "closed"}}));
    ASSERT_TRUE(pumpUntil([&] { return exists("clarification_option_1") && named<Gtk::Button>("todo_dialog_send").get_sensitive(); }));
    clock->advance(std::chrono::seconds(10));  // the success toast goes
    settleUi();
    press("clarification_option_1");
    ASSERT_TRUE(pumpUntil([&] {
        for (const std::string& text : toastTexts()) {
            if (text.starts_with("Action failed: ")) return true;
        }
        return false;
    }));
    settleUi();
    engine::setUncaughtErrorHandler(nullptr);
    EXPECT_EQ(backend.requestsTo("POST", answer).size(), 2u);
    EXPECT_EQ(uncaught, std::vector<std::string>());
}

TEST_F(AssessmentTodoDialogTest, ItemsKeepTheirPagesUntilTheCoveredCountChanges) {
    constexpr const char* kItems = "/go-api/assessments/a1/todos/t1/items";
    backend.on("GET", kItems,
               Reply::json(200, Json::object({{"items", Json::array({Json::object({{"kind", "annotation"},
                                                                                   {"label", "Mark a"}, {"ref", "a"},
                                                                                   {"fileUid", "f1"}, {"page", 1}})})},
                                              {"page", 1}, {"total", 1}, {"hasMore", false}})));
    Json todo = openCheck();
    todo["annotationCount"] = 3;
    listed = Json::array({todo});
    open();
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_item_select_a"); }));
    settleUi();
    named<Gtk::CheckButton>("todo_item_select_a").set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_items_selection"); }));

    // A reload with the same count keeps the section, its selection and its page.
    todo["name"] = "Check wall height again";
    listed = Json::array({todo});
    screenRef().invalidate(assessmentTodosProvider("a1"));
    ASSERT_TRUE(pumpUntil([&] { return showsText("Check wall height again"); }));
    settleUi();
    EXPECT_FALSE(exists("todo_dialog_spinner"));
    EXPECT_TRUE(exists("todo_items_selection"));
    EXPECT_EQ(backend.requestsTo("GET", kItems).size(), 1u);

    // A new covered count starts again from page 1 with nothing selected.
    todo["coveredRefCount"] = 1;
    listed = Json::array({todo});
    screenRef().invalidate(assessmentTodosProvider("a1"));
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kItems).size() == 2 && exists("todo_item_select_a"); }));
    settleUi();
    EXPECT_EQ(backend.requestsTo("GET", kItems)[1].rawQuery, "page=1");
    EXPECT_FALSE(exists("todo_items_selection"));
    EXPECT_FALSE(named<Gtk::CheckButton>("todo_item_select_a").get_active());
}

TEST_F(AssessmentTodoDialogTest, AttachSendsOnePickedDocument) {
    testing_support::ScriptedFileSelector picker;
    vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
    gchar* dir = g_dir_make_tmp("todo-attach-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    const std::string path = std::string(dir) + "/plan.pdf";
    ASSERT_TRUE(g_file_set_contents(path.c_str(), "%PDF-1.4", -1, nullptr));
    backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::never());
    auto uploading = [&] {
        for (const auto& request : backend.requests()) {
            if (request.path.starts_with("/go-api/s3-objects")) return true;
        }
        return false;
    };
    open();
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog_attach"); }));
    settleUi();

    picker.script(testing_support::ScriptedFileSelector::cancelled());
    press("todo_dialog_attach");
    settleUi();
    EXPECT_FALSE(uploading());

    picker.script(testing_support::ScriptedFileSelector::selected({path}));
    press("todo_dialog_attach");
    const bool started = pumpUntil(uploading);
    vondi::FilePickerLock::setSelectorForTesting(nullptr);
    g_remove(path.c_str());
    g_rmdir(dir);
    g_free(dir);
    EXPECT_TRUE(started);
}

TEST_F(AssessmentTodoDialogTest, DocumentEventsSelectTheItemAndKeepTheDialogOpen) {
    open();
    ASSERT_TRUE(pumpUntil([&] { return exists("todo_dialog"); }));
    settleUi();
    auto& view = named<AssessmentTodoDialogView>("todo_dialog_host");
    auto selected = [&] { return screenRef().read(selectedLineItemIdProvider("a1")); };
    struct Case {
        const char* name;
        const char* event;
        vondi::RemoteUiMap args;
        std::optional<std::string> selection;
    };
    const Case cases[] = {
        {"item id", "openItem", {{"itemId", "li1"}, {"id", "li0"}}, "li1"},
        {"plain id", "openItem", {{"id", "li2"}}, "li2"},
        {"not text", "openItem", {{"itemId", vondi::RemoteUiValue(std::int64_t{4})}, {"id", "li3"}}, "li2"},
        {"unknown", "openSomething", {{"itemId", "li4"}}, "li2"},
        {"citation not found", "openCitation", {{"citationId", "c1"}}, "li2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.handleDocumentEvent(c.event, c.args);
        settleUi();
        EXPECT_EQ(selected(), c.selection);
        EXPECT_TRUE(exists("todo_dialog"));
        EXPECT_FALSE(shown.isDone());
    }
}

}  // namespace
}  // namespace quillory::dialog_testing
