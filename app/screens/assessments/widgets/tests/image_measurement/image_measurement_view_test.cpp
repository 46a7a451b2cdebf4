// The image measurement view: its entries and values, names that follow
// their marks, zoom, loading and reloading saved marks, the agent request,
// the links action, the narrow layout and large photos.
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/tender/widgets/tests/navigator_fixture.h"
#include "app/screens/assessments/tender/widgets/tests/png_bytes.h"
#include "app/screens/assessments/widgets/measurement_painter_controller.h"
#include "app/screens/assessments/widgets/tests/image_measurement/turned_jpeg.h"
#include "app/services/providers/measurement_signals.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/widgets/measurement/measurement_overlay_state.h"
#include "vondi_common/widgets/measurement/measurement_units.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <cmath>

using namespace quillory;
using namespace quillory::navigator_testing;
using vondi::painter::Drawable;
using vondi::painter::FreeStyleDrawable;
using vondi::painter::LineDrawable;
using vondi::painter::Offset;
using vondi::painter::RectangleDrawable;

namespace {

// Encodes a blank picture of the given size: most tests need just its dimensions, as marks are
// placed by hand and the colour plays no part in them.
std::shared_ptr<const vondi::Bytes> pngOf(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.85);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The encoding must come before the surface is destroyed, since it reads the surface's pixels.
    // The drawing context can go earlier: the surface holds the painted result.
    auto out = std::make_shared<const vondi::Bytes>(pngBytesOf(surface));
    cairo_surface_destroy(surface);
    return out;
}

// Used where the photo has to be big enough for its decode to take noticeable time: 8000 x 6000 is
// 48 million pixels, 4000 x 3000 is 12 million.
std::shared_ptr<const vondi::Bytes> jpegOf(int width, int height) {
    return image_measurement_testing::plainJpeg(width, height, 0xCCCCCCFF, "60");
}

// A PNG red left of column edge, blue from it on.
std::shared_ptr<const vondi::Bytes> redThenBluePng(int width, int height, double edge) {
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(source);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, edge, height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    // The second rectangle starts where the first ends and takes the rest of the width, so no
    // column stays unpainted. The edges passed in are whole numbers (200, 1500, 1870), which keeps
    // the boundary sharp instead of blending one column purple.
    cairo_rectangle(cr, edge, 0, width - edge, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    auto out = std::make_shared<const vondi::Bytes>(pngBytesOf(source));
    cairo_surface_destroy(source);
    return out;
}

// The widget drawn into a surface of its size; the caller destroys it.
cairo_surface_t* drawnPixelsOf(Gtk::Widget& widget) {
    // An ARGB32 surface starts fully transparent, so a pixel the widget leaves alone keeps an
    // alpha of 0. The odd-size test relies on this to tell the picture from what lies beside it.
    cairo_surface_t* shot =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widget.get_allocated_width(), widget.get_allocated_height());
    cairo_t* into = cairo_create(shot);
    gtk_widget_draw(widget.gobj(), into);
    cairo_destroy(into);
    // The callers read the pixel memory directly, and cairo requires a flush before that so that
    // pending drawing has reached it.
    cairo_surface_flush(shot);
    return shot;
}

// The CRC-32 that PNG puts at the end of each chunk, worked out bit by bit without a table. For
// "IEND" it gives 0xAE426082.
std::uint32_t crc32Of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // Subtracting the low bit from zero gives a mask of all ones when the bit is 1 and of
        // zeros when it is 0, so the polynomial is mixed in just when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header alone asks for width x height; no pixel follows.
std::shared_ptr<const vondi::Bytes> pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and becomes the bytes 00
    // 00 4E 20.
    auto be = [](std::uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    // The length 5 has to be given: built from the literal alone, the string would end at its
    // first zero byte and the header would be three bytes short.
    std::string body = "IHDR" + be(width) + be(height) + std::string("\x08\x02\x00\x00\x00", 5);
    // The chunk length 13 counts the data alone (4 + 4 + 5 bytes), while the checksum covers the
    // chunk name as well, which is why the name is part of body but not of the count.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + body + be(crc32Of(body));
    png += be(0) + "IEND" + be(crc32Of("IEND"));
    return std::make_shared<const vondi::Bytes>(png.begin(), png.end());
}

// A line drawable is kept as a centre, a length and an angle, so the two ends are converted: (0,
// 0) to (200, 0) becomes centre (100, 0), length 200, angle 0.
LineDrawable lineOf(Offset from, Offset to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    return LineDrawable{.position = {(from.x + to.x) / 2, (from.y + to.y) / 2},
                        .length = std::hypot(dx, dy),
                        .rotationAngle = std::atan2(dy, dx)};
}

FreeStyleDrawable strokeOf(std::vector<Offset> points) { return FreeStyleDrawable{.path = std::move(points)}; }

// A saved line in the form the server sends. The tests give its ends as fractions of the photo,
// from 0 to 1, and not as canvas pixels. Without a label the entry falls back to its numbered
// name.
Json lineMarkJson(std::string id, double x1, double y1, double x2, double y2, std::optional<std::string> label = {},
                  std::optional<std::string> source = {}) {
    auto mark = std::make_shared<vondi::LinearAnnotation>(
        id, vondi::AnnotationPaint{0xFFF44336u, 2.0f, vondi::PaintingStyle::stroke}, vondi::MarkPoint{x1, y1},
        vondi::MarkPoint{x2, y2}, vondi::AnnotationType::line);
    mark->label = std::move(label);
    Json json = mark->toJson();
    // Written into the finished JSON, so a mark without a source lacks the key altogether instead
    // of holding an empty one.
    if (source) json["source"] = *source;
    return json;
}

// The closed flag and the metadata are set apart because either one can make a loaded outline a
// polygon; the loading test feeds one mark of each kind.
Json polygonMarkJson(std::string id, std::vector<vondi::MarkPoint> points, bool closed, Json metadata = Json::object()) {
    auto mark = std::make_shared<vondi::FreeformAnnotation>(
        id, vondi::AnnotationPaint{0xFFF44336u, 2.0f, vondi::PaintingStyle::stroke}, std::move(points),
        vondi::AnnotationType::freeform);
    mark->isClosed = closed;
    mark->metadata = std::move(metadata);
    return mark->toJson();
}

// One saved result: an id with its list of marks. A reply may hold several of these, and the view
// reports the id of the first as its own.
Json resultJson(std::string id, std::vector<Json> marks) {
    Json list = Json::array();
    for (Json& mark : marks) list.push_back(std::move(mark));
    return Json{{"id", std::move(id)}, {"annotations", std::move(list)}};
}

// Holds the view under test in one of two ways. After make() the fixture owns it through loose;
// after show() its window's container does. The plain pointer view refers to whichever is current
// and owns nothing, so it has to be cleared when that view is destroyed.
class MeasurementViewTest : public RailTest {
protected:
    std::unique_ptr<ImageMeasurementView> loose;
    ImageMeasurementView* view = nullptr;

    void TearDown() override {
        view = nullptr;
        // The view was built on the fixture's scope, so it has to be gone before the base class
        // takes its own state down.
        loose.reset();
        RailTest::TearDown();
    }

