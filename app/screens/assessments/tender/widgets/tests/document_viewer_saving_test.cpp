// The viewer's saved marks: which pages load and when, the cache and its
// refresh, and the save chain with its requests, ids, toasts and failures.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/services/providers/measurement_signals.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <tuple>

namespace quillory::tender_testing {
namespace {

// The page numbers asked for, in order and with repeats, so a page fetched twice shows in the
// size. A path ending in "/page/3" gives 3, the 6 being the length of "/page/". The singular
// "/go-api/assessment/" keeps out the scale requests, which are under "/go-api/assessments/".
std::vector<int> lookedUpPages(const testing_support::FakeBackend& backend) {
    std::vector<int> out;
    for (const auto& request : backend.requests()) {
        const auto at = request.path.find("/page/");
        if (request.method == "GET" && request.path.find("/go-api/assessment/") == 0 && at != std::string::npos)
            out.push_back(std::stoi(request.path.substr(at + 6)));
    }
    return out;
}

// Index 2 is page 3, so its neighbours are pages 2 and 4 of the five. In the one-page drawing
// neither neighbour exists, and only page 1 may be asked for.
TEST_F(DocumentViewerSavingTest, LoadsTheShownPageAndItsNeighbours) {
    open(2);
    ASSERT_TRUE(ready());
    drainRequests();
    auto seen = lookedUpPages(backend);
    EXPECT_EQ(seen.size(), 3u);
    // Sorted because the order in which the three lookups go out is not part of the rule.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4}));
    // Cached as pages without record; none failed.
    EXPECT_EQ(viewer->pageOverlays().size(), 3u);
    // A present key with an empty value means "looked up, no record", which differs from a page
    // that was not loaded or has failed.
    EXPECT_FALSE(viewer->pageOverlays().at(3).has_value());
    EXPECT_TRUE(viewer->failedOverlayPages().empty());

    open(0, "f-one");
    // open() has already drained the loop, so this count includes page 1's lookup; getting the
    // document ready must add none.
    const std::size_t before = lookedUpPages(backend).size();
    ASSERT_TRUE(ready());
    drainRequests();
    EXPECT_EQ(lookedUpPages(backend).size(), before);  // page 1 only, asked once at mount
}

// Holds the lookups so that loads overlap. Calls for a page already being loaded must share that
// load, and a refresh must start new loads whose answers win over the earlier ones.
TEST_F(DocumentViewerSavingTest, OneFetchPerPageAndStaleResultsDropped) {
    holdPageLookups = true;
    open(0);
    ASSERT_TRUE(ready());
    drainRequests();
    const std::size_t first = lookedUpPages(backend).size();
    EXPECT_EQ(first, 2u);  // pages 1 and 2
    auto a = viewer->loadPageOverlay(2);
    auto b = viewer->loadPageOverlay(2);
    // Equal states mean that both calls got the same running load. The request count below shows
    // that they also joined the one started by opening.
    EXPECT_EQ(a.state(), b.state());
    drainRequests();
    EXPECT_EQ(lookedUpPages(backend).size(), first);

    // A refresh forgets the loads in flight; their late answers are dropped.
    pages[1] = {.uid = "p1", .scale = 100, .paper = "A1"};
    // The refresh asks for pages 1 and 2 again although their first lookups are still open, which
    // leaves four pending.
    notifyMeasurementsChanged(screenRef());
    drainRequests();
    EXPECT_EQ(lookedUpPages(backend).size(), first + 2);
    holdPageLookups = false;
    // The two loads of the old generation were sent first.
    for (int i = 0; i < 2; ++i)
        backend.releaseOldestPending(Reply::json(200, Json::object({{"page", Json::object({{"uid", "old"}})}})));
    drainRequests();
    // The old answers were valid replies, so an entry here would mean that a load from before the
    // refresh had written to the cache.
    EXPECT_TRUE(viewer->pageOverlays().empty());
    backend.releasePending(Reply::json(200, Json::object({{"page", Json::object({{"uid", "new"}})}})));
    drainRequests();
    ASSERT_TRUE(viewer->pageOverlays().count(1));
    // This reply has no imageMeasurementResults, so the entry comes from the lookup alone.
    EXPECT_EQ(viewer->pageOverlays().at(1)->pageUid, "new");
}

// Marks with source "file_index" go to a list of their own. Of the five here, three are ordinary
// and two are index marks, and the log line counts both lists together.
TEST_F(DocumentViewerSavingTest, FullRecordSplitsIndexMarks) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1",
                .marks = {serverMark("0x1", 0.1), serverMark("0x2", 0.3), serverMark("0x3", 0.5),
                          serverMark("0x4", 0.6, "file_index"), serverMark("0x5", 0.7, "file_index")}};
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    const auto& saved = viewer->pageOverlays().at(2);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pageUid, "p2");
    EXPECT_EQ(saved->annotations.size(), 3u);
    EXPECT_EQ(saved->indexAnnotations.size(), 2u);
    EXPECT_EQ(saved->resultId, "r1");
    EXPECT_EQ(saved->scaleDenominator, 100);
    EXPECT_TRUE(logged("Loaded 5 saved measurement annotations for page 2"));
    // The lookup only says that marks exist, so one read of the full record is needed, and one
    // must be enough.
    EXPECT_EQ(count("GET", "/go-api/pdf-pages/p2"), 1u);
}

