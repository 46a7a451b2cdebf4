// Symbol counts and frame runs: their names and toasts, and what the viewer
// sends, adds and shows against the loopback backend.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/drawing_tool_toasts.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/models/symbol_count_result.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"

namespace quillory::tender_testing {
namespace {

// A total or spacing of zero is how these runs say that the page has no scale. The members are
// left empty, because frameToast and boxToast are given the number of lengths as a separate
// argument.
FrameRun runOf(std::string name, double totalMm = 0, double spacingMm = 0) {
    FrameRun run;
    run.name = std::move(name);
    run.totalLengthMm = totalMm;
    run.spacingMm = spacingMm;
    return run;
}

// The picked value is an index into the instances, and countName has to survive any value of it. A
// valid index gives that instance's nearby text; an empty text or an index outside the list gives
// the plain name "Count".
TEST(DrawingToolToasts, CountsAndFrames) {
    vondi::SymbolCountResult count;
    // The two instances differ in their nearby text alone, so index 1 yields "D1" while index 0
    // has nothing to offer and falls back.
    count.instances = {{.ring = {}, .symbolNearby = ""}, {.ring = {}, .symbolNearby = "D1"}};
    count.picked = 1;
    EXPECT_EQ(countName(count), "D1");
    count.picked = 0;
    EXPECT_EQ(countName(count), "Count");
    count.picked = -1;
    EXPECT_EQ(countName(count), "Count");
    // With two instances the valid indexes are 0 and 1, so 7 lies past the end just as -1 lies
    // before the start.
    count.picked = 7;
    EXPECT_EQ(countName(count), "Count");
    count.identity = "block-insert";
    EXPECT_EQ(countToast(count, 12), "Counted 12 of these, from the blocks the file itself places");
    count.identity = "shape";
    EXPECT_EQ(countToast(count, 1),
              "Counted 1 of these by the shape their strokes draw — the file no longer carries its blocks here, so "
              "check the marks against the drawing");

    // Lengths are held in millimetres and shown in metres with two decimals: 56700 mm becomes
    // 56.70 m. The spacing stays in millimetres.
    EXPECT_EQ(frameToast(runOf("Rafter", 56700, 600), 14), "Marked 14 lengths — 56.70 m of member, set out at 600 mm centres");
    EXPECT_EQ(frameToast(runOf("Rafter"), 14), "Marked 14 lengths (this page has no scale yet, so they carry no length)");
    // The arguments are set-outs, lengths and the summed millimetres. The two nouns take their
    // plural separately, and a sum of zero swaps the metres for the sentence about the missing
    // scale.
    EXPECT_EQ(boxToast(2, 16, 34000), "Marked 2 set-outs, 16 lengths — 34.00 m of member");
    EXPECT_EQ(boxToast(1, 1, 0), "Marked 1 set-out, 1 length (this page has no scale yet, so they carry no length)");
    // Numbering goes by name and not by position: the first run keeps the bare name, and the Joist
    // in between does not restart the count, so the last Rafter becomes number 3.
    EXPECT_EQ(frameRunNames({runOf("Rafter"), runOf("Rafter"), runOf("Joist"), runOf("Rafter")}),
              (std::vector<std::string>{"Rafter", "Rafter (2)", "Joist", "Rafter (3)"}));
    // No figure a server sends stops a toast being built.
    EXPECT_FALSE(frameToast(runOf("", std::numeric_limits<double>::infinity(), std::nan("")), 3).empty());
}

Json countPt(double x, double y) { return Json::object({{"x", x}, {"y", y}}); }
// A square of 0.01 of the page on each side, given as four corners without repeating the first. It
// is the smallest reply shape here that can be drawn as an outline.
Json countRing(double x, double y) { return Json::array({countPt(x, y), countPt(x + 0.01, y), countPt(x + 0.01, y + 0.01), countPt(x, y + 0.01)}); }

Json countMember(double x) { return Json::object({{"ring", countRing(x, 0.5)}, {"length_mm", 4050}}); }

// The total is passed in and not summed from the members, so a run can have measured members and
// still report a total of zero, or a total with no members at all.
Json countRun(std::string name, int members, double total) {
    // Starting from an explicit array makes a run of zero members send an empty list instead of
    // null.
    Json list = Json::array();
    for (int i = 0; i < members; ++i) list.push_back(countMember(0.05 + i * 0.02));
    return Json::object({{"name", std::move(name)}, {"members", std::move(list)}, {"total_length_mm", total}, {"spacing_mm", 600}});
}

// Both routes read their reply member when a request arrives, so a test can change countReply or
// frameReply between two calls without registering the route again.
class DocumentViewerCountsTest : public DocumentViewerSavingTest {
protected:
    // Page numbers in the paths start at 1 while open() takes an index from 0, so open(1) leads to
    // page 2 here.
    static constexpr const char* kCount = "/go-api/assessments/a1/files/f1/pages/2/count-symbol";
    static constexpr const char* kFrame = "/go-api/assessments/a1/files/f1/pages/2/frame";
    Json countReply;
    Json frameReply;

    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/count-symbol",
                   [this](const LoggedRequest&) { return Reply::json(200, countReply); });
        backend.on("POST", "/go-api/assessments/:a/files/:f/pages/:n/frame",
                   [this](const LoggedRequest&) { return Reply::json(200, frameReply); });
        pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    }
};

