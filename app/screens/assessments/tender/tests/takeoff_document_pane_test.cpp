// The document pane: missing records, the page list by width, pages of a
// document that is not current, page counts, read-only, the shared divider,
// measuring from a preview tab and what reaches the viewer while current.

#include "app/screens/assessments/tender/takeoff_document_pane.h"
#include "app/screens/assessments/tender/tests/takeoff_workspace_fixture.h"
#include "app/screens/assessments/tender/widgets/page_navigator.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer.h"
#include "engine/ui/split_view.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/widgets/files/office/tests/office_fixtures.h"

#include <gtest/gtest.h>

namespace takeoff_testing {
namespace {

// Adds a stored object to a fileJson record, which is what lets a viewer fetch its bytes. For x1
// the object's id is s-x1 and its key k/book.xlsx; a test puts the bytes in objects under that
// same key.
Json storedFile(const std::string& id, const std::string& name, const std::string& contentType, const std::string& key,
                std::optional<int> pages = std::nullopt) {
    Json file = fileJson(id, name, contentType, pages);
    file["file"] = Json::object({{"id", "s-" + id}, {"bucket", "bucket"}, {"key", key}});
    return file;
}

// Puts single document panes straight on the screen, with no workspace around them, so the
// inherited workspace pointer stays null. A test fills objects, calls load(), then makes panes
// with pane().
class DocumentPaneTest : public WorkspaceTest {
protected:
    // Bytes served by the blob route, by storage key. The route looks them up when a request
    // arrives, and a key without an entry answers 404.
    std::map<std::string, std::string> objects;

    void SetUp() override {
        WorkspaceTest::SetUp();
        // Signed URLs and cached files are reached through process-wide functions, so they are
        // cleared here; otherwise a URL made for an earlier test's backend could be used again.
        vondi::signedUrlCache().clear();
        vondi::FileCacheService::resetForTesting();
        // Replacing the records after the base set its routes up works because the routes read
        // these members at each request. x1 claims 9 pages while the test's workbook has three
        // sheets, so a count of 3 can only come from the opened workbook.
        fileRecords = Json::array({fileJson("f1", std::string("plan.pdf"), "application/pdf", 4),
                                   fileJson("f2", std::string("notes.pdf"), "application/pdf", 6),
                                   fileJson("f3", std::string("bare.pdf"), "application/pdf"),
                                   storedFile("x1", "book.xlsx",
                                              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                              "k/book.xlsx", 9),
                                   fileJson("p1", std::string("site.png"), "image/png")});
        // The hash of i1 is 64 times 'b', which the stale-source test sets against an anchor made
        // of 'a'.
        imageRecords = Json::array({Json::object({{"id", "i1"}, {"name", "site.jpg"},
                                                  {"image", Json::object({{"id", "s-i1"}, {"bucket", "bucket"},
                                                                          {"key", "k/i1.jpg"}, {"fileHash", std::string(64, 'b')}})}}),
                                    Json::object({{"id", "i2"}})});
        // The signed URL is built from this test's own backend address, so the download that
        // follows comes back to the blob route below.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
        });
        backend.on("GET", "/blob/*", [this](const LoggedRequest& request) {
            // Six characters are cut for the leading "/blob/": "/blob/k/book.xlsx" looks up
            // "k/book.xlsx".
            auto it = objects.find(request.path.substr(6));
            return it == objects.end() ? Reply::text(404, "missing")
                                       : Reply::text(200, it->second, "application/octet-stream");
        });
    }