    // A view held by no window: sizes are given by hand.
    ImageMeasurementView& make(ImageMeasurementViewInputs inputs) {
        // The new view is constructed before the assignment destroys the previous one, so for a
        // moment both exist. A test that cannot have that must reset loose first.
        loose = std::make_unique<ImageMeasurementView>(scope->ref(), std::move(inputs));
        view = loose.get();
        return *view;
    }
    // A view laid out in a window of the given size.
    ImageMeasurementView& show(ImageMeasurementViewInputs inputs, int width = 1100, int height = 800) {
        // A managed widget is destroyed along with its container, so loose stays out of it and the
        // pointer dangles once the window closes or the view is removed.
        view = Gtk::make_managed<ImageMeasurementView>(scope->ref(), std::move(inputs));
        view->set_size_request(width, height);
        showInWindow(*view, width, height);
        return *view;
    }
    void waitForSize() {
        // A decode error ends the wait too, so a bad picture does not run into the timeout; a test
        // that needs the size still has to check it. A failed assertion here returns from this
        // helper alone, and the calling test goes on.
        ASSERT_TRUE(testing_support::pumpUntil([&] { return view->imageSize().has_value() || view->decodeError(); }));
    }
    // Puts marks on the canvas without mouse input. The entries are derived from the drawables and
    // the completed polygons, so polygons that are to be listed must be set before this call.
    void setDrawables(std::vector<Drawable> drawables) {
        view->tools().painterController->setDrawables(std::move(drawables));
        view->rebuildMeasurementEntries();
    }
    // Reads the name as shown: the custom name where one was given, otherwise the numbered
    // default.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : view->measurementEntries()) out.push_back(entry.displayName());
        return out;
    }
    std::vector<std::string> values() const {
        std::vector<std::string> out;
        for (const auto& entry : view->measurementEntries()) out.push_back(entry.valueText);
        return out;
    }
    // The slash in the id is deliberate: the request paths in these tests expect it as img%2F1, so
    // an id put into a path unescaped would miss its handler.
    static vondi::AssessmentImagePtr photo(std::string id = "img/1") {
        auto image = std::make_shared<vondi::AssessmentImage>(std::move(id));
        image->name = "Kitchen.jpg";
        return image;
    }
};

}  // namespace

TEST_F(MeasurementViewTest, EntriesNamesAndValues) {
    // One row of the table. The drawables and polygons are in canvas pixels; names and values are
    // what the entries must show, in order, with an empty value where nothing can be measured.
    struct Case {
        std::string what;
        std::optional<double> scale;
        std::optional<std::string> paper;
        std::optional<std::string> units;
        std::vector<Drawable> drawables;
        std::vector<std::vector<Offset>> polygons;
        std::vector<std::string> names;
        std::vector<std::string> values;
    };
    // A 420 x 210 photo shown at half its size; A3's long side is 420 mm, so
    // one canvas pixel is 2 mm of paper.
    const std::vector<Offset> square{{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    // Repeats the first corner at the end, as an outline drawn back to its start does. It then
    // matches the completed polygon of the same corners and is listed as one polygon, not as a
    // freeform beside it.
    std::vector<Offset> closedSquare = square;
    closedSquare.push_back(square.front());
    // A stroke whose ends are 29.9 apart, just inside the limit of 30 up to which a stroke counts
    // as a closed area. The argument shifts it sideways so that two of them differ.
    auto nearClosed = [](double x) { return strokeOf({{x, 0}, {x + 40, 0}, {x + 40, 40}, {x, 29.9}}); };
    // At 1:10 a line of 200 px is 200 x 2 mm x 10 = 4000 mm, so 4.00 m, or 13.1 ft. The
    // rectangle's sides are 50 x 2 x 10 = 1000 mm and, with its sign dropped, 20 x 2 x 10 = 400
    // mm. Without scale or paper the value is blank, while an unknown paper gives zero. Freeforms
    // and polygons share one count, hence "Polygon 3" after two freeforms.
    const std::vector<Case> cases = {
        {"no scale", std::nullopt, "A3", std::nullopt, {lineOf({0, 0}, {200, 0}), RectangleDrawable{.size = {20, 10}}},
         {}, {"Line 1", "Rectangle 1"}, {"", ""}},
        {"no paper", 10, std::nullopt, std::nullopt, {lineOf({0, 0}, {200, 0})}, {}, {"Line 1"}, {""}},
        {"a 4.00 m line", 10, "A3", std::nullopt, {lineOf({0, 0}, {200, 0})}, {}, {"Line 1"}, {"4.00 m"}},
        {"unknown paper", 10, "Q7", std::nullopt, {lineOf({0, 0}, {200, 0}), nearClosed(0)}, {},
         {"Line 1", "Freeform 1"}, {"0 mm", "0 mm²"}},
        {"rectangle", 10, "A3", std::nullopt, {RectangleDrawable{.size = {50, -20}}}, {}, {"Rectangle 1"},
         {"1.00 m x 0.400 m = 0.40 m²"}},
        {"imperial", 10, "A3", "imperial", {lineOf({0, 0}, {200, 0})}, {}, {"Line 1"}, {"13.1 ft"}},
        {"two strokes and a polygon", std::nullopt, std::nullopt, std::nullopt,
         {nearClosed(0), nearClosed(100), strokeOf(closedSquare)}, {square},
         {"Freeform 1", "Freeform 2", "Polygon 3"}, {"", "", ""}},
        {"ends 30 and 31 apart", std::nullopt, std::nullopt, std::nullopt,
         {strokeOf({{0, 0}, {10, 10}, {30, 0}}), strokeOf({{0, 0}, {10, 10}, {31, 0}})}, {}, {"Freeform 1"}, {""}},
        {"listed nowhere", 10, "A3", std::nullopt,
         {vondi::painter::ArrowDrawable{.length = 20}, vondi::painter::OvalDrawable{.size = {5, 5}},
          vondi::painter::TextDrawable{.text = "note"}, strokeOf({{0, 0}, {1, 1}})},
         {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make({.imageBytes = pngOf(420, 210), .scaleDenominator = c.scale, .paperFormat = c.paper, .unitSystem = c.units});
        waitForSize();
        // Without a window no layout takes place, so the canvas size is handed over directly. It
        // must come before the marks are measured, as their lengths depend on how far the photo is
        // shrunk.
        view->handleSizeChanged({210, 105});
        view->tools().completedPolygons = c.polygons;
        setDrawables(c.drawables);
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(values(), c.values);
    }
}

TEST_F(MeasurementViewTest, CustomNamesFollowTheirMarks) {
    make({.imageBytes = pngOf(40, 30)});
    waitForSize();
    view->handleSizeChanged({400, 300});
    setDrawables({lineOf({0, 0}, {100, 0}), lineOf({0, 50}, {100, 50})});
    view->onMeasurementRenamed(0, "Kitchen");
    view->onMeasurementRenamed(1, "Hall");
    view->selectEntry(0);
    view->onMeasurementDeleted(0);
    ASSERT_EQ(view->measurementEntries().size(), 1u);
    EXPECT_EQ(view->measurementEntries()[0].defaultName, "Line 1");
    EXPECT_EQ(names(), std::vector<std::string>{"Hall"});
    // The selected entry was the one deleted, so the selection has to be dropped; keeping index 0
    // would silently select the other line.
    EXPECT_FALSE(view->selectedEntryIndex());
    // A name equal to the default is kept as the custom name too; a resize keeps names.
    view->onMeasurementRenamed(0, "Line 1");
    EXPECT_EQ(view->measurementEntries()[0].customName, "Line 1");
    view->handleSizeChanged({800, 600});
    EXPECT_EQ(view->measurementEntries()[0].customName, "Line 1");
}

// The rename dialog names the mark it was opened for, even when the list
// changed while it was open.
TEST_F(MeasurementViewTest, RenameReachesItsMarkAfterTheListChanged) {
    // The dialog needs a real window, and the marks are set after the canvas has its size so that
    // the first layout cannot move them.
    show({.imageBytes = pngOf(400, 300)});
    waitForSize();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->canvasSize().has_value(); }));
    setDrawables({lineOf({10, 10}, {100, 10}), lineOf({10, 50}, {100, 50}), lineOf({10, 90}, {100, 90})});
    view->showRenameDialog(1);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("rename_measurement_field") != nullptr; }));
    // The dialog was opened for index 1, and this deletion moves that mark to index 0. A dialog
    // that remembered the index would rename the third line instead.
    view->onMeasurementDeleted(0);
    auto* field = dynamic_cast<Gtk::Entry*>(find("rename_measurement_field"));
    // The field opens with the current name in it, and typed text would be added to that.
    field->set_text("");
    testing_support::typeInto(*field, "Hall");
    testing_support::click(*window, "rename_measurement_save");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->measurementEntries()[0].customName.has_value(); }));
    EXPECT_EQ(names(), (std::vector<std::string>{"Hall", "Line 2"}));
}

