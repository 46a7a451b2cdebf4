// The rail beside a file's viewer: its pages, sheets and file card, picks,
// the file menu with the take-off export and the delete confirmation.
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/page_navigator.h"
#include "app/screens/assessments/tender/widgets/page_navigator_tiles.h"
#include "app/screens/assessments/tender/widgets/pdf_document_source.h"
#include "app/screens/assessments/tender/widgets/tests/navigator_fixture.h"
#include "engine/embedding/method_channel.h"
#include "engine/ui/pdf/document_ref.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"

#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include <filesystem>

using namespace quillory;
using namespace quillory::navigator_testing;
using vondi::SupportedFileType;

namespace {

// Builds the PDF once per test process and hands out the same bytes each time. The sheet count of
// 12 is what the tests expect in "Pages (12)" and in the tile counts, so changing it means
// changing those too.
const std::string& twelvePages() {
    static const std::string bytes =
        testing_support::drawingSheetsPdf({.sheets = 12, .lineSegments = 30, .hatchedRegions = 1, .textRuns = 2});
    return bytes;
}

}  // namespace

// Fixture that puts one rail at a time in a window and records what it reports back. A test calls
// open(), usually waits with loaded(), then acts on widgets found by name. Tests that loop over
// cases call closeWindow() before the next open().
class PageNavigatorTest : public RailTest {
protected:
    // Not owned here: open() makes a managed widget that belongs to its container. It is null
    // until the first open() and points at the latest rail after that.
    PageNavigator* rail = nullptr;
    // Page indexes as the host receives them, counted from zero: tapping page_tile_7 adds 6.
    std::vector<int> picks;
    std::vector<std::string> deleted;
    testing_support::ScriptedFileSelector selector;

    void SetUp() override {
        RailTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so without this check
        // the rest of the setup would still run.
        if (IsSkipped()) return;
        // The export's save dialog is answered by this scripted selector instead of a real one.
        engine::setDefaultBinaryMessenger(selector.messenger());
        // The key must match the third argument of fileWith, the stored key, not the display name.
        // Tests that use another key either add their own entry or count on the fetch failing.
        blobs["plan.pdf"] = twelvePages();
    }
    void TearDown() override {
        rail = nullptr;
        RailTest::TearDown();
        // Cleared after the base teardown but before the fixture's members are destroyed, so the
        // global messenger does not outlive the selector that owns it.
        engine::setDefaultBinaryMessenger(nullptr);
    }

    // Leaves onDelete unset when canDelete is false, which is how a host without delete rights
    // looks to the rail: the menu then has no delete entry. onDownload is set but does nothing,
    // because openMenu() uses the download entry to tell whether the menu is up. The callbacks
    // capture the fixture, and tests add totalPages or sheetNames before passing the inputs to
    // open().
    PageNavigatorInputs inputsFor(std::shared_ptr<const vondi::AssessmentFile> file, bool canDelete = true) {
        PageNavigatorInputs inputs{.assessmentId = "a1", .file = std::move(file)};
        inputs.onPageSelected = [this](int page) { picks.push_back(page); };
        if (canDelete) inputs.onDelete = [this](const vondi::AssessmentFile& f) { deleted.push_back(f.id); };
        inputs.onDownload = [](const vondi::AssessmentFile&) {};
        return inputs;
    }
    // Shows a new rail at exactly the given width and returns once GTK has allocated it. Waiting
    // for the allocation matters because the layout is chosen from the width.
    void open(PageNavigatorInputs inputs, int width = 240) {
        rail = Gtk::make_managed<PageNavigator>(scope->ref(), std::move(inputs));
        rail->set_size_request(width, 700);
        showInWindow(*rail, width + 200, 720);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return rail->get_allocated_width() == width; }));
        // The layout can lag behind the allocation, so it gets its own wait. The result is not
        // asserted here; the layout test compares it itself.
        testing_support::pumpUntil([&] { return rail->layout() == railLayoutFor(width); });
    }
    // Past the viewer's readiness wait (none here) and the 300 ms after it, until the pages are in.
    bool loaded() {
        // Returns false instead of failing, so callers wrap it in ASSERT_TRUE. It has to move the
        // test clock, since pumping events alone would not end the timed waits.
        return advanceUntil([&] { return rail->loaded() && !rail->loading(); });
    }
    // Counts page canvases whether or not a thumbnail has been drawn, so placeholders count as
    // well. Sheet tiles have no such canvas and give 0.
    int tileCount() { return int(testing_support::findAllByName(*rail, "page_thumbnail_canvas").size()); }
    // The result follows the order of this list, not the order on screen, so comparing it checks
    // which entries exist and not how they are arranged.
    std::vector<std::string> menuEntries() {
        std::vector<std::string> out;
        for (const char* name : {"download", "exportTakeoff", "delete"}) {
            if (find(name)) out.push_back(name);
        }
        return out;
    }
    // Leaves the file menu open and visible, whatever its state before. The download entry serves
    // as the sign that the popover is showing.
    void openMenu() {
        auto* button = dynamic_cast<Gtk::MenuButton*>(find("file-actions"));
        ASSERT_TRUE(button);
        // Closing first makes the later set_active(true) a real change; on a button that is
        // already active it would do nothing.
        button->set_active(false);
        testing_support::pumpUntil([&] { return !shows("download"); });
        button->set_active(true);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("download"); }));
    }
    // Opens the menu, clicks the entry and waits for the popover to go, so that what follows is
    // not looked up while the menu is still closing.
    void choose(const char* entry) {
        openMenu();
        testing_support::click(*window, entry);
        testing_support::pumpUntil([&] { return !shows("download"); });
    }
};

