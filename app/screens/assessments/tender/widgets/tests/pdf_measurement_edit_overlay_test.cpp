// The edit overlay in a window with the shell's toast and dialog layers:
// GDK events at exact positions through the input driver, a page viewer that
// records transforms and zooms, and the badges and card above the page.
#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/tests/tender_kit_fixture.h"
#include "vondi_common/models/annotation.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cairomm/context.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace assessment_views_testing {
namespace {

using namespace quillory;
using testing_support::InputDriver;
using vondi::AnnotationPtr;
using vondi::MarkPoint;
using vondi::MarkRect;

// Builds a rectangle mark with default paint. Coordinates are fractions of the page rather than
// pixels, so on the 400 by 300 page used here {0.5, 0.5, 0.6, 0.6} covers x 200 to 240 and y 150
// to 180.
AnnotationPtr rect(std::string id, MarkRect r) {
    return std::make_shared<vondi::RectangleAnnotation>(std::move(id), vondi::AnnotationPaint{}, r,
                                                        vondi::AnnotationType::rectangle);
}

// Stands in for the page viewer. A transform that is set is kept and handed back by the next read,
// so pans add up, while a zoom is only written down.
struct RecordingViewer : EditOverlayViewer {
    Transform now;
    std::vector<std::pair<double, MarkPoint>> zooms;
    int sets = 0;
    bool ready() const override { return true; }
    Transform transform() const override { return now; }
    void setTransform(Transform t) override {
        now = t;
        ++sets;
    }
    // Leaves the transform alone, so a test can zoom and then check a pan as if the zoom had not
    // happened.
    void zoomTo(double zoom, MarkPoint about) override { zooms.push_back({zoom, about}); }
    // Identity mapping: global positions count as page-local ones, which lets tests reason in
    // plain overlay pixels.
    std::optional<MarkPoint> toLocal(MarkPoint global) const override { return global; }
};

class EditOverlayTest : public TenderKitTest {
protected:
    // Brings up the window, a controller session holding the marks, and the overlay, in that
    // order. The session and tool are set before the overlay exists, so it is built against its
    // starting state. Flags such as firstImageOnWorker must be set before this call, because they
    // are copied into the fields here.
    void open(std::vector<AnnotationPtr> marks, PdfMeasureTool tool = PdfMeasureTool::select) {
        start(900, 700);
        controller = std::make_shared<PdfMeasurementEditorController>(
            [] { return DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {},
            [](const std::vector<AnnotationPtr>&) {});
        controller->startSession(std::move(marks), "page-1", 1, "A1", std::nullopt, 100);
        controller->setTool(tool);
        PdfMeasurementEditOverlayFields fields;
        fields.controller = controller;
        fields.viewer = &viewer;
        fields.callbacks.onBoxDeletion = [this](std::size_t n) { deleted.push_back(n); };
        // Returns a future that stays pending until the test completes keepAnswer, so the busy
        // state between the choice and its outcome can be examined.
        fields.onKeepMine = [this](const std::string& id) -> engine::Future<void> {
            kept.push_back(id);
            return keepAnswer.future();
        };
        fields.onUseDrawingOutline = [this](const std::string& id, const DrawingDisagreement&) {
            usedDrawing.push_back(id);
        };
        fields.firstImageOnWorker = firstImageOnWorker;
        fields.onMarksShown = [this] { ++marksShown; };
        page = Gtk::manage(new PdfMeasurementEditOverlay(root->ref(), std::move(fields)));
        // The tests' arithmetic rests on this size: pixel x is the fraction times 400 and pixel y
        // the fraction times 300. The start alignment below stops a wider parent from stretching
        // the width.
        page->set_size_request(400, 300);
        page->set_halign(Gtk::ALIGN_START);
        // The margins leave room for badges, which stick out 11 pixels beyond the page edge.
        page->set_margin_start(40);
        page->set_margin_top(40);
        place(page);
        layout();
        // Made last, once the window is laid out. emplace also replaces the driver of an earlier
        // open in the same test.
        input.emplace(*window);
    }
    // Takes pixels within the drawing area and gives the matching window position, so the margins
    // never enter a test's numbers.
    testing_support::WindowPoint at(double x, double y) { return input->at(page->area(), x, y); }
    std::shared_ptr<PdfMeasurementEditorController> controller;
    RecordingViewer viewer;
    // Not owned here, since the widget is managed by its container. A test that deletes it must
    // clear this pointer.
    PdfMeasurementEditOverlay* page = nullptr;
    std::optional<InputDriver> input;
    std::vector<std::size_t> deleted;
    std::vector<std::string> kept;
    std::vector<std::string> usedDrawing;
    engine::Completer<void> keepAnswer;
    bool firstImageOnWorker = false;
    int marksShown = 0;
};

// The overlay's frame as its draw handler paints it, as bytes.
std::vector<unsigned char> frameOf(PdfMeasurementEditOverlay& overlay) {
    // Matches the size requested in open, so the image holds exactly one page.
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 400, 300);
    overlay.paintFrame(Cairo::Context::create(image));
    // Cairo may still hold pending drawing; the bytes are dependable only after a flush.
    image->flush();
    const unsigned char* data = image->get_data();
    // Copied because the surface, and its data with it, goes when this function returns.
    return std::vector<unsigned char>(data, data + image->get_stride() * image->get_height());
}

// Lays marks out in rows of 25, spaced 0.04 apart and 0.03 wide, so neighbours never overlap. Mark
// 27 lands in column 2, row 1, at (0.08, 0.04).
std::vector<AnnotationPtr> labelledGrid(std::size_t count) {
    std::vector<AnnotationPtr> marks;
    for (std::size_t i = 0; i < count; ++i) {
        // The row relies on integer division, so i / 25 must happen before the cast.
        const double x = static_cast<double>(i % 25) / 25, y = static_cast<double>(i / 25) / 25;
        AnnotationPtr mark = rect("m" + std::to_string(i), {x, y, x + 0.03, y + 0.03});
        mark->label = "Room " + std::to_string(i);
        marks.push_back(std::move(mark));
    }
    return marks;
}

TEST_F(EditOverlayTest, ClicksDrawAPolygonAndTheKeysReachItAfterAPress) {
    open({}, PdfMeasureTool::polygon);
    // Clicks are in pixels and corners are stored as fractions: 200 of 400 across becomes 0.5, and
    // 200 of 300 down becomes two thirds.
    for (MarkPoint p : {MarkPoint{40, 40}, MarkPoint{200, 40}, MarkPoint{200, 200}}) input->click(at(p.x, p.y));
    // The window's focus widget: whether the window itself has the focus is the display's say.
    EXPECT_TRUE(page->area().is_focus());
    ASSERT_EQ(controller->draftCorners().size(), 3u);
    EXPECT_NEAR(controller->draftCorners()[1].x, 0.5, 1e-9);
    EXPECT_NEAR(controller->draftCorners()[2].y, 200.0 / 300, 1e-9);
    input->move(at(100, 250));
    // Stops the test before the dereference below if no cursor is set.
    ASSERT_TRUE(controller->draftCursor());
    EXPECT_NEAR(controller->draftCursor()->x, 0.25, 1e-9);
    // Keypad Enter is another key; Return closes.
    input->key(GDK_KEY_KP_Enter);
    EXPECT_EQ(controller->annotationsNow().size(), 0u);
    input->key(GDK_KEY_Return);
    EXPECT_EQ(controller->annotationsNow().size(), 1u);
}

TEST_F(EditOverlayTest, HeldKeysActOnceAndCtrlWheelZoomsAboutThePointer) {
    open({rect("a", {0.1, 0.1, 0.2, 0.2}), rect("b", {0.5, 0.5, 0.6, 0.6}), rect("c", {0.7, 0.7, 0.8, 0.8})});
    // Mark a spans x 40 to 80 and y 30 to 60, so this is its centre.
    input->click(at(60, 45));
    ASSERT_EQ(controller->selectedIndex(), 0);
    // Held Escape: the repeats do not go on from the draft to the selection.
    controller->setTool(PdfMeasureTool::line);
    // Selected after the tool change, so that a selection and a draft both exist when Escape
    // arrives.
    controller->select(0);
    controller->beginDraft({0.5, 0.5});
    for (int i = 0; i < 3; ++i) input->keyPress(GDK_KEY_Escape);
    input->keyRelease(GDK_KEY_Escape);
    EXPECT_FALSE(controller->hasDraft());
    EXPECT_EQ(controller->selectedIndex(), 0);
    // Two presses with no release between them count as one held key, so three marks become two
    // rather than one.
    input->keyPress(GDK_KEY_Delete);
    input->keyPress(GDK_KEY_Delete);
    input->keyRelease(GDK_KEY_Delete);
    EXPECT_EQ(controller->annotationsNow().size(), 2u);

    input->scroll(at(100, 100), 0, -1, Gdk::CONTROL_MASK);
    ASSERT_EQ(viewer.zooms.size(), 1u);
    EXPECT_NEAR(viewer.zooms[0].first, 1.2, 1e-9);
    // The same wheel without Control pans: one step down moves the page by -120, starting from
    // zero because the recorded zoom changed nothing.
    input->scroll(at(100, 100), 0, 1);
    EXPECT_NEAR(viewer.now.y, -120, 1e-9);

    // Hovering onto a handle redraws only around it: b's top-left at (200, 150).
    controller->setTool(PdfMeasureTool::select);
    // Starts off the handle, so the second move is a real change of hover and causes the redraw
    // being checked.
    input->move(at(150, 120));
    input->move(at(202, 151));
    ASSERT_TRUE(page->state().hoveredHandle());
    ASSERT_TRUE(page->lastRedrawn());
    // Centred on the handle, not on the pointer: 200 - 14 = 186, 150 - 14 = 136, and 28 is twice
    // 14.
    EXPECT_EQ(*page->lastRedrawn(), Gdk::Rectangle(186, 136, 28, 28));
}

TEST_F(EditOverlayTest, ABadgeSitsAtTheMarksCornerAndItsKeepIsGuarded) {
    open({rect("a", {0.5, 0.0, 1.0, 0.4})});
    DrawingDisagreement d;
    // The angle brackets must come through literally. Were the tooltip set as markup, the text
    // read back would have lost its tags.
    d.message = "<b>Reads 3.2 m</b>";
    d.details = "The wall runs on to the door.";
    d.expectedDrawingDisagreementKey = "k1";
    d.useDrawingOutlinePath = "/outline";
    controller->flagDisagreement({"a"}, d);
    layout();
    DisagreementBadge* badge = page->badge("a");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(std::string(badge->get_name()), "mark_disagreement_a");
    EXPECT_EQ(std::string(badge->get_tooltip_text()), "<b>Reads 3.2 m</b>");
    int x = 0, y = 0;
    badge->translate_coordinates(page->area(), 0, 0, x, y);
    // The mark's top-right corner is at (400, 0), and the 22 pixel badge is centred on it, hence
    // 11 back and 11 up.
    EXPECT_EQ(x, 400 - 11);
    EXPECT_EQ(y, -11);
    EXPECT_EQ(badge->get_allocated_width(), 22);

    input->click(input->at(*badge));
    ASSERT_NE(badge->menu(), nullptr);
    std::vector<std::string> names;
    for (Gtk::Widget* item : badge->menu()->get_children()) names.push_back(item->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"mark_disagreement_message", "mark_disagreement_keep_mine",
                                               "mark_disagreement_use_drawing", "mark_disagreement_details"}));
    // The message entry is there to be read, not chosen.
    EXPECT_FALSE(badge->menu()->get_children()[0]->get_sensitive());
    EXPECT_EQ(badge->menu()->get_children()[1]->get_allocated_height(), 48);
    badge->menu()->popdown();

    badge->choose("use_drawing");
    EXPECT_EQ(usedDrawing, std::vector<std::string>{"a"});

    // keepAnswer is still open at this point, so the badge stays insensitive until the error below
    // completes it.
    badge->choose("keep_mine");
    settle();
    EXPECT_EQ(kept, std::vector<std::string>{"a"});
    EXPECT_FALSE(badge->get_sensitive());
    // A rebuild keeps the same badge, still busy.
    controller->notifyListeners();
    settle();
    // Pointer equality matters: a badge made anew would have lost its busy state and allowed a
    // second keep.
    EXPECT_EQ(page->badge("a"), badge);
    EXPECT_TRUE(badge->busy());
    keepAnswer.completeError(std::make_exception_ptr(std::runtime_error("conflict")));
    settle();
    EXPECT_TRUE(badge->get_sensitive());
    EXPECT_EQ(toasts(), std::vector<std::string>{"Could not keep this shape: conflict"});
    EXPECT_TRUE(logged("warn", "Could not keep the reviewed measurement: conflict"));

    badge->choose("details");
    settle();
    ASSERT_NE(find("mark_disagreement_details_close"), nullptr);
    tap("mark_disagreement_details_close");
    settle();
    EXPECT_EQ(find("mark_disagreement_details_close"), nullptr);
}

