// The tender workspace's jumps: citations and anchors, measurements, the
// agent's shapes, line-item highlights and their timing.

#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tests/tender/tender_fixture.h"

#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/s3_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace quillory::tender_testing::navigation_tests {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Marks = std::set<std::string>;

// The hash is what an anchor's sourceContentHash is compared with to tell whether its source has
// changed, so the tests choose it freely instead of hashing any content.
vondi::S3Object storedWithHash(const std::string& id, const std::string& hash) {
    vondi::S3Object object("obj-" + id, "bucket", "content/" + id);
    object.fileHash = hash;
    return object;
}

// Children are passed in already built, so a tree is written from the inside out and a test can
// keep a pointer to a node deep within it.
vondi::LineItemPtr item(const std::string& id, std::vector<vondi::LineItemPtr> children = {}) {
    auto made = std::make_shared<vondi::LineItem>(id);
    made->childLineItems = std::move(children);
    return made;
}

// Each anchor gets the id "anc", which lets a test tell an anchor that was passed in from one the
// controller made, whose id starts with "legacy_". Page numbers here start at 1, and an absent
// kind is allowed.
vondi::SourceAnchor anchorOn(std::optional<vondi::SourceAnchorKind> kind, std::optional<std::string> fileId,
                             std::optional<std::int64_t> page = std::nullopt,
                             std::optional<std::string> mark = std::nullopt) {
    vondi::SourceAnchor anchor("anc", "anc");
    anchor.kind = kind;
    anchor.fileId = std::move(fileId);
    anchor.pageNumber = page;
    anchor.annotationId = std::move(mark);
    return anchor;
}

// Jumps are tested against a state set by hand, without loading anything from the backend. The
// files and the photo are members, so a test can check that the state holds the same object and
// not a copy.
class TenderNavigationTest : public TenderTest {
protected:
    // The drawing and the photo have different made-up hashes, and the schedule and the model have
    // none. An anchor carrying any other hash for the first two counts as made from an older
    // source.
    vondi::AssessmentFilePtr drawing =
        std::make_shared<vondi::AssessmentFile>("f1", "plan.pdf", storedWithHash("f1", std::string(64, 'f')));
    vondi::AssessmentFilePtr schedule = std::make_shared<vondi::AssessmentFile>("f2", "schedule.pdf");
    vondi::AssessmentFilePtr model = std::make_shared<vondi::AssessmentFile>("bim", "model.ifc");
    vondi::AssessmentImagePtr photo = std::make_shared<vondi::AssessmentImage>("img1", storedWithHash("img1", std::string(64, 'e')));
    vondi::LineItemPtr deep = item("deep");

    // A workspace showing schedule.pdf with mark "old" highlighted.
    TenderAssessmentState seeded() {
        TenderAssessmentState s;
        s.assessment = given("x");
        s.assessment->images = {photo};
        s.files = {drawing, schedule, model};
        // The schedule and the mark "old" are there to be disturbed: a jump that changes nothing
        // leaves f2 and "old", one that only clears leaves f2 with no marks, and one that succeeds
        // replaces what it needs to.
        s.selectedFile = schedule;
        s.highlightedAnnotationIds = {"old"};
        // "deep" lies under g, g1 and g11, so finding it takes a search through all levels and not
        // just the top one or its children.
        s.lineItems = {item("g", {item("g1", {item("g11", {deep})})}), item("top")};
        return s;
    }
    // Each id has its own controller, so a test can seed as many separate workspaces as it needs.
    // The whole state is replaced, and the id of the seeded assessment stays "x" whichever
    // controller holds it.
    std::shared_ptr<TenderAssessmentController> seed(const std::string& id) {
        auto made = controller(id);
        drain();  // the files provider's first value lands before the seed, not over it
        made->setState(seeded());
        return made;
    }
};