TEST_F(DocumentViewerCountsTest, ACountNamesItsMarksAndSendsTheBoxOnlyWhenDragged) {
    open(1);
    measure();
    Json instances = Json::array();
    // The twelve outlines run from x 0.05 to 0.60 and so stay on the page. The first alone has a
    // nearby text, and picked 0 points at it, which is where the name D1 comes from.
    for (int i = 0; i < 12; ++i)
        instances.push_back(Json::object({{"ring", countRing(0.05 + i * 0.05, 0.2)}, {"nearby", i == 0 ? "D1" : ""}}));
    countReply = Json::object({{"success", true}, {"instances", instances}, {"picked", 0}, {"identity", "block-insert"}});
    // New marks go to the end of the editor's list, so the old size doubles as the index of the
    // first mark added.
    const std::size_t before = editor().annotations().size();
    settle(viewer->countSymbols({0.05, 0.2}));
    EXPECT_EQ(editor().annotations().size(), before + 12);
    // The label joins the name from the picked instance with the number of marks added: D1 and 12.
    EXPECT_EQ(editor().annotations()[before]->label, std::optional<std::string>("D1 ×12"));
    EXPECT_TRUE(toasted("Counted 12 of these, from the blocks the file itself places"));
    settle(viewer->countSymbols({0.05, 0.2}, vondi::MarkRect{0, 0.1, 0.5, 0.3}));
    const auto sent = backend.requestsTo("POST", kCount);
    ASSERT_EQ(sent.size(), 2u);
    // The bodies are compared as text, so key order counts, and the box's whole-number edge has to
    // go out as 0.0. The first body must have no "within" key at all, not an empty one.
    EXPECT_EQ(sent[0].body, R"({"point":{"x":0.05,"y":0.2}})");
    EXPECT_EQ(sent[1].body, R"({"point":{"x":0.05,"y":0.2},"within":{"x0":0.0,"y0":0.1,"x1":0.5,"y1":0.3}})");

    // Two points enclose no area, so the reply succeeds but holds no outline to draw. The user is
    // told so, and the pick must be over afterwards.
    countReply = Json::object({{"success", true}, {"instances", Json::array({Json::object({{"ring", Json::array({countPt(0.1, 0.1), countPt(0.2, 0.2)})}})})}});
    settle(viewer->countSymbols({0.1, 0.1}));
    EXPECT_TRUE(toasted("The marks found have no outline that can be drawn on the sheet."));
    EXPECT_FALSE(editor().pendingPick());
}

