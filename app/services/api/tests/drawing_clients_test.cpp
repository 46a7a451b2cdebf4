// The drawing tools, assessment files, CAD, message preview, component
// filing, take-off update, run dispatch and summary clients, and the raw
// scale extraction call, against a loopback backend.
#include "app/services/api/agent_service.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/api/assessment_summary.h"
#include "app/services/api/drawing_file_clients.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/api/tests/api_table.h"
#include "app/services/api/tests/client_test_helpers.h"
#include "app/services/report_renderer/tests/payload_fixtures.h"
#include "app/services/scale_extraction_service.h"

#include "engine/state/state.h"
#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <deque>

using namespace quillory;
using namespace quillory::api_testing;
using namespace std::chrono_literals;
using testing_support::runUntilComplete;
using vondi::Json;

namespace drawing_clients_test {

// The clients are handed these raw ids, while the expected paths below use the nastySegment form
// made from the same prefix. A row therefore matches when the client turns the raw id into its
// path form itself. The prefix must stay the same in both helpers, or the path no longer belongs
// to the id. In the take-off update row the raw file id travels in the JSON body instead, without
// the path form.
const std::string kA = nastyId("as-");
const std::string kF = nastyId("f-");
const std::string kAssessments = "/go-api/assessments/" + nastySegment("as-");
const std::string kFiles = kAssessments + "/files/" + nastySegment("f-");
// The 3 is fixed here, so a row whose expected path starts with this constant must pass page
// number 3 to its call.
const std::string kPages = kFiles + "/pages/3";

Reply jsonReply(const char* text) { return jsonText(text); }

// Adds nothing to the base fixture. It gives the tests below their own suite name while they share
// its http client, backend and answerAll.
class DrawingClients : public ApiTableTest {};

// A row pairs one client call with the request it should produce: method, path, query, body and
// label. The reply is given where decoding is checked too. Rows with callWithEmptyId also say what
// to call with an empty id.
TEST_F(DrawingClients, AssessmentFilesOperationsOnTheWire) {
    ComponentSectionEdit full;
    // This selector names a kind, a mark and two annotation ids, yet the expected body has just
    // annotationIds. When ids are present they replace kind and mark; the typeFrame edit below has
    // no ids and so sends "kind":"wall" and "mark":"W1".
    full.selector = ComponentSectionSelector{"wall", "W1", {"0x1", "0x2"}};
    // The opening has a height and no third value, so its z object holds heightMM 2100.5 and no
    // other measure. The basis "person" and the edit's reason "site" are repeated inside that z,
    // besides standing at the top level of the body.
    full.openings = {{"0x9", 2100.5, std::nullopt}};
    // The layer's basis is left unset here and still goes out as an empty string, unlike the unset
    // opening value above, which is dropped.
    full.layers = std::vector<TakeoffSectionLayer>{{.material = "Gib", .thicknessMm = 10.5}};
    full.nature = TakeoffComponentNature{"wall", "inner", "a", "b"};
    full.reason = "site";
    ComponentSectionEdit typeFrame;
    typeFrame.selector = ComponentSectionSelector{"wall", "W1", {}};
    // Zero means "not given" in a frame. Width, depth and panels are 0 and vanish from the body,
    // which leaves heightMM 2100.5 and the basis. A frame can't be used to set a measure to zero.
    typeFrame.frame = TakeoffComponentFrame{.widthMm = 0, .heightMm = 2100.5, .depthMm = 0, .panels = 0};

    runRows({
        {.operation = "listAssessmentFiles",
         .method = "GET",
         .path = kAssessments + "/files",
         .label = "GET " + kAssessments + "/files",
         .reply = jsonReply(R"({"images":[1,{"id":"i1"}],"files":null})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The reply mixes a number into images and has null for files. The number is skipped,
             // so [1, {"id":"i1"}] gives one image, and null reads as an empty list instead of
             // failing.
             auto data = co_await AssessmentFilesApi(http).listAssessmentFiles(kA);
             EXPECT_EQ(data.images.size(), 1u);
             EXPECT_TRUE(data.files.empty());
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentFilesApi(http).listAssessmentFiles("")); }},
        {.operation = "getFile",
         .method = "GET",
         .path = "/go-api/assessment-files/" + nastySegment("f-"),
         .label = "getAssessmentFile",
         .call = [](const Http& http) { return ignoreValue(AssessmentFilesApi(http).getFile(kF)); }},
        {.operation = "create",
         .method = "POST",
         .path = kAssessments + "/files",
         .body = R"({"name":"A.pdf","isChecked":false,"status":"QUEUED","file":{"id":"s1"}})",
         .label = "createAssessmentFile",
         .call = [](const Http& http) {
             // The JSON handed to create is the same as the expected body, so the client passes it
             // on without adding or renaming keys.
             return ignoreValue(AssessmentFilesApi(http).create(
                 kA, Json::parse(R"({"name":"A.pdf","isChecked":false,"status":"QUEUED","file":{"id":"s1"}})")));
         }},
        {.operation = "attachExistingFiles",
         .method = "POST",
         .path = kAssessments + "/files/attach",
         .body = R"({"assessmentFileIds":["f1","f2"]})",
         .label = "attachExistingAssessmentFiles",
         .reply = Reply::text(200, "not json", "text/plain"),
         .call = [](const Http& http) { return AssessmentFilesApi(http).attachExistingFiles(kA, {"f1", "f2"}); }},
        {.operation = "updateThumbnail",
         .method = "PATCH",
         .path = "/go-api/assessment-files/" + nastySegment("f-") + "/thumbnail",
         .body = R"({"thumbnail":{"id":"s9"}})",
         .label = "updateAssessmentFileThumbnail",
         .call = [](const Http& http) { return ignoreValue(AssessmentFilesApi(http).updateThumbnail(kF, "s9")); }},
        {.operation = "updateFileTags",
         .method = "PATCH",
         .path = kFiles + "/tags",
         .body = R"({"tags":["plan","A1"]})",
         .label = "updateAssessmentFileTags",
         .call = [](const Http& http) {
             return ignoreValue(AssessmentFilesApi(http).updateFileTags(kA, kF, {"plan", "A1"}));
         }},
        {.operation = "fetchTakeoffSchedule without page",
         .method = "GET",
         .path = kFiles + "/takeoff",
         .label = "fetchTakeoffSchedule",
         .call = [](const Http& http) { return ignoreValue(AssessmentFilesApi(http).fetchTakeoffSchedule(kA, kF)); },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(AssessmentFilesApi(http).fetchTakeoffSchedule(kA, "")); }},
        {.operation = "fetchTakeoffSchedule page 3",
         .method = "GET",
         .path = kFiles + "/takeoff",
         .query = {{"page", "3"}},
         .label = "fetchTakeoffSchedule",
         .call = [](const Http& http) { return ignoreValue(AssessmentFilesApi(http).fetchTakeoffSchedule(kA, kF, 3)); }},
        {.operation = "ensureCadPreview",
         .method = "GET",
         .path = "/go-api/assessment-files/" + nastySegment("f-") + "/cad-preview",
         .label = "ensureAssessmentFileCadPreview",
         .reply = jsonReply(R"({"previewFile":{"id":"s2","key":"content/sha256/ab"}})"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto object = co_await AssessmentFilesApi(http).ensureCadPreview(kF);
             EXPECT_EQ(object.key, "content/sha256/ab");
         }},
        {.operation = "exportTakeoffReport",
         .method = "POST",
         .path = kFiles + "/takeoff-report",
         .body = R"({"excludeLayers":[]})",
         .label = "exportTakeoffReport",
         .reply = jsonReply(R"({"id":"r1"})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The reply carries an id alone, so this checks the defaults: the name becomes
             // "Take-off" and both counts 0. The id itself has no default; a reply without one is
             // a type error, as the decoding test further down shows.
             auto report = co_await AssessmentFilesApi(http).exportTakeoffReport(kA, kF);
             EXPECT_EQ(report.name, "Take-off");
             EXPECT_EQ(report.pages, 0);
             EXPECT_EQ(report.marks, 0);
         }},
        {.operation = "updateComponentSections width only",
         .method = "PATCH",
         .path = kAssessments + "/component-sections",
         .body = R"({"widthMM":92.5,"basis":"person"})",
         .label = "updateComponentSections",
         .call = [](const Http& http) {
             // A width sits at the top level of the body and brings a top-level basis "person"
             // with it. Compare the next row, where the base height goes into a nested z object
             // that has its own basis.
             return ignoreValue(AssessmentFilesApi(http).updateComponentSections(kA, {.widthMm = 92.5}));
         }},
        {.operation = "updateComponentSections baseMm only",
         .method = "PATCH",
         .path = kAssessments + "/component-sections",
         .body = R"({"z":{"baseMM":150.5,"basis":"person"}})",
         .label = "updateComponentSections",
         .call = [](const Http& http) {
             // With nothing but a base height set, the basis appears inside z and not at the top
             // level. An edit with nothing set, in the row after this one, sends "{}", so a basis
             // is never sent without a value it belongs to.
             return ignoreValue(AssessmentFilesApi(http).updateComponentSections(kA, {.baseMm = 150.5}));
         }},
        {.operation = "updateComponentSections nothing",
         .method = "PATCH",
         .path = kAssessments + "/component-sections",
         .body = "{}",
         .label = "updateComponentSections",
         .call = [](const Http& http) { return ignoreValue(AssessmentFilesApi(http).updateComponentSections(kA, {})); }},
        {.operation = "updateComponentSections marks, openings, layers, nature",
         .method = "PATCH",
         .path = kAssessments + "/component-sections",
         .body = R"({"annotationIds":["0x1","0x2"],"openings":[{"annotationId":"0x9","z":{"heightMM":2100.5,)"
                 R"("basis":"person","reason":"site"}}],"layers":[{"material":"Gib","thickness_mm":10.5,"basis":""}],)"
                 R"("basis":"person","nature":{"element":"wall","side":"inner","from":"a","to":"b"},"reason":"site"})",
         .label = "updateComponentSections",
         .call = [full](const Http& http) {
             // One edit covering marks, openings, layers and nature goes out as a single PATCH.
             // The row copies the edit into its lambda, so the call doesn't depend on the local
             // variable.
             return ignoreValue(AssessmentFilesApi(http).updateComponentSections(kA, full));
         }},
        {.operation = "updateComponentSections type frame, zeros left out",
         .method = "PATCH",
         .path = kAssessments + "/component-sections",
         .body = R"({"kind":"wall","mark":"W1","frame":{"heightMM":2100.5,"basis":"person"}})",
         .label = "updateComponentSections",
         .call = [typeFrame](const Http& http) {
             return ignoreValue(AssessmentFilesApi(http).updateComponentSections(kA, typeFrame));
         }},
        {.operation = "fetchTwinFace",
         .method = "GET",
         .path = kAssessments + "/twin/manifest",
         .label = "fetchTwinManifest",
         .reply = jsonReply(R"({"links":[{"markId":"m1","guid":"g1"}],"faces":[{"guid":"g1","totalM2":4.5}]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The face is found in two steps within one manifest: the link for mark m1 gives guid
             // g1, and the face with guid g1 gives 4.5 square metres. The expected label is the
             // manifest's, since that is the request actually made.
             auto face = co_await AssessmentFilesApi(http).fetchTwinFace(kA, "m1");
             EXPECT_TRUE(face && face->totalM2 == 4.5);
         }},
    });
}