// The page fails while the viewer is only showing the drawing, so at first there is a log line;
// the toast is looked for once measure mode is on.
TEST_F(DocumentViewerSavingTest, FailedPageToastsInItsSessionAndRetriesLater) {
    failingPages = {2};
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    EXPECT_TRUE(logged("Failed to load measurement overlay for page 2: "));
    EXPECT_TRUE(viewer->failedOverlayPages().count(2));
    // A failed page must stay out of the cache. With an empty entry it would look like a page
    // without a record, and the later load would not ask again.
    EXPECT_FALSE(viewer->pageOverlays().count(2));
    measure();
    EXPECT_TRUE(toasted("Could not load saved measurements for page 2. Reopen the page to try again."));
    failingPages.clear();
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    // The same call as before is enough to retry. Its success has to clear the failed mark as well
    // as fill the cache.
    auto again = viewer->loadPageOverlay(2);
    drainRequests();
    EXPECT_TRUE(viewer->pageOverlays().count(2));
    EXPECT_FALSE(viewer->failedOverlayPages().count(2));
}

// Page 2 has no record, so the save needs two requests in order: the page record first, because
// the result must name its id.
TEST_F(DocumentViewerSavingTest, NewMarkCreatesThePageRecordThenTheResult) {
    open(1);
    measure();
    // Three edits within a second: one save.
    drawLine({0.1, 0.1}, {0.5, 0.1});
    advance(300ms);
    drawLine({0.1, 0.2}, {0.5, 0.2});
    advance(300ms);
    // Takes back the second line only, so the one save carries a single mark.
    editor().undo();
    save();
    EXPECT_EQ(writes(), (std::vector<std::string>{"POST /go-api/pdf-pages", "POST /go-api/image-measurement-results"}));
    // Compared as text, which pins the order of the keys as well as their values.
    EXPECT_EQ(bodiesTo("POST", "/go-api/pdf-pages").at(0).dump(),
              R"({"pageNumber":2,"assessmentFile":{"id":"f1"},"dpi":150,"status":"NOT_STARTED"})");
    const Json body = bodiesTo("POST", "/go-api/image-measurement-results").at(0);
    EXPECT_EQ(body.at("pdfPage").dump(), R"({"id":"pp-new"})");
    EXPECT_EQ(body.at("pdfPageId"), "pp-new");
    EXPECT_EQ(body.at("annotations").size(), 1u);
    // The local id has been replaced by the server's, so a later save can refer to the mark as an
    // existing one.
    EXPECT_EQ(idsInEditor(), std::vector<std::string>{"0xS1"});
    EXPECT_EQ(editor().pdfPageId(), "pp-new");
    EXPECT_EQ(editor().measurementResultId(), "r1");
    EXPECT_TRUE(logged("PDF measurements saved: id=r1, page=2, marks=1, removed=0"));
    // The next save is an update of that result, with nothing new to send.
    drawLine({0.1, 0.6}, {0.5, 0.6});
    // Drawing and undoing starts the timer but leaves the marks as they were last saved, so the
    // count stays at the two writes above.
    editor().undo();
    save();
    EXPECT_EQ(writes().size(), 2u) << ::testing::PrintToString(writes());
}

