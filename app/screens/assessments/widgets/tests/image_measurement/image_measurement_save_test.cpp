// Saving the image measurement view's marks: when a save runs, what it
// sends, how it plans against the marks last saved, what it tells the user,
// how it fails, and that saves wait for each other and outlive the view.
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/tender/widgets/tests/navigator_fixture.h"
#include "app/screens/assessments/tender/widgets/tests/png_bytes.h"
#include "app/screens/assessments/widgets/image_measurement_view_save.h"
#include "app/screens/assessments/widgets/measurement_painter_controller.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <cairo.h>

#include <cmath>

using namespace quillory;
using namespace quillory::navigator_testing;
using vondi::painter::Drawable;
using vondi::painter::LineDrawable;
using vondi::painter::Offset;
using vondi::painter::RectangleDrawable;

namespace {

// Creates go to this path and updates to this path plus an id. The log helpers match it as a
// prefix, which leaves out the view's loading requests, since those start with another path.
constexpr const char* kResults = "/go-api/image-measurement-results";

// Makes a photo of one flat colour, as the tests depend on its size and not on its content. The
// drawing context is released before the surface is encoded, and the surface after it, because the
// bytes are a separate copy by then.
std::shared_ptr<const vondi::Bytes> savePhotoPng(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.85);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto out = std::make_shared<const vondi::Bytes>(pngBytesOf(surface));
    cairo_surface_destroy(surface);
    return out;
}

// A line is stored as midpoint, length and angle instead of two ends. From (40, 30) to (200, 30)
// gives position (120, 30), length 160 and angle 0; from (200, 100) to (200, 200) gives (200,
// 150), 100 and a quarter turn.
LineDrawable markLine(Offset from, Offset to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    return LineDrawable{.position = {(from.x + to.x) / 2, (from.y + to.y) / 2},
                        .length = std::hypot(dx, dy),
                        .rotationAngle = std::atan2(dy, dx)};
}

// Keys come in the object's own order, and RequestBodies compares them as an ordered list, so a
// field sent in another place counts as a difference.
std::vector<std::string> bodyKeysOf(const Json& object) {
    std::vector<std::string> out;
    for (const auto& member : object.items()) out.push_back(member.key());
    return out;
}

// A payload carries its mark as JSON text under "metadata", so it needs a second parse. Without
// that field the result is an empty object.
Json markOfPayload(const Json& payload) { return Json::parse(payload.value("metadata", "{}")); }

// The measurement results of one photo as the service keeps them: creates
// and updates echo the result with "0x" ids and a measurement per figure,
// updates upsert the marks sent, deletions answer 404 for marks not held.
struct ResultService {
    // The handlers registered below capture this object as well as using the backend, so it has to
    // stay at one address for as long as requests may be answered. The fixture keeps it behind a
    // unique_ptr for its whole life.
    FakeBackend& backend;
    // Empty means the photo has no result yet: the list answers with an empty array, and the view
    // has to create one. Tests set it beforehand to start from an existing result.
    std::optional<std::string> id;
    Json marks = Json::array();
    // One counter numbers results, marks and measurements together. A create with two marks and no
    // figures gives 0xr1, 0xa2 and 0xa3; with one figure per mark it would give 0xr1, 0xm2, 0xa3,
    // 0xm4 and 0xa5.
    int counter = 0;
    // Added to every create and update reply (disagreements, quantity changes).
    Json replyExtras = Json::object();
    Json deleteReply = Json::object();
    // Changes a mark as stored (a shape the server reads differently).
    std::function<void(Json&)> storeMark;
    // Stays in force until a test resets it, unlike the refused deletions below, which clear
    // themselves.
    std::optional<Reply> failPatch;
    // Marks whose DELETE is refused once.
    std::set<std::string> failDeleteOnce;