TEST_F(TenderNavigationTest, CitationsAndAnchorsTable) {
    using R = CitationJumpResult;
    using Kind = vondi::SourceAnchorKind;
    // Every field is checked for every row, so a row states what a jump must leave alone as well
    // as what it must change. A missing page or request is written as 0.
    struct Case {
        const char* what;
        vondi::LineItemCitation citation;
        R result;
        std::string selected;  // "" for none
        std::int64_t page;
        Marks marks;
        std::optional<vondi::BimPreviewView> bimView;
        std::int64_t request;  // 0 for none
        std::string photo;     // the photo open as source, "" for none
        std::optional<SourceAnchorNavigationStatus> status;
    };
    // Each row fills in only the members it is about; the rest of the citation keeps its defaults.
    auto citation = [](auto fill) {
        vondi::LineItemCitation c("c1");
        fill(c);
        return c;
    };
    const std::vector<Case> cases{
        {"an anchor wins over a line item",
         citation([](auto& c) {
             // Page 2 of the anchor becomes index 1 in the state. The line item is ignored
             // entirely: the loop also checks that no line item was highlighted.
             c.sourceAnchor = anchorOn(Kind::pdfAnnotation, "f1", 2, "m1");
             c.lineItemId = "deep";
         }),
         R::highlightedMeasurement, "f1", 1, {"m1"}, {}, 1, "", SourceAnchorNavigationStatus::ready},
        {"a blank line item falls through to the file",
         citation([](auto& c) {
             // A line item id of nothing but spaces counts as absent. The file is used instead,
             // and its page 3 is shown as index 2.
             c.lineItemId = "  ";
             c.fileId = "f1";
             c.pageNumber = 3;
         }),
         R::documentPage, "f1", 2, {}, {}, 1, "", {}},
        {"page 0 is the first page, still a page",
         citation([](auto& c) {
             // Pages are counted from 1 and the index is kept from going below 0. A page of 0
             // still counts as given, so the result is documentPage and not documentFile.
             c.fileId = "f1";
             c.pageNumber = 0;
         }),
         R::documentPage, "f1", 0, {}, {}, 1, "", {}},
        {"a file without a page, with a mark",
         citation([](auto& c) {
             c.fileId = "f1";
             c.annotationId = "m2";
         }),
         R::documentFile, "f1", 0, {"m2"}, {}, 1, "", {}},
        {"a file not loaded", citation([](auto& c) { c.fileId = "zz"; }), R::missingFile, "f2", 0, {"old"}, {}, 0, "",
         {}},
        {"a building model with a padded, capitalised view",
         citation([](auto& c) {
             // The view name is matched without its surrounding spaces and without regard to case,
             // so " North " gives north.
             c.bimPageId = "b1";
             c.fileId = "bim";
             c.bimView = " North ";
         }),
         R::documentFile, "bim", 0, {}, vondi::BimPreviewView::north, 1, "", {}},
        {"a building model with a view of no name",
         citation([](auto& c) {
             // An unknown view name does not fail the jump: the model opens with no view chosen.
             c.bimPageId = "b1";
             c.fileId = "bim";
             c.bimView = "sideways";
         }),
         R::documentFile, "bim", 0, {}, {}, 1, "", {}},
        {"a building model not loaded",
         citation([](auto& c) {
             c.bimPageId = "b1";
             c.fileId = "nope";
         }),
         R::missingFile, "f2", 0, {"old"}, {}, 0, "", {}},
        {"only a mark highlights it on the current page", citation([](auto& c) { c.annotationId = "m3"; }),
         R::highlightedMeasurement, "f2", 0, {"m3"}, {}, 0, "", {}},
        {"nothing clears the mark highlight", citation([](auto&) {}), R::missingTarget, "f2", 0, {}, {}, 0, "", {}},
        {"a photo mark opens the photo",
         citation([](auto& c) {
             // The photo opens beside the current document, so f2 stays selected, and the request
             // still asks for the measuring pane.
             c.imageId = "img1";
             c.annotationId = "m4";
         }),
         R::highlightedMeasurement, "f2", 0, {"m4"}, {}, 1, "img1", SourceAnchorNavigationStatus::ready},
        {"a photo not in the assessment changes nothing", citation([](auto& c) { c.imageId = "img9"; }),
         R::unsupportedImage, "f2", 0, {"old"}, {}, 0, "", {}},
        {"a photo anchor whose photo changed is still shown, as stale",
         citation([](auto& c) {
             // The anchor's hash of zeros differs from the photo's hash of e's. A mismatch alters
             // only the status; the photo is opened and the mark highlighted all the same.
             auto anchor = anchorOn(Kind::assessmentImageAnnotation, std::nullopt, std::nullopt, "m5");
             anchor.imageId = "img1";
             anchor.sourceContentHash = std::string(64, '0');
             c.sourceAnchor = anchor;
         }),
         R::highlightedMeasurement, "f2", 0, {"m5"}, {}, 1, "img1", SourceAnchorNavigationStatus::staleSource},
        {"a drawing anchor whose file changed",
         citation([](auto& c) {
             // Page 4 becomes index 3. The anchor has no mark, so the old highlight is cleared,
             // yet the result is still highlightedMeasurement, as for any anchor that could be
             // opened.
             auto anchor = anchorOn(Kind::pdfPage, "f1", 4);
             anchor.sourceContentHash = std::string(64, '1');
             c.sourceAnchor = anchor;
         }),
         R::highlightedMeasurement, "f1", 3, {}, {}, 1, "", SourceAnchorNavigationStatus::staleSource},
        {"an anchor on a file not loaded keeps the page shown",
         citation([](auto& c) { c.sourceAnchor = anchorOn(Kind::pdfAnnotation, "zz", 1, "m6"); }), R::missingFile,
         "f2", 0, {}, {}, 0, "", SourceAnchorNavigationStatus::missingFile},
        {"an anchor without a kind",
         citation([](auto& c) { c.sourceAnchor = anchorOn(std::nullopt, "f1"); }), R::missingTarget, "f2", 0, {}, {},
         0, "", SourceAnchorNavigationStatus::unsupportedKind},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh id gives each row a controller whose request numbers start over, which is why
        // every successful row expects request 1.
        const std::string id = "nav-" + std::to_string(++n);
        auto nav = seed(id);
        // The jump finishes within the call, so the state is read straight afterwards without
        // pumping the loop.
        const R result = nav->jumpToCitation(c.citation);
        const auto& s = state(id);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(s.selectedFile ? s.selectedFile->id : "", c.selected) << c.what;
        EXPECT_EQ(s.selectedPage, c.page) << c.what;
        EXPECT_EQ(s.highlightedAnnotationIds, c.marks) << c.what;
        EXPECT_EQ(s.activeBimView, c.bimView) << c.what;
        EXPECT_EQ(s.navigationRequest ? s.navigationRequest->sequence : 0, c.request) << c.what;
        if (s.navigationRequest) EXPECT_EQ(s.navigationRequest->target, AssessmentNavTarget::measure) << c.what;
        EXPECT_EQ(s.activeSourceImage ? s.activeSourceImage->id : "", c.photo) << c.what;
        EXPECT_EQ(s.sourceNavigationStatus, c.status) << c.what;
        // No row may highlight a line item, including the first, whose citation names one that
        // exists.
        EXPECT_THAT(s.highlightedLineItemIds, IsEmpty()) << c.what;
    }
    EXPECT_TRUE(anyRecordHolds("jumpToCitation: file zz not found in state"));
    EXPECT_TRUE(anyRecordHolds("jumpToCitation: BIM file nope not found in state"));
}