TEST_F(PageNavigatorTest, TwelvePagesShowSpinnersThenTwelveTilesAndWithoutAViewerOpenAfterFiveSeconds) {
    open(inputsFor(fileWith("f1", "plan.pdf", "plan.pdf")));
    EXPECT_TRUE(rail->loading());
    EXPECT_TRUE(shows("rail_header_spinner"));
    EXPECT_TRUE(shows("rail_body_spinner"));
    EXPECT_FALSE(shows("rail_title"));
    // Nothing is fetched while the rail waits for a viewer that never comes: 5 s, then 300 ms.
    clock->advance(std::chrono::milliseconds(5200));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(store.requests().empty());
    // The total is now 5200 + 200 = 5400 ms, just past the 5000 + 300 = 5300 ms the rail waits.
    // The two advances bracket that limit from both sides.
    clock->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(store.requests().empty());
    EXPECT_EQ(rail->pageCount(), 12);
    EXPECT_EQ(textOf("rail_title"), "Pages (12)");
    EXPECT_EQ(tileCount(), 12);
    // Uses find rather than shows: the spinner must be gone from the widget tree, not merely
    // hidden.
    EXPECT_FALSE(find("rail_body_spinner"));
    // Only tiles in view render; each once.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return rail->thumbnailsRendered() > 0; }));
    // thumbnailRenders counts renders started and thumbnailsRendered those finished. Fewer than 12
    // started shows that tiles out of view were left alone, and the next check waits for the two
    // counts to meet.
    EXPECT_LT(rail->thumbnailRenders(), 12);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return rail->thumbnailsRendered() == rail->thumbnailRenders(); }));
}

TEST_F(PageNavigatorTest, TheRailWaitsForTheViewerAndBothShareOneFetch) {
    // The viewer and the rail get the same file object, so both arrive at the same source name and
    // can share one document.
    auto file = fileWith("f2", "plan.pdf", "plan.pdf");
    auto* viewer = Gtk::make_managed<DocumentViewer>(scope->ref(), DocumentViewerInputs{.assessmentId = "a1", .file = file});
    viewer->set_size_request(600, 600);
    open(inputsFor(file));
    holder->pack_start(*viewer, true, true);
    viewer->show_all();
    ASSERT_TRUE(advanceUntil([&] { return viewer->pageCount() > 0; }, std::chrono::milliseconds(20)));
    // Baseline taken once the viewer has its pages and before the rail is waited for. The later
    // equality check shows that the rail added no fetch of its own.
    const std::size_t viewerFetches = store.requests().size();
    ASSERT_GT(viewerFetches, 0u);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(rail->pageCount(), 12);
    // Compares identity, not content: the rail must hold the very document registered under this
    // file's source name.
    EXPECT_EQ(rail->document(), engine::ui::pdf::SharedDocument::find(pdfSourceNameForFile(*file)));
    // The rail's thumbnails come from the viewer's document: no second download.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return rail->thumbnailsRendered() > 0; }));
    EXPECT_EQ(store.requests().size(), viewerFetches);
    // The signed URL is also asked for once, so the sharing covers the step before the download
    // too.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/s3-objects/download-url").size(), 1u);
}