// Marks are stored in canvas pixels, so each resize has to move them with the photo. A 400 x 300
// photo fills 800 x 600 exactly; at 1200 x 600 the height limits it, so its scale stays the same
// and everything moves right by (1200 - 800) / 2 = 200.
TEST_F(MeasurementViewTest, ResizeKeepsEveryMarkOnItsPhotoFraction) {
    make({.imageBytes = pngOf(400, 300)});
    waitForSize();
    view->handleSizeChanged({800, 600});
    setDrawables({lineOf({100, 100}, {300, 100}), RectangleDrawable{.position = {400, 300}, .size = {80, 60}}});
    view->tools().completedPolygons = {{{100, 100}, {200, 100}, {200, 200}}};
    view->handleSizeChanged({1200, 600});
    // The photo now fills 800 x 600 from x = 200.
    const auto& drawables = view->tools().painterController->drawables();
    const auto& line = std::get<LineDrawable>(drawables[0]);
    // The line from x = 100 to 300 has its centre at 200, and the 200 px margin takes it to 400.
    EXPECT_NEAR(line.position.x, 200 + 200, 1e-6);
    EXPECT_NEAR(line.position.y, 100, 1e-6);
    // Length times scale is the length as drawn, so the check holds whichever of the two a resize
    // changes.
    EXPECT_NEAR(line.length * line.scale, 200, 1e-6);
    const auto& box = std::get<RectangleDrawable>(drawables[1]);
    EXPECT_NEAR(box.position.x, 600, 1e-6);
    const auto& polygon = view->tools().completedPolygons[0];
    EXPECT_NEAR(polygon[0].x, 300, 1e-6);
    EXPECT_NEAR(polygon[2].x, 400, 1e-6);
    EXPECT_NEAR(polygon[2].y, 200, 1e-6);

    // A resize is no edit: undo takes back the last mark drawn, not the resize.
    auto& painter = *view->tools().painterController;
    painter.addDrawable(lineOf({300, 200}, {500, 200}));
    view->handleSizeChanged({1000, 600});
    view->undoAndSave();
    // Three marks were on the canvas and one undo leaves two, so the step undone was the added
    // line. The remaining ones stay in the layout of the latest size: at 1000 x 600 the margin is
    // 100, and the first line's centre is at 100 + 200.
    ASSERT_EQ(painter.drawables().size(), 2u);
    EXPECT_NEAR(std::get<LineDrawable>(painter.drawables()[0]).position.x, 100 + 200, 1e-6);
}

// The buttons multiply the scale by 1.25 or 0.8 and check the limit before the step, not after it.
// So 4.9 may still grow to 4.9 x 1.25 = 6.125, while 5 stays at 5 and 0.5 stays at 0.5.
TEST_F(MeasurementViewTest, ZoomSteps) {
    struct Case {
        std::string what;
        double start;
        bool in;
        double expected;
    };
    const std::vector<Case> cases = {
        {"in at 5", 5, true, 5}, {"in at 4.9", 4.9, true, 6.125}, {"out at 0.5", 0.5, false, 0.5},
        {"out at 1", 1, false, 0.8}, {"in at 1", 1, true, 1.25},
    };
    make({.imageBytes = pngOf(40, 30)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setZoomMatrix(Cairo::scaling_matrix(c.start, c.start));
        c.in ? view->zoomIn() : view->zoomOut();
        EXPECT_NEAR(view->currentScale(), c.expected, 1e-9);
    }
    // Before layout the step is about the origin; after it, about the canvas centre.
    view->resetZoom();
    view->zoomIn();
    EXPECT_EQ(view->zoomMatrix().x0, 0);
    view->resetZoom();
    EXPECT_EQ(view->currentScale(), 1);
    view->handleSizeChanged({400, 200});
    view->zoomIn();
    // The centre (200, 100) must stay where it is under a scale of 1.25: 200 - 1.25 x 200 = -50
    // and 100 - 1.25 x 100 = -25.
    EXPECT_NEAR(view->zoomMatrix().x0, -50, 1e-9);
    EXPECT_NEAR(view->zoomMatrix().y0, -25, 1e-9);
    // A gesture's zoom stays within 0.5 to 5.
    view->zoomBy(100, 10, 10);
    EXPECT_NEAR(view->currentScale(), 5, 1e-9);
    view->zoomBy(0.001, 10, 10);
    EXPECT_NEAR(view->currentScale(), 0.5, 1e-9);
}

// Each of the three actions asks for a save even when it finds nothing to change, so an emptied
// canvas is stored too. The count is of saves asked for, not of saves carried out.
TEST_F(MeasurementViewTest, ClearUndoAndRedoScheduleASaveOnAnEmptyCanvas) {
    make({.imageBytes = pngOf(40, 30)});
    // There is no entry 0 here; the selection must be empty at the end all the same.
    view->selectEntry(0);
    view->clearAnnotations();
    view->undoAndSave();
    view->redoAndSave();
    EXPECT_EQ(view->scheduledSaves(), 3);
    EXPECT_FALSE(view->selectedEntryIndex());
    EXPECT_TRUE(view->measurementEntries().empty());
}

TEST_F(MeasurementViewTest, MarksForTheChat) {
    make({.imageBytes = pngOf(400, 300)});
    // No events have run since the view was made and it has no canvas size, so marks cannot yet be
    // placed on the photo. Both calls then give nothing at all, which differs from an empty list.
    EXPECT_FALSE(view->getCurrentDrawables());
    EXPECT_FALSE(view->getAnnotationsForChat());
    waitForSize();
    view->handleSizeChanged({400, 300});
    // Only the side lines of a polygon being drawn: nothing to tell.
    setDrawables({lineOf({10, 10}, {100, 10}), lineOf({100, 10}, {100, 100})});
    // The indices point into the list of drawables. Both lines are sides of an unfinished polygon,
    // so they are held back from the chat, while the raw drawables still include them.
    view->tools().polygonEdgeIndices = {0, 1};
    EXPECT_FALSE(view->getAnnotationsForChat());
    ASSERT_TRUE(view->getCurrentDrawables());
    EXPECT_EQ(view->getCurrentDrawables()->drawables.size(), 2u);
    // A loaded polygon is told once, as a polygon, not by its outline.
    view->tools().polygonEdgeIndices.clear();
    setDrawables({strokeOf({{10, 10}, {100, 10}, {100, 100}, {10, 10}}), lineOf({0, 200}, {100, 200})});
    // These are the corners of the stroke above without its repeated last point. The match makes
    // that stroke the polygon's outline, so two marks come out of three items, with the line first
    // and the polygon after it.
    view->tools().completedPolygons = {{{10, 10}, {100, 10}, {100, 100}}};
    auto marks = view->getAnnotationsForChat();
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->size(), 2u);
    EXPECT_NE((*marks)[0].value("type", "").find("line"), std::string::npos);
    EXPECT_NE((*marks)[1].value("type", "").find("freeform"), std::string::npos);
}

