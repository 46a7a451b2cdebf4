// The take-off schedule and the drawing tools' replies as their clients hand
// them on: one reply per tool with every member set, and a malformed reply's
// failure reaching the caller unchanged.
#include "app/services/api/assessment_files_api.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/api/tests/api_table.h"
#include "app/services/api/tests/client_test_helpers.h"

#include "testing/loop.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::api_testing;
using testing_support::runUntilComplete;

namespace takeoff_tool_replies_test {

// Each test queues a canned JSON reply with answerAll, runs one client call to its end with
// runUntilComplete, and compares the decoded record with values written out by hand. Later replies
// in the same test are queued just before the call that should read them, so the order of these
// pairs matters. Failure cases expect the decoder's own exception to come out of runUntilComplete:
// vondi::TypeError for a value of the wrong type, vondi::FormatException for unreadable text or an
// unknown word.
class TakeoffToolReplies : public ApiTableTest {};

TEST_F(TakeoffToolReplies, TheScheduleArrivesWhole) {
    // The reply also carries members that the checks below never look at, such as colour,
    // disputeReason and traced_layer; they must not disturb the decoding of the rest.
    answerAll(jsonText(R"({"layers":[{"name":"Walls","colour":"#3a7bd5","totals":[{"unit":"m","value":12.5,"marks":1}],
        "marks":[{"id":"m1","page":2,"name":"North wall","quantity":"12.5 m","value":12.5,"unit":"m","disputed":true,
          "disputeReason":"door","takeoff":"Walls","drawingRing":[[0,0],[1,0],[1,1]],"drawingHoles":[null],
          "drawingAreaM2":4.5,"componentId":"c1","componentUID":"cu1","lineItemIds":["li1"],"measurementIds":["x1"],
          "derived":[{"id":"d1","item":"Studs","value":14,"unit":"no","tier":"derived","clause":"8.5",
            "contextFact":"600 crs","basis":"rule","gap":"height","formula":"L/0.6+1","componentId":"c1",
            "knowledgeUnitId":3,"derivedFrom":["m1"],"lineItemIds":["li1"]}],
          "repeats":[{"id":"m9","name":"Copy","layer":"Walls"}],
          "component":{"kind":"wall","mark":"W1",
            "section":{"width_mm":90,"depth_mm":2400,"diameter_mm":0,"basis":"person","witness":"w","reason":"r",
              "layers":[{"material":"Gib","thickness_mm":10,"basis":"b","witness":"w","reason":"r","clause_key":"k",
                "citation":"c"}],"traced_layer":"A","reference_line":"centre","override":false},
            "z":{"base_mm":0,"height_mm":2400,"basis":"b","witness":"w","reason":"r"},
            "nature":{"element":"partition","side":"inner","from":"A","to":"B"},
            "frame":{"width_mm":900,"height_mm":2100,"depth_mm":90,"panels":2,"frame_layer":"F","basis":"b",
              "witness":"w","reason":"r"}}}]}],
      "pages":[2],"marks":1,"disputed":1,"repeated":1})"));
    const TakeoffSchedule schedule = runUntilComplete(AssessmentFilesApi(http).fetchTakeoffSchedule("a", "f"));
    EXPECT_FALSE(schedule.isEmpty());
    EXPECT_EQ(schedule.pages, std::vector<std::int64_t>{2});
    // The size checks use ASSERT so that a short list ends the test before the index after it
    // reads out of bounds.
    ASSERT_EQ(schedule.layers.size(), 1u);
    const TakeoffScheduleLayer& layer = schedule.layers[0];
    // A total is compared by unit and value; the marks count of 1 beside them in the reply has no
    // place in the expected record.
    EXPECT_EQ(layer.totals, (std::vector<TakeoffScheduleTotal>{{"m", 12.5}}));
    ASSERT_EQ(layer.marks.size(), 1u);
    const TakeoffScheduleMark& mark = layer.marks[0];
    EXPECT_EQ(mark.drawingRing.size(), 3u);
    // A null hole becomes an empty ring and is not dropped, so one entry in the reply stays one
    // entry in the list.
    EXPECT_EQ(mark.drawingHoles, std::vector<TakeoffRing>{TakeoffRing{}});
    EXPECT_EQ(mark.lineItemIds, std::vector<std::string>{"li1"});
    // The ten values are positional and follow the reply's order from id to formula. They have no
    // place for the reply's componentId, knowledgeUnitId, derivedFrom or lineItemIds.
    EXPECT_EQ(mark.derived, (std::vector<TakeoffDerivedQuantity>{
                                {"d1", "Studs", 14, "no", "derived", "8.5", "600 crs", "rule", "height", "L/0.6+1"}}));
    EXPECT_EQ(mark.repeats, (std::vector<TakeoffRepeat>{{"m9", "Copy", "Walls"}}));
    ASSERT_TRUE(mark.component);
    // The diameter of 0 is an ordinary value here and arrives as 0. The inner braces are the
    // section's one material layer, from Gib and its thickness of 10 through to the citation.
    EXPECT_EQ(mark.component->section,
              (TakeoffComponentSection{90, 2400, 0, "person", "w", "r", {{"Gib", 10, "b", "w", "r", "k", "c"}}}));
    EXPECT_EQ(mark.component->z, (TakeoffComponentZ{0, 2400, "b", "w", "r"}));
    EXPECT_EQ(mark.component->nature, (TakeoffComponentNature{"partition", "inner", "A", "B"}));
    EXPECT_EQ(mark.component->frame, (TakeoffComponentFrame{900, 2100, 90, 2, "F", "b", "w", "r"}));

    // The first coordinate is the text "0". Text is not converted to a number, even when it reads
    // as one, so a single bad point fails the whole schedule.
    answerAll(jsonText(R"({"layers":[{"marks":[{"drawingRing":[["0",0]]}]}]})"));
    EXPECT_THROW(runUntilComplete(AssessmentFilesApi(http).fetchTakeoffSchedule("a", "f")), vondi::TypeError);

    // Read as the text is parsed, it still fails as every reply does: a broken text, then a list.
    answerAll(jsonText(R"({"layers":[{"marks":[]}],"pages":[)"));
    // EXPECT_THROW checks only the type, so the exception is caught by hand to look at its
    // message. Searching backwards from position 0 with rfind can match only at the start: it
    // gives 0 when the message opens with the prefix and npos otherwise.
    try {
        runUntilComplete(AssessmentFilesApi(http).fetchTakeoffSchedule("a", "f"));
        ADD_FAILURE() << "a broken reply was read";
    } catch (const vondi::FormatException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid JSON reply: ", 0), 0u) << e.what();
    }
    // A list is valid JSON, so this fails on its shape with TypeError and not as broken text.
    answerAll(jsonText("[]"));
    EXPECT_THROW(runUntilComplete(AssessmentFilesApi(http).fetchTakeoffSchedule("a", "f")), vondi::TypeError);
}

