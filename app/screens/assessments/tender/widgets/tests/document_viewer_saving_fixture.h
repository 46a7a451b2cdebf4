/*
 * Puts a real viewer in a window, lets a test edit through it, and shows what reached the backend,
 * the toasts and the log. A test fills pages and the reply switches, calls open() and measure(),
 * edits through editor(), then lets save() run the timer. The handlers read those members as a
 * request arrives, so an answer can change between two saves. Saves are answered from the request
 * body and are not written back to pages, so a page opened again shows the marks the test put
 * there.
 */
#pragma once

// A drawing viewer in a signed-in run over a loopback backend that serves the
// drawing, its page records, measurement results and scale replies from
// maps the test fills; the window has toast and dialog layers.

#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/providers/tests/tender/tender_fixture.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/pdf/pdf_view.h"
#include "engine/ui/toast_layer.h"
#include "testing/drawing_sheets.h"
#include "testing/range_reply.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>

namespace quillory::tender_testing {

using namespace std::chrono_literals;

// A1 landscape in points.
inline const vondi::MarkSize kA1Points{2383.94, 1683.78};

// The id picks the drawing, because the blob handler matches on the file name built here: "f-one"
// becomes "f-one.pdf" and gets one page, other ids get five.
inline std::shared_ptr<vondi::AssessmentFile> sheetFile(const std::string& id) {
    vondi::S3Object object(id + "-object", "bucket", id + ".pdf");
    object.size = 100;
    return std::make_shared<vondi::AssessmentFile>(id, id + ".pdf", object);
}

// A closed triangle whose first point has the given x, so a test can read a move back from
// points.at(0).x. With x 0.4 the points are (0.4, 0.1), (0.5, 0.2) and (0.4, 0.3).
inline vondi::AnnotationPtr serverMark(const std::string& id, double x = 0.1, const std::string& source = "") {
    auto mark = std::make_shared<vondi::FreeformAnnotation>(
        id, vondi::AnnotationPaint{}, std::vector<vondi::MarkPoint>{{x, 0.1}, {x + 0.1, 0.2}, {x, 0.3}},
        vondi::AnnotationType::freeform);
    mark->isClosed = true;
    if (!source.empty()) mark->source = source;
    return mark;
}

// Sets the source explicitly, so a "file_index" mark reaches the viewer with its source whatever
// toJson() writes.
inline Json markJson(const vondi::AnnotationPtr& mark) {
    Json json = mark->toJson();
    if (mark->source) json["source"] = *mark->source;
    return json;
}

// GoogleTest builds a new object for each test, so the maps, switches and counters start fresh.
// Only the process-wide log and caches need the resets in SetUp() and TearDown().
class DocumentViewerSavingTest : public TenderTest {
public:
    // An unset scale or paper is left out of the page lookup, which is how a test gets a page
    // whose edits must wait for a scale.
    struct PageRecord {
        std::string uid;
        std::optional<double> scale;
        std::optional<std::string> paper;
        std::vector<vondi::AnnotationPtr> marks;
        std::string resultId = "r1";
    };
    // A second server for the drawing bytes, which keeps blob reads out of the request log that
    // writes() and the page counts use.
    testing_support::FakeBackend objectStore;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::unique_ptr<Gtk::Window> window;
    // These three are owned by their parent widgets and die with the window, so they are usable
    // only between open() and close().
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    DocumentViewer* viewer = nullptr;
    // Page number to record; a page not here answers 404.
    std::map<int, PageRecord> pages;
    // Checked before pages, so a page listed in both fails until the test clears it here.
    std::set<int> failingPages;
    bool holdPageLookups = false;
    // Leaves a save unanswered but logged, so a test can edit or close the viewer in the meantime
    // and then release a reply of its own.
    bool holdSaves = false;
    // Runs on through the whole test, so two saves do not hand out the same new id.
    int savedIds = 0;
    std::set<std::string> goneMarks;  // DELETE answers 404
    // Answers each POST and PATCH of a result until the test resets it. Creating a page record and
    // deleting a mark are not affected.
    std::optional<Reply> saveFailure;
    Json saveExtras = Json::object();  // merged into every save reply
    Json deleteReply = Json::object();
    Json sheetScale = Json::object({{"found", false}, {"regions", Json::array()}});
    std::optional<Reply> extractReply;