// Runs one load per row and checks where the marks came from, how many requests that took and what
// was shown. A photo's marks come from its list of results; a page's come from the page itself,
// which is fetched just when it carries none.
TEST_F(MeasurementViewTest, LoadingSavedMarks) {
    const std::string listPath = "/go-api/assessment-images/img%2F1/image-measurement-results";
    struct Case {
        std::string what;
        // A function and not a value, so each row builds its own photo or page when its turn comes
        // and no view sees objects that an earlier one used.
        std::function<ImageMeasurementViewInputs()> inputs;
        std::optional<Reply> listReply;
        std::optional<Reply> pageReply;
        std::size_t listGets, pageGets;
        std::vector<std::string> names;
        std::optional<std::string> resultId;
        bool loaded;
        std::size_t polygons = 0;
        std::optional<std::string> logged{};
    };
    auto page = [](std::vector<Json> results) {
        auto record = std::make_shared<vondi::PDFPage>("pg-1", 1);
        for (Json& r : results) record->imageMeasurementResults.push_back(vondi::ImageMeasurementResult::fromJson(r));
        return record;
    };
    const Json twoLines = Json::array({resultJson("r-1", {lineMarkJson("0x1", 0.1, 0.1, 0.5, 0.1, "Kitchen"),
                                                          lineMarkJson("0x2", 0.1, 0.5, 0.5, 0.5, "Line 2")}),
                                       resultJson("r-2", {lineMarkJson("0x3", 0.2, 0.2, 0.3, 0.3)})});
    const Json square = polygonMarkJson("0x4", {{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}}, true);
    // Not flagged as closed, but its metadata calls it a polygon, and that is enough to list it as
    // one.
    const Json typed = polygonMarkJson("0x5", {{0.5, 0.5}, {0.8, 0.5}, {0.8, 0.8}}, false, Json{{"type", "polygon"}});
    // Two corners make no area, so the closed flag does not help. As a stroke its ends are 40 and
    // 120 px apart on the 400 x 300 canvas, well over 30, so it is drawn but not listed: three
    // drawables, two polygons.
    const Json open = polygonMarkJson("0x6", {{0.5, 0.5}, {0.6, 0.9}}, true);
    // A failed or empty reply still counts as loaded, with no marks and no result id. Marks whose
    // source is "file_index" are skipped although their result's id is kept. In the last row the
    // reply arrives but there is no image size to place it on, so the id is known and the load is
    // not complete.
    const std::vector<Case> cases = {
        {"a photo", [&] { return ImageMeasurementViewInputs{.imageBytes = pngOf(400, 300), .image = photo()}; },
         Reply::json(200, twoLines), std::nullopt, 1, 0, {"Kitchen", "Line 2", "Line 3"}, "r-1", true, 0,
         "Loaded 3 drawables, 0 polygons from result id=r-1"},
        {"a page with results",
         [&] {
             return ImageMeasurementViewInputs{.imageBytes = pngOf(400, 300),
                                               .page = page({resultJson("r-9", {lineMarkJson("0x7", 0, 0, 1, 1)})})};
         },
         std::nullopt, std::nullopt, 0, 0, {"Line 1"}, "r-9", true},
        {"a page without",
         [&] { return ImageMeasurementViewInputs{.imageBytes = pngOf(400, 300), .page = page({})}; }, std::nullopt,
         Reply::json(200, Json{{"id", "pg-1"}, {"imageMeasurementResults", Json::array({resultJson("r-3", {square, typed, open})})}}),
         0, 1, {"Polygon 1", "Polygon 2"}, "r-3", true, 2,
         "Loaded 3 drawables, 2 polygons from result id=r-3"},
        {"index marks only", [&] { return ImageMeasurementViewInputs{.imageBytes = pngOf(400, 300), .image = photo()}; },
         Reply::json(200, Json::array({resultJson("r-4", {lineMarkJson("0x8", 0, 0, 1, 1, {}, "file_index")})})),
         std::nullopt, 1, 0, {}, "r-4", true},
        {"no results", [&] { return ImageMeasurementViewInputs{.imageBytes = pngOf(400, 300), .image = photo()}; },
         Reply::json(200, Json::array()), std::nullopt, 1, 0, {}, std::nullopt, true},
        {"a failing reply", [&] { return ImageMeasurementViewInputs{.imageBytes = pngOf(400, 300), .image = photo()}; },
         Reply::text(400, "bad"), std::nullopt, 1, 0, {}, std::nullopt, true, 0, "Error loading historical measurements: "},
        {"no image size", [&] { return ImageMeasurementViewInputs{.image = photo()}; }, Reply::json(200, twoLines),
         std::nullopt, 1, 0, {}, "r-1", false},
    };
    // The handlers are registered once and look up the running row through this pointer, so it
    // must be set before a view that could send a request is made.
    const Case* current = nullptr;
    backend.on("GET", listPath, [&](const LoggedRequest&) {
        return current->listReply.value_or(Reply::json(200, Json::array()));
    });
    backend.on("GET", "/go-api/pdf-pages/pg-1", [&](const LoggedRequest&) {
        return current->pageReply.value_or(Reply::json(200, Json{{"id", "pg-1"}}));
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current = &c;
        // The backend's record of requests grows over all rows, so each row compares against the
        // count from before its own view existed.
        const std::size_t listBefore = backend.requestsTo("GET", listPath).size();
        const std::size_t pageBefore = backend.requestsTo("GET", "/go-api/pdf-pages/pg-1").size();
        ImageMeasurementViewInputs inputs = c.inputs();
        // Destroys the previous row's view before the new one is constructed, which assigning over
        // it would not do. That way its requests cannot land in this row's counts.
        loose.reset();
        loose = std::make_unique<ImageMeasurementView>(scope->ref(), std::move(inputs));
        view = loose.get();
        view->handleSizeChanged({400, 300});
        // Without an image size the load gives up after 10 s.
        EXPECT_EQ(advanceUntil([&] { return view->historyLoaded(); }, std::chrono::milliseconds(500),
                               std::chrono::seconds(12)),
                  c.loaded);
        // Holds for the row that gives up as well: a load that fails to complete must still stop
        // showing as busy.
        EXPECT_FALSE(view->loading());
        EXPECT_EQ(backend.requestsTo("GET", listPath).size() - listBefore, c.listGets);
        EXPECT_EQ(backend.requestsTo("GET", "/go-api/pdf-pages/pg-1").size() - pageBefore, c.pageGets);
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(view->resultId(), c.resultId);
        EXPECT_EQ(view->historyLoaded(), c.loaded);
        EXPECT_EQ(view->tools().completedPolygons.size(), c.polygons);
        if (c.logged) EXPECT_TRUE(loggedContaining(*c.logged)) << *c.logged;
    }
}

// The take-off content opens the view empty and gives it its page next: the
// page's marks load then, once.
TEST_F(MeasurementViewTest, MarksLoadWhenThePageArrivesAfterOpening) {
    auto page = std::make_shared<vondi::PDFPage>("pg-1", 1);
    page->imageMeasurementResults.push_back(
        vondi::ImageMeasurementResult::fromJson(resultJson("r-9", {lineMarkJson("0x7", 0, 0, 1, 1)})));
    make({});
    // The canvas has its size before there is a picture or a page, so the load cannot depend on a
    // later resize to start it.
    view->handleSizeChanged({400, 300});
    view->update({.imageBytes = pngOf(400, 300), .page = page});
    ASSERT_TRUE(advanceUntil([&] { return view->historyLoaded() && !view->measurementEntries().empty(); }));
    view->update({.imageBytes = view->inputs().imageBytes, .page = page, .scaleDenominator = 50.0});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(names(), std::vector<std::string>{"Line 1"});
    EXPECT_EQ(view->resultId(), "r-9");
}

// A reload must replace the marks and not add to them, and it must not overtake an edit that has
// yet to be saved, or the older marks from the server would wipe it out.
TEST_F(MeasurementViewTest, ReloadReplacesTheMarksAfterTheSave) {
    const std::string listPath = "/go-api/assessment-images/img%2F1/image-measurement-results";
    backend.on("GET", listPath, [](const LoggedRequest&) {
        return Reply::json(200, Json::array({resultJson("r-1", {lineMarkJson("0x1", 0.1, 0.1, 0.5, 0.1)})}));
    });
    make({.imageBytes = pngOf(400, 300), .image = photo()});
    view->handleSizeChanged({400, 300});
    ASSERT_TRUE(advanceUntil([&] { return view->historyLoaded(); }));
    EXPECT_EQ(names(), std::vector<std::string>{"Line 1"});

    // A bump while the mark is shown leaves it shown once.
    notifyMeasurementsChanged(scope->ref());
    view->refresh();
    // At least two, because the change signal and the direct refresh may lead to one further
    // request or to two.
    ASSERT_TRUE(advanceUntil([&] { return backend.requestsTo("GET", listPath).size() >= 2 && !view->loading(); }));
    EXPECT_EQ(names(), std::vector<std::string>{"Line 1"});

    // A pending edit is saved first; a reload asked for during a held save runs after it.
    const std::size_t gets = backend.requestsTo("GET", listPath).size();
    view->holdSaves(true);
    view->undoAndSave();
    view->refresh();
    // The clock has not moved since the edit, so it is the refresh that starts the pending save
    // and not the save's own timer. A held save counts as soon as it starts, though it does not
    // finish until it is released.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->persistedSaves() == 1; }));
    // Two seconds with the save still held: the unchanged request count shows that the reload
    // really waits and is not just slow.
    clock->advance(std::chrono::seconds(2));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(backend.requestsTo("GET", listPath).size(), gets);
    view->holdSaves(false);
    ASSERT_TRUE(advanceUntil([&] { return backend.requestsTo("GET", listPath).size() == gets + 1 && !view->loading(); }));
    EXPECT_EQ(names(), std::vector<std::string>{"Line 1"});
    EXPECT_EQ(view->tools().painterController->drawables().size(), 1u);
    // Loaded marks begin a new history. If an undo step survived, it could bring back marks from
    // before the reload.
    EXPECT_FALSE(view->tools().painterController->canUndo());
}

// Follows the request from the toolbar button through the dialog to the body that is sent. A key
// goes along just when its field holds more than spaces.
TEST_F(MeasurementViewTest, AgentMeasurement) {
    // A whole scale is written without decimals and any other with two. With either the scale or
    // the paper missing there is no reference at all.
    EXPECT_EQ(imageMeasurementScaleReference(100.0, "A1"), "1:100 A1");
    EXPECT_EQ(imageMeasurementScaleReference(12.5, "A3"), "1:12.50 A3");
    EXPECT_EQ(imageMeasurementScaleReference(std::nullopt, "A3"), "");
    EXPECT_EQ(imageMeasurementScaleReference(100.0, std::nullopt), "");

    const std::string path = "/go-api/assessment-images/img%2F1/analyze-measurement";
    // The handler reads this variable at each request, so assigning to it later changes the next
    // answer without registering a new handler.
    Reply reply = Reply::json(200, Json::object());
    backend.on("POST", path, [&](const LoggedRequest&) { return reply; });
    show({.imageBytes = pngOf(400, 300), .scaleDenominator = 100.0, .paperFormat = "A1", .image = photo()});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("measurement_toolbar_measure_ai") != nullptr; }));

    // Cancel sends nothing.
    testing_support::click(*window, "measurement_toolbar_measure_ai");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("ai_measure_scale") != nullptr; }));
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("ai_measure_scale"))->get_text(), "1:100 A1");
    testing_support::click(*window, "ai_measure_cancel");
    testing_support::pumpUntil([&] { return find("ai_measure_scale") == nullptr; });
    EXPECT_TRUE(backend.requestsTo("POST", path).empty());

    // Both fields cleared: neither key is sent.
    testing_support::click(*window, "measurement_toolbar_measure_ai");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("ai_measure_scale") != nullptr; }));
    // Spaces alone have to count as empty. The prompt was left untouched, so nothing but the
    // request itself remains to be sent.
    dynamic_cast<Gtk::Entry*>(find("ai_measure_scale"))->set_text("  ");
    testing_support::click(*window, "ai_measure_analyze");
    ASSERT_TRUE(backend.waitForRequests(1));
    const Json body = Json::parse(backend.requestsTo("POST", path)[0].body);
    EXPECT_FALSE(body.contains("userPrompt"));
    EXPECT_FALSE(body.contains("scaleReference"));
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        auto texts = toastTexts();
        return std::find(texts.begin(), texts.end(), "AI measurement analysis started. Results will appear shortly.") != texts.end();
    }));
    EXPECT_TRUE(loggedContaining("AI measurement triggered for image img/1"));

    // The dialog is opened again after a success, and the next answer is a failure. The request
    // still reaches the backend, so its body can be checked along with the failure message.
    reply = Reply::text(500, "busy");
    testing_support::click(*window, "measurement_toolbar_measure_ai");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("ai_measure_prompt") != nullptr; }));
    testing_support::typeInto(*window, "ai_measure_prompt", "  walls ");
    testing_support::click(*window, "ai_measure_analyze");
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        auto texts = toastTexts();
        return std::find(texts.begin(), texts.end(), "Failed to start AI measurement analysis") != texts.end();
    }));
    const Json second = Json::parse(backend.requestsTo("POST", path).back().body);
    EXPECT_EQ(second.value("userPrompt", ""), "walls");
    // The scale was blanked in the previous dialog, yet it is sent here: each opening fills the
    // field from the view's inputs again.
    EXPECT_EQ(second.value("scaleReference", ""), "1:100 A1");
}