    ResultService(FakeBackend& b, const std::string& listPath) : backend(b) {
        backend.on("GET", listPath, [this](const LoggedRequest&) {
            if (!id) return Reply::json(200, Json::array());
            return Reply::json(200, Json::array({result()}));
        });
        // A create starts a new result, so the marks of an earlier one are dropped before the sent
        // ones are stored.
        backend.on("POST", kResults, [this](const LoggedRequest& r) {
            id = "0xr" + std::to_string(++counter);
            marks = Json::array();
            return saved(Json::parse(r.body));
        });
        backend.on("PATCH", std::string(kResults) + "/:id", [this](const LoggedRequest& r) {
            // Checked before anything is stored, so a refused update leaves the service's marks as
            // they were.
            if (failPatch) return *failPatch;
            return saved(Json::parse(r.body));
        });
        backend.on("DELETE", "/go-api/annotations/:id", [this](const LoggedRequest& r) {
            // erase returns 1 if the id was listed, so this one step both refuses the request and
            // lets the next attempt through. The mark itself is still held after the refusal.
            if (failDeleteOnce.erase(r.params.at("id"))) return Reply::text(400, "refused");
            Json kept = Json::array();
            bool found = false;
            for (const Json& mark : marks) {
                if (mark.value("id", "") == r.params.at("id")) found = true;
                else kept.push_back(mark);
            }
            // The stored marks are replaced only after this check, so an unknown id changes
            // nothing.
            if (!found) return Reply::text(404, "annotation not found");
            marks = std::move(kept);
            return Reply::json(200, deleteReply);
        });
    }
    // Reads the id without a check, so a result must exist: the list handler tests for that first
    // and a create has just set it.
    Json result() const { return Json{{"id", *id}, {"annotations", marks}}; }
    // Stores the marks sent and builds the reply. Each payload is a copy, so it can be reshaped
    // into the stored form without touching the request body. Marks that are not mentioned stay,
    // which makes an update partial.
    Reply saved(const Json& body) {
        for (Json payload : body.value("annotations", Json::array())) {
            Json measurements = Json::array();
            for (const Json& figure : payload.value("figures", Json::array()))
                measurements.push_back(Json{{"id", "0xm" + std::to_string(++counter)},
                                            {"label", figure.value("label", "")},
                                            {"unit", figure.value("unit", "")}});
            payload.erase("figures");
            payload["measurements"] = std::move(measurements);
            // Runs before the mark is stored and echoed, so both the reply and later loads show
            // the changed shape.
            if (storeMark) storeMark(payload);
            const std::string markId = payload.value("id", "");
            bool replaced = false;
            for (Json& mark : marks) {
                // The check for an empty id keeps a new mark from replacing a stored one that also
                // lacks an id.
                if (!markId.empty() && mark.value("id", "") == markId) {
                    mark = payload;
                    replaced = true;
                }
            }
            if (!replaced) {
                // A mark sent with an id the service does not hold is added under that id; a new
                // number is given just to marks without one.
                if (markId.empty()) payload["id"] = "0xa" + std::to_string(++counter);
                marks.push_back(payload);
            }
        }
        // The extras go into this reply and not into the stored marks, so a later load does not
        // return them.
        Json reply = result();
        for (const auto& member : replyExtras.items()) reply[member.key()] = member.value();
        return Reply::json(200, reply);
    }
};

// Joins a view to the ResultService over the fake backend. Tests open a view with make() or
// show(), change it, let the delayed save run with settle(), then read the request log and the
// marks held on both sides.
class MeasurementSaveTest : public RailTest {
public:
    const std::string listPath = "/go-api/assessment-images/img%2F1/image-measurement-results";
    // Owns a view made outside a window. One made by show() belongs to its container instead, and
    // the plain pointer below serves both.
    std::unique_ptr<ImageMeasurementView> loose;
    ImageMeasurementView* view = nullptr;
    std::unique_ptr<ResultService> service;

    void SetUp() override {
        RailTest::SetUp();
        // A skip in the base's SetUp returns from that function alone, so it has to be checked
        // here before the fixture is used.
        if (IsSkipped()) return;
        service = std::make_unique<ResultService>(backend, listPath);
    }
    void TearDown() override {
        // The view goes before the base is torn down, because it was built from the base's scope.
        // The service outlives both steps, so a save started by closing the view still finds its
        // handlers.
        view = nullptr;
        loose.reset();
        RailTest::TearDown();
    }

    // The slash in the id makes the tests notice a path that is not encoded: it has to appear as
    // img%2F1, as in listPath.
    static vondi::AssessmentImagePtr photo() { return std::make_shared<vondi::AssessmentImage>("img/1"); }