// Each case starts from one server mark on a scaled page, makes one edit, and lists the exact
// writes it may cause. Deleting the last mark must not also send a result with an empty list.
TEST_F(DocumentViewerSavingTest, SaveCases) {
    struct Case {
        const char* what;
        std::function<void(DocumentViewerSavingTest&)> edit;
        std::vector<std::string> expectedWrites;
    };
    const std::vector<Case> cases{
        {"deleting the only mark sends its DELETE alone",
         [](DocumentViewerSavingTest& t) {
             t.editor().selectById("0x1");
             t.editor().deleteSelected();
         },
         {"DELETE /go-api/annotations/0x1"}},
        {"a local mark drawn and deleted sends nothing",
         [](DocumentViewerSavingTest& t) {
             t.drawLine({0.1, 0.5}, {0.4, 0.5});
             t.editor().undo();
         },
         {}},
        {"a moved server mark is an update of the result",
         [](DocumentViewerSavingTest& t) { t.move("0x1", 0.4); },
         {"PATCH /go-api/image-measurement-results/r1"}},
        {"no change sends nothing", [](DocumentViewerSavingTest& t) { t.editor().setTool(PdfMeasureTool::line); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
        open(1);
        measure();
        // Taken after measure() so that only the requests of this edit count. writes() would also
        // return those of the cases before it.
        const std::size_t before = backend.requests().size();
        c.edit(*this);
        save();
        std::vector<std::string> seen;
        for (std::size_t i = before; i < backend.requests().size(); ++i) {
            const auto& request = backend.requests()[i];
            // A drawn shape's snap request reads the drawing; it writes nothing.
            if (request.method != "GET" && request.path.find("/snap-measurement") == std::string::npos)
                seen.push_back(request.method + " " + request.path);
        }
        EXPECT_EQ(seen, c.expectedWrites);
        close();
    }
}

// The two lines share the same points, so position cannot tell them apart. The returned ids are
// then given out in order, one to each line.
TEST_F(DocumentViewerSavingTest, IdenticalLocalMarksTakeTheReturnedIdsInOrder) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    drawLine({0.1, 0.5}, {0.4, 0.5});
    drawLine({0.1, 0.5}, {0.4, 0.5});
    save();
    EXPECT_EQ(idsInEditor(), (std::vector<std::string>{"0xS1", "0xS2"}));
}

TEST_F(DocumentViewerSavingTest, ReturnedIdsFollowTheMarksNotTheReplyOrder) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    // Held so that the test can write the reply itself and change its order.
    holdSaves = true;
    drawLine({0.1, 0.5}, {0.4, 0.5});
    drawLine({0.1, 0.7}, {0.4, 0.7});
    save();
    ASSERT_EQ(backend.pendingCount(), 1u);
    // Ids are given in the order sent: the line at y 0.5 gets "0xS1" and the one at 0.7 gets
    // "0xS2". After the swap the reply lists "0xS2" first.
    Json reply = saveReplyFor(bodiesTo("POST", "/go-api/image-measurement-results").at(0));
    Json& marks = reply["annotations"];
    std::swap(marks[0], marks[1]);  // 0xS1 is the first line, sent first, answered last
    backend.releasePending(Reply::json(200, reply));
    drainRequests();
    const auto now = editor().annotations();
    ASSERT_EQ(now.size(), 2u);
    // Matching by place in the reply would have put "0xS2" on this line. The y of 0.5 below shows
    // that the id went with the right shape.
    EXPECT_EQ(now[0]->id, "0xS1");
    EXPECT_DOUBLE_EQ(dynamic_cast<vondi::LinearAnnotation&>(*now[0]).startPoint.y, 0.5);
    EXPECT_EQ(now[1]->id, "0xS2");
}

