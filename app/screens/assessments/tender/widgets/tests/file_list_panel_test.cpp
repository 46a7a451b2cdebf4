/*
 * Tests drive a file list panel in a real window and check its heading, row content, responsive
 * actions, delete dialog and refresh behaviour. Each test builds inputs whose callbacks append
 * file ids to fixture vectors, mounts a panel through the show helper, then finds widgets by name
 * or row key and taps them. The helper replaces the panel mounted before it and waits until rows
 * are built, so lookups must follow it. The id vectors live as long as the fixture and keep
 * growing within a test unless it clears them.
 */
#include "app/screens/assessments/tender/widgets/file_list_panel.h"

#include "app/screens/assessments/tender/widgets/tests/tender_kit_fixture.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>

namespace assessment_views_testing {
namespace {

using quillory::FileListPanel;
using quillory::FileListPanelInputs;
using vondi::AssessmentFilePtr;
using vondi::ProcessingStatus;

// The default name and absent status give a plain row, so a test spells out just what it varies.
// Passing std::nullopt as the name makes a nameless file, which is different from leaving the
// argument out.
AssessmentFilePtr fileOf(const std::string& id, std::optional<std::string> name = "plan.pdf",
                         std::optional<ProcessingStatus> status = std::nullopt) {
    auto file = std::make_shared<vondi::AssessmentFile>(id, std::move(name));
    file->status = status;
    return file;
}

// The callbacks built here capture the fixture and write into these vectors, so a panel must not
// call them once the fixture is gone.
class FileListPanelTest : public TenderKitTest {
protected:
    std::vector<std::string> tapped;
    std::vector<std::string> downloaded;
    std::vector<std::string> deleted;
    // Open dialogs when the deletion was called.
    std::vector<std::size_t> dialogsAtDelete;
    // The box around the panel now in the window, null until the first show.
    Gtk::Box* holder = nullptr;

    // Without the delete right, onDeleteFile stays unset, and that absence is how the panel learns
    // to offer no deletion.
    FileListPanelInputs inputsOf(std::vector<AssessmentFilePtr> files, bool deletable = true) {
        FileListPanelInputs inputs;
        inputs.files = std::move(files);
        inputs.title = "Files";
        inputs.onFileSelected = [this](const AssessmentFilePtr& f) { tapped.push_back(f->id); };
        inputs.onDownloadFile = [this](const AssessmentFilePtr& f) { downloaded.push_back(f->id); };
        if (deletable) {
            inputs.onDeleteFile = [this](const AssessmentFilePtr& f) {
                deleted.push_back(f->id);
                // Recorded inside the callback, because a count read after the tap could not tell
                // whether the dialog closed before or after the deletion ran.
                dialogsAtDelete.push_back(overlay->openDialogs());
            };
        }
        return inputs;
    }

    // A panel of the given width (the window's when 0) and 400 high.
    FileListPanel* show(FileListPanelInputs inputs, int width = 0) {
        // Widgets are looked up by name, so an earlier panel with the same file ids has to leave
        // the window first.
        if (holder) drop(holder);
        holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        // A size request is just a minimum. Without start alignment the box would be stretched to
        // the window and the requested width would have no effect.
        if (width) holder->set_halign(Gtk::ALIGN_START);
        auto* panel = Gtk::manage(new FileListPanel(root->ref(), std::move(inputs)));
        panel->set_size_request(width ? width : -1, 400);
        holder->pack_start(*panel, true, true);
        place(holder);
        layout();
        // Rows come with the frame after the list's allocation.
        pumpUntil([&] { return panel->list()->rowCount() == 0 || panel->list()->builtCount() > 0; });
        // Lays out the rows that were just built, since callers read allocated widths and mapped
        // state straight away.
        layout();
        return panel;
    }
    // A lookup can return a widget that exists but is hidden, so being found is not enough. The
    // mapped check also covers a widget that is itself visible inside a hidden parent.
    bool visible(const std::string& name) {
        auto* widget = find(name);
        return widget && widget->get_visible() && widget->get_mapped();
    }
    // The mark carries no file id of its own, so the answer is the test key of its direct parent,
    // such as "takeoff_file_f2". Moving the mark deeper into the row would break this.
    std::vector<std::string> marked() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*window, "takeoff_file_selected")) {
            out.push_back(engine::ui::testKeyOf(*widget->get_parent()));
        }
        return out;
    }
};