    // A view of a 400 x 300 photo on a canvas of its size, its first load done.
    ImageMeasurementView& make(ImageMeasurementViewInputs inputs = {}) {
        if (!inputs.imageBytes) inputs.imageBytes = savePhotoPng(400, 300);
        if (!inputs.image && !inputs.page) inputs.image = photo();
        // On a second call the new view is built before the old one is destroyed. An old view with
        // an edit still waiting saves it on the way out, so tests that count requests settle first
        // or count from after this call.
        loose = std::make_unique<ImageMeasurementView>(scope->ref(), std::move(inputs));
        view = loose.get();
        // No window gives this view a size, so it is passed in by hand. As it equals the photo's
        // size, the tests' coordinates fit both.
        view->handleSizeChanged({400, 300});
        EXPECT_TRUE(advanceUntil([&] { return view->historyLoaded() && view->imageSize(); }));
        return *view;
    }
    // The same in a window, for its toasts; the canvas is what the window gives.
    ImageMeasurementView& show(ImageMeasurementViewInputs inputs = {}) {
        if (!inputs.imageBytes) inputs.imageBytes = savePhotoPng(400, 300);
        if (!inputs.image) inputs.image = photo();
        view = Gtk::make_managed<ImageMeasurementView>(scope->ref(), std::move(inputs));
        view->set_size_request(1100, 800);
        showInWindow(*view, 1100, 800);
        EXPECT_TRUE(advanceUntil([&] { return view->historyLoaded() && view->imageSize() && view->canvasSize(); }));
        return *view;
    }
    vondi::painter::PainterController& painter() { return *view->tools().painterController; }
    // A programmatic edit of the canvas, listed and saved as the user's would be.
    void edit(const std::function<void()>& change) {
        change();
        // Changes made straight on the painter do not update the list of entries, so it is rebuilt
        // before the save is scheduled.
        view->rebuildMeasurementEntries();
        view->redoAndSave();  // nothing to redo: only the save it schedules
    }
    // Lets the pending save run and its requests end.
    void settle() {
        // Just past the one second a save waits after the last edit. The waits that follow let the
        // requests, and what their replies set off, come to an end.
        clock->advance(std::chrono::milliseconds(1100));
        testing_support::pumpUntil([&] { return testing_support::loopIsQuiet(); });
        advanceUntil([&] { return testing_support::loopIsQuiet(); });
    }
    // The result and mark requests so far, as "METHOD path".
    std::vector<std::string> saveLog(std::size_t from = 0) const {
        // The starting index counts requests that pass this filter, so it should come from
        // saveCount() and not from the backend's full log. An index past the end gives an empty
        // list.
        std::vector<std::string> out;
        for (const LoggedRequest& r : backend.requests()) {
            if (r.path.rfind(kResults, 0) != 0 && r.path.rfind("/go-api/annotations", 0) != 0) continue;
            out.push_back(r.method + " " + r.path);
        }
        return std::vector<std::string>(out.begin() + std::ptrdiff_t(std::min(from, out.size())), out.end());
    }
    std::size_t saveCount() const { return saveLog().size(); }
    Json lastBody(const std::string& method) const {
        // Searches from the newest request back and matches the path by prefix, so an update is
        // found whatever its id. With no match the result is a null Json.
        for (auto r = backend.requests().rbegin(); r != backend.requests().rend(); ++r)
            if (r->method == method && r->path.rfind(kResults, 0) == 0) return Json::parse(r->body);
        return Json();
    }
    std::vector<std::string> heldIds() const {
        std::vector<std::string> out;
        for (const auto& held : view->heldMarks()) out.push_back(held.id);
        return out;
    }
    bool toastShown(const std::string& text) {
        // Polls because a toast may appear a few loop turns later. A check that a toast is absent
        // therefore waits out the full 500 ms.
        return testing_support::pumpUntil([&] {
            auto texts = toastTexts();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        }, std::chrono::milliseconds(500));
    }
};

}  // namespace

// The timer restarts with every edit: edits at 0, 0.5 and 1.2 s save once, at 2.2 s.
TEST_F(MeasurementSaveTest, OneSaveASecondAfterTheLastEdit) {
    make();
    // Undo and redo take this line away and bring it back. The last call is a redo, so the line is
    // there when the save runs and there is something to create.
    painter().addDrawable(markLine({40, 30}, {200, 30}));
    view->undoAndSave();  // 0 s
    clock->advance(std::chrono::milliseconds(500));
    view->redoAndSave();  // 0.5 s
    clock->advance(std::chrono::milliseconds(700));
    view->undoAndSave();  // 1.2 s
    view->redoAndSave();
    // 500, 700 and 990 ms add up to 2.19 s, 10 ms before the save is due. The 20 ms added next
    // reach 2.21 s.
    clock->advance(std::chrono::milliseconds(990));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(saveLog().empty());
    clock->advance(std::chrono::milliseconds(20));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !view->heldMarks().empty(); }));
    EXPECT_EQ(saveLog(), std::vector<std::string>{"POST /go-api/image-measurement-results"});
}