TEST_F(TakeoffToolReplies, TheFrameToolsRunsArriveWhole) {
    // The ring mixes both point forms, a pair of numbers and an object with x and y, and several
    // texts have blanks around them.
    answerAll(jsonText(R"({"runs":[{"members":[{"ring":[[0.1,0.2],{"x":0.3,"y":0.4}],"length_mm":2400,"nearby":" wall ",
        "component_id":" c1 ","point":[0.2,0.3],"thickness_mm":45}],"layer":" A-FRAME ","total_length_mm":2400,
        "spacing_mm":600,"witnesses":[" W1 "],"name":"","class_id":"stud","identity":"i","drawn_as":"line","count":1,
        "shares_ink_with":[2]}],"picked":0.9,"message":" found ","success":true,"memberCount":1,
        "totalLengthMM":2400,"scaleDenominator":50})"));
    const PageFrame frame = runUntilComplete(PdfPagesApi(http).readFrame("a", "f", 3, {0.2, 0.3}));
    PageFrame expected;
    // Both point forms end up as the same kind of point, and the blanks are gone: " wall " is
    // "wall" and " A-FRAME " is "A-FRAME". Members not named here keep their defaults in the
    // comparison.
    expected.runs = {FrameRun{.members = {FrameMember{{{0.1, 0.2}, {0.3, 0.4}}, 2400, "wall", "c1"}},
                              .layer = "A-FRAME",
                              .totalLengthMm = 2400,
                              .spacingMm = 600,
                              .witnesses = {"W1"}}};
    // The reply says 0.9. The index is cut towards zero, not rounded, so it names run 0 and not a
    // run 1 that does not exist.
    expected.picked = 0;
    expected.message = "found";
    EXPECT_EQ(frame, expected);
    // The run's name is empty, so the title comes from its witness W1, even though a layer is also
    // set.
    EXPECT_EQ(frame.runs[0].title(), "W1");
}