// Points use fractions such as 0.25, 0.5 and 0.75, which binary floating point holds exactly, so
// the numbers in the expected bodies print without rounding noise.
TEST_F(DrawingClients, PdfPagesAndDrawingToolsOnTheWire) {
    using Pts = Polyline;
    // A boundary of a single point, used to show that traceRegion drops it. Its 0.1 coordinates
    // appear in no expected body, so if the point leaked onto the wire the row would fail.
    const Pts a = {{0.1, 0.1}};
    const Pts bc = {{0.25, 0.5}, {0.75, 0.5}};
    runRows({
        {.operation = "getByPageNumber",
         .method = "GET",
         .path = "/go-api/assessment/" + nastySegment("as-") + "/file/" + nastySegment("f-") + "/page/3",
         .label = "getPdfPageByNumber",
         .reply = jsonReply(R"({"page":{"uid":"p1"}})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The page comes wrapped in a "page" object and is unwrapped by the client. The path
             // here uses the singular "assessment" and "file", unlike the plural form in kFiles,
             // so the shared constant can't be used for this row.
             auto page = co_await PdfPagesApi(http).getByPageNumber(kA, kF, 3);
             EXPECT_TRUE(page && page->uid == "p1");
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(PdfPagesApi(http).getByPageNumber("", kF, 3)); }},
        {.operation = "getById",
         .method = "GET",
         .path = "/go-api/pdf-pages/" + std::string(kNastySegment),
         .label = "getPdfPage",
         .call = [](const Http& http) { return ignoreValue(PdfPagesApi(http).getById(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(PdfPagesApi(http).getById("")); }},
        {.operation = "create",
         .method = "POST",
         .path = "/go-api/pdf-pages",
         .body = R"({"pageNumber":1,"assessmentFile":{"id":"f1"},"dpi":150,"status":"NOT_STARTED"})",
         .label = "createPdfPage",
         .call = [](const Http& http) {
             return ignoreValue(PdfPagesApi(http).create(
                 Json::parse(R"({"pageNumber":1,"assessmentFile":{"id":"f1"},"dpi":150,"status":"NOT_STARTED"})")));
         }},
        {.operation = "sheetScale",
         .method = "GET",
         .path = kPages + "/scale",
         .label = "readPdfSheetScale",
         .call = [](const Http& http) { return ignoreValue(PdfPagesApi(http).sheetScale(kA, kF, 3)); }},
        {.operation = "pageCandidates",
         .method = "GET",
         .path = kPages + "/candidates",
         .label = "getPageCandidates",
         .reply = jsonReply(R"({"pageNumber":3})"),
         .call = [](const Http& http) { return ignoreValue(PdfPagesApi(http).pageCandidates(kA, kF, 3)); }},
        {.operation = "segmentPage",
         .method = "POST",
         .path = kPages + "/segment",
         .body = "{}",
         .label = "segmentPdfPage",
         .call = [](const Http& http) { return ignoreValue(PdfPagesApi(http).segmentPage(kA, kF, 3)); }},
        {.operation = "outlineFromCorners reach 0",
         .method = "POST",
         .path = kPages + "/outline-corners",
         .body = R"({"corners":[{"x":0.25,"y":0.5},{"x":0.75,"y":0.5}]})",
         .label = "outlinePdfCorners",
         .call = [bc](const Http& http) { return ignoreValue(PdfPagesApi(http).outlineFromCorners(kA, bc, kF, 3, 0)); }},
        {.operation = "outlineFromCorners reach 2.5",
         .method = "POST",
         .path = kPages + "/outline-corners",
         .body = R"({"corners":[{"x":0.25,"y":0.5},{"x":0.75,"y":0.5}],"reachMM":2.5})",
         .label = "outlinePdfCorners",
         .call = [bc](const Http& http) {
             // A reach of 2.5 is sent as reachMM, while the row above passes 0 and expects the key
             // to be missing. Zero thus leaves the reach to the backend and isn't sent as a
             // distance.
             return ignoreValue(PdfPagesApi(http).outlineFromCorners(kA, bc, kF, 3, 2.5));
         }},
        {.operation = "readFrame",
         .method = "POST",
         .path = kPages + "/frame",
         .body = R"({"point":{"x":0.25,"y":0.5}})",
         .label = "framePdfPage",
         .call = [](const Http& http) { return ignoreValue(PdfPagesApi(http).readFrame(kA, kF, 3, {0.25, 0.5})); }},
        {.operation = "countSymbols within",
         .method = "POST",
         .path = kPages + "/count-symbol",
         .body = R"({"point":{"x":0.25,"y":0.5},"within":{"x0":0.125,"y0":0.25,"x1":0.5,"y1":0.75}})",
         .label = "countPdfSymbols",
         .call = [](const Http& http) {
             // The four rectangle values are in the order x0, y0, x1, y1, as the expected body
             // shows: 0.125 and 0.25 are the first corner, 0.5 and 0.75 the second. Swapping the
             // middle two would still compile.
             return ignoreValue(PdfPagesApi(http).countSymbols(kA, kF, 3, {0.25, 0.5}, MarkRect{0.125, 0.25, 0.5, 0.75}));
         }},
        {.operation = "traceRegion boundaries [[a], [b, c]]",
         .method = "POST",
         .path = kPages + "/trace-region",
         .body = R"({"point":{"x":0.25,"y":0.5},"boundaries":[[{"x":0.25,"y":0.5},{"x":0.75,"y":0.5}]],)"
                 R"("grow":true,"covering":true})",
         .label = "tracePdfRegion",
         .call = [a, bc](const Http& http) {
             // Two boundaries go in and one comes out: the single-point one is filtered away and
             // the two-point one stays. The fill of 0 and the unset alike flag are left out, while
             // grow and covering are sent because they are true.
             return ignoreValue(PdfPagesApi(http).traceRegion(
                 kA, {a, bc}, kF, 3, {.point = vondi::MarkPoint{0.25, 0.5}, .grow = true, .covering = true, .fillMM = 0}));
         }},
        {.operation = "traceRegion boundaries [[a]]",
         .method = "POST",
         .path = kPages + "/trace-region",
         .body = R"({"path":[{"x":0.25,"y":0.5},{"x":0.75,"y":0.5}],"boundaries":[],"fillMM":12.5,"alike":true,)"
                 R"("alikeWithin":{"x0":0.0,"y0":0.0,"x1":1.0,"y1":1.0}})",
         .label = "tracePdfRegion",
         .call = [a, bc](const Http& http) {
             // The one boundary given is filtered away, yet the body still has "boundaries":[].
             // The key depends on the list passed in, not on what is left after filtering. The
             // whole-number rectangle 0, 0, 1, 1 is written as 0.0 and 1.0 because its fields are
             // floating point.
             return ignoreValue(PdfPagesApi(http).traceRegion(
                 kA, {a}, kF, 3, {.path = bc, .alike = true, .alikeWithin = MarkRect{0, 0, 1, 1}, .fillMM = 12.5}));
         }},
        {.operation = "traceRegion no boundaries",
         .method = "POST",
         .path = kPages + "/trace-region",
         .body = "{}",
         .label = "tracePdfRegion",
         .call = [](const Http& http) {
             // Here the boundary list is empty from the start, so the key is absent, unlike the
             // row above. An empty path and a negative fill are dropped as well, which leaves
             // "{}".
             return ignoreValue(PdfPagesApi(http).traceRegion(kA, {}, kF, 3, {.path = Polyline{}, .fillMM = -1}));
         }},
        {.operation = "combineRegions",
         .method = "POST",
         .path = kPages + "/combine-regions",
         .body = R"({"mode":"cut_out","shapes":[{"points":[{"x":0.25,"y":0.5}]},)"
                 R"({"points":[{"x":0.25,"y":0.5},{"x":0.75,"y":0.5}],"holes":[[{"x":0.25,"y":0.5}]]}]})",
         .label = "combinePdfRegions",
         .call = [bc](const Http& http) {
             // The true flag selects "cut_out"; the row after this passes false and gets
             // "combine". The first shape is one point with no holes and has no holes key. The
             // second keeps its one-point hole, so the short-ring filter that traceRegion applies
             // to boundaries isn't applied here.
             return ignoreValue(PdfPagesApi(http).combineRegions(kA, true, kF, 3,
                                                                 {{{{0.25, 0.5}}, {}}, {bc, {{{0.25, 0.5}}}}}));
         }},
        {.operation = "combineRegions combine",
         .method = "POST",
         .path = kPages + "/combine-regions",
         .body = R"({"mode":"combine","shapes":[]})",
         .label = "combinePdfRegions",
         .call = [](const Http& http) { return ignoreValue(PdfPagesApi(http).combineRegions(kA, false, kF, 3, {})); }},
        {.operation = "snapMeasurement with radius",
         .method = "POST",
         .path = kPages + "/snap-measurement",
         .body = R"({"points":[{"x":0.25,"y":0.5},{"x":0.75,"y":0.5}],"closed":true,"snapRadiusMM":5.5})",
         .label = "snapPdfMeasurement",
         .call = [bc](const Http& http) {
             // The true becomes "closed" and 5.5 becomes snapRadiusMM. The next row gives no
             // radius and no points: the radius key disappears, while "points":[] and
             // "closed":false are still sent.
             return ignoreValue(PdfPagesApi(http).snapMeasurement(kA, true, kF, 3, bc, 5.5));
         }},
        {.operation = "snapMeasurement without radius",
         .method = "POST",
         .path = kPages + "/snap-measurement",
         .body = R"({"points":[],"closed":false})",
         .label = "snapPdfMeasurement",
         .call = [](const Http& http) { return ignoreValue(PdfPagesApi(http).snapMeasurement(kA, false, kF, 3, {})); }},
    });
}

TEST_F(DrawingClients, CadPreviewFilingTakeoffAndRunClientsOnTheWire) {
    // No kind is set here, but the expected body has "kind":"wall", so that is the default of a
    // filing. The height isn't a top-level key: 2400.5 goes into z together with the basis
    // "person".
    ComponentFiling filing{.pageNumber = 3,
                           .keys = {"k1", "k2"},
                           .name = "Wall A",
                           .mark = "W1",
                           .lineItemIds = {"li1"},
                           .nature = {"wall", "inner", "a", "b"},
                           .heightMM = 2400.5};
    // Shows which fields go out even when empty: keys as [] and nature with four empty strings.
    // The mark, the line item ids and the height object are left out.
    ComponentFiling bare{.pageNumber = 1, .keys = {}, .name = "W"};
    runRows({
        {.operation = "getDrawing",
         .method = "GET",
         .path = "/go-api/assessment-files/" + nastySegment("f-") + "/cad-drawing",
         .label = "getCadDrawing",
         .call = [](const Http& http) { return ignoreValue(CadDrawingsApi(http).getDrawing(kF)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(CadDrawingsApi(http).getDrawing("")); }},
        {.operation = "getPreview",
         .method = "GET",
         .path = kFiles + "/msg-preview",
         .label = "getMsgPreview",
         .call = [](const Http& http) { return ignoreValue(MsgPreviewApi(http).getPreview(kA, kF)); }},
        {.operation = "fileComponents",
         .method = "POST",
         .path = kFiles + "/components",
         .body = R"({"pageNumber":3,"keys":["k1","k2"],"name":"Wall A","kind":"wall","mark":"W1","lineItemIds":["li1"],)"
                 R"("nature":{"element":"wall","side":"inner","from":"a","to":"b"},"z":{"heightMM":2400.5,"basis":"person"}})",
         .label = "fileDrawingComponents",
         .call = [filing](const Http& http) { return ignoreValue(DrawingComponentsApi(http).fileComponents(kA, kF, filing)); }},
        {.operation = "fileComponents bare",
         .method = "POST",
         .path = kFiles + "/components",
         .body = R"({"pageNumber":1,"keys":[],"name":"W","kind":"wall","nature":{"element":"","side":"","from":"","to":""}})",
         .label = "fileDrawingComponents",
         .call = [bare](const Http& http) { return ignoreValue(DrawingComponentsApi(http).fileComponents(kA, kF, bare)); }},
        {.operation = "takeoffTypes",
         .method = "GET",
         .path = kAssessments + "/takeoff-types",
         .label = "listTakeoffTypes",
         .reply = jsonReply(R"({"assessmentId":"a","types":[{"name":"W1","shape":"line"}]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto types = co_await DrawingComponentsApi(http).takeoffTypes(kA);
             EXPECT_EQ(types.types.size(), 1u);
         }},
        {.operation = "takeoff update",
         .method = "POST",
         .path = kAssessments + "/takeoff/update",
         .body = R"({"fileId":")" + kF + R"("})",
         .label = "updateTakeoff",
         .call = [](const Http& http) { return ignoreValue(TakeoffApi(http).update(kA, kF)); }},
        {.operation = "bare run",
         .method = "POST",
         .path = "/go-api/assessment/" + nastySegment("as-") + "/run",
         .body = R"({"request_id":"req-1"})",
         .label = "runAssessmentInChat",
         .reply = jsonReply(R"({"session_id":"s1"})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // With an empty prompt, no kind and immediate delivery, the body shrinks to the
             // request id. No trigger is sent for an immediate run, and since the reply has no
             // trigger_id the run counts as not scheduled.
             auto run = co_await AgentService(http).runAssessmentInChat(
                 kA, std::nullopt, {.customPrompt = "", .delivery = vondi::ChatDeliveryImmediate{}, .requestId = "req-1"});
             EXPECT_EQ(run.sessionId, "s1");
             EXPECT_FALSE(run.isScheduled());
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AgentService(http).runAssessmentInChat("", std::nullopt)); }},
        {.operation = "delayed run",
         .method = "POST",
         .path = "/go-api/assessment/" + nastySegment("as-") + "/run",
         .body = R"({"category":"roof","customPrompt":"p","kind":"summary","fileId":"f1","request_id":"req-2",)"
                 R"("trigger":{"type":"delay","delay":{"value":10,"unit":"minutes"}}})",
         .label = "runAssessmentInChat",
         .reply = jsonReply(R"({"session_id":"s1","trigger_id":"t1"})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The same endpoint with the options filled in. The delay of 10 minutes becomes a
             // trigger object of type "delay" with a value and a unit, and the trigger_id "t1" in
             // the reply makes isScheduled true.
             auto run = co_await AgentService(http).runAssessmentInChat(
                 kA, "summary",
                 {.category = "roof",
                  .customPrompt = "p",
                  .fileId = "f1",
                  .delivery = vondi::ChatDeliveryDelay{{10, vondi::AgentTriggerDelayUnit::minutes}},
                  .requestId = "req-2"});
             EXPECT_TRUE(run.isScheduled());
         }},
        {.operation = "summary",
         .method = "GET",
         .path = "/go-api/assessment/" + nastySegment("as-") + "/summary",
         .label = "getAssessmentSummary",
         .reply = jsonReply(R"({"summary":"x"})"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto summary = co_await fetchAssessmentSummary(http, kA);
             EXPECT_TRUE(summary && summary->summary == "x");
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(fetchAssessmentSummary(http, "")); }},
    });
}


// Time-outs ---------------------------------------------------------------------

struct TimedFailure {
    // Requests made by this one call, retries included. Earlier cases leave their requests in the
    // backend's log, so the count is a difference and not the size of the log.
    std::size_t requests = 0;
    // Time on the test clock from the start of the call to its end, not real elapsed time.
    engine::Duration failedAt{};
    // Stays false both when the call is still pending after the loop and when it succeeds, so a
    // call without a time limit shows up as a failed expectation.
    bool failed = false;
};

class DrawingClientTimeouts : public ApiTableTest {
protected:
    // Runs the call against a backend that never answers, letting virtual
    // time pass one due timer at a time, until the call fails.
    TimedFailure runToFailure(const std::function<engine::Future<void>()>& call) {
        answerAll(Reply::never());
        // Taken before the call starts, because the call may send its first request at once. The
        // start time on the next line is read early for the same reason.
        const std::size_t before = backend.requests().size();
        const auto start = clock->monotonicNow();
        auto future = call();
        std::size_t seen = before;
        // The step limit ends the loop for a call that never gives up. Three attempts with two
        // waits between them need about five timers, so 20 leaves ample room. A call with more
        // retries than that would need a higher limit.
        for (int step = 0; step < 20 && !future.isDone(); ++step) {
            // An attempt reaches the backend before its time passes; a retry
            // wait sends nothing, so it is not waited for long.
            testing_support::pumpUntil([&] { return future.isDone() || backend.requests().size() > seen; }, 150ms);
            // Remembers how many requests have arrived, so the next step waits for a newer one.
            // Without this update the wait would end at once on an old request, and the clock
            // could move before the new attempt had reached the backend.
            seen = backend.requests().size();
            testing_support::pumpUntilIdle();
            if (future.isDone()) break;
            // Moves the clock exactly to the next due timer and no further. A larger jump would
            // add the surplus to failedAt, and could fire an attempt's limit and the following
            // retry wait in one go. With no timer due, the clock stays put and the loop just pumps
            // again.
            if (const auto due = clock->nextDue()) clock->advance(*due - clock->monotonicNow());
        }
        // The last timer may have fired while its effects are still on their way through the loop.
        // This gives the future a bounded time to finish before the result is read.
        testing_support::pumpUntil([&] { return future.isDone(); }, 1s);
        TimedFailure out;
        out.requests = backend.requests().size() - before;
        out.failedAt = clock->monotonicNow() - start;
        // A successful end is not a failure, and hasError is asked only once the future is done.
        out.failed = future.isDone() && future.hasError();
        // The error has been reduced to a flag above, so nothing later will take it from the
        // future.
        future.ignoreError();
        return out;
    }
};

// Checks the limit and the number of attempts together. The calls expected to take one request
// must not be repeated after a time-out. The two with three requests end at 183 s and 93 s, which
// fits three attempts of 60 s and of 30 s with 3 s of waiting in between.
TEST_F(DrawingClientTimeouts, EachCallGivesUpAtItsOwnLimit) {
    const Polyline two = {{0.25, 0.5}, {0.75, 0.5}};
    struct Case {
        const char* name;
        std::size_t requests;
        // Total time until the caller sees the failure. For a call that is retried this covers the
        // attempts and the waits between them, not the limit of one attempt.
        engine::Duration failsAt;
        std::function<engine::Future<void>()> call;
    };
    // The lambdas capture by reference, which holds because they run inside this test while the
    // fixture and the local polyline still exist. When a client's limit changes, its row here must
    // change with it.
    const std::vector<Case> cases = {
        {"readPdfSheetScale", 3, 183s, [&] { return ignoreValue(PdfPagesApi(http).sheetScale("a", "f", 1)); }},
        {"tracePdfRegion", 1, 60s, [&] { return ignoreValue(PdfPagesApi(http).traceRegion("a", {}, "f", 1)); }},
        {"combinePdfRegions", 1, 60s, [&] { return ignoreValue(PdfPagesApi(http).combineRegions("a", false, "f", 1, {})); }},
        {"countPdfSymbols", 1, 60s, [&] { return ignoreValue(PdfPagesApi(http).countSymbols("a", "f", 1, {})); }},
        {"framePdfPage", 1, 60s, [&] { return ignoreValue(PdfPagesApi(http).readFrame("a", "f", 1, {})); }},
        {"outlinePdfCorners", 1, 60s, [&] { return ignoreValue(PdfPagesApi(http).outlineFromCorners("a", two, "f", 1, 0)); }},
        {"snapPdfMeasurement", 1, 60s, [&] { return ignoreValue(PdfPagesApi(http).snapMeasurement("a", false, "f", 1, two)); }},
        {"getPageCandidates", 1, 180s, [&] { return ignoreValue(PdfPagesApi(http).pageCandidates("a", "f", 1)); }},
        {"segmentPdfPage", 1, 180s, [&] { return ignoreValue(PdfPagesApi(http).segmentPage("a", "f", 1)); }},
        {"exportTakeoffReport", 1, 240s, [&] { return ignoreValue(AssessmentFilesApi(http).exportTakeoffReport("a", "f")); }},
        {"extractScale", 1, 120s,
         [&] { return ignoreValue(ScaleExtractionService().extractScale("user-token", "a", "f", 1)); }},
        {"getPdfPage (default)", 3, 93s, [&] { return ignoreValue(PdfPagesApi(http).getById("p1")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimedFailure outcome = runToFailure(c.call);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.requests, c.requests);
        // The cast to whole seconds cuts off the fraction, so an end at 60.4 s still matches 60 s.
        // The comparison won't notice a shift of less than a second within the same whole second.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(outcome.failedAt), c.failsAt);
        // The backend still holds the requests it never answered. They are dropped and the loop is
        // drained here, so that nothing left over from this case can end or be counted during the
        // next one.
        backend.releasePending(Reply::drop());
        testing_support::pumpUntilIdle();
    }
}

// Run dispatch ------------------------------------------------------------------

class RunDispatch : public ApiTableTest {
protected:
    // Held by shared pointer because the route installed in SetUp copies the pointer and reads the
    // same queue later. Tests must refill it with "*script = ..."; giving the member a new pointer
    // would leave the route reading the old queue.
    std::shared_ptr<std::deque<Reply>> script = std::make_shared<std::deque<Reply>>();
    // A logging service of its own for the test, so the records counted below come from this
    // test's buffer.
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    // The instance that was active before SetUp, kept so that TearDown can put it back.
    std::shared_ptr<vondi::AppLoggingService> previousLogs;

    void SetUp() override {
        // Ahead of the table's catch-all route: one scripted reply per request.
        backend.on("POST", "/go-api/assessment/*", [script = script](const LoggedRequest&) {
            // A request beyond the script gets a 500 with its own text instead of waiting for an
            // answer, so an unplanned repeat turns into an error the test can see.
            if (script->empty()) return Reply::json(500, {{"error", "unscripted"}});
            Reply next = script->front();
            script->pop_front();
            return next;
        });
        ApiTableTest::SetUp();
        // The swap returns the instance that was active until now. It has to happen before the
        // service under test logs anything, or those records would go to the old instance and be
        // missing from the counts.
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    void TearDown() override {
        // The global instance is restored before the base fixture is taken down, the reverse of
        // the order in SetUp. Otherwise later tests would go on logging into this fixture's
        // service.
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        ApiTableTest::TearDown();
    }
    // Counts the log records that report an API error. The total grows over a whole test, so tests
    // with several failures compare it with a value taken beforehand.
    std::size_t errorHandlerRecords() const {
        std::size_t n = 0;
        for (const Json& record : logs->bufferedRecords()) {
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // prefix test. "API Error: x" adds 1; a record with the text further in, or without a
            // context, adds 0.
            n += record.value("context", "").rfind("API Error: ", 0) == 0;
        }
        return n;
    }
    // Returns the first record whose message is exactly equal, or nothing. A message that differs
    // in one character counts as not logged.
    std::optional<Json> logged(const std::string& message) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "") == message) return record;
        }
        return std::nullopt;
    }
    // The index counts from the first request of the test. An index past the end and a body that
    // isn't JSON both throw, so a missing request can't pass as an empty body.
    Json sentBody(std::size_t index) const { return Json::parse(backend.requests().at(index).body); }
};

// A run that should wait for indexing gets a 409 because indexing is already done. The service
// must then send it again without the trigger, and the caller sees just the successful second
// reply.
TEST_F(RunDispatch, AFileIndexRunAlreadyFinishedStartsAtOnceUnderTheSameId) {
    *script = {Reply::json(409, {{"error", "File indexing already finished"}}),
               Reply::json(200, {{"session_id", "s1"}, {"trigger_id", ""}})};
    auto run = runUntilComplete(AgentService(http).runAssessmentInChat(
        "a1", std::nullopt, {.delivery = vondi::ChatDeliverySelection{vondi::ChatDeliveryFileIndex{}}}));
    EXPECT_EQ(run.sessionId, "s1");
    EXPECT_FALSE(run.isScheduled());
    ASSERT_EQ(backend.requests().size(), 2u);
    const Json first = sentBody(0);
    const Json second = sentBody(1);
    EXPECT_EQ(first["trigger"], Json::object({{"type", "assessment_file_index_finished"}}));
    EXPECT_FALSE(second.contains("trigger"));
    // The options gave no request id, so the service made one of 22 characters. The repeat must
    // carry the same id, which marks both requests as one run; a fresh id would make the second
    // look like a new run.
    const std::string id = first["request_id"].get<std::string>();
    EXPECT_EQ(second["request_id"].get<std::string>(), id);
    EXPECT_EQ(id.size(), 22u);
    EXPECT_TRUE(logged("Assessment run: file indexing already finished, starting now"));
    const auto dispatched = logged("Assessment run in chat dispatched");
    ASSERT_TRUE(dispatched);
    EXPECT_EQ(dispatched->value("scheduled", ""), "false");
    // The fallback "absent" tells a missing field from an empty one. The reply's trigger_id was
    // "", and the log must hold that empty text. The scheduled flag above is likewise logged as
    // the text "false", not as a boolean.
    EXPECT_EQ(dispatched->value("triggerId", "absent"), "");
    // The first 409 is part of the normal course here, so it must not reach the error log.
    EXPECT_EQ(errorHandlerRecords(), 0u);
}

// Two reads from one container give the same service object, while a second container builds
// another, even with the same http client in both.
TEST_F(RunDispatch, OneServicePerContainerOnItsHttpClient) {
    engine::ProviderContainer container({.overrides = {vondi::httpClientProvider.overrideWithValue(http)}});
    auto service = runUntilComplete(container.read(agentServiceProvider.future()));
    ASSERT_TRUE(service);
    EXPECT_EQ(runUntilComplete(container.read(agentServiceProvider.future())), service);
    engine::ProviderContainer other({.overrides = {vondi::httpClientProvider.overrideWithValue(http)}});
    EXPECT_NE(runUntilComplete(other.read(agentServiceProvider.future())), service);

    *script = {Reply::json(200, {{"session_id", "s1"}})};
    // Runs a real call through the service from the container. That the request arrives at this
    // backend shows that the service uses the overridden client.
    EXPECT_EQ(runUntilComplete(service->runAssessmentInChat("a1", "summary")).sessionId, "s1");
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(sentBody(0).value("kind", ""), "summary");
}

// The second attempt needs both a file-index delivery and a 409 that says indexing has finished.
// These cases each miss a part of that, so the error goes to the caller after one request and is
// logged once.
TEST_F(RunDispatch, Other409sFailOnceReported) {
    struct Case {
        const char* name;
        Reply reply;
        std::optional<vondi::ChatDeliverySelection> delivery;
    };
    // In order: the right delivery with another message, the right message with a delayed
    // delivery, and a plain-text reply with no delivery. The delayed case matters because dropping
    // its trigger would start the run at once instead of after 5 seconds.
    const std::vector<Case> cases = {
        {"another 409 message", Reply::json(409, {{"error", "Run already queued"}}), vondi::ChatDeliveryFileIndex{}},
        {"a delayed run with that 409", Reply::json(409, {{"error", "File indexing already finished"}}),
         vondi::ChatDeliveryDelay{{5, vondi::AgentTriggerDelayUnit::seconds}}},
        {"a plain-text 409", Reply::text(409, "already finished"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counters are read anew for each case, since requests and log records pile up over
        // the loop.
        const std::size_t before = backend.requests().size();
        const std::size_t reported = errorHandlerRecords();
        *script = {c.reply};
        EXPECT_THROW(runUntilComplete(AgentService(http).runAssessmentInChat("a1", std::nullopt, {.delivery = c.delivery})),
                     vondi::ApiError);
        EXPECT_EQ(backend.requests().size(), before + 1) << "not sent again";
        EXPECT_EQ(errorHandlerRecords(), reported + 1);
    }
    // The second attempt failing is reported once too.
    *script = {Reply::json(409, {{"error", "already finished"}}), Reply::json(500, {{"error", "down"}})};
    const std::size_t reported = errorHandlerRecords();
    // The ServerError comes from the second scripted reply, which proves that a second request was
    // sent. The first reply says just "already finished", so the service doesn't insist on the
    // full sentence used in the test above. The swallowed 409 isn't logged, hence one new record
    // and not two.
    EXPECT_THROW(runUntilComplete(AgentService(http).runAssessmentInChat(
                     "a1", std::nullopt, {.delivery = vondi::ChatDeliverySelection{vondi::ChatDeliveryFileIndex{}}})),
                 vondi::ServerError);
    EXPECT_EQ(errorHandlerRecords(), reported + 1);
    // A reply without a text session id is a failure, reported as well.
    *script = {Reply::json(200, {{"session_id", 5}})};
    // A 200 reply can fail too: the session id is the number 5, and it isn't converted to text.
    // The expected count is +2 because it is measured from before the failure above.
    EXPECT_THROW(runUntilComplete(AgentService(http).runAssessmentInChat("a1", std::nullopt)), vondi::TypeError);
    EXPECT_EQ(errorHandlerRecords(), reported + 2);
}

// Empty results -----------------------------------------------------------------

TEST_F(DrawingClients, APageByNumberMissingGivesNoneButForbiddenFails) {
    PdfPagesApi pages(http);
    // Five ways for the backend to say that there is no page: a 404, an object without the key, an
    // empty page, a null page and an empty body. They all give the same empty result and no
    // exception.
    for (Reply reply : {Reply::json(404, {{"error", "none"}}), jsonText("{}"), jsonText(R"({"page":{}})"),
                        jsonText(R"({"page":null})"), Reply::empty(200)}) {
        answerAll(reply);
        EXPECT_EQ(runUntilComplete(pages.getByPageNumber("a", "f", 1)), std::nullopt);
    }
    // A 403 must stay an error. If it were treated like the 404, a user without access would be
    // told that the page doesn't exist.
    answerAll(Reply::json(403, {{"error", "not yours"}}));
    EXPECT_THROW(runUntilComplete(pages.getByPageNumber("a", "f", 1)), vondi::AuthorizationError);
    // A page of the wrong type is a broken reply, not a missing page, so it throws where null and
    // {} above do not.
    answerAll(jsonText(R"({"page":"p1"})"));
    EXPECT_THROW(runUntilComplete(pages.getByPageNumber("a", "f", 1)), vondi::TypeError);
}

// Reply decoding ----------------------------------------------------------------

TEST(DrawingToolReplies, DecodingEdgeCases) {
    auto summary = [](const char* page) { return PdfPageSummary::fromJson(Json::parse(page)); };
    // The detail fields come under keys with the "PDFPage." prefix, while uid has none. The
    // results flag is true because the list has an entry, even though that entry is an empty
    // object; the next sample has an empty list and gives false.
    auto s = summary(R"({"uid":"p1","PDFPage.scaleDenominator":100,"PDFPage.paperFormat":"A1",
                         "PDFPage.imageMeasurementResults":[{}]})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->scaleDenominator, 100.0);
    EXPECT_EQ(s->paperFormat, "A1");
    EXPECT_TRUE(s->hasImageMeasurementResults);
    s = summary(R"({"uid":"p1","scaleDenominator":100,"PDFPage.imageMeasurementResults":[]})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->scaleDenominator, std::nullopt) << "only the prefixed keys count";
    EXPECT_FALSE(s->hasImageMeasurementResults);
    // Without a uid there is no summary at all, rather than one with an empty id.
    EXPECT_EQ(summary(R"({"uid":null})"), std::nullopt);

    // Real numbers are cut towards zero, so 2.9 becomes 2 and not 3. A missing value becomes -1,
    // which keeps "nothing picked" apart from index 0.
    auto symbols = vondi::SymbolCountResult::fromJson(Json::parse(R"({"picked":2.9})"));
    EXPECT_EQ(symbols.picked, 2);
    EXPECT_EQ(vondi::SymbolCountResult::fromJson(Json::object()).picked, -1);

    // A null nearestKey means that nothing was near, and the bare number among the points is
    // skipped. The failure table below shows the limit of this leniency: a nearestKey object
    // without its key throws.
    auto snap = SnappedMeasurement::fromJson(Json::parse(R"({"nearestKey":null,"points":[1,{"kind":"vertex"}]})"));
    EXPECT_FALSE(snap.nearestKey);
    ASSERT_EQ(snap.points.size(), 1u);
    EXPECT_EQ(snap.points[0].kind, SnapKind::vertex);

    // One region survives because the leading 3 isn't an object. Of its holes the ring with two
    // points is dropped and the one with three is kept; empty point objects still count as points.
    // The text "x" among the directions is dropped, leaving 45.
    auto traced = TracedRegionResult::fromJson(
        Json::parse(R"({"regions":[3,{"points":[{"x":0.5}],"holes":[[{},{}],[{},{},{}]],"covering":{"kind":"tile",
        "directions":[45,"x"]}}]})"));
    ASSERT_EQ(traced.regions.size(), 1u);
    EXPECT_EQ(traced.regions[0].holes.size(), 1u) << "rings of two points are dropped";
    ASSERT_TRUE(traced.regions[0].covering);
    EXPECT_EQ(traced.regions[0].covering->directions, std::vector<double>{45});

    // Only a real boolean counts: the text "true" reads as false.
    EXPECT_EQ(SheetScale::fromJson(Json::parse(R"({"found":"true"})")).found, false);
    EXPECT_EQ(SheetScale::fromJson(Json::object()).paperFormat, "Unknown");
    EXPECT_EQ(PageFrame::fromJson(Json::parse(R"({"picked":1.7})")).picked, 1);

    // The strict side of the same decoders. A missing id or key, or a value of the wrong type in
    // these places, must throw instead of being skipped. Note that a number in a sheet's regions
    // fails, while a number in a traced result's regions is passed over.
    const struct {
        const char* name;
        std::function<void()> read;
        Outcome expected;
    } failures[] = {
        {"nearest without key", [] { SnappedMeasurement::fromJson(Json::parse(R"({"nearestKey":{"kind":"wall","offsetMM":1}})")); },
         Outcome::typeError},
        {"candidates without pageNumber", [] { DrawingCandidatesResult::fromJson(Json::object()); }, Outcome::typeError},
        {"candidate without id", [] { DrawingCandidatesResult::fromJson(Json::parse(R"({"pageNumber":1,"candidates":[{"kind":"wall"}]})")); },
         Outcome::typeError},
        {"malformed covering among coverings", [] { TracedRegionResult::fromJson(Json::parse(R"({"coverings":[{"areaM2":"x"}]})")); },
         Outcome::typeError},
        {"sheet region not an object", [] { SheetScale::fromJson(Json::parse(R"({"regions":[1]})")); }, Outcome::typeError},
        {"frame run sharing ink with a text", [] { PageFrame::fromJson(Json::parse(R"({"runs":[{"shares_ink_with":["a"]}]})")); },
         Outcome::typeError},
        {"source candidate without its candidate",
         [] {
             SnappedMeasurement::fromJson(Json::parse(R"({"nearestKey":{"key":"k","kind":"wall","offsetMM":1,
                 "sourceCandidate":{"fileUID":"f","geometryVersion":"v","geometryStamp":"s"}}})"));
         },
         Outcome::typeError},
    };
    // The case name is added to the message, since the line number is the same for the whole
    // table.
    for (const auto& f : failures) EXPECT_EQ(outcomeOf(f.read), f.expected) << f.name;
}