TEST_F(PageNavigatorTest, ALoadFailureIsLoggedAndKeepsTheTotal) {
    // No blob is stored under gone.pdf, so the fetch fails. The total of 4 comes from the host and
    // must survive as the title and as four placeholder tiles.
    auto inputs = inputsFor(fileWith("f3", "gone.pdf", "gone.pdf"));
    inputs.totalPages = 4;
    open(std::move(inputs));
    // Waits for both the end of loading and the log record, so the test does not depend on which
    // comes first.
    ASSERT_TRUE(advanceUntil([&] { return !rail->loading() && loggedContaining("Error loading PDF for thumbnails: "); }));
    EXPECT_FALSE(rail->loaded());
    EXPECT_EQ(rail->pageCount(), 4);
    EXPECT_EQ(textOf("rail_title"), "Pages (4)");
    EXPECT_EQ(tileCount(), 4);
}

TEST_F(PageNavigatorTest, ACadDrawingAsksOnceForItsCompanionPdf) {
    struct Case {
        const char* name;
        bool companionServed;
    } cases[] = {{"companion served", true}, {"companion refused", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file id and so its own preview path, which keeps the request
        // counts of the two cases apart.
        const std::string id = std::string("cad-") + (c.companionServed ? "ok" : "no");
        const std::string path = "/go-api/assessment-files/" + id + "/cad-preview";
        if (c.companionServed) {
            // The companion points at the stored plan.pdf, which has 12 pages. The host's total is
            // 3, so the title shows which source won: "Pages (12)" from the companion, "Pages (3)"
            // when it is refused.
            backend.on("GET", path, Reply::json(200, Json{{"previewFile", Json{{"id", "prev-1"},
                                                                               {"bucket", "test-bucket"},
                                                                               {"key", "plan.pdf"}}}}));
        } else {
            backend.on("GET", path, Reply::text(500, "no rendering"));
        }
        std::size_t asked = 0;
        auto inputs = inputsFor(fileWith(id, "site.dwg", "site.dwg"));
        inputs.totalPages = 3;
        open(std::move(inputs));
        EXPECT_EQ(tileCount(), 3) << "the total as placeholders at once";
        // Placeholders have no document behind them yet, so no render may start.
        EXPECT_EQ(rail->thumbnailRenders(), 0);
        if (c.companionServed) {
            ASSERT_TRUE(loaded());
            EXPECT_EQ(textOf("rail_title"), "Pages (12)");
            ASSERT_TRUE(testing_support::pumpUntil([&] { return rail->thumbnailsRendered() > 0; }));
        } else {
            ASSERT_TRUE(advanceUntil([&] { return loggedContaining("Companion PDF unavailable for drawing " + id + ": "); }));
            // A refused request can be repeated by the HTTP layer, so the count is taken as found
            // and compared later instead of being fixed at 1.
            asked = backend.requestsTo("GET", path).size();
            EXPECT_EQ(tileCount(), 3);
            EXPECT_EQ(textOf("rail_title"), "Pages (3)");
            // The host's rebuild for the same file does not ask again.
            auto again = inputsFor(fileWith(id, "site.dwg", "site.dwg"));
            again.totalPages = 3;
            rail->update(std::move(again));
            // Six seconds is longer than the rail's full wait of 5.3 s, so a second request would
            // have had time to go out.
            clock->advance(std::chrono::seconds(6));
            testing_support::pumpUntilIdle();
        }
        // Once: only the HTTP layer's own retries may add requests.
        EXPECT_EQ(backend.requestsTo("GET", path).size(), c.companionServed ? 1u : asked);
        closeWindow();
    }
}

TEST_F(PageNavigatorTest, NamesOfThumbnailsAndSheetTiles) {
    // Two entries for three lookups cover each outcome: index 0 gives "A", index 1 keeps its empty
    // name, and index 2 is past the end and falls back to "Sheet 3", counted from one.
    const std::optional<std::vector<std::string>> names = std::vector<std::string>{"A", ""};
    EXPECT_EQ(sheetLabelFor(names, 0), "A");
    EXPECT_EQ(sheetLabelFor(names, 1), "");
    EXPECT_EQ(sheetLabelFor(names, 2), "Sheet 3");
    EXPECT_EQ(sheetLabelFor(std::nullopt, 0), "Sheet 1");
    // Page names follow a different rule from sheet labels: they are trimmed, and a blank or
    // absent one yields no name at all instead of a numbered fallback.
    const std::optional<std::vector<std::string>> pageNames = std::vector<std::string>{"  ", " Ground floor "};
    EXPECT_EQ(thumbnailNameFor(pageNames, 0), std::nullopt);
    EXPECT_EQ(thumbnailNameFor(pageNames, 1), "Ground floor");
    EXPECT_EQ(thumbnailNameFor(pageNames, 2), std::nullopt);

    auto book = inputsFor(fileWith("x1", "costs.xlsx", "costs.xlsx"));
    // One more sheet than there are names, so the third tile has to show the fallback label.
    book.totalPages = 3;
    book.sheetNames = names;
    open(std::move(book));
    EXPECT_EQ(textOf("rail_title"), "Sheets (3)");
    std::vector<std::string> labels;
    for (Gtk::Widget* label : testing_support::findAllByName(*rail, "sheet_tile_label")) {
        labels.push_back(dynamic_cast<Gtk::Label*>(label)->get_text());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "", "Sheet 3"}));
    closeWindow();

    blobs["named.pdf"] = twelvePages();
    auto drawing = inputsFor(fileWith("p-named", "named.pdf", "named.pdf"));
    drawing.sheetNames = pageNames;
    open(std::move(drawing));
    ASSERT_TRUE(loaded());
    // Widget names count from one while the name list counts from zero: page_tile_1 takes the
    // blank entry and page_tile_2 takes "Ground floor".
    auto* first = dynamic_cast<PageNavigator::Tile*>(testing_support::findByName(*rail, "page_tile_1"));
    auto* second = dynamic_cast<PageNavigator::Tile*>(testing_support::findByName(*rail, "page_tile_2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nameBadge(), std::nullopt);
    // Without a name the tile must have no tooltip, not an empty one.
    EXPECT_FALSE(first->get_has_tooltip());
    EXPECT_EQ(second->nameBadge(), "Ground floor");
    EXPECT_EQ(second->get_tooltip_text(), "Ground floor");
}

TEST_F(PageNavigatorTest, EachFileTypeHasItsTitleLabelAndBody) {
    // One row for each outcome of railFileKind and railTitle. The count of 5 appears in the title
    // just for bodies of pages or sheets; a card's title is its label.
    struct Case {
        SupportedFileType type;
        const char* label;
        const char* title;
        RailBody body;
    } cases[] = {
        {SupportedFileType::pdf, "PDF", "Pages (5)", RailBody::pages},
        {SupportedFileType::xlsx, "Excel", "Sheets (5)", RailBody::sheets},
        {SupportedFileType::xls, "Excel (Legacy)", "Sheets (5)", RailBody::sheets},
        {SupportedFileType::csv, "CSV", "CSV", RailBody::card},
        {SupportedFileType::docx, "Word", "Word", RailBody::card},
        {SupportedFileType::doc, "Word (Legacy)", "Word (Legacy)", RailBody::card},
        {SupportedFileType::image, "Image", "Image", RailBody::card},
        {SupportedFileType::audio, "Audio", "Audio", RailBody::card},
        {SupportedFileType::markdown, "Markdown", "Markdown", RailBody::card},
        {SupportedFileType::msg, "Email", "Email", RailBody::card},
        {SupportedFileType::html, "HTML", "HTML", RailBody::card},
        {SupportedFileType::cad, "CAD Drawing", "Pages (5)", RailBody::pages},
        {SupportedFileType::bim, "BIM Model", "BIM Model", RailBody::card},
        {SupportedFileType::unsupported, "File", "File", RailBody::card},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(std::string(railFileKind(c.type).label), c.label);
        EXPECT_EQ(railFileKind(c.type).body, c.body);
        EXPECT_EQ(railTitle(c.type, 5), c.title);
    }
    auto table = inputsFor(fileWith("c1", "rates.csv", "rates.csv"));
    // A total is given on purpose: the title must still read "CSV", since a card does not show a
    // count.
    table.totalPages = 2;
    open(std::move(table));
    EXPECT_EQ(textOf("rail_title"), "CSV");
    EXPECT_TRUE(shows("file_card"));
    EXPECT_EQ(textOf("file_card_label"), "CSV");
    EXPECT_EQ(textOf("file_card_name"), "rates.csv");
    EXPECT_FALSE(find("sheet_list"));
    EXPECT_FALSE(find("page_grid"));
}

TEST_F(PageNavigatorTest, TheExportEntryIsOfferedForPdfsAndTheMenuFollowsTheCallbacks) {
    // Export is offered if the file looks like a PDF by its extension or by its content type,
    // ignoring case in both. The plan.bin row has no PDF extension, so its content type alone
    // decides. Delete depends on the callback, not on the file type.
    struct Case {
        const char* name;
        std::optional<std::string> fileName;
        std::string key;
        std::optional<std::string> mime;
        bool canDelete;
        std::vector<std::string> entries;
    } cases[] = {
        {"upper-case extension", "Plan.PDF", "k1.PDF", std::nullopt, false, {"download", "exportTakeoff"}},
        {"pdf content type", "plan.bin", "k2.bin", "Application/PDF", true, {"download", "exportTakeoff", "delete"}},
        {"word file", "notes.docx", "k3.docx", std::nullopt, false, {"download"}},
        {"word file, editable", "notes.docx", "k4.docx", std::nullopt, true, {"download", "delete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = fileWith("m-" + c.key, c.fileName, c.key, c.mime);
        open(inputsFor(file, c.canDelete));
        openMenu();
        EXPECT_EQ(menuEntries(), c.entries);
        auto* button = dynamic_cast<Gtk::MenuButton*>(find("file-actions"));
        EXPECT_EQ(button->get_tooltip_text(), "File actions");
        int w = 0, h = 0;
        button->get_size_request(w, h);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 32);
        closeWindow();
    }
    // With neither a name nor a stored key there is nothing to recognise a PDF by, so the answer
    // is no.
    vondi::AssessmentFile unnamed("u1", std::nullopt, std::nullopt);
    EXPECT_FALSE(canExportTakeoff(unnamed));
}

TEST_F(PageNavigatorTest, RapidPicksReachTheHostOnceWithTheLastPage) {
    open(inputsFor(fileWith("f4", "plan.pdf", "plan.pdf")));
    ASSERT_TRUE(loaded());
    // Held for the rest of the test, so that display focus changes do not interfere with the taps.
    testing_support::DisplayFocusChangesIgnored focus;
    // The taps fall at 0, 30 and 60 ms, and the loop ends at 90 ms. Each tap restarts the wait, so
    // nothing is sent yet; the 100 ms added afterwards lets the last pick through as index 6.
    for (int tile : {2, 5, 7}) {
        auto* widget = testing_support::findByName(*rail, "page_tile_" + std::to_string(tile));
        ASSERT_TRUE(widget);
        // Scrolled into view first, as a user would.
        auto* grid = dynamic_cast<Gtk::ScrolledWindow*>(find("page_grid"));
        int x = 0, y = 0;
        widget->translate_coordinates(*grid->get_child(), 0, 0, x, y);
        // Leaves 20 px above the tile, and clamps at 0 for tiles near the top.
        grid->get_vadjustment()->set_value(std::max(0, y - 20));
        testing_support::pumpUntilIdle();
        testing_support::tap(*widget);
        // The pick shows in the rail at once, ahead of the host: the pending page overrides the
        // current page until the pick is delivered.
        EXPECT_EQ(rail->pendingPage(), tile - 1);
        EXPECT_EQ(rail->effectiveSelectedPage(), tile - 1);
        EXPECT_TRUE(widget->get_state_flags() & Gtk::STATE_FLAG_SELECTED) << "highlighted at once";
        clock->advance(std::chrono::milliseconds(30));
        testing_support::pumpUntilIdle();
    }
    EXPECT_TRUE(picks.empty());
    clock->advance(std::chrono::milliseconds(100));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(picks, std::vector<int>{6});
    // The host in this fixture just records the pick and does not pass a new current page back, so
    // once the pending page is cleared the selection returns to 0.
    EXPECT_EQ(rail->pendingPage(), std::nullopt);
    EXPECT_EQ(rail->effectiveSelectedPage(), 0) << "the current page input decides again";

    // A pick still waiting when the host shows another file is dropped.
    dynamic_cast<Gtk::ScrolledWindow*>(find("page_grid"))->get_vadjustment()->set_value(0);
    testing_support::pumpUntilIdle();
    testing_support::tap(*testing_support::findByName(*rail, "page_tile_2"));
    // The new file has another id but the same stored key, so it is the change of file that drops
    // the pick. picks therefore still holds just the earlier 6.
    rail->update(inputsFor(fileWith("f4-other", "other.pdf", "plan.pdf")));
    clock->advance(std::chrono::milliseconds(200));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(picks, std::vector<int>{6});
    EXPECT_EQ(rail->pendingPage(), std::nullopt);
}

TEST_F(PageNavigatorTest, ExportComposesDownloadsAndSavesTheReport) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("rail-export-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The handler captures this variable by reference and reads it when a request arrives, so each
    // step changes the reply by assigning here before it chooses the entry.
    Reply compose = Reply::never();
    backend.on("POST", "/go-api/assessments/a1/files/f5/takeoff-report", [&](const LoggedRequest&) { return compose; });
    backend.on("GET", "/go-api/reports/r9/pdf", [](const LoggedRequest&) {
        // The file name header carries a directory part on purpose. The save dialog must be
        // offered plain "Take-off.pdf", as checked at the end of the test.
        return Reply::text(200, "%PDF-1.4 report", "application/pdf").withHeader("x-report-file-name", "../Take-off.pdf");
    });
    open(inputsFor(fileWith("f5", "plan.pdf", "plan.pdf")));
    testing_support::DisplayFocusChangesIgnored focus;

    struct Step {
        const char* name;
        std::optional<testing_support::ScriptedFileSelector::Answer> save;  // none: composing fails
        std::vector<std::string> toastsAfter;
        const char* logged;
    } steps[] = {
        {"saved", testing_support::ScriptedFileSelector::Answer{engine::Value::map(
                      {{"result", "selected"}, {"path", (dir / "out.pdf").string()}})},
         {"Composing the take-off…", "14 measurements on 3 sheets exported"}, nullptr},
        {"save dialog cancelled", testing_support::ScriptedFileSelector::cancelled(), {"Composing the take-off…"},
         "PageNavigator: take-off export not saved"},
        {"composing fails", std::nullopt, {"Composing the take-off…", "Could not export the take-off."},
         "PageNavigator: take-off export failed: "},
    };
    bool first = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The marks and pages of this reply are the numbers in the success toast: 14 measurements
        // on 3 sheets. A step without a save answer gets an error instead.
        compose = step.save ? Reply::json(200, Json{{"id", "r9"}, {"pages", 3}, {"marks", 14}}) : Reply::text(500, "boom");
        // The first step holds the reply back so that the running state can be observed: the
        // changed label and the insensitive entry. It is released further down.
        if (first) compose = Reply::never();
        // Scripted before the export starts, because the dialog asks for its answer while the
        // export runs. The failing step scripts none, as it ends before any dialog.
        if (step.save) selector.script(*step.save);
        choose("exportTakeoff");
        if (first) {
            EXPECT_TRUE(rail->exporting());
            EXPECT_EQ(textOf("exportTakeoff-label"), "Exporting take-off…");
            EXPECT_FALSE(find("exportTakeoff")->is_sensitive());
            // A second start while one runs does nothing.
            ASSERT_TRUE(testing_support::pumpUntil(
                [&] { return backend.requestsTo("POST", "/go-api/assessments/a1/files/f5/takeoff-report").size() == 1; }));
            EXPECT_TRUE(rail->exporting());
            // Set for both uses: as the reply to the request that is waiting, and as what the
            // handler returns from now on.
            compose = Reply::json(200, Json{{"id", "r9"}, {"pages", 3}, {"marks", 14}});
            backend.releaseOldestPending([](const LoggedRequest& r) { return r.path.find("takeoff-report") != std::string::npos; }, compose);
            first = false;
        }
        ASSERT_TRUE(advanceUntil([&] { return !rail->exporting(); }));
        std::vector<std::string> toasts = toastTexts();
        EXPECT_EQ(toasts, step.toastsAfter);
        // On a mismatch the buffered log records are added to the test output, since the toasts
        // alone do not tell why an export ended as it did.
        if (toasts != step.toastsAfter) {
            for (const Json& record : logs->bufferedRecords()) ADD_FAILURE() << record.dump();
        }
        if (step.logged) EXPECT_TRUE(loggedContaining(step.logged));
        // Checked after success, cancel and failure alike: each way out must restore the label and
        // make the entry usable again.
        EXPECT_EQ(textOf("exportTakeoff-label"), "Export take-off (PDF)");
        EXPECT_TRUE(find("exportTakeoff")->is_sensitive());
        // Let the toasts go before the next step.
        clock->advance(std::chrono::seconds(10));
        testing_support::pumpUntil([&] { return toastTexts().empty(); });
    }
    // One request for each of the three steps. The dialog is reached in two of them, because the
    // last one fails while composing.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/files/f5/takeoff-report").size(), 3u);
    ASSERT_GE(selector.calls().size(), 2u);
    EXPECT_EQ(selector.calls()[0].args.lookup("suggestedName")->asString(), "Take-off.pdf");
    EXPECT_TRUE(fs::exists(dir / "out.pdf"));
    fs::remove_all(dir);
}

TEST_F(PageNavigatorTest, DeleteAsksFirstAndOnlyDeleteCallsBack) {
    // The two rows cover both buttons and both forms of the question; a file without a name is
    // called "this file".
    struct Case {
        std::optional<std::string> name;
        const char* question;
        const char* button;
        bool called;
    } cases[] = {
        {"plan.pdf", "Are you sure you want to delete \"plan.pdf\"?", "delete_file_cancel", false},
        {std::nullopt, "Are you sure you want to delete \"this file\"?", "delete_file_confirm", true},
    };
    testing_support::DisplayFocusChangesIgnored focus;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // The recorder belongs to the fixture and outlives each window, so it is emptied for every
        // case.
        deleted.clear();
        open(inputsFor(fileWith("d1", c.name, "d1.docx")));
        choose("delete");
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("delete_file_dialog"); }));
        EXPECT_EQ(textOf("delete_file_title"), "Delete File");
        EXPECT_EQ(textOf("delete_file_question"), c.question);
        EXPECT_EQ(textOf("delete_file_warning"), "This will also remove all related indexes and cannot be undone.");
        EXPECT_EQ(dynamic_cast<Gtk::Button*>(find("delete_file_cancel"))->get_label(), "Cancel");
        EXPECT_EQ(dynamic_cast<Gtk::Button*>(find("delete_file_confirm"))->get_label(), "Delete");
        testing_support::click(*window, c.button);
        // Waits for the dialog to be removed, not just hidden, before reading what was called
        // back.
        ASSERT_TRUE(testing_support::pumpUntil([&] { return !find("delete_file_dialog"); }));
        EXPECT_EQ(deleted, c.called ? std::vector<std::string>{"d1"} : std::vector<std::string>{});
        closeWindow();
    }
}