// With just picture bytes there is no saved photo to ask the server about, so neither the agent
// button nor the links button is built. The other tests pass a photo, and for the links an
// assessment id too.
TEST_F(MeasurementViewTest, ToolbarOffersOnlyWhatTheInputsAllow) {
    show({.imageBytes = pngOf(400, 300)});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(find("measurement_toolbar_measure_ai"), nullptr);
    EXPECT_EQ(find("measurement_toolbar_links"), nullptr);
}

// Linking works on what the server has stored, so the action first saves and then fetches the list
// afresh instead of using the marks on the canvas. The three replies below cover nothing to link,
// a failed fetch and a list that opens.
TEST_F(MeasurementViewTest, LinksAction) {
    const std::string listPath = "/go-api/assessment-images/img%2F1/image-measurement-results";
    Reply reply = Reply::json(200, Json::array());
    backend.on("GET", listPath, [&](const LoggedRequest&) { return reply; });
    show({.imageBytes = pngOf(400, 300), .assessmentId = "a1", .image = photo()});
    ASSERT_TRUE(advanceUntil([&] { return view->historyLoaded(); }));
    auto toastShown = [&](const std::string& text) {
        return testing_support::pumpUntil([&] {
            auto texts = toastTexts();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        });
    };
    // A pending save runs first; index marks only: nothing to link.
    reply = Reply::json(200, Json::array({resultJson("r-1", {lineMarkJson("0x8", 0, 0, 1, 1, {}, "file_index")})}));
    view->clearAnnotations();
    testing_support::click(*window, "measurement_toolbar_links");
    EXPECT_TRUE(toastShown("No saved measurements to link yet"));
    // Clearing had merely scheduled a save, and no time was let pass; the click on the links
    // button is what carried it out.
    EXPECT_EQ(view->persistedSaves(), 1);

    reply = Reply::text(400, "bad");
    testing_support::click(*window, "measurement_toolbar_links");
    EXPECT_TRUE(toastShown("Failed to load measurements"));

    // One label contains angle brackets, which are markup to a label that interprets it, and the
    // other mark has no label at all. The list has to open with both.
    reply = Reply::json(200, Json::array({resultJson("r-1", {lineMarkJson("0x1", 0, 0, 1, 1, "Hall <i>"),
                                                             lineMarkJson("0x2", 0, 1, 1, 1)})}));
    testing_support::click(*window, "measurement_toolbar_links");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return dialogs->openDialogs() > 0 || !testing_support::findAllByName(*window, "annotation_list_item").empty(); }));
}