// The page has neither scale nor paper, so the move is held and announced instead of sent. Once a
// scale is set, the held move and the new line go out in one PATCH.
TEST_F(DocumentViewerSavingTest, EditsWithoutScaleWaitForIt) {
    pages[2] = {.uid = "p2", .marks = {serverMark("0x1")}};
    open(1);
    measure();
    move("0x1", 0.4);
    save();
    EXPECT_TRUE(toasted("Set the scale for page 2 to save this change. It has not been saved, so the quantities have "
                        "not moved."));
    EXPECT_TRUE(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").empty());
    editor().setScale("A1", 100);
    drawLine({0.1, 0.5}, {0.4, 0.5});
    save();
    const auto bodies = bodiesTo("PATCH", "/go-api/image-measurement-results/r1");
    ASSERT_EQ(bodies.size(), 1u);
    std::vector<std::string> sent;
    // A local mark is sent without an id, so it shows up here as "local".
    for (const Json& mark : bodies[0].at("annotations")) sent.push_back(mark.value("id", std::string("local")));
    EXPECT_EQ(sent, (std::vector<std::string>{"0x1", "local"}));
    EXPECT_EQ(bodies[0].at("scaleReferenceDetected"), true);
    EXPECT_EQ(bodies[0].at("scaleReferenceValue"), "1:100");
    EXPECT_EQ(bodies[0].at("scaleReferenceType"), "drawing_scale");
}

// The fingerprint at an id's place must stay that id's after erases, copies
// and marks that moved in the order.
TEST(MarkFingerprintsTest, LookUpsByPlaceStayTrue) {
    // findAt() takes a place as a hint and an id as the truth. The checks cover a right hint, a
    // wrong one, one past the end, and an id that is no longer held.
    MarkFingerprints fingerprints;
    for (const char* id : {"0xA", "0xB", "0xC", "0xD"}) fingerprints.set(id, std::string("fp-") + id);
    // Setting a known id replaces its fingerprint and keeps its place, so 0xB stays ahead of 0xC.
    fingerprints.set("0xB", "fp-B2");
    // Moves the others down by one: 0xB goes from place 1 to 0, 0xC to 1 and 0xD to 2. A stored
    // place that was not updated would now point at the wrong entry.
    fingerprints.erase("0xA");
    // An id that was not set is ignored.
    fingerprints.erase("0xZ");
    // The source dies as the lambda returns, so a copy that still pointed into it would fail the
    // lookups below.
    const MarkFingerprints copy = [&] {
        MarkFingerprints source = fingerprints;
        return MarkFingerprints(source);
    }();
    MarkFingerprints assigned;
    assigned = copy;
    for (const MarkFingerprints* held : std::initializer_list<const MarkFingerprints*>{&fingerprints, &copy, &assigned}) {
        // Checked on the original, the copy and the assigned one alike, since each must have a
        // complete index of its own.
        EXPECT_EQ(held->ids(), (std::vector<std::string>{"0xB", "0xC", "0xD"}));
        // In place, out of place, past the end, and gone.
        const std::vector<std::tuple<std::size_t, std::string, const char*>> cases{
            {0, "0xB", "fp-B2"}, {1, "0xC", "fp-0xC"}, {0, "0xD", "fp-0xD"}, {7, "0xC", "fp-0xC"}, {0, "0xA", nullptr}};
        for (const auto& [place, id, expected] : cases) {
            // For example, place 0 holds 0xB, so asking there for 0xD must still find "fp-0xD"
            // from place 2, and must not return "fp-B2".
            const std::string* found = held->findAt(place, id);
            if (!expected) {
                EXPECT_EQ(found, nullptr) << id;
            } else {
                // An ASSERT, because the next line reads through the pointer.
                ASSERT_NE(found, nullptr) << id;
                EXPECT_EQ(*found, expected) << id;
            }
        }
    }
}

// Both local lines have the same type, label and points, so each returned copy fits either one.
// The first takes "0xA"; the repeated "0xA" must then be passed over so that the second takes
// "0xB". Otherwise two marks would share one id.
TEST(MarkSaveAdoption, AServerIdGoesToOneMarkOnly) {
    const auto line = [](const std::string& id) {
        auto mark = std::make_shared<vondi::LinearAnnotation>(id, vondi::AnnotationPaint{}, vondi::MarkPoint{0.1, 0.5},
                                                              vondi::MarkPoint{0.4, 0.5}, vondi::AnnotationType::line);
        mark->label = "Wall";
        return mark;
    };
    std::vector<vondi::AnnotationPtr> snapshot{line("annotation_1_0"), line("annotation_2_0")};
    const MarkSaveContext context{kA1Points, std::string("A1"), 100.0, std::nullopt,
                                  vondi::pdfPhysicalPageSizeMM(kA1Points)};
    const auto inputs = markSaveInputsOf(snapshot, {}, context);
    // A reply that lists one new mark twice.
    const auto renamed = adoptServerAnnotationIds(snapshot, {line("0xA"), line("0xA"), line("0xB")}, inputs);
    EXPECT_EQ(renamed, (std::vector<std::pair<std::string, std::string>>{{"annotation_1_0", "0xA"},
                                                                         {"annotation_2_0", "0xB"}}));
    // The new ids are written into the snapshot's marks as well as returned as pairs of old and
    // new id.
    EXPECT_EQ(snapshot[1]->id, "0xB");
}

// Each case changes one property of the returned copy and expects no match. The third moves the
// end by the smallest step a double has above 0.4, so the points are compared exactly, without a
// tolerance.
TEST(MarkSaveAdoption, AServerCopyMatchesOnlyByTypeLabelAndPoints) {
    const auto mark = [](const std::string& id, std::optional<std::string> label, double endX,
                         vondi::AnnotationType type = vondi::AnnotationType::line) {
        auto line = std::make_shared<vondi::LinearAnnotation>(id, vondi::AnnotationPaint{}, vondi::MarkPoint{0.1, 0.5},
                                                              vondi::MarkPoint{endX, 0.5}, type);
        line->label = std::move(label);
        return line;
    };
    const MarkSaveContext context{kA1Points, std::string("A1"), 100.0, std::nullopt,
                                  vondi::pdfPhysicalPageSizeMM(kA1Points)};
    const struct {
        vondi::AnnotationPtr returned;
        bool taken;
    } cases[] = {
        {mark("0xA", "Wall", 0.4), true},
        {mark("0xA", "Door", 0.4), false},
        {mark("0xA", "Wall", std::nextafter(0.4, 1.0)), false},
        {mark("0xA", "Wall", 0.4, vondi::AnnotationType::arrow), false},
        {mark("0xA", std::nullopt, 0.4), false},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because a match renames the mark in place.
        std::vector<vondi::AnnotationPtr> snapshot{mark("annotation_1_0", "Wall", 0.4)};
        const auto inputs = markSaveInputsOf(snapshot, {}, context);
        const auto renamed = adoptServerAnnotationIds(snapshot, {c.returned}, inputs);
        EXPECT_EQ(renamed.size(), c.taken ? 1u : 0u) << c.returned->label.value_or("(none)");
    }
    // An unlabelled mark is sent with its given name; the copy comes back under it.
    std::vector<vondi::AnnotationPtr> snapshot{mark("annotation_1_0", std::nullopt, 0.4)};
    const auto inputs = markSaveInputsOf(snapshot, {}, context);
    // Read from the payload so that the test does not depend on how the name is made. The mark
    // itself has no label, so the match has to use the label that was sent.
    const std::string given = inputs.at(0).payload.at("label").get<std::string>();
    const auto renamed = adoptServerAnnotationIds(snapshot, {mark("0xB", given, 0.4)}, inputs);
    EXPECT_EQ(renamed.size(), 1u);
}

// A whole scale is written without decimals and others with two. 99.996 rounds to 100.00 and so
// becomes "1:100", not "1:100.00". Without a scale the object is empty, so merging it adds no
// keys.
TEST_F(DocumentViewerSavingTest, ScaleKeysOfTheSave) {
    EXPECT_EQ(scaleReferenceKeys(100).dump(),
              R"({"scaleReferenceDetected":true,"scaleReferenceValue":"1:100","scaleReferenceType":"drawing_scale"})");
    EXPECT_EQ(scaleReferenceKeys(62.5).at("scaleReferenceValue"), "1:62.50");
    EXPECT_EQ(scaleReferenceKeys(99.996).at("scaleReferenceValue"), "1:100");
    EXPECT_TRUE(scaleReferenceKeys(std::nullopt).empty());
}

// The mark moves to 0.4, and to 0.6 while that save is still open. The reply describes 0.4 and
// must neither overwrite the newer position nor mark it as saved.
TEST_F(DocumentViewerSavingTest, AnEditDuringTheSaveIsSentNext) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    open(1);
    measure();
    holdSaves = true;
    move("0x1", 0.4);
    save();
    ASSERT_EQ(backend.pendingCount(), 1u);
    move("0x1", 0.6);
    // The server confirms what it was sent, which is by now older than the mark in the editor.
    backend.releasePending(Reply::json(200, Json::object({{"id", "r1"}, {"annotations", Json::array({markJson(serverMark("0x1", 0.4))})}})));
    drainRequests();
    auto* kept = dynamic_cast<vondi::FreeformAnnotation*>(editor().annotations().at(0).get());
    ASSERT_TRUE(kept);
    // Taking over the reply's shape would have put the mark back at 0.4.
    EXPECT_DOUBLE_EQ(kept->points.at(0).x, 0.6);
    holdSaves = false;
    save();
    const auto bodies = bodiesTo("PATCH", "/go-api/image-measurement-results/r1");
    // One body for each position; if the reply had counted the second move as saved, there would
    // be only one.
    ASSERT_EQ(bodies.size(), 2u);
    const auto sent = vondi::Annotation::fromJson(bodies[1].at("annotations").at(0));
    EXPECT_DOUBLE_EQ(dynamic_cast<vondi::FreeformAnnotation&>(*sent).points.at(0).x, 0.6);
}