TEST_F(TenderNavigationTest, LineItemThreeLevelsDownIsHighlightedAndScrolledTo) {
    auto nav = seed(kId);
    EXPECT_EQ(nav->jumpToCitation([] {
        vondi::LineItemCitation c("c");
        c.lineItemId = "deep";
        return c;
    }()),
              CitationJumpResult::lineItem);
    EXPECT_THAT(state().highlightedLineItemIds, ElementsAre("deep"));
    // The token goes up with each successful jump to a line item, which lets a view scroll again
    // even when the target is the same.
    EXPECT_EQ(state().lineItemScrollToken, 1);
    ASSERT_TRUE(state().navigationRequest);
    EXPECT_EQ(*state().navigationRequest, (AssessmentNavRequest{AssessmentNavTarget::lineItems, 1}));
    // The document pane is left as it was.
    EXPECT_EQ(state().selectedFile, schedule);

    EXPECT_EQ(nav->jumpToLineItem("missing"), CitationJumpResult::missingTarget);
    EXPECT_TRUE(anyRecordHolds("jumpToLineItem: line item missing not found in state"));
    // A failed jump neither raises the token nor scrolls anywhere; it only logs the id it could
    // not find.
    EXPECT_EQ(state().lineItemScrollToken, 1);
}

TEST_F(TenderNavigationTest, HighlightClearsAfterThreeSecondsUnlessReplaced) {
    auto nav = seed(kId);
    nav->jumpToLineItem("g11");
    // Stops one millisecond short, so the two steps together place the clearing at exactly 3000
    // ms.
    advance(2999ms);
    EXPECT_THAT(state().highlightedLineItemIds, ElementsAre("g11"));
    advance(1ms);
    EXPECT_THAT(state().highlightedLineItemIds, IsEmpty());

    // x at 0 s, y at 1 s: x's timer at 3 s finds y and leaves it; y's clears at 4 s.
    nav->jumpToLineItem("top");
    advance(1s);
    nav->jumpToLineItem("deep");
    advance(2s);
    EXPECT_THAT(state().highlightedLineItemIds, ElementsAre("deep"));
    advance(999ms);
    EXPECT_THAT(state().highlightedLineItemIds, ElementsAre("deep"));
    advance(1ms);
    EXPECT_THAT(state().highlightedLineItemIds, IsEmpty());
    // One for each of the three jumps, to g11, top and deep. Clearing a highlight does not count.
    EXPECT_EQ(state().lineItemScrollToken, 3);
}