    // The controller loaded, nothing else on screen yet.
    void load(int width = 1280) {
        start(width, 720);
        signIn();
        auto assessment = std::make_shared<vondi::Assessment>(kId);
        assessment->category = "tender";
        // Both providers are listened to before the load and the subscriptions are kept, since no
        // workspace widget is there to listen to them.
        keep.push_back(container->listen(quillory::tenderAssessmentControllerProvider(kId), [](const auto&) {}));
        keep.push_back(container->listen(quillory::takeoffWorkspaceProvider(kId), [](const auto&) {}));
        settle(controller()->loadAssessment(assessment));
        // Waits for the workbench to finish restoring, so the tabs a test opens next are added to
        // a settled layout.
        testing_support::runUntilComplete(workbench()->restored());
    }
    // Builds a pane of an exact width and waits until it has settled. The screen owns the managed
    // widget, so the returned pointer must not be used after drop().
    quillory::TakeoffDocumentPane* pane(const TakeoffDocumentTab& tab, int width, bool readOnly = false) {
        quillory::TakeoffDocumentPaneInputs in;
        in.assessmentId = kId;
        in.tab = tab;
        in.readOnly = readOnly;
        in.onDownloadFile = [](const vondi::AssessmentFilePtr&) {};
        auto* view = Gtk::manage(new quillory::TakeoffDocumentPane(screen->scopes().ref(), std::move(in)));
        view->set_size_request(width, 500);
        // Start alignment without expansion keeps the allocation at the requested width instead of
        // the screen's. The cases at 519 and 520 depend on that single pixel.
        view->set_halign(Gtk::ALIGN_START);
        view->set_hexpand(false);
        screen->pack_start(*view, false, false);
        view->show_all();
        pumpUntil([&] { return view->get_allocated_width() == width; });
        // Six steps of 50 ms give 300 ms of virtual time. Running the idle work after each step
        // lets a timer start another one that a later step then reaches.
        for (int i = 0; i < 6; ++i) {
            clock->advance(engine::milliseconds(50));
            testing_support::pumpUntilIdle();
        }
        // Only a file with a viewer can show the page list. Without this check a missing file at
        // 800 would wait for a list that never appears.
        if (tab.source == quillory::TakeoffDocumentSource::file && view->fileViewer()) {
            pumpUntil([&] { return view->navigatorShown() == (width >= 520); });
        }
        return view;
    }
    void drop(quillory::TakeoffDocumentPane* view) {
        screen->remove(*view);
        testing_support::pumpUntilIdle();
    }
    // Reads the container on each call, so an assertion after a change sees the new state.
    const quillory::TenderAssessmentState& tender() { return container->read(quillory::tenderAssessmentControllerProvider(kId)); }
};