TEST_F(FileListPanelTest, HeadingEmptyStateAndMarkedRow) {
    start(900, 700);
    // With no files the list still exists with zero rows; the text takes the place of the
    // scroller.
    auto* panel = show(inputsOf({}));
    EXPECT_EQ(text("file_list_title"), "Files (0)");
    EXPECT_TRUE(visible("file_list_empty_text"));
    EXPECT_EQ(text("file_list_empty_text"), "No files uploaded");
    EXPECT_FALSE(visible("file_list_scroller"));
    EXPECT_EQ(panel->list()->rowCount(), 0u);

    const auto a = fileOf("f1");
    const auto b = fileOf("f2", "notes.docx");
    struct Case {
        const char* what;
        AssessmentFilePtr selected;
        std::vector<std::string> marked;
    };
    // An id that matches no row must mark nothing, rather than fall back to some other row.
    const Case cases[] = {{"no selected file", nullptr, {}},
                          {"a file matching no row", fileOf("gone"), {}},
                          // Matched by id, not by the record.
                          {"a copy of the second file", fileOf("f2", "other"), {"takeoff_file_f2"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto inputs = inputsOf({a, b});
        inputs.selectedFile = c.selected;
        show(std::move(inputs));
        EXPECT_EQ(text("file_list_title"), "Files (2)");
        EXPECT_FALSE(visible("file_list_empty_text"));
        EXPECT_EQ(marked(), c.marked);
    }
}

TEST_F(FileListPanelTest, StatusLinesAndStages) {
    start(900, 700);
    struct Case {
        std::optional<ProcessingStatus> status;
        bool line;
        std::string label;  // "" for no label
    };
    // The position in this table becomes the file id: the indexing case is index 4, so its widgets
    // end in "s4". A status line and its label are separate, as notStarted and cancelled have a
    // line without text.
    const Case cases[] = {{std::nullopt, false, ""},
                          {ProcessingStatus::succeeded, false, ""},
                          {ProcessingStatus::notStarted, true, ""},
                          {ProcessingStatus::cancelled, true, ""},
                          {ProcessingStatus::indexing, true, "Indexing"},
                          {ProcessingStatus::queued, true, "Processing"},
                          {ProcessingStatus::inPreProcessing, true, "Processing"},
                          {ProcessingStatus::inProgress, true, "Processing"},
                          {ProcessingStatus::errored, true, "Error"}};
    std::vector<AssessmentFilePtr> files;
    for (std::size_t i = 0; i < std::size(cases); ++i) files.push_back(fileOf("s" + std::to_string(i), "a.pdf", cases[i].status));
    show(inputsOf(files));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].status ? std::string(cases[i].status->name()) : "none");
        const auto id = "s" + std::to_string(i);
        EXPECT_EQ(find("file_status_" + id) != nullptr, cases[i].line);
        // The text is read just where a label is expected; for the others the next check requires
        // that the label widget does not exist at all.
        EXPECT_EQ(cases[i].label.empty() ? "" : text("file_status_text_" + id), cases[i].label);
        if (cases[i].label.empty()) EXPECT_EQ(find("file_status_text_" + id), nullptr);
    }

    // The stages of a processed file; a file still processing shows none.
    struct Stage {
        std::optional<std::string> outline;
        std::optional<std::string> summary;
        std::vector<std::string> texts;
        std::vector<bool> failed;
    };
    // The texts and failed flags run in parallel, one entry per label shown. An outline of
    // "not_applicable" yields no label, so that case has one text and one flag, both for the
    // summary.
    const Stage stages[] = {{"built", "running", {"Outline ready", "Summary running"}, {false, false}},
                            {"done", "failed", {"Outline ready", "Summary failed"}, {false, true}},
                            {"not_applicable", "pending", {"Summary pending"}, {false}},
                            {"stale", "queued", {"Outline stale", "Summary queued"}, {false, false}},
                            {std::nullopt, std::nullopt, {}, {}}};
    for (const auto& stage : stages) {
        SCOPED_TRACE(stage.outline.value_or("-") + "/" + stage.summary.value_or("-"));
        // The same stage values are tried on a succeeded file and on one in progress, which shows
        // that the processing status decides whether stages appear.
        for (const bool processed : {true, false}) {
            auto file = fileOf("st", "a.pdf", processed ? ProcessingStatus::succeeded : ProcessingStatus::inProgress);
            file->outlineStatus = stage.outline;
            file->summaryStatus = stage.summary;
            show(inputsOf({file}));
            std::vector<std::string> texts;
            std::vector<bool> failed;
            for (const char* name : {"file_stage_outline", "file_stage_summary"}) {
                // Unmapped labels are skipped, so a stage counts as shown when it is on screen.
                // Outline is looked up before summary, which fixes the order of the collected
                // texts.
                if (auto* label = dynamic_cast<Gtk::Label*>(find(name)); label && label->get_mapped()) {
                    texts.push_back(label->get_text());
                    // Failure is read from the theme's error class on the label, so the check does
                    // not depend on a colour value.
                    failed.push_back(label->get_style_context()->has_class(vondi::themeRoleClass(vondi::ThemeRole::error)));
                }
            }
            EXPECT_EQ(texts, processed ? stage.texts : std::vector<std::string>{});
            if (processed) EXPECT_EQ(failed, stage.failed);
        }
    }
}