// A keep that fails after its badge has gone is still logged; nothing is left to show it.
TEST_F(EditOverlayTest, AKeepThatFailsAfterTheBadgeWentIsLoggedWithoutAToast) {
    open({rect("a", {0.5, 0.0, 1.0, 0.4})});
    DrawingDisagreement d;
    d.message = "Reads 3.2 m";
    d.expectedDrawingDisagreementKey = "k1";
    controller->flagDisagreement({"a"}, d);
    layout();
    DisagreementBadge* badge = page->badge("a");
    ASSERT_NE(badge, nullptr);
    badge->choose("keep_mine");
    settle();
    ASSERT_EQ(kept, std::vector<std::string>{"a"});
    // Destroys the overlay and its badge while the keep is pending. The badge pointer must not be
    // used from here on.
    delete page;
    page = nullptr;
    settle();
    keepAnswer.completeError(std::make_exception_ptr(std::runtime_error("conflict")));
    settle();
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(logged("warn", "Could not keep the reviewed measurement: conflict"));
}

TEST_F(EditOverlayTest, TheCandidateCardFollowsTheHoverAndTakesNoInput) {
    open({}, PdfMeasureTool::candidates);
    DrawingCandidatesResult result;
    DrawingCandidate room;
    room.id = "sp-1";
    room.kind = CandidateKind::space;
    // The ring covers the whole page, so every pointer position in this test hovers the candidate.
    room.ring = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    room.areaM2 = 14.2;
    room.lengthM = 15.6;
    result.candidates = {room};
    controller->setCandidates(result);
    input->move(at(60, 100));
    layout();
    ASSERT_NE(page->card(), nullptr);
    EXPECT_EQ(std::string(page->card()->get_name()), "candidate-hover-card");
    int x = 0, y = 0;
    page->card()->translate_coordinates(page->area(), 0, 0, x, y);
    // The card sits 16 pixels right of and below the pointer: 60 + 16 and 100 + 16.
    EXPECT_EQ(x, 76);
    EXPECT_EQ(y, 116);
    // 200 + 16 + 260 > 400: to the left, held at 0; below the middle, above the pointer.
    input->move(at(200, 250));
    layout();
    page->card()->translate_coordinates(page->area(), 0, 0, x, y);
    // The left side would give 200 - 16 - 260 = -76, which is held at 0.
    EXPECT_EQ(x, 0);
    // Checks the bottom edge, because the card's height depends on its text and font.
    EXPECT_EQ(y + page->card()->get_allocated_height(), 250 - 16);
    EXPECT_EQ(std::string(static_cast<Gtk::Label*>(find("candidate-card-figure"))->get_text()),
              "14.20 m² · 15.60 m round");
    controller->setTool(PdfMeasureTool::select);
    settle();
    EXPECT_EQ(page->card(), nullptr);
}

TEST_F(EditOverlayTest, AFirstImageOfManyMarksFromAWorkerIsTheOneTheLoopPaintsAndTheMarksAreToldShownOnce) {
    const std::vector<AnnotationPtr> marks = labelledGrid(PdfMeasurementEditOverlay::kMarksPaintedFirstOnWorker + 100);
    open(marks);
    // The reference frame, painted without the worker.
    const std::vector<unsigned char> painted = frameOf(*page);
    EXPECT_EQ(marksShown, 1);
    drop(page);

    // Set before open, which copies it; the counter is reset because both overlays share it.
    firstImageOnWorker = true;
    marksShown = 0;
    open(marks);
    // This paint may come before the worker's image is ready, so its bytes are not compared.
    frameOf(*page);
    // The image comes from a worker: the loop is quiet once it is in place.
    ASSERT_TRUE(testing_support::pumpUntil(testing_support::loopIsQuiet));
    EXPECT_EQ(frameOf(*page), painted);
    // One more paint, to show that the count stays at 1 however often the frame is drawn.
    frameOf(*page);
    EXPECT_EQ(marksShown, 1);
}

}  // namespace
}  // namespace assessment_views_testing