TEST(AssessmentFileReplies, DecodingEdgeCases) {
    auto files = AssessmentFilesData::fromJson(Json::object());
    EXPECT_TRUE(files.isEmpty());

    // The sample mixes usable, blank and wrong entries in all three lists, and the checks below
    // follow them in order.
    auto edit = ComponentSectionEditResult::fromJson(Json::parse(
        R"({"notRederived":[{"item":"  "},{"measurementUid":"m1"},{},{"item":" a "},5,{"item":7,"measurementUid":"m2"}],"skippedOverrides":["x",1],
            "rederived":[{"kind":"LINE_ITEM","status":"UPDATED"},{"kind":"LINE_ITEM","status":"LOCKED"},
            {"kind":"DERIVED_MEASUREMENT","status":"UPDATED"},7]})"));
    // A non-blank text item is kept as it is, spaces included: " a " stays " a ". Otherwise the
    // measurementUid is used, and without one the entry becomes "". So "  " and {} both give "",
    // the numeric item 7 falls back to "m2", and the bare 5 is skipped.
    EXPECT_EQ(edit.notRederived, (std::vector<std::string>{"", "m1", "", " a ", "m2"}));
    EXPECT_EQ(edit.skippedOverrides, std::vector<std::string>{"x"});
    // Two entries have the status UPDATED, a line item and a derived measurement, yet both
    // counters give 1. Neither counts the two kinds together, and the locked line item appears
    // only in its own counter.
    EXPECT_EQ(edit.rowsMoved(), 1);
    EXPECT_EQ(edit.lineItemsMoved(), 1);
    EXPECT_EQ(edit.lineItemsLocked(), 1);

    const TakeoffSectionLayer gib{.material = "Gib", .thicknessMm = 10.5};
    EXPECT_EQ(gib.toJson().dump(),
              R"({"material":"Gib","thickness_mm":10.5,"basis":""})");

    // Works on a manifest already in memory, so the choice of a face can be checked without a
    // request. The mark is m1 in every sample.
    auto face = [](const char* manifest) { return AssessmentFilesApi::faceForMark(Json::parse(manifest), "m1"); };
    // The link's guid is the number 7 and the face's is the text "7". They are not matched, since
    // a guid must be text.
    EXPECT_FALSE(face(R"({"links":[{"markId":"m1","guid":7}],"faces":[{"guid":"7","totalM2":1}]})"));
    // Mark m1 has two links, g2 first, but the faces list starts with g1. The result is g1's area
    // of 1, so the order of the faces decides and not that of the links. The provisional value
    // "yes" isn't a boolean and reads as false.
    auto first = face(R"({"links":[{"markId":"m1","guid":"g2"},{"markId":"m1","guid":"g1"}],
        "faces":[{"guid":"g1","totalM2":1,"provisional":"yes"},{"guid":"g2","totalM2":2,"provisional":true}]})");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->totalM2, 1.0) << "the first face in list order";
    EXPECT_FALSE(first->provisional);
    // A face without an area is treated as no face, not as one with an area of zero.
    EXPECT_FALSE(face(R"({"links":[{"markId":"m1","guid":"g1"}],"faces":[{"guid":"g1"}]})"));
    EXPECT_FALSE(face(R"({})"));
    // An area of 0 is a valid face. Of the three openings just the one with a numeric area is
    // kept.
    EXPECT_TRUE(TwinFace::fromEvent(Json::parse(R"({"totalM2":0,"openings":[{"areaM2":1.5},{"areaM2":"x"},2]})")));
    EXPECT_EQ(TwinFace::fromEvent(Json::parse(R"({"totalM2":0,"openings":[{"areaM2":1.5},{"areaM2":"x"},2]})"))->openings.size(), 1u);

    EXPECT_EQ(outcomeOf([] { TakeoffReportResult::fromJson(Json::parse(R"({"name":"x"})")); }), Outcome::typeError);
    // isEmpty is true here although the schedule has a layer with a mark in it, so it can't be
    // used to ask whether there are layers. Page 2.7 is cut to 2, and the number in the section's
    // layer list is skipped.
    auto schedule = TakeoffSchedule::fromJson(Json::parse(
        R"({"layers":[{"name":"Walls","marks":[{"id":"m","component":{"section":{"layers":[1,{"material":"Gib"}]}}}]}],"pages":[1,2.7]})"));
    EXPECT_TRUE(schedule.isEmpty());
    EXPECT_EQ(schedule.pages, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(schedule.layers.at(0).marks.at(0).component->section->layers.size(), 1u);
}