// A refused save keeps its changes pending. The first case has an error text to show; the second
// answers 200 with a list where a result object is expected, so it fails too, with the plain
// message.
TEST_F(DocumentViewerSavingTest, FailureToastsAndTheSameChangesGoNext) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    struct Case {
        Reply failure;
        std::string toast;
    };
    const std::vector<Case> cases{
        {Reply::json(422, Json::object({{"error", "<b>Shape</b> rejected"}})),
         "Measurement was not saved: <b>Shape</b> rejected"},
        {Reply::json(200, Json::array()), "Measurement was not saved."},
    };
    for (const auto& c : cases) {
        // The fake's record still has 0x1 at 0.1, so in both cases the move to 0.4 is a real
        // change.
        open(1);
        measure();
        saveFailure = c.failure;
        move("0x1", 0.4);
        save();
        // The label's text includes the <b> tags, so the server's message was shown as plain text;
        // read as markup, the tags would be missing from get_text().
        EXPECT_TRUE(toasted(c.toast)) << c.toast << " among " << ::testing::PrintToString(toasts());
        EXPECT_TRUE(logged("Error persisting PDF measurements: "));
        saveFailure.reset();
        const std::size_t before = backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size();
        editor().setTool(PdfMeasureTool::select);
        // Drawn and taken back, so this adds no change of its own. It only starts the timer again,
        // and the PATCH that follows is due to the move that failed before.
        drawLine({0.7, 0.7}, {0.8, 0.7});
        editor().undo();
        save();
        EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size(), before + 1);
        close();
    }
}