// Goes through the table first, then deletes and restores a file under a live pane, then resizes a
// pane across the list's threshold. The last two parts compare viewer pointers to show that
// nothing is rebuilt.
TEST_F(DocumentPaneTest, MissingRecordsAndThePageListByWidth) {
    load();
    const struct {
        const char* what;
        TakeoffDocumentTab tab;
        int width;
        bool missing;
        bool list;
    } cases[] = {
        {"a deleted file", fileTab("gone"), 800, true, false},
        {"an image no longer on the assessment", imageTab("gone"), 800, true, false},
        // A picture's viewer is narrower than a drawing's least width.
        {"a file at 520", fileTab("p1"), 520, false, true},
        {"a file at 519", fileTab("p1"), 519, false, false},
        {"an image: never a list", imageTab("i1"), 800, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* view = pane(c.tab, c.width);
        EXPECT_EQ(view->get_allocated_width(), c.width);
        auto* notice = testing_support::findByName(*view, "takeoff_document_missing");
        EXPECT_EQ(notice != nullptr, c.missing);
        if (c.missing) EXPECT_EQ(static_cast<Gtk::Label*>(notice)->get_text(), "This document is not in the assessment");
        EXPECT_EQ(view->navigatorShown(), c.list);
        if (!c.missing) EXPECT_NE(view->fileViewer(), nullptr);
        drop(view);
    }
    // A file deleted while shown: the notice takes the viewer's place.
    auto* shownThenGone = pane(fileTab("f2"), 800);
    // The later steps dereference the viewer, so the test ends here if there is none.
    ASSERT_NE(shownThenGone->fileViewer(), nullptr);
    // The backend answers from fileRecords, so leaving f2 out and refreshing is how the deletion
    // reaches the controller and then the pane.
    fileRecords = Json::array({fileJson("f1", std::string("plan.pdf"), "application/pdf", 4)});
    settle(controller()->refresh());
    // A notice counts only while mapped, so one that stays in the widget tree but is hidden is not
    // taken for a missing document.
    auto missing = [&] {
        auto* notice = testing_support::findByName(*shownThenGone, "takeoff_document_missing");
        return notice && notice->get_mapped();
    };
    ASSERT_TRUE(pumpUntil(missing));
    // The viewer is still held by the pane, only unmapped, which is what lets the same one return
    // below.
    EXPECT_FALSE(shownThenGone->fileViewer()->get_mapped());
    // Back again: the same viewer.
    auto* viewerBefore = shownThenGone->fileViewer();
    // p1 is listed again beside f2 because the last part of this test opens it.
    fileRecords = Json::array({fileJson("f2", std::string("notes.pdf"), "application/pdf", 6),
                               fileJson("p1", std::string("site.png"), "image/png")});
    settle(controller()->refresh());
    ASSERT_TRUE(pumpUntil([&] { return !missing() && viewerBefore->get_mapped(); }));
    EXPECT_EQ(shownThenGone->fileViewer(), viewerBefore);
    drop(shownThenGone);

    // Across the threshold the same viewer moves between the split and the pane.
    auto* view = pane(fileTab("p1"), 600);
    auto* viewer = view->fileViewer();
    ASSERT_TRUE(view->navigatorShown());
    // From 600 to 500 crosses the 520 threshold downwards, and 700 crosses it back. An equal
    // pointer both times means the viewer was moved to another parent, not made anew.
    view->set_size_request(500, 500);
    ASSERT_TRUE(pumpUntil([&] { return !view->navigatorShown(); }));
    EXPECT_EQ(view->fileViewer(), viewer);
    EXPECT_TRUE(viewer->get_mapped());
    view->set_size_request(700, 500);
    ASSERT_TRUE(pumpUntil([&] { return view->navigatorShown(); }));
    EXPECT_EQ(view->fileViewer(), viewer);
    EXPECT_TRUE(viewer->get_mapped());
}

TEST_F(DocumentPaneTest, ADocumentNotCurrentOpensAtItsRememberedPage) {
    load();
    // Loading selects f1, so a pane for f2 shows a document that is not the controller's current
    // one.
    ASSERT_EQ(tender().selectedFile->id, "f1");
    workbench()->openDocument(fileTab("f2"), {.page = 3, .preview = false});
    auto* view = pane(fileTab("f2"), 900);
    EXPECT_EQ(view->shownPage(), 3);
    auto* viewer = view->fileViewer();
    // Taken before the page changes and compared at the end, so a viewer rebuilt inside the same
    // file viewer would also be noticed.
    const int built = viewer->viewersBuilt();
    // The remembered page follows the tab; the controller's selection stays.
    workbench()->setDocumentPage(fileTab("f2"), 5);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view->shownPage(), 5);
    // Turning f2's page in the workbench leaves the controller on f1 at page 0; the two pages are
    // kept apart.
    EXPECT_EQ(tender().selectedFile->id, "f1");
    EXPECT_EQ(tender().selectedPage, 0);
    // The current document follows the controller.
    auto* current = pane(fileTab("f1"), 900);
    // Only the pane of the selected file follows this: f1 goes to page 2 while f2 stays at its
    // remembered 5.
    controller()->selectPage(2);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(current->shownPage(), 2);
    EXPECT_EQ(view->shownPage(), 5);
    // New inputs, never a new viewer.
    EXPECT_EQ(view->fileViewer(), viewer);
    EXPECT_EQ(viewer->viewersBuilt(), built);
}