// At 767 px wide the view takes its narrow form, where the entries are chips in a bar. The bar is
// hidden while there are no entries.
TEST_F(MeasurementViewTest, NarrowLayoutChipsAndLongPress) {
    show({.imageBytes = pngOf(400, 300)}, 767, 700);
    waitForSize();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->layoutIsNarrow() && view->canvasSize(); }));
    EXPECT_FALSE(shows("image_measurement_entries_bar"));
    setDrawables({lineOf({10, 10}, {100, 10}), lineOf({10, 50}, {100, 50})});
    view->selectEntry(1);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("image_measurement_chip_1"); }));
    EXPECT_TRUE(shows("image_measurement_entries_bar"));
    auto* chip = dynamic_cast<Gtk::Button*>(find("image_measurement_chip_1"));
    EXPECT_TRUE(chip->get_style_context()->has_class("suggested-action"));
    testing_support::click(*window, "image_measurement_chip_0");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view->selectedEntryIndex(), 0);
    // The chips of an earlier list go with it.
    GWeakRef earlier;
    g_weak_ref_init(&earlier, find("image_measurement_chip_1")->gobj());
    setDrawables({lineOf({10, 10}, {100, 10}), lineOf({10, 50}, {100, 50}), lineOf({10, 90}, {100, 90})});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("image_measurement_chip_2"); }));
    testing_support::pumpUntilIdle();
    gpointer left = g_weak_ref_get(&earlier);
    EXPECT_EQ(left, nullptr);
    // Getting a weak reference's target returns a new strong reference, so it must be given back
    // on the path where the chip was still alive.
    if (left) g_object_unref(left);
    g_weak_ref_clear(&earlier);
    // A long press renames.
    testing_support::InputDriver input(*window);
    Gtk::Widget* first = find("image_measurement_chip_0");
    input.press(input.at(*first, 10, 10));
    // The button stays down while this waits, as it is the passing of time during the press that
    // opens the dialog. Releasing first would make it a plain click, which selects.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("rename_measurement_field") != nullptr; },
                                           std::chrono::seconds(5)));
    input.release(input.at(*first, 10, 10));
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("rename_measurement_field"))->get_text(), "Line 1");
}

// The clickable spot on a polygon side comes with its measured length. Without scale and paper
// there is no such label, so the same click must neither select nor open a menu.
TEST_F(MeasurementViewTest, LabelMenuOnAPolygonSide) {
    for (bool measured : {true, false}) {
        SCOPED_TRACE(measured);
        ImageMeasurementViewInputs inputs{.imageBytes = pngOf(400, 300)};
        if (measured) {
            inputs.scaleDenominator = 50.0;
            inputs.paperFormat = "A3";
        }
        show(inputs);
        waitForSize();
        ASSERT_TRUE(testing_support::pumpUntil([&] { return view->canvasSize().has_value(); }));
        view->tools().completedPolygons = {{{100, 100}, {300, 100}, {300, 250}}};
        view->rebuildMeasurementEntries();
        testing_support::pumpUntilIdle();
        Gtk::Widget* stack = find("image_measurement_view_stack");
        testing_support::InputDriver input(*window);
        // The top side runs from (100, 100) to (300, 100), so its middle is (200, 100) and the
        // click lands 4 px below it.
        input.click(input.at(*stack, 200, 104));
        testing_support::pumpUntilIdle();
        if (!measured) {
            EXPECT_FALSE(view->selectedEntryIndex());
            EXPECT_EQ(find("image_measurement_label_menu"), nullptr);
            closeWindow();
            continue;
        }
        ASSERT_TRUE(testing_support::pumpUntil([&] { return find("image_measurement_label_menu") != nullptr; }));
        EXPECT_EQ(view->selectedEntryIndex(), 0);
        // The polygon exists among the completed polygons alone and has no drawable behind it,
        // which -1 stands for. Deleting it must therefore take it out of that list.
        EXPECT_EQ(view->measurementEntries()[0].drawableIndex, -1);
        testing_support::click(*window, "image_measurement_delete");
        ASSERT_TRUE(testing_support::pumpUntil([&] { return view->measurementEntries().empty(); }));
        EXPECT_TRUE(view->tools().completedPolygons.empty());
        EXPECT_FALSE(view->selectedEntryIndex());
        closeWindow();
    }
}