TEST_F(PageNavigatorTest, BelowSixtyFourPixelsOnlyIconsAndStillTheMenu) {
    struct Case {
        const char* name;
        int width;
        RailLayout layout;
    } cases[] = {{"normal", 240, RailLayout::normal}, {"compact", 150, RailLayout::compact},
                 {"collapsed", 60, RailLayout::collapsed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(inputsFor(fileWith("w1", "notes.docx", "w1.docx")), c.width);
        EXPECT_EQ(rail->layout(), c.layout);
        EXPECT_TRUE(shows("file-actions"));
        if (c.layout == RailLayout::collapsed) {
            // In the collapsed layout the labels are not built at all. The tooltips on the icons
            // carry their text instead, and the card's one adds the file name.
            EXPECT_FALSE(find("rail_title"));
            EXPECT_FALSE(find("file_card_label"));
            EXPECT_EQ(find("rail_title_icon")->get_tooltip_text(), "Word");
            EXPECT_EQ(find("file_card_icon")->get_tooltip_text(), "Word: notes.docx");
        } else {
            EXPECT_EQ(textOf("rail_title"), "Word");
            EXPECT_EQ(textOf("file_card_label"), "Word");
        }
        closeWindow();
    }
    // The exact limits: compact runs from 64 to 179, normal starts at 180, and anything below 64
    // is collapsed.
    EXPECT_EQ(railLayoutFor(179), RailLayout::compact);
    EXPECT_EQ(railLayoutFor(180), RailLayout::normal);
    EXPECT_EQ(railLayoutFor(63), RailLayout::collapsed);
    EXPECT_EQ(railLayoutFor(64), RailLayout::compact);
}

TEST_F(PageNavigatorTest, AnotherFileDuringALoadEndsItsSpinners) {
    // Each row is a way for the next file to end up without a PDF of its own: a workbook, a
    // drawing whose preview is refused, or a file with no stored key. The last row replaces a file
    // that has already loaded, the others one still loading.
    struct Case {
        const char* name;
        std::shared_ptr<vondi::AssessmentFile> next;
        const char* title;
        bool firstLoaded = false;
    } cases[] = {
        {"workbook", fileWith("s-next", "costs.xlsx", "costs.xlsx"), "Sheets (2)"},
        {"drawing without a rendering", fileWith("cad-next", "site.dwg", "site.dwg"), "Pages (2)"},
        {"pdf without a stored file", std::make_shared<vondi::AssessmentFile>("p-none", "empty.pdf", std::nullopt),
         "Pages (2)"},
        {"drawing after a loaded pdf", fileWith("cad-next", "site.dwg", "site.dwg"), "Pages (2)", true},
    };
    backend.on("GET", "/go-api/assessment-files/cad-next/cad-preview", Reply::text(500, "no rendering"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(inputsFor(fileWith("f-first", "plan.pdf", "plan.pdf")));
        ASSERT_TRUE(rail->loading());
        if (c.firstLoaded) ASSERT_TRUE(loaded());
        auto next = inputsFor(c.next);
        next.totalPages = 2;
        rail->update(std::move(next));
        // The result is not asserted here because the next line checks the same condition and
        // reports it.
        advanceUntil([&] { return !rail->loading(); });
        EXPECT_FALSE(rail->loading());
        EXPECT_FALSE(shows("rail_body_spinner"));
        EXPECT_FALSE(shows("rail_header_spinner"));
        EXPECT_EQ(textOf("rail_title"), c.title);
        EXPECT_FALSE(rail->document()) << "the previous file's document is let go";
        // rfind with position 0 is a starts-with test. "Pages" titles expect the two placeholders
        // from totalPages, while the workbook has sheet tiles and so no page canvas.
        EXPECT_EQ(tileCount(), std::string(c.title).rfind("Pages", 0) == 0 ? 2 : 0);
        closeWindow();
    }
}

TEST_F(PageNavigatorTest, AReloadedDocumentRendersItsOwnThumbnails) {
    open(inputsFor(fileWith("f-reload", "plan.pdf", "plan.pdf")));
    ASSERT_TRUE(loaded());
    // Waits until every started render has finished; otherwise the number stored next would be
    // short and the later doubling check would pass too early.
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return rail->thumbnailsRendered() > 0 && rail->thumbnailsRendered() == rail->thumbnailRenders(); }));
    const int before = rail->thumbnailsRendered();
    auto shared = rail->document();
    const auto first = shared->document();
    engine::unawaited(shared->reload(true));
    // The shared holder stays the same while the document inside it is swapped. It may be empty in
    // between, hence the null check before the comparison with the old one.
    ASSERT_TRUE(advanceUntil([&] { return shared->document() && shared->document() != first && rail->loaded(); }));
    // The renders of the document that went are not shown for the new one: each visible tile renders again.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return rail->thumbnailsRendered() >= 2 * before; }));
    // The counter runs on across documents: with 4 tiles rendered before the reload it must reach
    // at least 8. Equality with the started count shows that no render is left open.
    EXPECT_EQ(rail->thumbnailsRendered(), rail->thumbnailRenders());
}