// Decoding needs no backend, but the fixture is used because the drawing's URL is built on the
// backend's base address.
TEST_F(DrawingClients, CadPreviewAndTakeoffUpdateDecoding) {
    auto cad = CadDrawing::fromJson(Json::object());
    EXPECT_TRUE(cad.id.empty() && cad.dxfPath.empty() && cad.sheets.empty() && cad.layers.empty());
    EXPECT_EQ(cad.dxfBytes, 0);
    EXPECT_EQ(cad.dxfUrl(), backend.baseUrl() + "/go-api");

    // The path from the reply is reduced to clean segments under the API root. In
    // "/cad/../../x/./y.dxf?sig=1#z" the dot segments are removed, not applied, and the query and
    // fragment are cut off, giving cad/x/y.dxf. A foreign host is discarded, and %2F stays
    // encoded, so it doesn't become a separator.
    const struct {
        const char* dxfPath;
        std::string url;
    } paths[] = {
        {"/cad/f1/drawing.dxf", backend.baseUrl() + "/go-api/cad/f1/drawing.dxf"},
        {"/cad/../../x/./y.dxf?sig=1#z", backend.baseUrl() + "/go-api/cad/x/y.dxf"},
        {"https://elsewhere.example/cad/a%2Fb.dxf", backend.baseUrl() + "/go-api/cad/a%2Fb.dxf"},
        {"//elsewhere.example/z.dxf", backend.baseUrl() + "/go-api/z.dxf"},
        {"/..", backend.baseUrl() + "/go-api"},
    };
    for (const auto& p : paths) {
        cad.dxfPath = p.dxfPath;
        EXPECT_EQ(cad.dxfUrl(), p.url) << p.dxfPath;
    }

    // Text entries of frozenLayers are kept and the number is dropped. The exact dump also fixes
    // the key order and writes missing measures as 0.0. If the list was absent on reading, as in
    // the check after it, it is absent on writing too.
    auto sheet = CadDrawingSheet::fromJson(Json::parse(R"({"page":2,"frozenLayers":["a",1]})"));
    EXPECT_EQ(sheet.toJson().dump(),
              R"({"page":2,"name":"","centerX":0.0,"centerY":0.0,"viewWidth":0.0,"viewHeight":0.0,"frozenLayers":["a"]})");
    EXPECT_FALSE(CadDrawingSheet::fromJson(Json::object()).toJson().contains("frozenLayers"));
    // The two flags have opposite defaults: a layer plots unless told otherwise and is unlocked
    // unless told otherwise.
    auto layer = CadDrawingLayer::fromJson(Json::object());
    EXPECT_TRUE(layer.plots);
    EXPECT_FALSE(layer.locked);

    // Attachments of the wrong type read as an empty list, and a missing body format means not
    // markdown.
    auto preview = MsgPreview::fromJson(Json::parse(R"({"attachments":"none"})"));
    EXPECT_FALSE(preview.isMarkdown());
    EXPECT_TRUE(preview.attachments.empty());
    preview = MsgPreview::fromJson(Json::parse(R"({"bodyFormat":"markdown","attachments":[1,{"name":"a.pdf"}]})"));
    EXPECT_TRUE(preview.isMarkdown());
    ASSERT_EQ(preview.attachments.size(), 1u);
    // A missing size becomes 0, but a size of 1.5 is a type error in the table below, not cut to 1
    // as other numbers in this file are.
    EXPECT_EQ(preview.attachments[0].size, 0);

    // Null means that nothing was sent, so the field is empty. An empty list in its place is a
    // type error, as the table below checks.
    EXPECT_FALSE(TakeoffUpdateResult::fromJson(Json::parse(R"({"sentToOxa":null})")).sentToOxa);
    auto update = TakeoffUpdateResult::fromJson(
        Json::parse(R"({"sentToOxa":{"markIds":["m1",2]},"changes":[{"name":"Stud","before":2,"after":3.5},"x"],"unchanged":4})"));
    EXPECT_EQ(update.sentToOxa->markIds, std::vector<std::string>{"m1"});
    ASSERT_EQ(update.changes.size(), 1u);
    EXPECT_EQ(update.changes[0].after, 3.5);
    EXPECT_EQ(update.unchanged, 4);

    // Replies that must be refused as a whole. A number in "filed" fails here, whereas a stray
    // text in "changes" above is skipped, so the lists don't share one rule.
    const struct {
        const char* name;
        std::function<void()> read;
    } typeErrors[] = {
        {"types without assessmentId", [] { TakeoffTypes::fromJson(Json::parse(R"({"types":[]})")); }},
        {"type without shape", [] { TakeoffTypes::fromJson(Json::parse(R"({"assessmentId":"a","types":[{"name":"W"}]})")); }},
        {"filed holding a number", [] { ComponentFilingResult::fromJson(Json::parse(R"({"filed":[1]})")); }},
        {"filed without componentId", [] { ComponentFilingResult::fromJson(Json::parse(R"({"filed":[{"key":"k","name":"n"}]})")); }},
        {"attachment size a real", [] { MsgPreview::fromJson(Json::parse(R"({"attachments":[{"size":1.5}]})")); }},
        {"sentToOxa a list", [] { TakeoffUpdateResult::fromJson(Json::parse(R"({"sentToOxa":[]})")); }},
    };
    for (const auto& t : typeErrors) EXPECT_EQ(outcomeOf(t.read), Outcome::typeError) << t.name;
}