// Zoomed in, a tap finds the polygon side where it is now drawn, not where it was.
TEST_F(MeasurementViewTest, TapsUnderZoomMapBackToTheCanvas) {
    show({.imageBytes = pngOf(400, 300), .scaleDenominator = 50.0, .paperFormat = "A3"});
    waitForSize();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->canvasSize().has_value(); }));
    // Everything is placed relative to the canvas centre, because zoom steps leave that point
    // where it is and the canvas size depends on the layout.
    const double cx = view->canvasSize()->width / 2, cy = view->canvasSize()->height / 2;
    view->tools().completedPolygons = {{{cx - 100, cy - 50}, {cx + 100, cy - 50}, {cx + 100, cy + 80}}};
    view->rebuildMeasurementEntries();
    view->zoomIn();
    view->zoomIn();
    testing_support::pumpUntilIdle();
    Gtk::Widget* stack = find("image_measurement_view_stack");
    testing_support::InputDriver input(*window);
    // Two steps give a scale of 1.5625, so the side at 50 above the centre is now drawn 78.125
    // above it. A click 46 above is about 32 px off and must miss, though it would have hit before
    // the zoom.
    input.click(input.at(*stack, int(cx), int(cy - 46)));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(view->selectedEntryIndex());
    double x = cx, y = cy - 46;
    // Takes the same canvas point to where it appears now: 46 x 1.5625 = 71.875 above the centre,
    // about 6 px from the drawn side.
    view->zoomMatrix().transform_point(x, y);
    input.click(input.at(*stack, int(std::lround(x)), int(std::lround(y))));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("image_measurement_label_menu") != nullptr; }));
    EXPECT_EQ(view->selectedEntryIndex(), 0);
}

TEST_F(MeasurementViewTest, LargePhotos) {
    // Refused from its header, before any pixel is decoded.
    show({.imageBytes = pngHeaderOnly(20000, 20000)});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->decodeError().has_value(); }));
    EXPECT_FALSE(view->imageSize());
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        for (const std::string& text : toastTexts())
            if (text.rfind("Failed to load image details: ", 0) == 0) return true;
        return false;
    }));
    EXPECT_TRUE(loggedContaining("Failed to resolve image size: "));
    closeWindow();

    auto jpeg = jpegOf(8000, 6000);
    make({.imageBytes = jpeg, .scaleDenominator = 1.0, .paperFormat = "A4"});
    waitForSize();
    EXPECT_EQ(view->imageSize()->width, 8000);
    EXPECT_EQ(view->imageSize()->height, 6000);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->decodedSize().has_value(); }, std::chrono::seconds(20)));
    // The picture is kept smaller than the photo to save memory, while imageSize() still reports
    // the full 8000 x 6000. Code that measures must not take one for the other.
    EXPECT_LT(view->decodedSize()->width, 8000);
    view->handleSizeChanged({800, 600});
    setDrawables({lineOf({0, 300}, {800, 300})});
    // A4's long side is 297 mm and the line spans the photo's whole width, so at 1:1 it is 0.297
    // m. The reduced picture must not change that.
    EXPECT_EQ(values(), std::vector<std::string>{"0.297 m"});
}

// A view gone while its photo decodes or while its dialogs are open: the
// decode's end touches nothing of it, the dialogs close, nothing is sent.
TEST_F(MeasurementViewTest, AnswersAfterTheViewIsGone) {
    auto jpeg = jpegOf(4000, 3000);
    make({.imageBytes = jpeg});
    waitForSize();
    // The size is known from the header while the pixels are still being decoded. This check makes
    // sure that the view below is destroyed in the middle of a decode and not after it.
    EXPECT_FALSE(view->decodedSize());
    view = nullptr;
    loose.reset();
    // A second decode of the same photo, started after it: the first has
    // ended by then, or ends while the test goes on.
    make({.imageBytes = jpeg});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->decodedSize().has_value(); }, std::chrono::seconds(20)));

    const std::string path = "/go-api/assessment-images/img%2F1/analyze-measurement";
    backend.on("POST", path, [&](const LoggedRequest&) { return Reply::json(200, Json::object()); });
    show({.imageBytes = pngOf(400, 300), .image = photo()});
    waitForSize();
    setDrawables({lineOf({10, 10}, {100, 10})});
    view->showRenameDialog(0);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("rename_measurement_field") != nullptr; }));
    // The container held the managed view, so removing it destroys the view. The pointer is
    // cleared at once because nothing may use it from here on.
    holder->remove(*view);
    view = nullptr;
    // The dialog goes with its view.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return find("rename_measurement_field") == nullptr; }));
    closeWindow();

    show({.imageBytes = pngOf(400, 300), .image = photo()});
    testing_support::click(*window, "measurement_toolbar_measure_ai");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("ai_measure_analyze") != nullptr; }));
    holder->remove(*view);
    view = nullptr;
    EXPECT_TRUE(testing_support::pumpUntil([&] { return find("ai_measure_analyze") == nullptr; }));
    // Lets pending work run first, so a request sent late by the closed dialog would show up in
    // the check below.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(backend.requestsTo("POST", path).empty());
}

// An edit made while a reload's marks are on their way is not in them: it is
// saved and the marks fetched again before they replace what is shown.
TEST_F(MeasurementViewTest, AnEditDuringTheReloadsFetchIsSavedFirst) {
    const std::string listPath = "/go-api/assessment-images/img%2F1/image-measurement-results";
    engine::Duration answerAfter{0};
    // Notes how many saves had started at the time of each fetch. The order of saves and fetches
    // can then be read from the numbers.
    std::vector<int> savedAtEachGet;
    backend.on("GET", listPath, [&](const LoggedRequest&) {
        savedAtEachGet.push_back(view->persistedSaves());
        Reply reply = Reply::json(200, Json::array({resultJson("r-1", {lineMarkJson("0x1", 0.1, 0.1, 0.5, 0.1)})}));
        reply.after(answerAfter);
        return reply;
    });
    make({.imageBytes = pngOf(400, 300), .image = photo()});
    view->handleSizeChanged({400, 300});
    ASSERT_TRUE(advanceUntil([&] { return view->historyLoaded(); }));

    answerAfter = std::chrono::milliseconds(500);
    view->refresh();
    // The second fetch is recorded as soon as it arrives, but its answer is due 500 ms later and
    // the clock has not moved. The edit that follows therefore falls between request and answer.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return savedAtEachGet.size() == 2; }));
    view->undoAndSave();
    ASSERT_TRUE(advanceUntil([&] { return savedAtEachGet.size() == 3 && !view->loading(); }));
    // The third fetch sees one save: the edit made the second answer stale, so it was saved and
    // the marks were requested again.
    EXPECT_EQ(savedAtEachGet, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(names(), std::vector<std::string>{"Line 1"});

    // So is one made while the reload waits for a save in flight.
    answerAfter = engine::Duration{0};
    view->holdSaves(true);
    view->undoAndSave();
    // Time has to pass here, since no refresh is there to hurry the edit's save. It starts, counts
    // as the second and then hangs because saves are held.
    ASSERT_TRUE(advanceUntil([&] { return view->persistedSaves() == 2; }));
    view->refresh();
    testing_support::pumpUntilIdle();
    // A second edit while the reload waits for the held save. That save does not contain it, so
    // one more has to run before the fetch, which makes three.
    view->undoAndSave();
    view->holdSaves(false);
    // The clock stands still: the edit's own timer cannot save it in time.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return savedAtEachGet.size() == 4; }));
    EXPECT_EQ(savedAtEachGet.back(), 3);
}

// A picture whose header reads but whose pixels do not has no size: nothing is measured on it.
TEST_F(MeasurementViewTest, APictureFailingAfterItsHeaderHasNoSize) {
    // A PNG whose header reads and whose pixel chunk fails its checksum.
    const auto source = pngOf(40, 30);
    std::string png(source->begin(), source->end());
    // A PNG chunk is a four-byte length, a four-byte name, the data and a four-byte checksum. The
    // length therefore sits just before the name found here.
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The bytes are cast to unsigned first: a char of 0x80 or more could be negative and would
    // fill the upper bits of the sum with ones.
    const std::size_t length = (std::size_t(std::uint8_t(png[idat - 4])) << 24) | (std::size_t(std::uint8_t(png[idat - 3])) << 16) |
                               (std::size_t(std::uint8_t(png[idat - 2])) << 8) | std::uint8_t(png[idat - 1]);
    // Skipping the name and the data leads to the first checksum byte. Flipping some of its bits
    // is certain to change it, so the chunk fails its check while the header stays intact.
    png[idat + 4 + length] = char(png[idat + 4 + length] ^ 0x5A);
    make({.imageBytes = std::make_shared<const vondi::Bytes>(png.begin(), png.end()), .scaleDenominator = 50.0,
          .paperFormat = "A3"});
    view->handleSizeChanged({400, 300});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->decodeError().has_value(); }));
    EXPECT_NE(view->decodeError()->find("could not be decoded"), std::string::npos) << *view->decodeError();
    EXPECT_FALSE(view->imageSize());
    EXPECT_FALSE(view->decodedSize());
    setDrawables({lineOf({10, 10}, {100, 10})});
    // Scale and paper are given, so a value could be worked out if the size read from the header
    // were kept. It must stay blank instead.
    EXPECT_EQ(values(), std::vector<std::string>{""});
    EXPECT_TRUE(loggedContaining("Failed to resolve image size: "));
}