TEST_F(TakeoffToolReplies, TheOutlineAndScaleRepliesArriveWhole) {
    answerAll(jsonText(R"({"success":true,"points":[{"x":0.1,"y":0.2},{"x":0.3,"y":0.2}],
        "corners":[{"kind":"vertex","point":{"x":0.1,"y":0.2},"movedMM":1.5,"alternatives":[{"x":0.1,"y":0.25}]},
                   {"kind":"edge"}],
        "sides":[{"alongInk":true,"from":0,"to":1,"bends":[{"x":0.2,"y":0.2}]}],
        "areaM2":12.5,"alongInkFraction":0.8,"message":"snapped","lengthM":14,"scaleDenominator":100,
        "geometrySource":"ink"})"));
    const OutlinedCornersResult outline =
        runUntilComplete(PdfPagesApi(http).outlineFromCorners("a", {{0.1, 0.2}, {0.3, 0.2}}, "f", 3, 0));
    OutlinedCornersResult expected;
    expected.success = true;
    expected.points = {{0.1, 0.2}, {0.3, 0.2}};
    // A corner is expected with its kind alone; the first one's point, movedMM and alternatives
    // are not part of this record. The side below is likewise reduced to its alongInk flag.
    expected.corners = {{"vertex"}, {"edge"}};
    expected.sides = {{true}};
    expected.areaM2 = 12.5;
    expected.alongInkFraction = 0.8;
    expected.message = "snapped";
    EXPECT_EQ(outline, expected);
    // One corner is a "vertex" and the other an "edge", and the count is 1.
    EXPECT_EQ(outline.cornersOnDrawnCorners(), 1u);

    answerAll(jsonText(R"({"found":true,"scaleDenominator":100,"paperFormat":"A1","message":"1:100",
        "scaleConfidence":0.9,"verdict":"printed","explanation":"title block","pageWidth":841,"pageHeight":594,
        "regions":[{"scaleDenominator":50,"scaleConfidence":0.5,"verdict":"v","explanation":"e","region":[0,0,0.5,null]},
                   {"region":[1,2,3]}]})"));
    // The regions are kept only as a count. Both are counted, although one has a null coordinate
    // and the other has three numbers instead of four.
    EXPECT_EQ(runUntilComplete(PdfPagesApi(http).sheetScale("a", "f", 3)),
              (SheetScale{.found = true, .scaleDenominator = 100, .paperFormat = "A1", .regions = 2, .message = "1:100"}));

    // Null and missing coordinates pass above, but text where a number belongs is refused.
    answerAll(jsonText(R"({"regions":[{"region":[0,"top",1,1]}]})"));
    EXPECT_THROW(runUntilComplete(PdfPagesApi(http).sheetScale("a", "f", 3)), vondi::TypeError);
}

TEST_F(TakeoffToolReplies, CandidatesAndSpacesCarryTheirTitles) {
    answerAll(jsonText(R"({"pageNumber":3,"candidates":[
        {"id":"w1","kind":"wall","lettering":["W3"]},
        {"id":"o1","kind":"opening","openingKind":"door"},
        {"id":"s1","kind":"space","labels":["Kitchen"]}]})"));
    const DrawingCandidatesResult result = runUntilComplete(PdfPagesApi(http).pageCandidates("a", "f", 3));
    ASSERT_EQ(result.candidates.size(), 3u);
    // The kind arrives as text and is decoded to an enum value, which is why an unknown word has
    // to fail further down.
    EXPECT_EQ(result.candidates[1].kind, CandidateKind::opening);
    // Each candidate fills a different member, and the title follows: the wall takes its
    // lettering, the opening its openingKind and the space its label.
    EXPECT_EQ(result.candidates[0].title(), "W3");
    EXPECT_EQ(result.candidates[1].title(), "door");
    EXPECT_EQ(result.candidates[2].title(), "Kitchen");

    // "stair" has the right type but names no known kind, hence FormatException where a wrong type
    // gives TypeError.
    answerAll(jsonText(R"({"pageNumber":3,"candidates":[{"id":"x","kind":"stair"}]})"));
    EXPECT_THROW(runUntilComplete(PdfPagesApi(http).pageCandidates("a", "f", 3)), vondi::FormatException);

    answerAll(jsonText(R"({"success":true,"cells":[{"index":1,"labels":["Bath"]},{"index":2}]})"));
    const PageSpacesResult spaces = runUntilComplete(PdfPagesApi(http).segmentPage("a", "f", 3));
    // The reply's list is called cells, while the result holds it as spaces.
    ASSERT_EQ(spaces.spaces.size(), 2u);
    EXPECT_EQ(spaces.spaces[0].name(), "Bath");
    // A space without labels is kept, with an empty name.
    EXPECT_EQ(spaces.spaces[1].name(), "");
}

}  // namespace takeoff_tool_replies_test