// A decision to keep the user's mark needs a review key. Without one the run must stop with a
// toast before a PATCH is sent, because saving the mark alone would leave the decision unrecorded.
TEST_F(DocumentViewerSavingTest, KeepMineThatCannotBeAcceptedFails) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    open(1);
    measure();
    DrawingDisagreement stale;  // no review key: it cannot be accepted
    stale.annotationIds = {"0x1"};
    // Called directly, so no edit or timer is involved and the failure can only come from the
    // disagreement passed in.
    auto run = viewer->persistEditorAnnotations({{"0x1", stale}});
    drainRequests();
    EXPECT_TRUE(toasted("Review decision was not saved."));
    EXPECT_TRUE(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").empty());
}

// One save deletes 0x2 and moves 0x1, so two replies report on quantities and each gets its own
// toast. Afterwards the measurement version and the line items tree must be fresh.
TEST_F(DocumentViewerSavingTest, QuantityOutcomesAndTheRefreshAfterASave) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1"), serverMark("0x2", 0.5)}};
    assessments[kId] = assessmentJson(kId);
    trees[kId] = treeReply({});
    load();
    open(1);
    measure();
    const auto version = container->read(measurementVersionProvider);
    // From here on trees is this count and hides the fixture's map of the same name, which was
    // filled above.
    const std::size_t trees = count("GET", "/go-api/assessments/a1/line-items-tree");
    const Json review = Json::array({Json::object({{"uid", "q1"}, {"status", "NEEDS_REVIEW"}, {"kind", "area"}})});
    // The mark is deleted although its quantities could not follow, so the toast gives both facts.
    deleteReply = Json::object({{"propagationError", "rates locked"}});
    // One entry with status LOCKED gives the "1 approved or locked quantity preserved" in the
    // toast below.
    saveExtras = Json::object({{"propagation", Json::array({Json::object({{"uid", "q1"}, {"status", "LOCKED"}, {"kind", "area"}})})}});
    editor().selectById("0x2");
    editor().deleteSelected();
    move("0x1", 0.3);
    save();
    EXPECT_TRUE(toasted("Measurement deleted. rates locked"));
    EXPECT_TRUE(toasted("Measurement saved. 1 approved or locked quantity preserved"));
    // Only growth is checked here and for the tree, so the number of refreshes a save causes is
    // left open.
    EXPECT_GT(container->read(measurementVersionProvider), version);
    EXPECT_GT(count("GET", "/go-api/assessments/a1/line-items-tree"), trees);
    EXPECT_TRUE(logged("PDF measurements saved: id=r1, page=2, marks=1, removed=1"));
    (void)review;

    // An empty summary says nothing.
    const std::size_t shown = toasts().size();
    // deleteReply still has its error, but no mark is deleted this time, so that reply is not
    // asked for.
    saveExtras = Json::object();
    move("0x1", 0.35);
    save();
    EXPECT_EQ(toasts().size(), shown);
}