TEST_F(PageNavigatorTest, PickingASheetKeepsTheListWhereItWas) {
    auto book = inputsFor(fileWith("x-long", "costs.xlsx", "costs.xlsx"));
    // Enough sheets to make the list much taller than the 700 px rail, so that there is a scroll
    // position to lose.
    book.totalPages = 40;
    open(std::move(book));
    auto* list = dynamic_cast<Gtk::ScrolledWindow*>(find("sheet_list"));
    ASSERT_TRUE(list);
    auto* tile = find("sheet_tile_30");
    // An adjustment clamps its value to the current range, so setting it before the tiles are laid
    // out would leave the list at the top.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return list->get_vadjustment()->get_upper() > 1000; }));
    int x = 0, y = 0;
    tile->translate_coordinates(*list->get_child(), 0, 0, x, y);
    list->get_vadjustment()->set_value(y - 100);
    testing_support::pumpUntilIdle();
    // Read back instead of reusing y - 100, since the adjustment may have clamped the value.
    const double scrolled = list->get_vadjustment()->get_value();
    ASSERT_GT(scrolled, 0);
    testing_support::DisplayFocusChangesIgnored focus;
    testing_support::tap(*tile);
    EXPECT_EQ(rail->pendingPage(), 29);
    // Compares pointers: a rebuilt list would have a tile of the same name but a different widget,
    // and would lose the scroll position.
    ASSERT_EQ(find("sheet_tile_30"), tile) << "the tapped tile stays";
    EXPECT_TRUE(tile->get_state_flags() & Gtk::STATE_FLAG_SELECTED) << "highlighted at once";
    clock->advance(std::chrono::milliseconds(100));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(picks, std::vector<int>{29});
    // Checked again after the pick has been delivered, because a rebuild could also come at that
    // point.
    EXPECT_EQ(find("sheet_list"), list);
    EXPECT_EQ(list->get_vadjustment()->get_value(), scrolled);
}