TEST_F(DocumentViewerCountsTest, FrameRunsByPointAndByBox) {
    open(1);
    measure();
    // A picked value of -1 means that no run lies under the point. The toast still counts all four
    // runs of the reply, the two with the same name included.
    frameReply = Json::object({{"runs", Json::array({countRun("Rafter", 3, 0), countRun("Rafter", 3, 0), countRun("Joist", 2, 0), countRun("Stud", 1, 0)})}, {"picked", -1}});
    settle(viewer->frameRun({0.5, 0.5}));
    EXPECT_TRUE(toasted("Nothing is set out under that point. Click on a length of member itself — this sheet draws 4 "
                        "runs of them."));
    frameReply["picked"] = 0;
    // Just the picked run is drawn: its 14 members are added, and the other three runs in the
    // reply add nothing. The total matches 14 members of 4050 mm, which is 56700 mm.
    frameReply["runs"][0] = countRun("Rafter", 14, 56700);
    const std::size_t before = editor().annotations().size();
    settle(viewer->frameRun({0.5, 0.5}));
    EXPECT_EQ(editor().annotations().size(), before + 14);
    EXPECT_TRUE(toasted("Marked 14 lengths — 56.70 m of member, set out at 600 mm centres"));

    // A box takes all runs that have members, and the reply needs no picked value. The Joist run
    // has none, so its 5000 mm must stay out of the sum: 20000 + 14000 = 34000 mm, 9 + 7 = 16
    // lengths, 2 set-outs.
    frameReply = Json::object({{"runs", Json::array({countRun("Rafter", 9, 20000), countRun("Rafter", 7, 14000), countRun("Joist", 0, 5000)})}});
    const std::size_t boxed = editor().annotations().size();
    settle(viewer->frameRun({0.5, 0.5}, vondi::MarkRect{0.1, 0.1, 0.9, 0.9}));
    EXPECT_TRUE(toasted("Marked 2 set-outs, 16 lengths — 34.00 m of member")) << ::testing::PrintToString(toasts());
    ASSERT_EQ(editor().annotations().size(), boxed + 16);
    // The first run fills positions boxed to boxed + 8, so boxed + 9 is the first mark of the
    // second run. That run gets the number in its name and its own count of 7.
    EXPECT_EQ(editor().annotations()[boxed + 9]->label, std::optional<std::string>("Rafter (2) ×7"));
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", kFrame).back().body).at("within").at("x1"), 0.9);

    frameReply = Json::object({{"runs", Json::array()}});
    settle(viewer->frameRun({0.5, 0.5}, vondi::MarkRect{0.1, 0.1, 0.2, 0.2}));
    EXPECT_TRUE(toasted("Nothing is set out inside that box."));
}

TEST_F(DocumentViewerCountsTest, FindSimilarHighlightsTheTappedSymbolsGroup) {
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    // The group in the metadata decides which marks belong together; the label merely names the
    // group in the chip.
    auto detected = [](const std::string& id, double x, const char* group, const char* label) {
        vondi::AnnotationPtr mark = serverMark(id, x);
        mark->metadata = Json::object({{"visualSearchGroup", group}});
        mark->label = label;
        return mark;
    };
    vondi::AnnotationOverlayData marks;
    marks.pageUid = "p2";
    // The spaces around the first label must not reach the chip, and the blank label of 0xc makes
    // the chip fall back to "Similar".
    marks.indexAnnotations = {detected("0xa", 0.1, "g1", " D1 "), detected("0xb", 0.3, "g1", "D1"),
                              detected("0xc", 0.5, "g2", "")};
    for (const char* id : {"0xa", "0xb", "0xc"}) marks.symbolDetectorIds.insert(id);
    viewer->adoptPageOverlay(2, marks);
    auto highlighted = [&] { return container->read(tenderAssessmentControllerProvider(kId)).highlightedAnnotationIds; };
    // A label that exists but is hidden counts as no chip, and pending work is drained first so
    // that the text read is the current one.
    auto chip = [&] {
        drain();
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*viewer, "document_viewer_similar"));
        return label && label->is_visible() ? std::string(label->get_text()) : "<none>";
    };

    testing_support::tap(*testing_support::findByName(*viewer, "document_viewer_find_similar"));
    EXPECT_TRUE(viewer->findSimilar());
    // 0xa spans x 100 to 200 px and y 100 to 300 px of a 1000 px page.
    viewer->pickVisualSearchSymbol(2, {1000, 1000}, {206, 200});
    EXPECT_TRUE(toasted("Tap a detected symbol to find matching instances"));
    EXPECT_TRUE(highlighted().empty());
    // At y 200 the mark ends at x 200. A tap 5 px beyond still finds it, while the one 6 px beyond
    // did not, so the reach ends between these two.
    viewer->pickVisualSearchSymbol(2, {1000, 1000}, {205, 200});
    EXPECT_EQ(highlighted(), (std::set<std::string>{"0xa", "0xb"}));
    EXPECT_EQ(chip(), "D1 · 2");
    // This tap falls within 0xc, which spans x 500 to 600 px. Its group has one member, and the
    // former group's chip text is replaced.
    viewer->pickVisualSearchSymbol(2, {1000, 1000}, {550, 200});
    EXPECT_EQ(chip(), "Similar · 1");

    // The next page leaves the mode and its highlight.
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f1"), .pageIndex = 2, .onPageChanged = [](int) {}});
    drainRequests();
    EXPECT_FALSE(viewer->findSimilar());
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(chip(), "<none>");
}

}  // namespace
}  // namespace quillory::tender_testing