TEST_F(TenderNavigationTest, HighlightTimerOutlivingItsControllerDoesNothing) {
    auto nav = seed(kId);
    // Starts a timer that will still be pending when the controller is let go below. The local
    // pointer keeps the object itself alive, so mounted() can be asked before and after the timer
    // falls due.
    nav->jumpToLineItem("deep");
    keep.clear();
    drain();
    EXPECT_FALSE(nav->mounted());
    advance(3s);
    EXPECT_FALSE(nav->mounted());
}

TEST_F(TenderNavigationTest, RepeatedJumpsGiveNewRequestsAndAnEqualHighlightKeepsTheState) {
    auto nav = seed(kId);
    vondi::LineItemCitation page("c");
    page.fileId = "f1";
    page.pageNumber = 2;
    nav->jumpToCitation(page);
    // The same citation twice still gives a new request, because the sequence number goes from 1
    // to 2. Without the number both requests would be equal and a view could not tell that it was
    // asked again.
    nav->jumpToCitation(page);
    EXPECT_EQ(*state().navigationRequest, (AssessmentNavRequest{AssessmentNavTarget::measure, 2}));
    nav->jumpToLineItem("top");
    // Both panes draw on one sequence, so the line-item request follows the two measuring ones as
    // number 3.
    EXPECT_EQ(*state().navigationRequest, (AssessmentNavRequest{AssessmentNavTarget::lineItems, 3}));
    EXPECT_EQ(nav->navigationSequence(), 3);

    nav->highlightLineItems({"b", "a"});
    // The address is kept to show that an equal highlight leaves the state object in place. The
    // ids form a set, so "a, b" equals "b, a", and nobody listening is told of a change.
    const TenderAssessmentState* before = &state();
    int changes = 0;
    auto counting = container->listen(tenderAssessmentControllerProvider(kId), [&](const auto&) { ++changes; });
    nav->highlightLineItems({"a", "b"});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(&state(), before);
    nav->highlightLineItems({"a"});
    EXPECT_EQ(changes, 1);
}

TEST_F(TenderNavigationTest, MeasurementsOpenTheirAnchorOrALegacyOne) {
    auto nav = seed(kId);
    // Given marks replace the reference's own.
    vondi::MeasurementRef onDrawing("c");
    onDrawing.fileId = "f1";
    onDrawing.pageNumber = 2;
    // The two marks are used in place of the reference's own "c", but the anchor made for it still
    // takes its id from the reference, giving legacy_c. Having marks is also what makes it an
    // annotation anchor rather than a page anchor.
    nav->jumpToMeasurement(onDrawing, Marks{"a", "b"});
    EXPECT_EQ(state().selectedFile, drawing);
    EXPECT_EQ(state().selectedPage, 1);
    EXPECT_EQ(state().highlightedAnnotationIds, (Marks{"a", "b"}));
    ASSERT_TRUE(state().activeSourceAnchor);
    EXPECT_EQ(state().activeSourceAnchor->id, "legacy_c");
    EXPECT_EQ(state().activeSourceAnchor->kind, vondi::SourceAnchorKind::pdfAnnotation);

    // A photo without a mark opens with nothing highlighted.
    vondi::MeasurementRef onPhoto("");
    onPhoto.imageId = "img1";
    nav->jumpToMeasurement(onPhoto);
    EXPECT_EQ(state().activeSourceImage, photo);
    EXPECT_THAT(state().highlightedAnnotationIds, IsEmpty());
    EXPECT_EQ(state().sourceNavigationStatus, SourceAnchorNavigationStatus::ready);

    // Neither photo nor mark: the page of the file.
    vondi::MeasurementRef wholePage("");
    wholePage.fileId = "f2";
    wholePage.pageNumber = 5;
    // An empty set of marks and a reference with no id of its own leave only the page, so the
    // anchor made is of the page kind. Page 5 becomes index 4, and the photo opened in the
    // previous step is closed.
    nav->jumpToMeasurement(wholePage, Marks{});
    EXPECT_EQ(state().activeSourceAnchor->kind, vondi::SourceAnchorKind::pdfPage);
    EXPECT_EQ(state().selectedFile, schedule);
    EXPECT_EQ(state().selectedPage, 4);
    EXPECT_FALSE(state().activeSourceImage);

    // A reference's own anchor is opened as it is; the given marks are not used.
    vondi::MeasurementRef anchored("zz");
    anchored.sourceAnchor = anchorOn(vondi::SourceAnchorKind::pdfAnnotation, "f1", 1, "own");
    // With an anchor of its own the reference is not converted: neither its id "zz" nor the marks
    // passed here appear in the result.
    nav->jumpToMeasurement(anchored, Marks{"ignored"});
    EXPECT_EQ(state().highlightedAnnotationIds, (Marks{"own"}));
    EXPECT_EQ(state().activeSourceAnchor->id, "anc");
}