    void SetUp() override {
        TenderTest::SetUp();
        // Swapped in so that logged() sees only this test's records; the previous service is kept
        // for TearDown() to put back.
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // A signed URL left by an earlier test would point at that test's own object store, which
        // is gone.
        vondi::signedUrlCache().clear();
        vondi::FileCacheService::resetForTesting();
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json{{"url", objectStore.baseUrl() + "/blob/" + key + "?X-Amz-Signature=s"},
                                         {"expiresIn", 3600}});
        });
        objectStore.on("GET", "/blob/:key", [](const LoggedRequest& request) {
            // Static, so the two drawings are generated once and shared by the tests of a run.
            static const std::string five = testing_support::drawingSheetsPdf({.sheets = 5, .lineSegments = 4, .hatchedRegions = 1, .textRuns = 2});
            static const std::string one = testing_support::drawingSheetsPdf({.sheets = 1, .lineSegments = 4, .hatchedRegions = 1, .textRuns = 2});
            return testing_support::rangeReply(request, request.params.at("key") == "f-one.pdf" ? one : five);
        });
        backend.on("GET", "/go-api/assessment/:a/file/:f/page/:n", [this](const LoggedRequest& request) {
            if (holdPageLookups) return Reply::never();
            const int n = std::stoi(request.params.at("n"));
            // A 400 is a real failure, unlike the 404 below: the viewer remembers a 404 page as
            // one without a record, but lists a 400 page as failed.
            if (failingPages.count(n)) return Reply::json(400, Json::object({{"error", "page store refused"}}));
            auto at = pages.find(n);
            if (at == pages.end()) return Reply::json(404, Json::object({{"error", "no page"}}));
            Json page = Json::object({{"uid", at->second.uid}});
            if (at->second.scale) page["PDFPage.scaleDenominator"] = *at->second.scale;
            if (at->second.paper) page["PDFPage.paperFormat"] = *at->second.paper;
            // One empty object only tells that results exist. The marks themselves come from the
            // full record at /go-api/pdf-pages/:id, and without this entry a test's first save
            // goes out as a POST.
            if (!at->second.marks.empty()) page["PDFPage.imageMeasurementResults"] = Json::array({Json::object()});
            return Reply::json(200, Json::object({{"page", std::move(page)}}));
        });
        // Searched by uid, since pages is keyed by page number; uids must therefore differ between
        // records.
        backend.on("GET", "/go-api/pdf-pages/:id", [this](const LoggedRequest& request) {
            for (const auto& [n, record] : pages) {
                if (record.uid != request.params.at("id")) continue;
                Json marks = Json::array();
                for (const auto& mark : record.marks) marks.push_back(markJson(mark));
                Json result = Json::object({{"id", record.resultId}, {"annotations", std::move(marks)}});
                return Reply::json(200, Json::object({{"id", record.uid},
                                                      {"pageNumber", n},
                                                      {"imageMeasurementResults", Json::array({result})}}));
            }
            return Reply::json(404, Json::object({{"error", "no page"}}));
        });
        // The reply fits open(1), which shows page 2. The record is not added to pages, so a later
        // lookup of that page still answers 404.
        backend.on("POST", "/go-api/pdf-pages", [](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"id", "pp-new"}, {"pageNumber", 2}}));
        });
        // Shared by POST and PATCH. Holding comes first, then failure, and saveReplyFor() is
        // reached only for a save that succeeds, so held and failed saves use up no ids.
        const auto save = [this](const LoggedRequest& request) {
            if (holdSaves) return Reply::never();
            if (saveFailure) return *saveFailure;
            return Reply::json(200, saveReplyFor(Json::parse(request.body)));
        };
        backend.on("POST", "/go-api/image-measurement-results", save);
        backend.on("PATCH", "/go-api/image-measurement-results/:id", save);
        backend.on("DELETE", "/go-api/annotations/:id", [this](const LoggedRequest& request) {
            if (goneMarks.count(request.params.at("id"))) return Reply::json(404, Json::object({{"error", "gone"}}));
            return Reply::json(200, deleteReply);
        });
        backend.on("GET", "/go-api/assessments/:a/files/:f/pages/:n/scale",
                   [this](const LoggedRequest&) { return Reply::json(200, sheetScale); });
        backend.on("POST", "/go-api/assessment/:a/file/:f/page/:n/extract-scale", [this](const LoggedRequest&) {
            if (extractReply) return *extractReply;
            return Reply::json(200, Json::object({{"scale_denominator", 0}}));
        });
    }
    void TearDown() override {
        // Closing pumps the loop and may start a last save, so it has to run while the test's log
        // and caches are still in place.
        close();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::FileCacheService::resetForTesting();
        vondi::signedUrlCache().clear();
        TenderTest::TearDown();
    }

    // The saved result: every sent mark back, a new "0x" id for a local one.
    Json saveReplyFor(const Json& body) {
        // Two local marks sent in one body come back as "0xS1" and "0xS2" in the order sent, while
        // a mark sent with "0x1" keeps it. Calling this from a test advances the counter just as
        // the handler does.
        Json marks = Json::array();
        for (const Json& sent : body.at("annotations")) {
            // The server keeps the mark's own form with the sent label and its id.
            Json mark = Json::parse(sent.at("metadata").get<std::string>());
            mark["id"] = sent.contains("id") ? sent.at("id") : Json("0xS" + std::to_string(++savedIds));
            mark["label"] = sent.at("label");
            marks.push_back(std::move(mark));
        }
        Json reply = Json::object({{"id", "r1"}, {"annotations", std::move(marks)}});
        // Merged last, so an extra named "id" or "annotations" would replace the regular one.
        for (const auto& member : saveExtras.items()) reply[member.key()] = member.value();
        return reply;
    }

    // The index counts from zero while pages counts from one: open(1) shows page 2. The earlier
    // viewer is closed first, but the request log goes on, so a test that opens twice compares
    // counts from before and after.
    DocumentViewer& open(int pageIndex = 1, const std::string& fileId = "f1") {
        close();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        // Leaves room for the toasts of several saves, since toasts() finds only labels in the
        // layer's widget tree.
        toastLayer->setMaxVisible(20);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        toastLayer->setContent(*overlay);
        viewer = Gtk::manage(new DocumentViewer(screenRef(), {.assessmentId = kId, .file = sheetFile(fileId),
                                                              .pageIndex = pageIndex, .onPageChanged = [](int) {}}));
        overlay->setContent(*viewer);
        window->add(*toastLayer);
        window->show_all();
        drain();
        return *viewer;
    }
    void close() {
        // Destroys the viewer along with the window. The pump afterwards runs the work its
        // destruction left in the loop.
        window.reset();
        viewer = nullptr;
        testing_support::pumpUntilIdle();
    }
    bool ready() {
        return testing_support::pumpUntil([&] { return viewer->pageCount() > 0 && viewer->pdfController().ready(); });
    }
    PdfMeasurementEditorController& editor() { return viewer->editor(); }
    // Measure mode on the viewer's page, the editor sized as an A1 sheet.
    void measure() {
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_TRUE(ready());
        // Lets the page loads settle first, so measure mode starts with the saved marks already
        // known.
        drainRequests();
        viewer->toggleMeasureMode();
        ASSERT_TRUE(testing_support::pumpUntil([&] { return editor().pageNumber().has_value(); }));
        drainRequests();
        // Set once the editor has its page, in place of the size of the generated sheet. The view
        // keeps the A1 proportions: 1000 * 1683.78 / 2383.94 is about 706.
        editor().pageSize = kA1Points;
        editor().viewSize = {1000, 706};
    }
    // Goes through the draft calls, so the mark gets a local id and starts the save timer as an
    // edit does. A line drawn at y 0.5 reads back with startPoint.y 0.5.
    void drawLine(vondi::MarkPoint a, vondi::MarkPoint b) {
        editor().setTool(PdfMeasureTool::line);
        editor().beginDraft(a);
        editor().updateDraft(b);
        editor().commitDraft();
    }
    // Swaps in a whole new triangle under the same id, so it suits marks made by serverMark() and
    // drops a source they had.
    void move(const std::string& id, double x) { editor().replaceAnnotation(id, serverMark(id, x)); }
    // Lets the save timer fire and every request it starts be answered.
    void save() { advance(1s); }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text"))
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        return out;
    }
    bool toasted(const std::string& text) {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Records are searched as JSON text, so a quote or backslash in a message appears escaped and
    // a search text has to allow for that.
    std::string allLogs() const {
        std::string text;
        for (const Json& record : logs->bufferedRecords()) text += record.dump() + "\n";
        return text;
    }
    bool logged(const std::string& text) const { return allLogs().find(text) != std::string::npos; }
    // Method and path of the requests that change marks, in order.
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requests()) {
            if (request.method == "GET") continue;
            // A drawn shape's snap request reads the drawing; it writes nothing.
            if (request.path.find("/go-api/s3-objects") == 0 || request.path.find("/extract-scale") != std::string::npos ||
                request.path.find("/snap-measurement") != std::string::npos)
                continue;
            out.push_back(request.method + " " + request.path);
        }
        return out;
    }
    // Bodies are in the order sent and cover the whole test, so at(1) is the second such request
    // even when the first one failed.
    std::vector<Json> bodiesTo(const std::string& method, const std::string& path) const {
        std::vector<Json> out;
        for (const auto& request : backend.requestsTo(method, path)) out.push_back(Json::parse(request.body));
        return out;
    }
    // Drains first so that pending updates have reached the widget. A widget that is not found
    // counts as not enabled.
    bool enabledNamed(const char* name) {
        drain();
        Gtk::Widget* widget = testing_support::findByName(*viewer, name);
        return widget && widget->is_sensitive();
    }
    std::vector<std::string> idsInEditor() {
        std::vector<std::string> out;
        for (const auto& mark : editor().annotations()) out.push_back(mark->id);
        return out;
    }
};

}  // namespace quillory::tender_testing