TEST(AssessmentSummaryReplies, DecodingEdgeCases) {
    // Kept as JSON text because it is spliced into a larger body below, where it has to be
    // accepted as a valid document.
    const std::string document =
        R"({"version":1,"surface":"lineItem.details","widgetApiVersion":2,"compilerVersion":"c1","source":"<Card/>",)"
        R"("compiledBlob":"Y29tcGlsZWQgY29tcG9uZW50IGxpYnJhcnk=",)"
        R"("compiledSHA256":"532e2f52d1e7a470a5933d363641205055ca2964f91abb1a015805890a3b2379",)"
        R"("bindings":[],"events":[],"widgets":["w"]})";
    // Builds a reply from status and body alone, so the cases below depend on nothing else, such
    // as headers.
    auto read = [&](int status, const std::string& body) {
        vondi::HttpResponse reply;
        reply.statusCode = status;
        reply.body = body;
        return AssessmentSummaryResponse::fromReply(reply);
    };
    // An empty body is fine with status 204, where it means no summary. The same empty body with
    // status 200 is a format error, checked at the end of this test.
    EXPECT_EQ(read(204, ""), std::nullopt);
    EXPECT_EQ(read(200, "{}"), std::nullopt);
    EXPECT_EQ(read(200, R"({"summary":null})"), std::nullopt);
    auto only = read(200, R"({"summary":"x"})");
    ASSERT_TRUE(only);
    EXPECT_FALSE(only->document || only->data || only->htmlRenderPayload || only->updatedAt);

    // The data is taken from inside rfwPayload, so the caller gets {"a":1} without the wrapper.
    // The document and the render payload are put in as objects, not as quoted text.
    auto both = read(200, R"({"summary":"x","rfwPayload":{"data":{"a":1}},"document":)" + document +
                              R"(,"htmlRenderPayload":)" + quillory::render_testing::summaryPayloadJson().dump() +
                              R"(,"updatedAt":"2026-03-01T23:30:00Z","contentFormat":"md"})");
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->document);
    EXPECT_EQ(both->data, Json::object({{"a", 1}}));
    EXPECT_TRUE(both->htmlRenderPayload);
    EXPECT_TRUE(both->updatedAt);
    EXPECT_EQ(both->contentFormat, "md");

    // The document and the date are extras: when either can't be read it is left empty and the
    // summary text is still delivered.
    auto broken = read(200, R"({"summary":"x","document":"{not json","updatedAt":"yesterday"})");
    ASSERT_TRUE(broken) << "a malformed document still gives the summary";
    EXPECT_FALSE(broken->document);
    EXPECT_FALSE(broken->updatedAt);

    // The render payload isn't forgiven in the same way. A malformed one makes the whole reply
    // fail, as do a numeric summary and a numeric bodySHA256.
    EXPECT_THROW(read(200, R"({"summary":"x","htmlRenderPayload":{"html":"","script":"x"}})"), vondi::FormatException);
    EXPECT_THROW(read(200, ""), vondi::FormatException);
    EXPECT_THROW(read(200, R"({"summary":3})"), vondi::TypeError);
    EXPECT_THROW(read(200, R"({"summary":"x","bodySHA256":1})"), vondi::TypeError);
}