TEST_F(FileListPanelTest, ActionsFollowTheRowWidthAndTheDeleteRight) {
    start(900, 700);
    // The list's rows are as wide as the panel less what the scroller keeps.
    auto* probe = show(inputsOf({fileOf("f1")}), 400);
    // Measured rather than assumed, because the scroller's share depends on the theme. If the row
    // came out 380 wide, the inset would be 20, and a 220 row would need a panel of 240.
    const int inset = 400 - probe->list()->widgetFor(std::string("f1"))->get_allocated_width();
    struct Case {
        int rowWidth;
        bool deletable;
        bool menu;
        bool deleteButton;
    };
    // The two widths sit on either side of the switch: 219 gives the compact menu, 220 the
    // separate buttons. Each is tried with and without the delete right, which must not move the
    // switch.
    for (const Case c : {Case{219, true, true, false}, Case{220, true, false, true}, Case{219, false, true, false},
                         Case{220, false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.rowWidth) + (c.deletable ? " deletable" : ""));
        auto* panel = show(inputsOf({fileOf("f1")}, c.deletable), c.rowWidth + inset);
        // Confirms that the inset gave the exact row width; one pixel off would test the wrong
        // side of the switch.
        ASSERT_EQ(panel->list()->widgetFor(std::string("f1"))->get_allocated_width(), c.rowWidth);
        EXPECT_EQ(visible("file_actions_f1"), c.menu);
        EXPECT_EQ(visible("file_download_f1"), !c.menu);
        EXPECT_EQ(visible("file_delete_f1"), c.deleteButton);
        // The compact menu: the disabled id line, "Download", and "Delete" with the right.
        auto* uid = dynamic_cast<Gtk::MenuItem*>(find("file_menu_uid"));
        // The menu items are expected at both widths, even when the menu button is not visible.
        // Finding an item therefore says nothing about whether the menu is open.
        ASSERT_NE(uid, nullptr);
        EXPECT_FALSE(uid->is_sensitive());
        EXPECT_EQ(static_cast<Gtk::Label*>(uid->get_child())->get_text(), "UID: f1");
        EXPECT_NE(find("file_menu_download"), nullptr);
        EXPECT_EQ(find("file_menu_delete") != nullptr, c.deletable);
    }
}

TEST_F(FileListPanelTest, ButtonsAndTheMenuAreNoRowTap) {
    start(900, 700);
    show(inputsOf({fileOf("f1")}));
    tap("file_name_f1");
    EXPECT_EQ(tapped, std::vector<std::string>{"f1"});
    tap("file_download_f1");
    EXPECT_EQ(downloaded, std::vector<std::string>{"f1"});
    tap("file_delete_f1");
    // The delete button opens the dialog and must not also count as a tap on the row beneath it.
    EXPECT_EQ(overlay->openDialogs(), 1u);
    // Dismissed here so that no dialog is left over the panel shown next.
    overlay->closeTop();
    settle();
    EXPECT_EQ(tapped, std::vector<std::string>{"f1"});

    // A panel 200 wide leaves the row below 220, so the download is now reached through the menu.
    auto* panel = show(inputsOf({fileOf("f1")}), 200);
    (void)panel;
    tap("file_actions_f1");
    auto* download = dynamic_cast<Gtk::MenuItem*>(find("file_menu_download"));
    ASSERT_NE(download, nullptr);
    // The item exists while the menu is closed, so being mapped is what proves that the tap opened
    // it.
    EXPECT_TRUE(download->get_mapped());
    testing_support::tap(*download);
    settle();
    auto* menu = dynamic_cast<Gtk::Menu*>(download->get_parent());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->get_mapped());
    // Two entries, because the first came from the wide row's button earlier in this test. The row
    // tap count stays at one throughout.
    EXPECT_EQ(downloaded, (std::vector<std::string>{"f1", "f1"}));
    EXPECT_EQ(tapped, std::vector<std::string>{"f1"});
}

