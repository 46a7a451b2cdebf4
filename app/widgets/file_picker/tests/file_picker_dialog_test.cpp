/*
 * Drives the file picker through a real window against a faked user-files endpoint and checks what
 * it shows and what its future yields. A shared fixture holds the library as JSON, and the
 * endpoint reads it afresh on each request, so a test changes the library by assigning the JSON
 * and, once the window is up, reloading. Tests open a picker, wait until its body has settled, tap
 * widgets found by name, and then compare the future's value with the expected files or none. One
 * window serves all the pickers of a test, so a picker is closed before the next one opens.
 */
#include "app/widgets/file_picker/file_picker_dialog.h"

#include "app/screens/assessments/tender/widgets/tests/tender_kit_fixture.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/session/user_files_providers.h"
#include "vondi_common/widgets/files/file_icon_badge.h"

#include <gtkmm/checkbutton.h>

namespace assessment_views_testing {
namespace {

using quillory::FilePickerDialog;
using quillory::PickedFile;
using quillory::PickedFiles;

// Builds one entry of the endpoint's answer. A path puts the file in a folder of that name, while
// an assessment id puts it under "Assessments"; fields passed as nullopt are left out of the JSON
// altogether rather than sent as null.
Json libraryFile(const std::string& id, const std::string& name, std::optional<std::string> path,
                 std::optional<std::string> assessmentId, std::optional<std::string> createdAt,
                 std::optional<std::string> contentType = std::nullopt, std::optional<std::int64_t> size = std::nullopt) {
    Json file = Json::object({{"id", id}, {"name", name}});
    if (path) file["path"] = *path;
    if (assessmentId) {
        file["assessmentId"] = *assessmentId;
        // This name becomes the folder's label, so "asm-1" is opened by tapping "Job asm-1".
        file["assessmentName"] = "Job " + *assessmentId;
    }
    if (createdAt) file["createdAt"] = *createdAt;
    // The test is whether a value was given, not whether it is non-zero: a size of 0 still creates
    // a stored object, and giving neither argument leaves the file without one.
    if (contentType || size) {
        Json object = Json::object({{"id", "o-" + id}, {"bucket", "b"}, {"key", "u/" + name}});
        if (contentType) object["contentType"] = *contentType;
        if (size) object["size"] = *size;
        file["file"] = std::move(object);
    }
    return file;
}

class FilePickerDialogTest : public TenderKitTest {
protected:
    // The dates decide the folder order. By earliest file, report-templates counts as January 2
    // and misc as February 1, so misc comes first even though report-templates holds the later
    // March 4 file. Among the assessments, asm-1 counts as April 1 and asm-2 as April 3, so asm-2
    // leads.
    Json files = Json::array(
        {libraryFile("t-old", "Old template.docx", "report-templates", std::nullopt, "2025-01-02T10:00:00Z",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.document", 2048),
         libraryFile("t-new", "New template.pdf", "report-templates", std::nullopt, "2025-03-04T09:05:00Z",
                     "application/pdf", 1536000),
         libraryFile("m-1", "Loose notes", "misc", std::nullopt, "2025-02-01T08:00:00Z"),
         libraryFile("a-1", "Survey.pdf", std::nullopt, "asm-1", "2025-04-01T08:00:00Z", "application/pdf", 10),
         libraryFile("a-2", "Photo sheet.pdf", std::nullopt, "asm-1", "2025-04-02T08:00:00Z"),
         libraryFile("a-3", "Scope.pdf", std::nullopt, "asm-2", "2025-04-03T08:00:00Z")});
    Reply failure = Reply::json(200, Json::object());
    bool failing = false;
    engine::Future<std::optional<PickedFiles>> result;

    void SetUp() override {
        TenderKitTest::SetUp();
        // The handler captures the fixture and looks at failing and files when a request arrives,
        // so it is registered once and later changes to either take effect on the next load.
        backend.on("GET", "/go-api/user/files", [this](const LoggedRequest&) {
            if (failing) return Reply::json(500, Json::object({{"error", "down"}}));
            return Reply::json(200, Json::object({{"files", files}, {"images", Json::array()}}));
        });
    }

    void openPicker(std::optional<std::string> startIn = std::nullopt) {
        // The window starts on the first call. A library assigned before that needs no reload,
        // whereas one assigned later does.
        if (!window) {
            start(900, 800);
            signIn();
        }
        // Replaces the future of the previous picker, so closedWith() has to be checked before the
        // next picker is opened.
        result = FilePickerDialog::show(*screen, root->ref(), std::move(startIn));
        waitForBody();
    }
    // The level's list has its rows, or its message is up.
    void waitForBody() {
        settle();
        pumpUntil([&] {
            if (find("picker_message")) return true;
            auto* body = find("picker_body");
            auto* list = body ? testing_support::findByType<engine::ui::VirtualList>(*body) : nullptr;
            // A list that has rows but has built none yet does not count as ready, since lookups
            // by widget name would still miss them; a list of zero rows has nothing to build and
            // passes at once.
            return list && (list->rowCount() == 0 || list->builtCount() > 0);
        });
        layout();
    }
    void back() {
        tap("picker_back");
        waitForBody();
    }
    // Reloads the library; a failed load (the client's retries on virtual time) is the list's to show.
    void reload() {
        auto done = container->read(vondi::userFilesProvider.notifier())->refresh();
        try {
            // Settling on a failed refresh throws. The exception is dropped so that the test can
            // go on to inspect the message in the open picker.
            settle(done);
        } catch (const std::exception&) {
        }
        layout();
    }
    void reloadIfOpen() {
        if (window) reload();
    }
    bool closedWith(std::optional<PickedFiles> expected) {
        settle();
        // A picker that is still open gives false even when none is expected, which keeps "closed
        // without a choice" apart from "not closed yet".
        if (!result.state()->done()) return false;
        return result.state()->value() == expected;
    }
    std::vector<std::string> folderRows() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*window, "picker_folder_name")) {
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    Gtk::CheckButton* check(const std::string& id) { return dynamic_cast<Gtk::CheckButton*>(find("picker_check_" + id)); }
    bool selectEnabled() { return find("picker_select")->is_sensitive(); }
    void tapFolder(const std::string& label) {
        tap("picker_folder_" + label);
        waitForBody();
    }
};

TEST_F(FilePickerDialogTest, LevelsAndLocations) {
    struct Case {
        const char* what;
        std::optional<std::string> startIn;
        std::optional<std::string> location;
    };
    // Blanks alone count as no start folder, and blanks around a name are trimmed before the
    // folder is looked up.
    const Case cases[] = {{"no start folder", std::nullopt, std::nullopt},
                          {"a start folder of blanks", std::string("   "), std::nullopt},
                          {"report-templates", std::string(" report-templates "), std::string("report-templates")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openPicker(c.startIn);
        EXPECT_EQ(text("picker_title"), "Select Files");
        if (c.location) {
            EXPECT_EQ(text("picker_location"), *c.location);
            EXPECT_NE(find("picker_file_name_t-new"), nullptr);
            // Newest first.
            EXPECT_EQ(text("picker_subtitle_t-new"), "1.5 MB  \u00b7  Mar 4, 2025 09:05");
            // Going back from a start folder leads to the top level, although the user never
            // passed through it.
            back();
        }
        EXPECT_EQ(find("picker_location"), nullptr);
        EXPECT_EQ(find("picker_back"), nullptr);
        // Folders newest first, each dated by its earliest file.
        EXPECT_EQ(folderRows(), (std::vector<std::string>{"Assessments", "misc", "report-templates"}));
        EXPECT_EQ(text("picker_select_label"), "Select");
        EXPECT_FALSE(selectEnabled());
        tap("picker_cancel");
        EXPECT_TRUE(closedWith(std::nullopt));
    }

    // The container and an assessment folder.
    openPicker();
    tapFolder("Assessments");
    EXPECT_EQ(text("picker_location"), "Assessments");
    EXPECT_EQ(folderRows(), (std::vector<std::string>{"Job asm-2", "Job asm-1"}));
    // Inside the container nothing can be ticked.
    EXPECT_EQ(testing_support::findByType<Gtk::CheckButton>(*find("picker_body")), nullptr);
    EXPECT_FALSE(selectEnabled());
    tapFolder("Job asm-1");
    EXPECT_EQ(text("picker_location"), "Assessments / Job asm-1");
    EXPECT_NE(find("picker_file_name_a-1"), nullptr);
    EXPECT_EQ(find("picker_file_name_a-3"), nullptr);
    // Each step back climbs one level: from the assessment's files to the container, then to the
    // top, where the location disappears.
    back();
    EXPECT_EQ(text("picker_location"), "Assessments");
    back();
    EXPECT_EQ(find("picker_location"), nullptr);
    tap("picker_close");
    EXPECT_TRUE(closedWith(std::nullopt));
}

TEST_F(FilePickerDialogTest, CountsEmptyFoldersAndAnAllAssessmentLibrary) {
    EXPECT_EQ(FilePickerDialog::fileCountText(1), "1 file");
    EXPECT_EQ(FilePickerDialog::fileCountText(0), "0 files");
    EXPECT_EQ(FilePickerDialog::fileCountText(2), "2 files");

    // A start folder that matches no file is still entered under its own name and shows the empty
    // message, instead of falling back to the top level.
    openPicker("empty");
    EXPECT_EQ(text("picker_location"), "empty");
    EXPECT_EQ(text("picker_message"), "No files in this folder");
    tap("picker_close");
    EXPECT_TRUE(closedWith(std::nullopt));

    // No file has a path here, so "Assessments" stands alone. The second file has no date and must
    // still be counted.
    files = Json::array({libraryFile("a-1", "Survey.pdf", std::nullopt, "asm-1", "2025-04-01T08:00:00Z"),
                         libraryFile("a-2", "Scope.pdf", std::nullopt, "asm-2", std::nullopt)});
    reload();
    openPicker();
    EXPECT_EQ(folderRows(), std::vector<std::string>{"Assessments"});
    EXPECT_EQ(text("picker_folder_count"), "2 files");
    tap("picker_cancel");
    EXPECT_TRUE(closedWith(std::nullopt));

    // With no files at all, "Assessments" is not listed either and the message takes the place of
    // the list.
    files = Json::array();
    reload();
    openPicker();
    EXPECT_EQ(text("picker_message"), "No folders found");
}

TEST_F(FilePickerDialogTest, TicksAndTheSelection) {
    openPicker("report-templates");
    // Ticking the newest, then the older: returned in the provider's order.
    tap("picker_file_name_t-new");
    settle();
    ASSERT_TRUE(check("t-new")->get_active());
    EXPECT_EQ(text("picker_select_label"), "Select (1)");
    EXPECT_TRUE(selectEnabled());
    // Taps the check box itself, where the step before tapped the file's name; both must toggle
    // the same tick once.
    testing_support::tap(*check("t-old"));
    settle();
    EXPECT_EQ(text("picker_select_label"), "Select (2)");
    EXPECT_TRUE(check("t-old")->get_active());
    // A second tap unticks.
    tap("picker_file_name_t-old");
    settle();
    EXPECT_FALSE(check("t-old")->get_active());
    tap("picker_file_name_t-old");
    settle();
    // The ticks were made t-new first and the list shows t-new first, yet t-old leads the result
    // because the library JSON lists it first.
    tap("picker_select");
    EXPECT_TRUE(closedWith(PickedFiles{
        {.id = "t-old",
         .name = "Old template.docx",
         .contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         .size = 2048},
        {.id = "t-new", .name = "New template.pdf", .contentType = "application/pdf", .size = 1536000}}));

    // Going back forgets the ticks.
    openPicker("report-templates");
    tap("picker_file_name_t-new");
    tap("picker_file_name_t-old");
    settle();
    EXPECT_EQ(text("picker_select_label"), "Select (2)");
    back();
    EXPECT_EQ(text("picker_select_label"), "Select");
    EXPECT_FALSE(selectEnabled());
    tapFolder("report-templates");
    EXPECT_FALSE(check("t-new")->get_active());
    EXPECT_FALSE(check("t-old")->get_active());

    // A refresh keeps the ticks of files still listed; one that dropped out still counts but is not returned.
    tap("picker_file_name_t-new");
    tap("picker_file_name_t-old");
    settle();
    // Held for comparing addresses after the reload: the row that stays must be the same widget,
    // updated in place and not rebuilt.
    auto* kept = find("picker_file_t-new");
    // Keeps t-new and m-1, so t-old leaves the open folder while it is still ticked.
    files = Json::array({files[1], files[2]});
    reload();
    EXPECT_EQ(find("picker_file_t-new"), kept);
    EXPECT_EQ(find("picker_file_name_t-old"), nullptr);
    EXPECT_TRUE(check("t-new")->get_active());
    EXPECT_EQ(text("picker_select_label"), "Select (2)");
    tap("picker_select");
    EXPECT_TRUE(closedWith(PickedFiles{
        {.id = "t-new", .name = "New template.pdf", .contentType = "application/pdf", .size = 1536000}}));
}

TEST_F(FilePickerDialogTest, SubtitlesBadgesAndBareFiles) {
    // Covers the partial cases: "bare" has no stored object and its subtitle is the date alone,
    // "undated" has a size and no date and shows the size alone, and "pdf" has a stored size of 0.
    files = Json::array(
        {libraryFile("bare", "Bare", "f", std::nullopt, "2025-03-04T09:05:00Z"),
         libraryFile("undated", "Undated.bin", "f", std::nullopt, std::nullopt, "application/x-unknown", 512),
         libraryFile("pdf", "Drawing.pdf", "f", std::nullopt, "2025-01-01T00:00:00Z", "application/pdf", 0)});
    openPicker("f");
    EXPECT_EQ(text("picker_subtitle_bare"), "Mar 4, 2025 09:05");
    EXPECT_EQ(text("picker_subtitle_undated"), "512.0 B");
    auto badge = [&](const std::string& id) { return dynamic_cast<vondi::FileIconBadge*>(find("picker_badge_" + id)); };
    ASSERT_NE(badge("pdf"), nullptr);
    EXPECT_EQ(badge("pdf")->color(), 0xFFF44336u);
    EXPECT_EQ(badge("pdf")->icon(), 57548u);
    EXPECT_EQ(badge("undated")->color(), 0xFF9E9E9Eu);
    EXPECT_EQ(badge("bare")->size(), 36);
    tap("picker_file_name_bare");
    tap("picker_file_name_undated");
    settle();
    tap("picker_select");
    EXPECT_TRUE(closedWith(PickedFiles{{.id = "bare", .name = "Bare", .contentType = "", .size = 0},
                                       {.id = "undated", .name = "Undated.bin", .contentType = "application/x-unknown", .size = 512}}));
}

TEST_F(FilePickerDialogTest, ErrorsLeaveBackAndCloseWorking) {
    struct Case {
        const char* what;
        std::vector<std::string> path;  // folders opened before the failure
        std::string message;
    };
    const Case cases[] = {{"top level", {}, "Failed to load folders"},
                          {"assessments", {"Assessments"}, "Failed to load assessments"},
                          {"files", {"misc"}, "Failed to load files"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failing = false;
        // Clears the error left by the previous case, so the next picker starts from a loaded
        // library. On the first case there is no window yet, and openPicker() does the loading.
        reloadIfOpen();
        openPicker();
        for (const auto& folder : c.path) tapFolder(folder);
        // The failure is switched on after the folders are opened, so the error reaches a level
        // that is already showing its list.
        failing = true;
        reload();
        ASSERT_TRUE(pumpUntil([&] { return find("picker_message") != nullptr; }));
        EXPECT_EQ(text("picker_message"), c.message);
        if (!c.path.empty()) {
            // Both non-empty paths are one folder deep, so a single step back reaches the top
            // level, which reports the same failed load in its own words.
            back();
            EXPECT_EQ(text("picker_message"), "Failed to load folders");
        }
        tap("picker_close");
        EXPECT_TRUE(closedWith(std::nullopt));
    }
}

TEST_F(FilePickerDialogTest, ADismissalReturnsNone) {
    openPicker("report-templates");
    tap("picker_file_name_t-new");
    settle();
    // Closes the picker from the overlay, without its own buttons. A file is ticked at this point,
    // so getting none shows that the tick is not handed over.
    overlay->closeTop();
    EXPECT_TRUE(closedWith(std::nullopt));
    openPicker("report-templates");
    tap("picker_file_name_t-new");
    auto* scrim = find("file_picker-scrim");
    ASSERT_NE(scrim, nullptr);
    auto driver = testing_support::InputDriver::of(*scrim);
    // The point lies close to the scrim's corner, so the click lands beside the dialog and not on
    // it.
    driver.click(driver.at(*scrim, 4, 4));
    EXPECT_TRUE(closedWith(std::nullopt));
}

}  // namespace
}  // namespace assessment_views_testing