// Each edit schedules one save; a vertex that does not close a polygon schedules none.
TEST_F(MeasurementSaveTest, EveryEditSchedulesASave) {
    struct Case {
        std::string what;
        std::function<void(MeasurementSaveTest&)> edit;
        int saves;
    };
    // Plays a whole gesture on the painter's controller, so the save has to come from the view
    // noticing that the gesture ended.
    auto drag = [](MeasurementSaveTest& t, Offset from, Offset to) {
        t.painter().pointerDown(from);
        t.painter().pointerMove(to);
        t.painter().pointerUp(to);
    };
    const std::vector<Case> cases = {
        {"a gesture's line",
         [&](MeasurementSaveTest& t) {
             t.view->tools().onToolLine();
             testing_support::pumpUntilIdle();
             drag(t, {10, 10}, {90, 10});
         },
         1},
        {"a gesture's erasure",
         [&](MeasurementSaveTest& t) {
             // The line runs along y = 50 and the drag goes down x = 50 from 40 to 60, so they
             // cross at (50, 50). Adding the line directly schedules nothing, and the one save
             // counted is the erasure's.
             t.painter().addDrawable(markLine({10, 50}, {90, 50}));
             t.view->tools().onToolErase();
             drag(t, {50, 40}, {50, 60});
         },
         1},
        {"a vertex", [](MeasurementSaveTest& t) { t.view->tools().onToolPolygon(); t.view->tools().handleTapDown({1, 1}); }, 0},
        {"a menu delete",
         [](MeasurementSaveTest& t) {
             // The list has to be rebuilt first, or there would be no entry 0 to delete.
             t.painter().addDrawable(markLine({10, 50}, {90, 50}));
             t.view->rebuildMeasurementEntries();
             t.view->onMeasurementDeleted(0);
         },
         1},
        {"a rename",
         [](MeasurementSaveTest& t) {
             t.painter().addDrawable(markLine({10, 50}, {90, 50}));
             t.view->rebuildMeasurementEntries();
             t.view->onMeasurementRenamed(0, "Hall");
         },
         1},
        {"undo", [](MeasurementSaveTest& t) { t.view->undoAndSave(); }, 1},
        {"redo", [](MeasurementSaveTest& t) { t.view->redoAndSave(); }, 1},
        {"clear", [](MeasurementSaveTest& t) { t.view->clearAnnotations(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        // Counts scheduled saves rather than requests, so the clock need not move. The difference
        // is taken because opening a view might already have added to the count.
        const int before = view->scheduledSaves();
        c.edit(*this);
        EXPECT_EQ(view->scheduledSaves() - before, c.saves);
    }
}

// The closing tap on the canvas, through the pointer: one polygon entry, sides unlisted, one save.
TEST_F(MeasurementSaveTest, TheClosingTapListsThePolygonAndSavesIt) {
    show();
    view->tools().onToolPolygon();
    testing_support::pumpUntilIdle();
    Gtk::Widget* stack = find("image_measurement_view_stack");
    // Real pointer input in a window checks the path from a click through the canvas to the tool,
    // which calling the tool directly would pass by.
    testing_support::InputDriver input(*window);
    const int before = view->scheduledSaves();
    for (auto [x, y] : std::vector<std::pair<int, int>>{{100, 100}, {300, 100}, {300, 300}}) {
        input.click(input.at(*stack, x, y));
        testing_support::pumpUntilIdle();
    }
    // Three vertices are placed but the outline is still open, so nothing is listed and nothing is
    // scheduled.
    EXPECT_EQ(view->scheduledSaves(), before);
    EXPECT_TRUE(view->measurementEntries().empty());
    // About 14 pixels from the first vertex at (100, 100), which is near enough to close the
    // outline instead of adding a fourth vertex.
    input.click(input.at(*stack, 110, 110));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view->scheduledSaves(), before + 1);
    ASSERT_EQ(view->measurementEntries().size(), 1u);
    EXPECT_EQ(view->measurementEntries()[0].displayName(), "Polygon 1");
    // The three sides are drawables 0, 1 and 2. Being recorded here keeps them from being listed
    // as lines, which is why there is one entry and not four.
    EXPECT_EQ(view->tools().polygonEdgeIndices, (std::set<std::size_t>{0, 1, 2}));
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->heldMarks().size() == 1; }));
    const Json body = lastBody("POST");
    ASSERT_EQ(body["annotations"].size(), 1u);
    // A polygon travels under the freeform type, and the "polygon" type inside its own metadata
    // tells it from a free stroke.
    EXPECT_EQ(body["annotations"][0].value("type", ""), "AnnotationType.freeform");
    EXPECT_EQ(markOfPayload(body["annotations"][0])["metadata"].value("type", ""), "polygon");
}

