// The viewer's sheet scale: where a page's scale comes from, the status
// control, saving an edited scale and the values derived from the scale.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/screens/assessments/tender/widgets/scale_edit_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>

namespace quillory::tender_testing {
namespace {

// Tests here script the replies first (`pages`, `sheetScale`, `extractReply`, `scaleSaveReply`),
// then call `open` and `measure`, and read back the status control, the editor or the request log.
// Page indices are zero-based and page numbers one-based, so `open(1)` shows the page whose record
// sits in `pages[2]`.
class DocumentViewerScaleTest : public DocumentViewerSavingTest {
public:
    // Left empty, a scale save is answered with success. The handler reads this at request time,
    // so a test can set it after SetUp and change it between table rows.
    std::optional<Reply> scaleSaveReply;
    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        backend.on("PUT", "/go-api/assessment/:a/file/:f/page/:n/scale", [this](const LoggedRequest&) {
            if (scaleSaveReply) return *scaleSaveReply;
            return Reply::json(200, Json::object({{"success", true}}));
        });
    }
    std::string statusText() {
        drain();
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*viewer, "scale_status_text"));
        if (label) return label->get_text();
        auto* set = dynamic_cast<Gtk::Button*>(testing_support::findByName(*viewer, "scale_status_set"));
        return set ? "button: " + std::string(set->get_label()) : "<none>";
    }
    // Counts since the backend started, for page 2 of f1 alone. Callers compare two readings,
    // because earlier table rows stay in the log.
    std::size_t sheetAsks() const { return backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/pages/2/scale").size(); }
    // Matches on a part of the path, so a detection for whichever page is counted; the bool adds 0
    // or 1.
    std::size_t detections() const {
        std::size_t n = 0;
        for (const auto& r : backend.requests()) n += r.path.find("/extract-scale") != std::string::npos;
        return n;
    }
    // The session moves to page 3 while measuring: no detection there.
    void toPage3() {
        // Index 2 is page number 3. A failed wait below returns from this helper but not from the
        // calling test.
        auto inputs = DocumentViewerInputs{.assessmentId = kId, .file = sheetFile("f1"), .pageIndex = 2,
                                           .onPageChanged = [](int) {}};
        viewer->setInputs(std::move(inputs));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return editor().pageNumber() == 3; }));
        drainRequests();
    }
};