// The DELETE answers 404, which still reaches the wanted state: the mark is gone. It must not be
// logged as a failed save.
TEST_F(DocumentViewerSavingTest, AMarkGoneElsewhereCountsAsDeleted) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1"), serverMark("0x2", 0.5)}};
    goneMarks = {"0x2"};
    open(1);
    measure();
    editor().selectById("0x2");
    editor().deleteSelected();
    save();
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/annotations/0x2").size(), 1u);
    EXPECT_FALSE(logged("Error persisting PDF measurements"));
    // A further edit shows whether the removal was settled: the next save sends the new line, and
    // the DELETE count must stay at one.
    drawLine({0.1, 0.5}, {0.4, 0.5});
    save();
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/annotations/0x2").size(), 1u);
    // One PATCH over both saves also shows that the first sent its DELETE alone, as 0x1 had not
    // changed.
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size(), 1u);
}

// Closing the viewer must not lose an edit whose timer is still running. The save goes out on
// close, without the clock being moved on.
TEST_F(DocumentViewerSavingTest, TheViewerGoneWithTheTimerRunningStillSaves) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    open(1);
    measure();
    move("0x1", 0.4);
    // Makes sure that the timer is still running; otherwise the PATCH below could come from an
    // ordinary save.
    EXPECT_TRUE(viewer->editSavePending());
    close();
    drainRequests();
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size(), 1u);

    // A held edit is worked out while the viewer goes, and must not reach it.
    pages[2] = {.uid = "p2", .marks = {serverMark("0x1")}};
    open(1);
    measure();
    move("0x1", 0.4);
    close();
    drainRequests();
    // Still the one PATCH of the first half: this page has no scale, so its move stays held and is
    // not sent on close.
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size(), 1u);
}