// Scale extraction --------------------------------------------------------------

TEST_F(DrawingClients, ScaleExtractionSendsItsOwnBareRequest) {
    ScaleExtractionService scales;
    // The shared client holds a sticky cookie for the REST origin; the raw call must not carry it.
    answerAll(Reply::json(200, Json::object()).withHeader("Set-Cookie", "AWSALB=sticky; Path=/"));
    // This call goes through the shared client so that it receives the cookie. It must come before
    // the extraction, or the check for a missing Cookie header would pass without proving
    // anything.
    runUntilComplete(AssessmentFilesApi(http).getFile("f"));

    answerAll(jsonText(R"({"success":true,"scale_denominator":100,"paper_format":"A1","description":"1:100 @ A1"})"));
    auto result = runUntilComplete(scales.extractScale("user-token", kA, kF, 2));
    EXPECT_EQ(result.scaleDenominator, 100.0);
    EXPECT_EQ(result.paperFormat, "A1");
    const LoggedRequest& request = lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/go-api/assessment/" + nastySegment("as-") + "/file/" + nastySegment("f-") +
                                "/page/2/extract-scale");
    // The token given to the call is sent as the bearer token. The request has no body, and
    // accordingly no Content-Type header.
    EXPECT_EQ(request.header("Authorization"), "Bearer user-token");
    EXPECT_FALSE(request.header("Content-Type"));
    EXPECT_FALSE(request.header("Cookie"));
    EXPECT_EQ(request.body, "");

    // With success alone the other fields take defaults: 0 for the scale, "Unknown" for the paper
    // format and an empty description. A scale of 0 therefore means that none was reported, and
    // callers mustn't divide by it.
    answerAll(jsonText(R"({"success":true})"));
    result = runUntilComplete(scales.extractScale("t", "a", "f", 1));
    EXPECT_EQ(result.scaleDenominator, 0.0);
    EXPECT_EQ(result.paperFormat, "Unknown");
    EXPECT_EQ(result.description, "");

    // Success must be the boolean true; the text "true" is refused like false. The backend's own
    // error text is preferred over the general message, and for a failed status the message holds
    // the code and the unchanged body.
    const struct {
        const char* name;
        Reply reply;
        std::string message;
    } refusals[] = {
        {"success false", jsonText(R"({"success":false})"), "Scale extraction failed"},
        {"success as text", jsonText(R"({"success":"true"})"), "Scale extraction failed"},
        {"error text", jsonText(R"({"success":false,"error":"No scale bar"})"), "No scale bar"},
        {"server error", Reply::text(500, "boom <html>"), "Scale extraction failed: 500 - boom <html>"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        answerAll(r.reply);
        const std::size_t before = backend.requests().size();
        // Written as try and catch because the message is checked as well as the type. Comparing
        // the whole message also shows that the token isn't part of it.
        try {
            runUntilComplete(scales.extractScale("secret-token", "a", "f", 1));
            // Without this line a call that succeeded by mistake would pass unnoticed, since the
            // check sits in the catch block.
            ADD_FAILURE() << "succeeded";
        } catch (const ScaleExtractionException& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
        EXPECT_EQ(backend.requests().size(), before + 1) << "never retried";
    }

    // A body that is JSON but not an object is a format error and not a ScaleExtractionException,
    // so callers that catch just the latter won't see it.
    answerAll(jsonText("[1]"));
    EXPECT_THROW(runUntilComplete(scales.extractScale("t", "a", "f", 1)), vondi::FormatException);
    const std::size_t before = backend.requests().size();
    EXPECT_THROW(runUntilComplete(scales.extractScale("", "a", "f", 1)), vondi::ArgumentError);
    EXPECT_EQ(backend.requests().size(), before) << "an empty token sends nothing";
}

}  // namespace drawing_clients_test