TEST_F(TenderNavigationTest, ShapesForAFileNotLoadedAreKeptWithTheMissingStatus) {
    auto nav = seed(kId);
    // The agent's request reaches the controller through the shapes provider.
    container->read(pdfShownShapesRequestProvider(kId).notifier())
        ->setState(PdfShownShapes{"gone", 2, {Json::object({{"type", "rect"}})}});
    // The controller hears of the request through the loop, so its state is read only after the
    // loop has run. The direct call further down needs no such wait.
    drain();
    const auto& s = state();
    EXPECT_EQ(s.sourceNavigationStatus, SourceAnchorNavigationStatus::missingFile);
    EXPECT_THAT(s.highlightedAnnotationIds, IsEmpty());
    ASSERT_TRUE(s.shownShapes);
    EXPECT_EQ(s.shownShapes->fileUid, "gone");
    EXPECT_EQ(s.shownShapes->pageNum, 2);
    // Shapes bring no mark, so nothing follows the prefix in the id of the anchor made for them.
    EXPECT_EQ(s.activeSourceAnchor->id, "legacy_");
    EXPECT_EQ(s.selectedFile, schedule);
    // With the file absent there is no page to show, so no pane is asked for and the schedule
    // stays selected. The shapes themselves are kept in the state.
    EXPECT_FALSE(s.navigationRequest);

    // Shapes on a loaded page show it.
    nav->showPdfShapes(PdfShownShapes{"f1", 3, {}});
    EXPECT_EQ(state().selectedFile, drawing);
    EXPECT_EQ(state().selectedPage, 2);
    EXPECT_EQ(state().sourceNavigationStatus, SourceAnchorNavigationStatus::ready);
    EXPECT_EQ(state().shownShapes->fileUid, "f1");
}

TEST_F(TenderNavigationTest, SelectionsClearWhatTheyReplace) {
    auto nav = seed(kId);
    // Sets shapes, an anchor and a status at once, so that the page change below has all three to
    // clear.
    nav->showPdfShapes(PdfShownShapes{"f1", 1, {}});
    // selectPage takes the index itself, so 3 is stored as 3, unlike the page numbers in citations
    // and shapes, which are lowered by one.
    nav->selectPage(3);
    EXPECT_EQ(state().selectedPage, 3);
    EXPECT_FALSE(state().shownShapes);
    EXPECT_FALSE(state().activeSourceAnchor);
    EXPECT_FALSE(state().sourceNavigationStatus);

    nav->openImage(photo);
    EXPECT_FALSE(state().selectedFile);
    EXPECT_EQ(state().selectedPage, 0);
    EXPECT_EQ(state().activeSourceImage, photo);
    nav->selectPage(1);
    EXPECT_EQ(state().activeSourceImage, photo);  // a page change leaves the photo open

    // Puts a mark in place while the photo is still open, so selecting a file has both to clear.
    nav->setHighlightedAnnotations({"k"});
    nav->selectFile(drawing);
    EXPECT_EQ(state().selectedFile, drawing);
    EXPECT_FALSE(state().activeSourceImage);
    EXPECT_THAT(state().highlightedAnnotationIds, IsEmpty());

    nav->openMeasurement(schedule);
    EXPECT_EQ(state().measurementFile, schedule);
    EXPECT_EQ(state().measurementPage, 0);
    nav->closeMeasurement();
    EXPECT_FALSE(state().measurementFile);
    EXPECT_FALSE(state().measurementPage);

    // Clearing the highlighted marks takes the shapes with it, so shapes are shown again first.
    // This is the second and last call here that raises the sequence.
    nav->showPdfShapes(PdfShownShapes{"f1", 1, {}});
    nav->clearHighlightedAnnotations();
    EXPECT_FALSE(state().shownShapes);
    nav->setCurrentTab(2);
    EXPECT_EQ(state().currentTabIndex, 2);
    EXPECT_EQ(nav->navigationSequence(), 2);  // only the two shapes on a loaded page asked for a pane
}

}  // namespace
}  // namespace quillory::tender_testing::navigation_tests