// The second save is queued while the first is still creating the result, so at that moment it has
// no result id. It must take "pp-new" and "r1" from the first one's outcome when its turn comes.
TEST_F(DocumentViewerSavingTest, ASaveQueuedBehindTheFirstOfAPageUsesTheRecordsItMade) {
    open(1);
    measure();
    holdSaves = true;
    drawLine({0.1, 0.1}, {0.5, 0.1});
    save();
    ASSERT_EQ(backend.pendingCount(), 1u);
    drawLine({0.1, 0.2}, {0.5, 0.2});
    // Queues the second line's save behind the held one, and takes the editor away before either
    // is answered.
    close();
    // Switched off before the release, because the queued save starts as soon as the first is
    // answered and needs a reply.
    holdSaves = false;
    backend.releasePending(Reply::json(200, saveReplyFor(bodiesTo("POST", "/go-api/image-measurement-results").at(0))));
    drainRequests();
    // A second POST to either path would mean that the queued save had used the ids known when it
    // was queued.
    EXPECT_EQ(writes(), (std::vector<std::string>{"POST /go-api/pdf-pages", "POST /go-api/image-measurement-results",
                                                  "PATCH /go-api/image-measurement-results/r1"}));
}

// The page record is created before the result is refused, so its id must be kept. The retry goes
// straight to the result, and the writes show one POST for the page and two for the result.
TEST_F(DocumentViewerSavingTest, AFailedSaveKeepsThePageRecordItMade) {
    open(1);
    measure();
    saveFailure = Reply::json(500, Json::object({{"error", "store down"}}));
    drawLine({0.1, 0.1}, {0.5, 0.1});
    save();
    EXPECT_TRUE(toasted("Measurement was not saved: store down"));
    saveFailure.reset();
    drawLine({0.1, 0.2}, {0.5, 0.2});
    save();
    EXPECT_EQ(writes(), (std::vector<std::string>{"POST /go-api/pdf-pages", "POST /go-api/image-measurement-results",
                                                  "POST /go-api/image-measurement-results"}));
    EXPECT_EQ(bodiesTo("POST", "/go-api/image-measurement-results").at(1).at("pdfPageId"), "pp-new");
    // The line from the failed save and the new one go together.
    EXPECT_EQ(bodiesTo("POST", "/go-api/image-measurement-results").at(1).at("annotations").size(), 2u);
    // The ids start at 1 because the refused save was answered before an id was handed out.
    EXPECT_EQ(idsInEditor(), (std::vector<std::string>{"0xS1", "0xS2"}));
}

}  // namespace
}  // namespace quillory::tender_testing