// Runs each case through a create and then an update. The drawables, polygons and side indices are
// put straight into the tools, so a case can describe a canvas without playing the gestures for
// it.
TEST_F(MeasurementSaveTest, RequestBodies) {
    struct Case {
        std::string what;
        ImageMeasurementViewInputs inputs;
        std::vector<Drawable> drawables;
        std::vector<std::vector<Offset>> polygons;
        std::set<std::size_t> edges;
        std::vector<std::string> bodyKeys;
        std::optional<std::string> scaleValue;
        // Per sent mark: its type, whether it is a polygon.
        std::vector<std::pair<std::string, bool>> marks;
    };
    auto page = std::make_shared<vondi::PDFPage>("pg/1", 1);
    backend.on("GET", "/go-api/pdf-pages/pg%2F1", [](const LoggedRequest&) { return Reply::json(200, Json{{"id", "pg/1"}}); });
    // In the last case this triangle's sides are drawables 1 to 3, and drawable 4 is the closed
    // outline of the other polygon. The five drawables and two polygons thus give three marks: one
    // line and two polygons.
    const std::vector<Offset> triangle{{100, 100}, {200, 100}, {200, 200}};
    // A scale is written with two decimals unless it rounds to a whole number: 62.5 becomes
    // 1:62.50, while 99.996 rounds to 100.00 and is written 1:100.
    const std::vector<Case> cases = {
        {"a photo without results", {}, {markLine({40, 30}, {200, 30})}, {}, {},
         {"annotations", "assessmentImage"}, std::nullopt, {{"AnnotationType.line", false}}},
        {"a page", {.page = page}, {markLine({40, 30}, {200, 30})}, {}, {},
         {"annotations", "pdfPage", "pdfPageId"}, std::nullopt, {{"AnnotationType.line", false}}},
        {"scale 100", {.scaleDenominator = 100.0}, {markLine({40, 30}, {200, 30})}, {}, {},
         {"annotations", "scaleReferenceDetected", "scaleReferenceValue", "scaleReferenceType", "assessmentImage"},
         "1:100", {{"AnnotationType.line", false}}},
        {"scale 62.5", {.scaleDenominator = 62.5}, {markLine({40, 30}, {200, 30})}, {}, {},
         {"annotations", "scaleReferenceDetected", "scaleReferenceValue", "scaleReferenceType", "assessmentImage"},
         "1:62.50", {{"AnnotationType.line", false}}},
        {"scale 99.996", {.scaleDenominator = 99.996}, {markLine({40, 30}, {200, 30})}, {}, {},
         {"annotations", "scaleReferenceDetected", "scaleReferenceValue", "scaleReferenceType", "assessmentImage"},
         "1:100", {{"AnnotationType.line", false}}},
        // Side lines and a loaded outline are no marks of their own; the polygons are, after the drawables.
        {"polygons", {},
         {markLine({40, 30}, {200, 30}), markLine({100, 100}, {200, 100}), markLine({200, 100}, {200, 200}),
          markLine({200, 200}, {100, 100}),
          vondi::painter::FreeStyleDrawable{.path = {{10, 200}, {60, 200}, {60, 250}, {10, 200}}}},
         {{{10, 200}, {60, 200}, {60, 250}}, triangle}, {1, 2, 3},
         {"annotations", "assessmentImage"}, std::nullopt,
         {{"AnnotationType.line", false}, {"AnnotationType.freeform", true}, {"AnnotationType.freeform", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a result the view has to create one. The service's counter runs on between
        // cases, so the new id is read from the view further down instead of being written out.
        service->id.reset();
        make(c.inputs);
        const std::size_t from = saveCount();
        painter().setDrawables(c.drawables);
        view->tools().completedPolygons = c.polygons;
        view->tools().polygonEdgeIndices = c.edges;
        view->rebuildMeasurementEntries();
        view->undoAndSave();  // nothing to undo: an edit of what is shown
        // The marks are held once the reply has been handled, so this waits for the whole save and
        // not just for its request.
        ASSERT_TRUE(advanceUntil([&] { return !view->heldMarks().empty(); }));
        EXPECT_EQ(saveLog(from), std::vector<std::string>{"POST /go-api/image-measurement-results"});
        const Json body = lastBody("POST");
        EXPECT_EQ(bodyKeysOf(body), c.bodyKeys);
        if (c.scaleValue) {
            EXPECT_EQ(body.value("scaleReferenceDetected", false), true);
            EXPECT_EQ(body.value("scaleReferenceValue", ""), *c.scaleValue);
            EXPECT_EQ(body.value("scaleReferenceType", ""), "drawing_scale");
        }
        if (c.inputs.page) {
            EXPECT_EQ(body["pdfPage"], Json({{"id", "pg/1"}}));
            EXPECT_EQ(body.value("pdfPageId", ""), "pg/1");
        } else {
            EXPECT_EQ(body["assessmentImage"], Json({{"id", "img/1"}}));
        }
        ASSERT_EQ(body["annotations"].size(), c.marks.size());
        for (std::size_t i = 0; i < c.marks.size(); ++i) {
            const Json& payload = body["annotations"][i];
            // A new mark goes out without an id, because the service is the one to give it.
            EXPECT_FALSE(payload.contains("id")) << i;
            EXPECT_EQ(payload.value("type", ""), c.marks[i].first);
            const Json mark = markOfPayload(payload);
            EXPECT_EQ(mark["metadata"].is_object() && mark["metadata"].value("type", "") == "polygon", c.marks[i].second);
            // Polygon ids number on from the drawables: the first after one line is 1.
            if (c.marks[i].second)
                EXPECT_EQ(mark.value("id", "").rfind("annotation_polygon_" + std::to_string(i) + "_", 0), 0u)
                    << mark.value("id", "");
        }

        // The next edit updates that result, sending only what changed.
        const std::string id = *view->resultId();
        EXPECT_EQ(id.rfind("0xr", 0), 0u);
        painter().addDrawable(RectangleDrawable{.position = {300, 200}, .size = {40, 20}});
        view->rebuildMeasurementEntries();
        // Undo takes the rectangle away and redo brings it back. Both fall within the delay, so
        // the log must show a single update.
        view->undoAndSave();
        view->redoAndSave();
        ASSERT_TRUE(advanceUntil([&] { return view->heldMarks().size() == c.marks.size() + 1; }));
        EXPECT_EQ(saveLog(from), (std::vector<std::string>{"POST /go-api/image-measurement-results",
                                                           "PATCH /go-api/image-measurement-results/" + id}));
    }
}

// The result id is encoded in the path.
TEST_F(MeasurementSaveTest, TheUpdatePathEncodesTheResultId) {
    // Set before the view opens, so its first load finds this result and the next save is an
    // update.
    service->id = "0xr/9";
    make();
    ASSERT_EQ(view->resultId(), "0xr/9");
    edit([&] { painter().addDrawable(markLine({40, 30}, {200, 30})); });
    settle();
    EXPECT_EQ(saveLog(), std::vector<std::string>{"PATCH /go-api/image-measurement-results/0xr%2F9"});
    // An update does not repeat which photo the result belongs to; that is sent with the create.
    EXPECT_FALSE(lastBody("PATCH").contains("assessmentImage"));
}

// Each case saves its marks in one view and reopens the photo in another, so the plan is made
// against marks that were loaded and not against the view's memory of its own save.
TEST_F(MeasurementSaveTest, PlansAgainstTheHeldMarks) {
    struct Case {
        std::string what;
        ImageMeasurementViewInputs inputs;
        // Marks saved before the view opens, drawn in a view of the same photo.
        std::vector<Drawable> saved;
        std::function<void(MeasurementSaveTest&)> change;
        // What reaches the service: "METHOD path", the marks' own ids left out.
        std::vector<std::string> sent;
        std::function<void(MeasurementSaveTest&)> check{};
    };
    const std::vector<Drawable> two{markLine({40, 30}, {200, 30}), markLine({40, 90}, {200, 90})};
    // With a scale and a paper format the new name travels in the mark's first figure, so the mark
    // differs and is resent. With neither, the rename leaves nothing to send.
    const std::vector<Case> cases = {
        {"a rename with a paper format resends the mark with its id",
         {.scaleDenominator = 100.0, .paperFormat = "A3"}, two,
         [](MeasurementSaveTest& t) { t.view->onMeasurementRenamed(0, "Hall"); },
         {"PATCH /go-api/image-measurement-results/0xr1"},
         [](MeasurementSaveTest& t) {
             const Json body = t.lastBody("PATCH");
             ASSERT_EQ(body["annotations"].size(), 1u);
             EXPECT_EQ(body["annotations"][0].value("id", ""), t.service->marks[0].value("id", ""));
             EXPECT_EQ(body["annotations"][0]["figures"][0].value("label", ""), "Hall");
         }},
        {"a rename without a paper format sends nothing", {}, two,
         [](MeasurementSaveTest& t) { t.view->onMeasurementRenamed(0, "Hall"); }, {}},
        {"deleting every mark deletes each held mark and nothing else", {}, two,
         [](MeasurementSaveTest& t) { t.view->clearAnnotations(); },
         {"DELETE /go-api/annotations/0xa2", "DELETE /go-api/annotations/0xa3"},
         [](MeasurementSaveTest& t) { EXPECT_TRUE(t.view->heldMarks().empty()); }},
        {"an unchanged canvas sends nothing", {}, two, [](MeasurementSaveTest& t) { t.edit([] {}); }, {}},
        {"two new marks of one geometry take the two new ids in reply order", {}, {},
         [](MeasurementSaveTest& t) {
             t.edit([&] {
                 t.painter().addDrawable(markLine({40, 30}, {200, 30}));
                 t.painter().addDrawable(markLine({40, 30}, {200, 30}));
             });
         },
         {"POST /go-api/image-measurement-results"},
         [](MeasurementSaveTest& t) { EXPECT_EQ(t.heldIds(), (std::vector<std::string>{"0xa2", "0xa3"})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service->id.reset();
        service->marks = Json::array();
        // Restarting the numbers makes the ids predictable: the result is 0xr1 and two marks
        // without figures are 0xa2 and 0xa3.
        service->counter = 0;
        if (!c.saved.empty()) {
            make(c.inputs);
            edit([&] { painter().setDrawables(c.saved); });
            settle();
            ASSERT_EQ(service->marks.size(), c.saved.size());
        }
        make(c.inputs);
        EXPECT_EQ(view->heldMarks().size(), c.saved.size());
        // Taken after the second view has opened, so the requests that prepared the case are left
        // out.
        const std::size_t from = saveCount();
        c.change(*this);
        // The delay has passed by the end of this call, so an empty log means the save found
        // nothing to send, not that it is still waiting.
        settle();
        EXPECT_EQ(saveLog(from), c.sent);
        if (c.check) c.check(*this);
    }
}

// A save of an empty canvas while a result exists and the first load still waits for the image sends nothing.
TEST_F(MeasurementSaveTest, NothingIsSavedBeforeTheFirstLoadHasTheImage) {
    service->id = "0xr1";
    service->marks = Json::array({Json{{"id", "0xa1"}, {"type", "AnnotationType.line"}}});
    // Built directly and without image bytes, because make() would supply them and wait for the
    // load to finish.
    loose = std::make_unique<ImageMeasurementView>(scope->ref(), ImageMeasurementViewInputs{.image = photo()});
    view = loose.get();
    view->handleSizeChanged({400, 300});
    ASSERT_TRUE(advanceUntil([&] { return view->resultId().has_value(); }));
    // Set against the stored mark, an empty canvas would look like a request to delete 0xa1. The
    // save has to hold back until the marks have been drawn.
    view->clearAnnotations();
    clock->advance(std::chrono::seconds(2));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(saveLog().empty());
}

TEST_F(MeasurementSaveTest, RepliesAreToldAsWarnings) {
    show();
    // The three disagreements cover a message of its own, an empty object that gets the default
    // text, and one flagged as kept that is not shown. The tags in the texts must appear as typed,
    // not as markup.
    service->replyExtras = Json{{"drawingDisagreements",
                                 Json::array({Json{{"message", "Wall reads <b>2.4 m</b>"}}, Json::object(),
                                              Json{{"message", "Kept one"}, {"kept", true}}})},
                                {"propagationError", "Rates <i>unset</i>"}};
    edit([&] { painter().addDrawable(markLine({40, 30}, {200, 30})); });
    settle();
    EXPECT_TRUE(toastShown("Wall reads <b>2.4 m</b>"));
    EXPECT_TRUE(toastShown("The drawing reads differently here. Your shape is saved."));
    EXPECT_TRUE(toastShown("Measurement saved. Rates <i>unset</i>"));
    EXPECT_FALSE(toastShown("Kept one"));
    EXPECT_TRUE(loggedContaining("Measurements saved: id=0xr1, marks=1, removed=0"));

    // A deletion's reply may list quantities that were left alone. One LOCKED entry gives the
    // count of 1 in the message.
    service->deleteReply = Json{{"propagation", Json::array({Json{{"uid", "li-1"}, {"status", "LOCKED"}, {"kind", "qty"}}})}};
    service->replyExtras = Json::object();
    view->clearAnnotations();
    settle();
    EXPECT_TRUE(toastShown("Measurement deleted. 1 approved or locked quantity preserved"));
}

TEST_F(MeasurementSaveTest, AFailedSaveChangesNothingAndTheNextOneSucceeds) {
    make();
    edit([&] { painter().setDrawables({markLine({40, 30}, {200, 30}), markLine({40, 90}, {200, 90})}); });
    settle();
    const std::vector<std::string> held = heldIds();
    ASSERT_EQ(held.size(), 2u);

    // A failing PATCH.
    service->failPatch = Reply::text(400, "refused");
    edit([&] { painter().addDrawable(markLine({40, 150}, {200, 150})); });
    settle();
    EXPECT_TRUE(loggedContaining("Error persisting measurements: "));
    // The held marks and the result id stay as they were, so the next save works out the same
    // difference and tries again.
    EXPECT_EQ(heldIds(), held);
    EXPECT_EQ(view->resultId(), "0xr1");
    service->failPatch.reset();
    // Changes nothing on the canvas. The third line is still there unsaved, so scheduling another
    // save is enough to send it.
    edit([] {});
    settle();
    EXPECT_EQ(view->heldMarks().size(), 3u);

    // The second of two deletions fails; the retry finds the first gone (404) and counts it done.
    service->failDeleteOnce = {held[1]};
    const std::vector<std::string> before = heldIds();
    const std::size_t from = saveCount();
    // Leaves just the third line, so the first two marks have to be deleted.
    edit([&] { painter().setDrawables({markLine({40, 150}, {200, 150})}); });
    settle();
    // No update follows the refused deletion: deletions go first, and a failure ends the save
    // there.
    EXPECT_EQ(saveLog(from), (std::vector<std::string>{"DELETE /go-api/annotations/" + held[0],
                                                       "DELETE /go-api/annotations/" + held[1]}));
    // The first mark is already gone from the service, but the view still holds it, because a save
    // that fails part way is not counted at all.
    EXPECT_EQ(heldIds(), before);
    edit([] {});
    settle();
    // The one mark left is Line 1 now: renamed, it is sent again.
    EXPECT_EQ(saveLog(from + 2), (std::vector<std::string>{"DELETE /go-api/annotations/" + held[0],
                                                           "DELETE /go-api/annotations/" + held[1],
                                                           "PATCH /go-api/image-measurement-results/0xr1"}));
    EXPECT_EQ(view->heldMarks().size(), 1u);
    EXPECT_EQ(service->marks.size(), 1u);
}

// A save that falls due while the first create is on its way waits for it,
// then updates the result that create made, with the ids it gave.
TEST_F(MeasurementSaveTest, SavesWaitForEachOther) {
    // The scale and paper format matter here: they make the later rename a change that has to be
    // sent.
    make({.scaleDenominator = 100.0, .paperFormat = "A3"});
    backend.holdAnswers("POST", kResults);
    edit([&] { painter().addDrawable(markLine({40, 30}, {200, 30})); });
    settle();
    ASSERT_EQ(backend.pendingCount(), 1u);
    // The create has no reply yet, so the view does not know the result's id. A save running now
    // could only create a second result.
    view->onMeasurementRenamed(0, "Hall");
    settle();
    EXPECT_EQ(saveLog(), std::vector<std::string>{"POST /go-api/image-measurement-results"});
    backend.releaseHeldAnswers();
    backend.stopHoldingAnswers();
    settle();
    EXPECT_EQ(saveLog(), (std::vector<std::string>{"POST /go-api/image-measurement-results",
                                                   "PATCH /go-api/image-measurement-results/0xr1"}));
    const Json body = lastBody("PATCH");
    ASSERT_EQ(body["annotations"].size(), 1u);
    // The two defaults differ so that an id missing on both sides cannot pass as a match.
    EXPECT_EQ(body["annotations"][0].value("id", ""), service->marks[0].value("id", "?"));
}

// Closing the view with an edit not yet saved: the save runs at once and tells nobody.
TEST_F(MeasurementSaveTest, AnEditJustBeforeClosingIsSaved) {
    for (bool inFlight : {false, true}) {
        SCOPED_TRACE(inFlight);
        service->id.reset();
        make();
        const std::size_t from = saveCount();
        if (inFlight) {
            // A save on its way when the view closes: the last edit waits for it and updates its result.
            backend.holdAnswers("POST", kResults);
            edit([&] { painter().addDrawable(markLine({40, 30}, {200, 30})); });
            settle();
            ASSERT_EQ(backend.pendingCount(), 1u);
        }
        // This reply would raise a warning toast if the view were open. It arrives after the view
        // is gone, so handling it must not touch the view.
        service->replyExtras = Json{{"drawingDisagreements", Json::array({Json::object()})}};
        edit([&] { painter().addDrawable(RectangleDrawable{.position = {300, 200}, .size = {40, 20}}); });
        // Less than the one second delay, so the edit is still waiting when the view is destroyed.
        clock->advance(std::chrono::milliseconds(700));
        view = nullptr;
        loose.reset();
        if (inFlight) {
            backend.releaseHeldAnswers();
            backend.stopHoldingAnswers();
        }
        ASSERT_TRUE(advanceUntil([&] { return saveCount() - from == (inFlight ? 2u : 1u) && testing_support::loopIsQuiet(); }));
        // Time for a timer left over from the closed view to fire; the log compared below would
        // then show one request too many.
        clock->advance(std::chrono::seconds(3));
        testing_support::pumpUntilIdle();
        std::vector<std::string> expected{"POST /go-api/image-measurement-results"};
        if (inFlight) expected.push_back("PATCH /go-api/image-measurement-results/" + *service->id);
        EXPECT_EQ(saveLog(from), expected);
        // With a save in flight the service ends with the line and the rectangle, otherwise with
        // the rectangle alone.
        EXPECT_EQ(service->marks.size(), inFlight ? 2u : 1u);
        service->replyExtras = Json::object();
    }
}

// The server stores a new mark a little elsewhere: the view reads its marks
// back, and the next edit does not create that mark again.
TEST_F(MeasurementSaveTest, AMarkStoredElsewhereIsReadBack) {
    // Shifts the stored start point by 0.001, so the reply no longer matches the mark that was
    // sent. The mark is JSON text inside the payload, so it is parsed, changed and written back as
    // text.
    service->storeMark = [](Json& payload) {
        Json mark = Json::parse(payload.value("metadata", "{}"));
        if (mark.contains("startPoint")) mark["startPoint"]["x"] = mark["startPoint"].value("x", 0.0) + 0.001;
        payload["metadata"] = mark.dump();
    };
    make();
    const int refreshes = view->refreshCount();
    edit([&] { painter().addDrawable(markLine({40, 30}, {200, 30})); });
    settle();
    service->storeMark = nullptr;
    // Exactly one reload is expected. The check for loading waits until its marks are in place,
    // since the count alone might change earlier.
    ASSERT_TRUE(advanceUntil([&] { return view->refreshCount() == refreshes + 1 && !view->loading(); }));
    ASSERT_EQ(view->heldMarks().size(), 1u);
    EXPECT_EQ(view->heldMarks()[0].id.rfind("0x", 0), 0u);
    const std::size_t from = saveCount();
    edit([&] { painter().addDrawable(RectangleDrawable{.position = {300, 200}, .size = {40, 20}}); });
    settle();
    EXPECT_EQ(saveLog(from), std::vector<std::string>{"PATCH /go-api/image-measurement-results/0xr1"});
    const Json body = lastBody("PATCH");
    // The rectangle alone is sent, so the line read back was recognised as the held mark despite
    // its new position.
    ASSERT_EQ(body["annotations"].size(), 1u);
    EXPECT_EQ(body["annotations"][0].value("type", ""), "AnnotationType.rectangle");
    EXPECT_EQ(service->marks.size(), 2u);
}

// The sides of an outline left unfinished are neither listed nor saved as lines.
TEST_F(MeasurementSaveTest, AnAbandonedPolygonIsNeitherListedNorSaved) {
    make();
    view->tools().onToolPolygon();
    // Three vertices give two sides and an open outline. Changing the tool afterwards abandons it.
    for (Offset p : {Offset{10, 10}, Offset{100, 10}, Offset{100, 100}}) view->tools().handleTapDown(p);
    view->tools().onToolSelect();
    view->rebuildMeasurementEntries();
    EXPECT_TRUE(view->measurementEntries().empty());
    // Gives the save something to send. With the abandoned sides alone there would be no request
    // to look at.
    edit([&] { painter().addDrawable(RectangleDrawable{.position = {300, 200}, .size = {40, 20}}); });
    settle();
    const Json body = lastBody("POST");
    ASSERT_EQ(body["annotations"].size(), 1u);
    EXPECT_EQ(body["annotations"][0].value("type", ""), "AnnotationType.rectangle");
}