// The picture as painted: its left half red, its right half blue, whatever
// level of the decoded picture a zoom samples and whether the first frame
// came from the worker or the main loop.
TEST_F(MeasurementViewTest, PaintedPixelsFollowThePictureAtEveryZoom) {
    struct Case {
        int width, height, zoomSteps;
    };
    // A small and a large picture, each unzoomed and zoomed in. Three steps give a scale of about
    // 1.95, which calls for a finer level of the large picture than the fitted view does.
    for (const Case c : {Case{400, 300, 0}, Case{400, 300, 2}, Case{3000, 2250, 0}, Case{3000, 2250, 3}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", zoomed " +
                     std::to_string(c.zoomSteps));
        show({.imageBytes = redThenBluePng(c.width, c.height, c.width / 2.0)}, 800, 600);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return view->decodedSize().has_value(); }, std::chrono::seconds(20)));
        for (int i = 0; i < c.zoomSteps; ++i) view->zoomIn();
        testing_support::pumpUntilIdle();
        Gtk::Widget* canvas = find("image_measurement_view_canvas");
        ASSERT_NE(canvas, nullptr);
        const int w = canvas->get_allocated_width(), h = canvas->get_allocated_height();
        cairo_surface_t* shot = drawnPixelsOf(*canvas);
        auto pixelAt = [&](double x, double y) {
            // The stride is in bytes and may be more than four times the width, so it is added
            // before the pointer is turned into one to 32-bit pixels. The mask then drops the
            // alpha byte.
            const auto* row = cairo_image_surface_get_data(shot) + int(y) * cairo_image_surface_get_stride(shot);
            return reinterpret_cast<const std::uint32_t*>(row)[int(x)] & 0xFFFFFFu;
        };
        // A quarter of the picture's width either side of its middle, mapped through the zoom.
        const vondi::MarkRect fitted = vondi::computeFittedImageRect(*view->imageSize(), {double(w), double(h)});
        const double y0 = (fitted.top + fitted.bottom) / 2;
        // Both points lie 5% of the width from the colour edge. For a picture 800 px wide that is
        // 40 px, or about 78 after three zoom steps: still on the canvas, and clear of the blended
        // pixels at the edge.
        for (const auto& [fraction, colour] : {std::pair{0.45, 0xFF0000u}, std::pair{0.55, 0x0000FFu}}) {
            double x = fitted.left + fraction * (fitted.right - fitted.left), y = y0;
            view->zoomMatrix().transform_point(x, y);
            ASSERT_GE(x, 0);
            ASSERT_LT(x, w);
            EXPECT_EQ(pixelAt(x, y), colour) << "at " << fraction;
        }
        cairo_surface_destroy(shot);
        closeWindow();
        view = nullptr;
    }
}

// A picture of odd size is halved with its last column repeated: a halving
// covers the same picture pixels as the full size, and an edge near the right
// is painted where its marks are.
TEST_F(MeasurementViewTest, AnOddSizedPictureKeepsItsEdgesWhereTheMarksAre) {
    // Red up to 7/8 of the width, blue after it.
    const int width = 2137, height = 1603, edge = 1870;
    show({.imageBytes = redThenBluePng(width, height, edge)}, 800, 600);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->decodedSize().has_value(); }, std::chrono::seconds(20)));
    testing_support::pumpUntilIdle();
    Gtk::Widget* canvas = find("image_measurement_view_canvas");
    ASSERT_NE(canvas, nullptr);
    const int w = canvas->get_allocated_width(), h = canvas->get_allocated_height();
    cairo_surface_t* shot = drawnPixelsOf(*canvas);
    const vondi::MarkRect fitted = vondi::computeFittedImageRect(*view->imageSize(), {double(w), double(h)});
    const int y = int((fitted.top + fitted.bottom) / 2);
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(shot) +
                                                             y * cairo_image_surface_get_stride(shot));
    // Red minus blue along the row, and where it crosses zero.
    auto redOverBlue = [&](int x) { return int((row[x] >> 16) & 0xFF) - int(row[x] & 0xFF); };
    std::optional<double> crossing;
    for (int x = int(fitted.left) + 1; x + 1 < int(fitted.right) && !crossing; ++x) {
        const int a = redOverBlue(x), b = redOverBlue(x + 1);
        // The colour at x belongs to the pixel's centre, hence the 0.5, and the zero is placed in
        // proportion between the two centres. With a = 51 and b = -153 it lies 51 / 204 = 0.25
        // further on.
        if (a >= 0 && b < 0) crossing = x + 0.5 + double(a) / (a - b);
    }
    ASSERT_TRUE(crossing);
    // If 1069 columns were stretched over the width of 2137, the edge would be off by about a
    // third of a pixel in a picture 800 px wide, and after a second halving by about one. The
    // tolerance of 0.4 is there to catch the latter.
    EXPECT_NEAR(*crossing, fitted.left + double(edge) / width * (fitted.right - fitted.left), 0.4);
    // Nothing of the picture past its right side.
    EXPECT_EQ(row[std::min(w - 1, int(std::ceil(fitted.right)) + 1)] >> 24, 0u);
    cairo_surface_destroy(shot);
}