// Pins the order in which a scale is looked for: the saved record, then the sheet, then detection.
// The request counts matter as much as the text, since they show that a later source is not asked
// once an earlier one has answered.
TEST_F(DocumentViewerScaleTest, ScaleSourcesTable) {
    struct Case {
        const char* what;
        // Empty means that page 2 has no record at all, which differs from a record without a
        // scale.
        std::optional<PageRecord> record;
        Json sheet;
        std::optional<Reply> detection;
        std::string status;
        std::size_t sheetRequests;
        std::size_t detectionRequests;
    };
    // The text rounds to two decimals and drops them when the result is whole: 62.5 reads
    // "1:62.50" while 99.996 reads "1:100". A denominator of 0 falls through to detection even
    // though the sheet says "found".
    const std::vector<Case> cases{
        {"a saved scale needs nothing else", PageRecord{.uid = "p2", .scale = 100, .paper = "A1"}, Json::object(),
         std::nullopt, "1:100 · A1", 0, 0},
        {"a saved odd scale", PageRecord{.uid = "p2", .scale = 62.5, .paper = "A1"}, Json::object(), std::nullopt,
         "1:62.50 · A1", 0, 0},
        {"near a whole number", PageRecord{.uid = "p2", .scale = 99.996, .paper = "ARCH D"}, Json::object(),
         std::nullopt, "1:100 · ARCH D", 0, 0},
        {"the sheet states it, without paper", PageRecord{.uid = "p2"},
         Json::object({{"found", true}, {"scaleDenominator", 50}}), std::nullopt, "1:50 · Unknown", 1, 0},
        {"detection after a sheet without scale", std::nullopt, Json::object({{"found", false}}),
         Reply::json(200, Json::object({{"success", true}, {"scale_denominator", 200}, {"paper_format", "A3"}})), "1:200 · A3", 1, 1},
        {"denominator 0 on the sheet counts as none; detection fails", std::nullopt,
         Json::object({{"found", true}, {"scaleDenominator", 0}}),
         Reply::json(500, Json::object({{"error", "no ink"}})), "button: Could not detect scale", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all rows, so the record of the row before has to go first.
        pages.clear();
        if (c.record) pages[2] = *c.record;
        sheetScale = c.sheet;
        extractReply = c.detection;
        open(1);
        // Read after `open` and before `measure`, so that the differences hold just what entering
        // measure mode asked for.
        const std::size_t sheetBefore = sheetAsks();
        const std::size_t detectBefore = detections();
        measure();
        EXPECT_EQ(statusText(), c.status) << allLogs();
        EXPECT_EQ(sheetAsks() - sheetBefore, c.sheetRequests);
        EXPECT_EQ(detections() - detectBefore, c.detectionRequests);
        close();
    }
}

// Entering measure mode may start a detection, but turning the page while measuring does not. The
// status then gives the reason for the missing scale: three differing regions read "Scales differ
// here", an empty list "No scale on this sheet".
TEST_F(DocumentViewerScaleTest, SheetNoticesOnAPageChangeWithoutDetection) {
    struct Case {
        Json sheet;
        std::string status;
    };
    const std::vector<Case> cases{
        {Json::object({{"found", false}, {"regions", Json::array({Json::object(), Json::object(), Json::object()})}}),
         "button: Scales differ here"},
        {Json::object({{"found", false}, {"regions", Json::array()}}), "button: No scale on this sheet"},
    };
    for (const auto& c : cases) {
        pages = {{2, {.uid = "p2", .scale = 100, .paper = "A1"}}};
        open(1);
        measure();
        // Set after page 2 is being measured with its saved scale, so that this reply is the one
        // page 3 gets.
        sheetScale = c.sheet;
        const std::size_t detectBefore = detections();
        toPage3();
        EXPECT_EQ(statusText(), c.status);
        EXPECT_EQ(detections(), detectBefore);
        // Detection did not run by itself, yet the user can still start it.
        EXPECT_TRUE(enabledNamed("scale_status_detect"));
        close();
    }
}

// A detection that answers after the page was turned must not put its scale on the page now shown.
TEST_F(DocumentViewerScaleTest, DetectingStateAndAPageChangeDropTheResult) {
    // Holds the detection request open, so the test decides when the answer arrives.
    extractReply = Reply::never();
    open(1);
    measure();
    EXPECT_EQ(statusText(), "Detecting scale...");
    EXPECT_EQ(viewer->scaleResolvingPage(), 2);
    toPage3();
    // The answer belongs to page 2 but arrives on page 3; 1:75 showing up in the editor would mean
    // it was applied to the wrong page.
    backend.releasePending(Reply::json(200, Json::object({{"success", true}, {"scale_denominator", 75}, {"paper_format", "A1"}})));
    drainRequests();
    EXPECT_EQ(editor().pageNumber(), 3);
    EXPECT_FALSE(editor().scaleDenominator());
    EXPECT_FALSE(viewer->scaleResolvingPage());
    EXPECT_NE(statusText(), "button: Could not detect scale");
}

// Separates three outcomes of a save: the new scale is kept and the marks reloaded, the old scale
// stays with a toast, or the scale is kept although the reload failed.
TEST_F(DocumentViewerScaleTest, ScaleSaveRepliesTable) {
    struct Case {
        const char* what;
        std::optional<Reply> reply;
        bool failReload;
        std::optional<double> scaleAfter;
        // Compared as a prefix, which is why the HTTP failure row ends in a space: what follows is
        // left open. An empty string skips the check and does not prove that no toast appeared.
        std::string toast;
        bool reloaded;
    };
    // `calibrationCommitted` is enough for the new scale to count, even beside `success: false`.
    // Without either flag set, a 200 reply still leaves the scale at 100.
    const std::vector<Case> cases{
        {"complete", std::nullopt, false, 250, "", true},
        {"committed, dependents pending",
         Reply::json(200, Json::object({{"success", false}, {"calibrationCommitted", true}, {"message", "Re-measuring"}})),
         false, 250, "Re-measuring", true},
        {"committed without a message", Reply::json(200, Json::object({{"calibrationCommitted", true}})), false, 250,
         "Scale saved; dependent quantities need review.", true},
        {"not committed", Reply::json(200, Json::object({{"success", false}})), false, 100, "Scale was not saved.",
         false},
        {"not committed, the server says why", Reply::json(200, Json::object({{"error", "Locked <page>"}})), false,
         100, "Locked <page>", false},
        {"an HTTP failure", Reply::json(400, Json::object({{"error", "bad scale"}})), false, 100,
         "Scale was not saved. ", false},
        {"the reload fails", std::nullopt, true, 250,
         "Scale saved, but updated measurements could not be loaded. Reload this page.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pages = {{2, {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}}}};
        scaleSaveReply = c.reply;
        open(1);
        measure();
        // The page could be opened with its record; removing the record now makes just the reload
        // after the save fail.
        if (c.failReload) pages.clear();
        const std::size_t reloadsBefore = count("GET", "/go-api/pdf-pages/p2");
        auto applying = viewer->applyEditedScale(2, {250, "A1"});
        drainRequests();
        ASSERT_TRUE(applying.isDone());
        EXPECT_EQ(editor().scaleDenominator(), c.scaleAfter);
        if (!c.toast.empty()) {
            bool found = false;
            for (const auto& t : toasts()) found = found || t.rfind(c.toast, 0) == 0;
            EXPECT_TRUE(found) << ::testing::PrintToString(toasts());
        }
        EXPECT_EQ(count("GET", "/go-api/pdf-pages/p2") > reloadsBefore, c.reloaded);
        close();
    }
    // The log covers all rows, and the front entry is the first row's save. The denominator goes
    // out as a JSON floating-point number, hence 250.0.
    const auto puts = bodiesTo("PUT", "/go-api/assessment/a1/file/f1/page/2/scale");
    ASSERT_FALSE(puts.empty());
    EXPECT_EQ(puts.front().dump(), R"({"scale_denominator":250.0,"paper_format":"A1"})");
}

// The save ends in a reload of the page's marks. A mark moved while the save was under way must
// keep its local position and not fall back to the server's.
TEST_F(DocumentViewerScaleTest, AMarkMovedWhileTheScaleSavesKeepsItsShape) {
    pages = {{2, {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1"), serverMark("0x2", 0.5)}}}};
    scaleSaveReply = Reply::never();
    open(1);
    measure();
    auto applying = viewer->applyEditedScale(2, {250, "A1"});
    drainRequests();
    // Happens between the request and its reply, the one moment in which a reload could overwrite
    // the move.
    move("0x1", 0.45);
    backend.releasePending(Reply::json(200, Json::object({{"success", true}})));
    drainRequests();
    ASSERT_TRUE(applying.isDone());
    const auto marks = editor().annotations();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_DOUBLE_EQ(dynamic_cast<vondi::FreeformAnnotation&>(*marks[0]).points.at(0).x, 0.45);
    EXPECT_EQ(editor().scaleDenominator(), 250);
}

TEST_F(DocumentViewerScaleTest, TheBadgeOpensTheDialogAndItsResultIsSaved) {
    pages = {{2, {.uid = "p2", .scale = 100, .paper = "A1"}}};
    open(1);
    measure();
    auto* badge = testing_support::findByName(*viewer, "scale_status_badge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->get_tooltip_text(), "Edit drawing scale");
    testing_support::tap(*badge);
    drain();
    // Looked up from the window, not from the viewer.
    auto* field = dynamic_cast<Gtk::Entry*>(testing_support::findByName(*window, "scale_denominator_field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->get_text(), "100");
    // Emptied first, because typing into the existing "100" would not leave a plain "50".
    field->set_text("");
    testing_support::typeInto(*field, "50");
    field->activate();
    drainRequests();
    EXPECT_EQ(bodiesTo("PUT", "/go-api/assessment/a1/file/f1/page/2/scale").size(), 1u);
    // The paper was not touched in the dialog, so A1 is kept beside the new denominator.
    EXPECT_EQ(statusText(), "1:50 · A1");
}

// Both values are optional and stay empty until their inputs are known: the page and a view size
// for the radius, a selected straight line for the fraction.
TEST_F(DocumentViewerScaleTest, SnapRadiusAndReferenceFraction) {
    open(1);
    // Nothing known of the page yet.
    EXPECT_FALSE(viewer->snapRadiusMM());
    EXPECT_FALSE(viewer->calibrationReferenceFraction());
    pages = {{2, {.uid = "p2", .scale = 100, .paper = "A1"}}};
    measure();
    // A1 landscape drawn 1,500 px wide: 841 × 12 / 1500.
    editor().viewSize = {1500, 1059};
    EXPECT_NEAR(*viewer->snapRadiusMM(), 841.0 * 12 / 1500, 0.01);
    // Twice the drawn width halves the radius on paper, from about 6.73 mm to 3.36 mm, so it stays
    // 12 px on screen.
    editor().viewSize = {3000, 2118};
    EXPECT_NEAR(*viewer->snapRadiusMM(), 841.0 * 12 / 3000, 0.01);
    // A view without a size gives no radius instead of a division by zero.
    editor().viewSize = {0, 0};
    EXPECT_FALSE(viewer->snapRadiusMM());

    EXPECT_FALSE(viewer->calibrationReferenceFraction());  // nothing selected
    // Runs from x 0.25 to 0.75 at one height, so it covers 0.5 of the sheet's width.
    drawLine({0.25, 0.5}, {0.75, 0.5});
    editor().select(MarkIndex{0});
    EXPECT_NEAR(*viewer->calibrationReferenceFraction(), 0.5, 1e-9);
    // A rectangle has no single length to calibrate against, so selecting it gives no fraction.
    editor().setTool(PdfMeasureTool::rectangle);
    editor().beginDraft({0.1, 0.1});
    editor().updateDraft({0.3, 0.3});
    editor().commitDraft();
    editor().select(MarkIndex{1});
    EXPECT_FALSE(viewer->calibrationReferenceFraction());
}

}  // namespace
}  // namespace quillory::tender_testing