// Page counts come from three places: the sheets of an opened workbook, the record's totalPages,
// and 1 when the record has none.
TEST_F(DocumentPaneTest, PageCountsAndReadOnly) {
    objects["k/book.xlsx"] = office_testing::xlsxOf({{"One", office_testing::sheetXml("")},
                                                     {"Two", office_testing::sheetXml("")},
                                                     {"Three", office_testing::sheetXml("")}});
    load();
    auto* book = pane(fileTab("x1"), 900);
    // The workbook arrives over the loopback backend while timers run on the virtual clock, so
    // each check also moves the clock by 50 ms.
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(engine::milliseconds(50));
        return book->listedPages() == 3;
    })) << book->listedPages();
    ASSERT_NE(book->pageNavigator(), nullptr);
    EXPECT_EQ(text("rail_title"), "Sheets (3)");
    drop(book);

    const struct {
        const char* what;
        const char* id;
        bool readOnly;
        int pages;
    } cases[] = {{"the record's count", "f2", false, 6}, {"no count at all", "f3", false, 1}, {"read-only", "f2", true, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* view = pane(fileTab(c.id), 900, c.readOnly);
        EXPECT_EQ(view->listedPages(), c.pages);
        // The file menu's items, as its popover holds them.
        EXPECT_NE(testing_support::findByName(*view, "download"), nullptr);
        // Delete is left out of the menu altogether when read-only, not just disabled, while
        // download is there in both modes.
        EXPECT_EQ(testing_support::findByName(*view, "delete") != nullptr, !c.readOnly);
        drop(view);
    }
}

// A workbook's sheets are listed by the rail while it shows; a pane too narrow
// for the rail leaves the choice to the spreadsheet's own picker, which stays
// above an empty sheet and goes when the pane widens.
TEST_F(DocumentPaneTest, AWorkbooksSheetsArePickedInTheRailOrInTheViewer) {
    using office_testing::sheetXml;
    // Sheets One and Three hold a cell and so show the grid; Two has no rows and shows the empty
    // notice. The steps below tell the sheets apart by this.
    objects["k/book.xlsx"] = office_testing::xlsxOf({{"One", sheetXml("<row><c><v>1</v></c></row>")},
                                                     {"Two", sheetXml("")},
                                                     {"Three", sheetXml("<row><c><v>3</v></c></row>")}});
    load();
    // Waits for the sheet count and the grid together, so the picker is looked for only once the
    // sheet itself is on screen.
    const auto loaded = [&](quillory::TakeoffDocumentPane* view) {
        return pumpUntil([&] {
            clock->advance(engine::milliseconds(50));
            return view->listedPages() == 3 && testing_support::findByName(*view, "spreadsheet_grid");
        });
    };
    // Gives null both when no picker is found and when the named widget is of another type.
    const auto picker = [](Gtk::Widget& root) {
        return dynamic_cast<Gtk::ComboBoxText*>(testing_support::findByName(root, "spreadsheet_sheet_picker"));
    };
    // An open tab, which remembers its sheet.
    workbench()->openDocument(fileTab("x1"), {.page = 0, .preview = false});
    auto* wide = pane(fileTab("x1"), 900);
    ASSERT_TRUE(loaded(wide));
    EXPECT_TRUE(wide->navigatorShown());
    EXPECT_EQ(picker(*wide), nullptr) << "the rail lists the sheets";
    drop(wide);

    auto* narrow = pane(fileTab("x1"), 400);
    ASSERT_TRUE(loaded(narrow));
    EXPECT_FALSE(narrow->navigatorShown());
    auto* choice = picker(*narrow);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->get_active_text(), "One");
    // Choosing in its list, as a user's pick does.
    choice->set_active(1);
    ASSERT_TRUE(pumpUntil([&] { return narrow->shownPage() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return testing_support::findByName(*narrow, "spreadsheet_empty") != nullptr; }));
    // Looked up again after the sheet changed, since the earlier pointer may belong to a widget
    // that has been replaced.
    choice = picker(*narrow);
    ASSERT_NE(choice, nullptr) << "an empty sheet keeps the way to the others";
    EXPECT_EQ(choice->get_active_text(), "Two");
    choice->set_active(2);
    ASSERT_TRUE(pumpUntil([&] { return narrow->shownPage() == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return testing_support::findByName(*narrow, "spreadsheet_grid") != nullptr; }));

    // Widened past the rail's least width: the rail takes the choice over, on the same sheet.
    narrow->set_size_request(900, 500);
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(engine::milliseconds(50));
        return narrow->navigatorShown();
    }));
    // Waited for separately, as the picker may go a moment after the rail appears.
    ASSERT_TRUE(pumpUntil([&] { return picker(*narrow) == nullptr; }));
    EXPECT_EQ(narrow->shownPage(), 2);
    EXPECT_TRUE(testing_support::findByName(*narrow, "spreadsheet_grid"));
    drop(narrow);
}