TEST_F(FileListPanelTest, DeleteOnlyAfterDeleteWithTheDialogClosed) {
    start(900, 700);
    struct Case {
        const char* what;
        std::optional<std::string> name;
        std::string close;  // the button, or "" for a tap on the barrier, "escape" for Escape
        bool deletes;
    };
    // The two nameless cases also cover the fallback wording: the row says "Unnamed file" while
    // the dialog says "this file".
    const Case cases[] = {{"Delete", "plan.pdf", "file_delete_confirm", true},
                          {"Cancel", "plan.pdf", "file_delete_cancel", false},
                          {"a tap outside", std::nullopt, "", false},
                          {"Escape", std::nullopt, "escape", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so ids left from the Delete case would make the Cancel case
        // look like a deletion.
        deleted.clear();
        dialogsAtDelete.clear();
        show(inputsOf({fileOf("f1", c.name)}));
        EXPECT_EQ(text("file_name_f1"), c.name.value_or("Unnamed file"));
        tap("file_delete_f1");
        EXPECT_EQ(text("file_delete_title"), "Delete File");
        EXPECT_EQ(text("file_delete_message"), "Are you sure you want to delete \"" + c.name.value_or("this file") +
                                                   "\"?\n\nThis action cannot be undone.");
        if (c.close == "escape") {
            testing_support::InputDriver::of(*find("file_delete_message")).key(GDK_KEY_Escape);
        } else if (c.close.empty()) {
            auto* scrim = find("file_delete-scrim");
            ASSERT_NE(scrim, nullptr);
            auto driver = testing_support::InputDriver::of(*scrim);
            // A point 4 pixels in from the barrier's corner, to land outside the dialog in its
            // middle.
            driver.click(driver.at(*scrim, 4, 4));
        } else {
            tap(c.close);
        }
        settle();
        EXPECT_EQ(overlay->openDialogs(), 0u);
        EXPECT_EQ(deleted, c.deletes ? std::vector<std::string>{"f1"} : std::vector<std::string>{});
        // A list holding one 0 means a single call with no dialog open, whereas an empty list
        // means no call was made.
        EXPECT_EQ(dialogsAtDelete, c.deletes ? std::vector<std::size_t>{0} : std::vector<std::size_t>{});
    }
}

TEST_F(FileListPanelTest, ARefreshKeepsScrollMarkAndUnchangedRows) {
    start(900, 700);
    std::vector<AssessmentFilePtr> files;
    // Enough rows to overflow the 400 high panel, so that row 40 can be scrolled to the top.
    for (int i = 0; i < 300; ++i) files.push_back(fileOf("f" + std::to_string(i), "sheet " + std::to_string(i) + ".pdf"));
    auto inputs = inputsOf(files);
    inputs.selectedFile = files[42];
    auto* panel = show(std::move(inputs));
    auto* list = panel->list();
    // Brings rows 41 to 43 into view; the lookups below need them built.
    list->scrollToOffset(list->rowTop(40));
    layout();
    const double offset = list->offset();
    // An offset of 0 would make the later comparison pass even if a refresh reset the scroll.
    ASSERT_GT(offset, 0);
    auto* keptRow = list->widgetFor(std::string("f41"));
    auto* changedRow = list->widgetFor(std::string("f43"));
    ASSERT_NE(keptRow, nullptr);
    ASSERT_NE(changedRow, nullptr);
    // Equal pointers alone could mislead if a new widget were allocated at the old address. The
    // mark stays with the original object, and the content is marked too because it can be
    // replaced inside a kept row.
    testing_support::markWidget(*keptRow, "kept");
    testing_support::markWidget(*dynamic_cast<Gtk::Bin*>(keptRow)->get_child(), "kept-content");
    auto* oldName = find("file_name_f43");

    // The poll brings new records: one file's status changed.
    std::vector<AssessmentFilePtr> next;
    // Each record is copied, so no pointer matches the old list. Rows can survive only if the
    // panel compares what the records hold.
    for (const auto& file : files) next.push_back(std::make_shared<vondi::AssessmentFile>(*file));
    next[43]->status = ProcessingStatus::errored;
    auto refreshed = inputsOf(next);
    refreshed.selectedFile = next[42];
    panel->setInputs(std::move(refreshed));
    layout();
    EXPECT_DOUBLE_EQ(list->offset(), offset);
    EXPECT_EQ(marked(), std::vector<std::string>{"takeoff_file_f42"});
    auto* row = list->widgetFor(std::string("f41"));
    ASSERT_EQ(row, keptRow);
    EXPECT_TRUE(testing_support::hasMark(*row, "kept"));
    EXPECT_TRUE(testing_support::hasMark(*dynamic_cast<Gtk::Bin*>(row)->get_child(), "kept-content"));
    EXPECT_EQ(list->widgetFor(std::string("f43")), changedRow);
    // The changed row keeps its outer widget, but its content is rebuilt, so the name label is a
    // new one. The old label pointer is compared and must not be dereferenced here.
    EXPECT_NE(find("file_name_f43"), oldName);
    EXPECT_EQ(text("file_status_text_f43"), "Error");
}

}  // namespace
}  // namespace assessment_views_testing