TEST_F(DocumentPaneTest, EveryPaneSharesTheStoredDivider) {
    const std::string key = "split_layout.tender_estimation_tab";
    // A stored list of another length is ignored.
    testing_support::runUntilComplete(store->setString(key, "[0.3,0.3,0.4]"));
    load();
    auto* first = pane(fileTab("f1"), 1000);
    // A first share of 0.2 instead of 0.3 shows that the stored list of three values was not
    // applied.
    ASSERT_EQ(first->splitController()->areas()[0].flex, 0.2);
    auto* divider = testing_support::findByName(*first, "resizable_divider");
    ASSERT_NE(divider, nullptr);
    auto input = driver();
    const auto from = input.at(*divider);
    // 150 pixels are 0.15 of the 1000-pixel pane, well above the 0.05 by which the share must grow
    // to pass 0.25.
    input.drag(from, {from.x + 150, from.y}, 6);
    testing_support::pumpUntilIdle();
    const double moved = *first->splitController()->areas()[0].flex;
    EXPECT_GT(moved, 0.25);
    // The share is written some time after the drag, so the test waits for the seeded text to be
    // replaced before it drops the first pane.
    ASSERT_TRUE(pumpUntil([&] {
        auto stored = testing_support::runUntilComplete(store->getString(key));
        return stored && *stored != "[0.3,0.3,0.4]";
    }));
    drop(first);
    // Another file opens with the same split.
    auto* second = pane(fileTab("f2"), 1000);
    // Compared with a tolerance because the share went through text in the preferences and back.
    EXPECT_NEAR(*second->splitController()->areas()[0].flex, moved, 1e-6);
}

TEST_F(DocumentPaneTest, MeasuringFromAPreviewTabKeepsTheTabFirst) {
    load();
    const auto tab = fileTab("p1");
    // Opened without options the tab is a preview, which the next line makes sure of.
    workbench()->openDocument(tab);
    ASSERT_TRUE(layout().panelFor(tab)->preview.has_value());
    // Filled once, at the first state that has a measurement file. Looking only after the tap
    // could not tell whether the tab was kept before measuring began or after.
    std::optional<bool> keptWhenMeasured;
    keep.push_back(container->listen(quillory::tenderAssessmentControllerProvider(kId),
                                     [&](const quillory::TenderAssessmentState& state) {
                                         if (state.measurementFile && !keptWhenMeasured) {
                                             keptWhenMeasured = !layout().panelFor(tab)->preview.has_value();
                                         }
                                     }));
    pane(tab, 900);
    tapNamed("image_viewer_measure");
    ASSERT_TRUE(tender().measurementFile);
    EXPECT_EQ(tender().measurementFile->id, "p1");
    // Fails for false and also for an empty optional, which would mean the listener never saw a
    // measurement file.
    EXPECT_EQ(keptWhenMeasured, true);
}

TEST_F(DocumentPaneTest, TheStaleFlagReachesOnlyTheCurrentDocument) {
    load();
    vondi::SourceAnchor anchor("a1");
    anchor.kind = vondi::SourceAnchorKind::assessmentImageAnnotation;
    anchor.imageId = std::string("i1");
    // The anchor's 64 'a' characters differ from i1's stored 'b' hash, which makes the controller
    // report a stale source.
    anchor.sourceContentHash = std::string(64, 'a');
    controller()->openSourceAnchor(anchor);
    ASSERT_EQ(tender().sourceNavigationStatus, quillory::SourceAnchorNavigationStatus::staleSource);
    // Opening the anchor made i1 current, so its pane carries the warning. The pane of f2, under
    // the same controller state, must not.
    auto* current = pane(imageTab("i1"), 600);
    EXPECT_NE(testing_support::findLabelByText(*current, quillory::kStaleSourceText), nullptr);
    auto* other = pane(fileTab("f2"), 600);
    EXPECT_EQ(testing_support::findLabelByText(*other, quillory::kStaleSourceText), nullptr);
}

}  // namespace
}  // namespace takeoff_testing
