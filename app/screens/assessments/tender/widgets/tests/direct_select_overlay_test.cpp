// The direct-select overlay over a page view that records what reaches it,
// against the real editor controller on the virtual clock.
#include "app/screens/assessments/tender/widgets/direct_select_overlay.h"
#include "app/screens/assessments/tender/widgets/direct_select_painter.h"
#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "engine/ui/pdf/document_ref.h"
#include "engine/ui/pdf/pdf_view.h"
#include "testing/drawing_sheets.h"

#include "engine/async/clock.h"
#include "testing/loop.h"
#include "testing/recording_canvas.h"
#include "testing/widgets.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace quillory::direct_select_testing {
namespace {

using testing_support::InputDriver;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::RecordingCanvas;
using vondi::AnnotationPtr;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::MarkSize;
using Strings = std::vector<std::string>;

// The area the overlay is laid out at in Host. Marks hold their points as fractions of the page,
// so a test pixel is fraction times this size: 0.1 becomes x 80 or y 60.
constexpr MarkSize kOverlay{800, 600};
// Handed to the overlay and also to the expected painting, so the two sides can be compared colour
// for colour.
constexpr std::uint32_t kHighlight = 0xFF1E88E5u;

// The corners are taken as given and not put in order here; one test relies on that to build a
// rectangle with its corners swapped.
AnnotationPtr rect(std::string id, MarkRect r) {
    return std::make_shared<vondi::RectangleAnnotation>(std::move(id), vondi::AnnotationPaint{}, r,
                                                        vondi::AnnotationType::rectangle);
}
AnnotationPtr freeform(std::string id, std::vector<MarkPoint> points, bool closed) {
    auto mark = std::make_shared<vondi::FreeformAnnotation>(std::move(id), vondi::AnnotationPaint{}, std::move(points),
                                                            vondi::AnnotationType::freeform);
    // Set through the concrete type before the mark is handed out as an AnnotationPtr, since the
    // constructor call above takes no closed flag.
    mark->isClosed = closed;
    return mark;
}
AnnotationPtr line(std::string id, MarkPoint a, MarkPoint b) {
    return std::make_shared<vondi::LinearAnnotation>(std::move(id), vondi::AnnotationPaint{}, a, b,
                                                     vondi::AnnotationType::line);
}

// On an 800 × 600 overlay: r1 spans (80, 60)-(240, 180); p1 (400, 120)-(560,
// 300); l1 runs from (230, 100) to (380, 100) above r1's right edge; the
// triangle tri has bare paper inside its region near (740, 540).
std::vector<AnnotationPtr> pageMarks() {
    // The order is part of the fixture: later marks lie on top, and one test takes entries 0 and 1
    // by index. l1 starts at (230, 100), inside r1's body, so a press there is settled by that
    // order. The mark "empty" has no points and stands for everything that has no place on the
    // page.
    return {rect("r1", {0.1, 0.1, 0.3, 0.3}),
            freeform("p1", {{0.5, 0.2}, {0.7, 0.2}, {0.7, 0.5}, {0.5, 0.5}}, true),
            freeform("empty", {}, false),
            line("l1", {0.2875, 1.0 / 6}, {0.475, 1.0 / 6}),
            freeform("tri", {{0.75, 0.4 / 0.6}, {0.95, 0.4 / 0.6}, {0.75, 0.56 / 0.6}}, true)};
}

// The real controller with callbacks that do nothing.
std::shared_ptr<PdfMeasurementEditorController> quietController() {
    return std::make_shared<PdfMeasurementEditorController>(
        [] { return DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {},
        [](const std::vector<AnnotationPtr>&) {});
}

// Stands in for the page view: pans on a press it gets and records it.
class FakePageView : public Gtk::EventBox {
public:
    // The mask asks GDK for the events that the handlers below record. An event gets here by
    // travelling up from the overlay inside, so one the overlay claims leaves no trace in the
    // flags.
    FakePageView() {
        set_name("fake_page_view");
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK);
    }
    bool sawPress = false;
    bool sawDrag = false;
    bool sawKey = false;

private:
    bool pressed_ = false;
    // The chained assignment sets both flags and returns true, which ends the event's travel here.
    bool on_button_press_event(GdkEventButton*) override { return sawPress = pressed_ = true; }
    bool on_motion_notify_event(GdkEventMotion*) override {
        // Motion counts as a drag only between a press and its release, so a plain hover leaves
        // sawDrag false.
        if (pressed_) sawDrag = true;
        return pressed_;
    }
    bool on_button_release_event(GdkEventButton*) override {
        // Just the held state is reset; sawPress and sawDrag keep their values so that they can be
        // read when the case is over.
        pressed_ = false;
        return true;
    }
    bool on_key_press_event(GdkEventKey*) override { return sawKey = true; }
};

// Puts the overlay inside the fake page view, next to an unrelated button, in a real window. The
// callbacks capture this, so a Host must stay where it was built. The controller is declared
// before the widgets and therefore outlives them on destruction.
class Host {
public:
    explicit Host(bool editing, std::vector<AnnotationPtr> marks = pageMarks()) : saved(std::move(marks)) {
        // The painting test derives the physical page size from this value; pointer positions
        // depend on the overlay's own size instead.
        controller->pageSize = {2384, 1684};
        DirectSelectOverlayFields fields{
            .controller = controller,
            .savedAnnotations = saved,
            .ensureSession =
                [this] {
                    // A refusal comes before anything is opened, so the controller is left
                    // untouched.
                    if (!sessionAnswer) return false;
                    // A session that already runs is left alone, because starting it again would
                    // replace its marks and selection.
                    if (!controller->pageNumber()) openSession();
                    return true;
                },
            .onExit =
                [this] {
                    // Counted here and not in endSession, so a test that ends the session directly
                    // on the controller still sees zero exits.
                    ++exits;
                    controller->endSession();
                },
            .onDeleteSelected = [this] { ++deletes; },
            .highlightColor = kHighlight,
            .onToggleFocus = [this](const std::string& id) { toggles.push_back(id); },
        };
        // The container owns the managed overlay; the member is a plain pointer that is valid
        // while the overlay stays in the page.
        overlay = Gtk::manage(new DirectSelectOverlay(engine::Ref(), std::move(fields)));
        overlay->set_size_request(static_cast<int>(kOverlay.width), static_cast<int>(kOverlay.height));
        page.add(*overlay);
        elsewhere.set_name("elsewhere");
        row.pack_start(page, false, false);
        row.pack_start(elsewhere, false, false);
        window.add(row);
        window.show_all();
        // Pixel positions mean nothing before the overlay has its 800 px allocation, so no input
        // may be sent earlier.
        pumpUntil([&] { return overlay->get_mapped() && overlay->area().get_allocated_width() == 800; });
        pumpUntilIdle();
        // Held in an optional because the driver is built on a window that is already shown and
        // laid out.
        input.emplace(window);
        // Comes last, so the overlay is already there when the session starts, as it is when a
        // gesture opens one. With editing true the session fields below are read at this point,
        // and changing them afterwards has no effect on it.
        if (editing) openSession();
    }
    ~Host() { window.hide(); }

    void openSession() {
        // The sheet format "A1" and the scale of 100 appear again in the expected data of the
        // painting test and must stay equal to it.
        controller->startSession(sessionMarks.value_or(saved), pageRecord, 1, "A1", std::nullopt, 100);
        pumpUntilIdle();
    }
    // Takes overlay coordinates and gives window coordinates, so the tests can speak in the pixels
    // listed at pageMarks.
    testing_support::WindowPoint at(double x, double y) { return input->at(overlay->area(), x, y); }
    void press(double x, double y) { input->press(at(x, y)); }
    void move(double x, double y) { input->move(at(x, y)); }
    void release(double x, double y) { input->release(at(x, y)); }
    void tap(double x, double y) {
        press(x, y);
        release(x, y);
    }
    void drag(MarkPoint from, MarkPoint to) { input->drag(at(from.x, from.y), at(to.x, to.y)); }
    void wait(int ms) {
        // The cast holds only while a virtual clock is installed, which the test fixture does; a
        // Host used outside it would break here. The pump afterwards runs what the advance has
        // made due.
        static_cast<engine::VirtualClock&>(engine::Clock::current()).advance(engine::milliseconds(ms));
        pumpUntilIdle();
    }
    void select(const std::string& id) {
        // Selects through the controller rather than by a press, so no toggle and no press is
        // recorded for it.
        controller->selectById(id);
        pumpUntilIdle();
    }
    // An empty string stands for no selection, which lets an Outcome say so by leaving the field
    // out.
    std::string selected() const {
        const AnnotationPtr mark = controller->selectedAnnotation();
        return mark ? mark->id : "";
    }

    std::shared_ptr<PdfMeasurementEditorController> controller = quietController();
    std::vector<AnnotationPtr> saved;
    // Together with sessionMarks and sessionAnswer this is read when a session opens. A test sets
    // them after building a Host with editing false and before the gesture or call that opens it.
    std::optional<std::string> pageRecord = "page-1";
    // The marks the session opens with, when they differ from the saved ones.
    std::optional<std::vector<AnnotationPtr>> sessionMarks;
    bool sessionAnswer = true;
    Strings toggles;
    int exits = 0;
    int deletes = 0;
    Gtk::Window window;
    Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 0};
    FakePageView page;
    Gtk::Button elsewhere{"elsewhere"};
    DirectSelectOverlay* overlay = nullptr;
    std::optional<InputDriver> input;
};

// What one case ends with.
struct Outcome {
    // The defaults mean that nothing happened. A case names just what it expects to differ, and
    // the comparison of whole values then also proves that the unnamed effects stayed away.
    Strings toggles;
    bool session = false;
    std::string selected;
    int exits = 0;
    bool viewPress = false;
    bool viewDrag = false;
    bool viewKey = false;
    bool moved = false;
    std::size_t undo = 0;
    bool focused = false;

    bool operator==(const Outcome&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
        out << "{toggles [";
        for (const auto& t : o.toggles) out << t << " ";
        return out << "], session " << o.session << ", selected '" << o.selected << "', exits " << o.exits
                   << ", view press " << o.viewPress << " drag " << o.viewDrag << " key " << o.viewKey << ", moved "
                   << o.moved << ", undo " << o.undo << ", focused " << o.focused << "}";
    }
};

Outcome outcomeOf(Host& host) {
    // Taken before the undo loop, which may put other objects in the list.
    const std::vector<AnnotationPtr> now = host.controller->annotations();
    bool moved = false;
    for (const AnnotationPtr& mark : now) {
        for (const AnnotationPtr& was : host.saved) {
            // Compares pointers, not contents: an edited mark shows up as a new object under the
            // same id, while an untouched one is still the object that was saved.
            if (was->id == mark->id && was != mark) moved = true;
        }
    }
    // Also read before undoing, so stepping through the history cannot colour the result.
    const std::string selected = host.selected();
    // Counted by undoing every step and redoing them again.
    std::size_t undo = 0;
    // After one drag canUndo holds once, giving 1; the same number of redo calls then puts the
    // controller's edits back.
    for (auto* c = host.controller.get(); c->canUndo(); ++undo) c->undo();
    for (std::size_t i = 0; i < undo; ++i) host.controller->redo();
    return {host.toggles,   host.controller->pageNumber().has_value(),
            selected,       host.exits,
            host.page.sawPress, host.page.sawDrag,
            host.page.sawKey, moved,
            undo,           host.overlay->area().is_focus()};
}

class DirectSelectOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTK widgets cannot be created without a display, so the tests are skipped rather than
        // failed.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }
    // Built before a test body runs and gone after it, so it covers the whole life of a Host. Tap
    // gaps and hold times are set by advancing it and do not depend on how fast the machine is.
    engine::ScopedVirtualClock clock;
    testing_support::DisplayFocusChangesIgnored focus;
};

TEST_F(DirectSelectOverlayTest, PointerAndKeys) {
    struct Case {
        const char* name;
        bool editing;
        std::function<void(Host&)> act;
        Outcome expected;
    };
    const Case cases[] = {
        // Reading mode.
        {"a tap focuses, a single tap 301 ms later unfocuses", false,
         [](Host& h) {
             // With 301 ms here and 299 ms in the next case, the two pin the double-tap limit from
             // both sides. The press also reaches the page view, since reading mode leaves it to
             // the view.
             h.tap(160, 120);
             h.wait(301);
             h.tap(160, 120);
         },
         {.toggles = {"r1", "r1"}, .viewPress = true}},
        {"a double tap toggles twice and opens the session with the mark selected", false,
         [](Host& h) {
             // Both taps report a toggle before the pair is known to be a double tap, so the focus
             // ends as it began. The second lies about 11 px from the first, which is still near
             // enough.
             h.tap(160, 120);
             h.wait(299);
             h.tap(170, 125);
         },
         {.toggles = {"r1", "r1"}, .session = true, .selected = "r1", .viewPress = true, .focused = true}},
        {"taps on two marks within 300 ms are two single taps", false,
         [](Host& h) {
             // No time passes between the taps, so the different marks are what keeps them apart.
             h.tap(160, 120);
             h.tap(480, 200);
         },
         {.toggles = {"r1", "p1"}, .viewPress = true}},
        {"taps 101 px apart are two single taps", false,
         [](Host& h) {
             // Both points lie on p1, which spans x 400 to 560, and no time passes, so the
             // distance of 521 - 420 = 101 px alone separates them.
             h.tap(420, 140);
             h.tap(521, 140);
         },
         {.toggles = {"p1", "p1"}, .viewPress = true}},
        {"a press held 500 ms opens the session, toggles nothing and moves nothing", false,
         [](Host& h) {
             h.press(160, 120);
             h.wait(500);
             // Checked before the release, because the hold itself must open the session. The
             // release that follows must not count as a tap, hence no toggles.
             EXPECT_EQ(h.selected(), "r1") << "selected while still held";
             h.release(160, 120);
         },
         {.session = true, .selected = "r1", .viewPress = true, .focused = true}},
        {"moving 5 px before 500 ms cancels the long press and is no tap", false,
         [](Host& h) {
             h.press(160, 120);
             // The 600 ms that follow would be long enough for a long press, so its absence is due
             // to this move.
             h.move(165, 120);
             h.wait(600);
             h.release(165, 120);
         },
         {.viewPress = true, .viewDrag = true}},
        {"dragging across a mark pans and moves nothing", false, [](Host& h) { h.drag({160, 120}, {300, 220}); },
         {.viewPress = true, .viewDrag = true}},
        {"Escape is passed on once the session has ended", false,
         [](Host& h) {
             h.tap(160, 120);
             h.tap(160, 120);
             // Ended directly and not through Escape, so exits stays 0. The overlay still has the
             // focus from the double tap, so the key arrives there first and must be let through
             // to the page view.
             h.controller->endSession();
             h.input->key(GDK_KEY_Escape);
         },
         {.toggles = {"r1", "r1"}, .viewPress = true, .viewKey = true, .focused = true}},
        // Editing mode.
        {"a tap on a body selects the mark and toggles its focus", true, [](Host& h) { h.tap(160, 120); },
         {.toggles = {"r1"}, .session = true, .selected = "r1"}},
        {"dragging a body moves the mark in one step without panning", true,
         [](Host& h) { h.drag({160, 120}, {200, 150}); },
         {.session = true, .selected = "r1", .moved = true, .undo = 1}},
        {"a press near a handle of another mark selects it and drags the handle", true,
         [](Host& h) {
             // Another mark is selected first, to show that handles can be grabbed on a mark that
             // is not selected yet.
             h.select("p1");
             // The press is 4 px right of and 4 px below r1's corner at (80, 60), and also inside
             // its body, so the handle has to win over the body.
             h.drag({84, 64}, {60, 40});
             const auto& r = dynamic_cast<const vondi::RectangleAnnotation&>(*h.controller->selectedAnnotation());
             // The corner lands on the pointer itself: x is 60 / 800 = 0.075. Keeping the 4 px
             // offset of the press would give 56 / 800 instead.
             EXPECT_NEAR(orderedRect(r.rectangle).left, 60.0 / 800, 1e-9) << "the corner follows the pointer";
             EXPECT_NEAR(orderedRect(r.rectangle).top, 40.0 / 600, 1e-9);
             EXPECT_NEAR(orderedRect(r.rectangle).right, 0.3, 1e-9) << "the far corner stayed";
         },
         {.session = true, .selected = "r1", .moved = true, .undo = 1}},
        {"a handle press released without a move toggles nothing", true, [](Host& h) { h.tap(84, 64); },
         {.session = true, .selected = "r1"}},
        {"a mark drawn above with a handle in reach takes the press first", true, [](Host& h) { h.tap(233, 100); },
         {.session = true, .selected = "l1"}},
        {"a tap on bare paper leaves the session", true,
         [](Host& h) {
             // The selection is there to be lost: the tap has to end with no mark selected as well
             // as with the session closed.
             h.select("r1");
             h.tap(300, 450);
         },
         {.exits = 1, .viewPress = true}},
        {"a drag on bare paper pans and keeps the session", true,
         [](Host& h) {
             h.select("r1");
             // The same starting point as the tap before it, so leaving the session has to wait
             // for the release, when it is known that the pointer did not travel. The selection
             // survives because the press is outside the regions of the marks.
             h.drag({300, 450}, {320, 470});
         },
         {.session = true, .selected = "r1", .viewPress = true, .viewDrag = true}},
        {"a tap on bare paper in a mark's region clears the selection at once", true,
         [](Host& h) {
             h.select("tri");
             // The triangle's region reaches to (760, 560), but its slanted edge runs from (760,
             // 400) to (600, 560), where x + y = 1160. Here x + y = 1280, about 85 px past that
             // edge, so the press hits the region and misses the mark.
             h.press(740, 540);
             EXPECT_EQ(h.selected(), "") << "cleared on the press";
             h.release(740, 540);
         },
         {.exits = 1, .viewPress = true}},
        {"a drag on bare paper in a mark's region clears the selection at once", true,
         [](Host& h) {
             h.select("tri");
             h.press(740, 540);
             EXPECT_EQ(h.selected(), "") << "cleared on the press";
             // Travel turns the press into a pan, so the session stays open, yet the selection
             // that was cleared on the press does not come back.
             h.move(760, 560);
             h.release(760, 560);
         },
         {.session = true, .viewPress = true, .viewDrag = true}},
        {"there is no long press", true,
         [](Host& h) {
             h.press(160, 120);
             // Longer than the 500 ms of reading mode. The release still toggles, so while editing
             // a held press remains an ordinary tap.
             h.wait(600);
             h.release(160, 120);
         },
         {.toggles = {"r1"}, .session = true, .selected = "r1"}},
        {"Escape with the focus leaves the session and is handled", false,
         [](Host& h) {
             // The session is opened by a hold because that also gives the overlay the focus;
             // opening it through the controller would not show this path. The view sees the press
             // but not the key.
             h.press(160, 120);
             h.wait(500);
             h.release(160, 120);
             h.input->key(GDK_KEY_Escape);
         },
         {.exits = 1, .viewPress = true, .focused = true}},
        {"Escape without the focus does nothing", true,
         [](Host& h) {
             // The button sits beside the page view, not inside it, so the key passes neither the
             // overlay nor the page view on its way up.
             h.elsewhere.grab_focus();
             h.input->key(GDK_KEY_Escape);
         },
         {.session = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Host for every case keeps toggles, flags and undo steps from leaking into the next
        // one.
        Host host(c.editing);
        c.act(host);
        EXPECT_EQ(outcomeOf(host), c.expected);
    }
}

TEST_F(DirectSelectOverlayTest, ASessionRefusedLeavesNoSelectionAndNoFocus) {
    for (const bool longPress : {false, true}) {
        SCOPED_TRACE(longPress ? "long press" : "double tap");
        Host host(false);
        // Set after construction and before the gesture, which is when ensureSession reads it.
        host.sessionAnswer = false;
        if (longPress) {
            host.press(160, 120);
            host.wait(500);
            host.release(160, 120);
        } else {
            host.tap(160, 120);
            host.tap(160, 120);
        }
        // The taps are still reported as toggles, because they are reported without waiting for
        // the session. A hold reports none, whether or not a session opens.
        EXPECT_EQ(outcomeOf(host),
                  (Outcome{.toggles = longPress ? Strings{} : Strings{"r1", "r1"}, .viewPress = true}));
    }
}

TEST_F(DirectSelectOverlayTest, ThePressedMarkIsSelectedWhereverTheSessionHasIt) {
    // In the saved list r1 is entry 0. In the second case entry 0 is p1 and in the third p1 is the
    // sole entry, so a lookup by position would select the wrong mark. Each pageMarks call also
    // makes new objects, so a lookup by pointer would find nothing; the id is what has to match.
    const struct {
        const char* name;
        std::vector<AnnotationPtr> session;
        std::string selected;
    } cases[] = {
        {"the same list", pageMarks(), "r1"},
        {"moved to another place", {pageMarks()[1], pageMarks()[0]}, "r1"},
        {"gone, another mark in its place", {pageMarks()[1]}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(false);
        // Must be in place before the hold reaches 500 ms, as openSession reads it then.
        host.sessionMarks = c.session;
        host.press(160, 120);
        host.wait(500);
        host.release(160, 120);
        EXPECT_EQ(host.selected(), c.selected);
        EXPECT_TRUE(host.overlay->area().is_focus()) << "the focus follows all the same";
    }
}

TEST_F(DirectSelectOverlayTest, ALongPressThatFiresAfterTheOverlayWentDoesNothing) {
    auto host = std::make_unique<Host>(false);
    host->press(160, 120);
    // Takes the overlay out in the middle of a press, with the long press still pending. The page
    // held the managed widget, so host->overlay must not be used from here on, and no release is
    // sent.
    host->page.remove();
    pumpUntilIdle();
    clock->advance(engine::milliseconds(600));
    pumpUntilIdle();
    // ensureSession would have opened a session and set the page number, so an unset number shows
    // that the pending press did nothing.
    EXPECT_FALSE(host->controller->pageNumber().has_value());
}

TEST_F(DirectSelectOverlayTest, ARegionForEveryMarkWithPoints) {
    std::vector<AnnotationPtr> marks = pageMarks();
    // Kept reversed, as a record may keep it.
    marks.push_back(rect("reversed", {0.3, 0.3, 0.1, 0.1}));
    Host host(false, marks);
    // The mark spans (80, 60) to (240, 180) and its region reaches 12 px further on each side: 80
    // - 12 = 68 and 180 + 12 = 192. The reversed mark gives the same result, so its corners are
    // put in order first.
    EXPECT_EQ(host.overlay->regionOf("r1"), (MarkRect{68, 48, 252, 192}));
    EXPECT_EQ(host.overlay->regionOf("reversed"), (MarkRect{68, 48, 252, 192}));
    EXPECT_EQ(host.overlay->regionOf("empty"), std::nullopt);
    // Hidden marks are no concern of the overlay: every mark with points has its region.
    for (const char* id : {"p1", "l1", "tri"}) EXPECT_TRUE(host.overlay->regionOf(id)) << id;
    // The point lies in r1 and in the reversed rectangle, which cover the same area.
    host.tap(160, 120);
    EXPECT_EQ(host.overlay->lastPress(), (DirectSelectPress{.markId = "reversed", .passedOver = false}))
        << "the later of two equal regions lies on top";
    host.tap(300, 450);
    // A press outside the regions replaces the previous record with an empty one instead of
    // leaving the old mark in it.
    EXPECT_EQ(host.overlay->lastPress(), DirectSelectPress{});
}

// Every drawing call as one line of text, for comparing two paints.
Strings drawn(const RecordingCanvas& canvas) {
    Strings out;
    for (const auto& op : canvas.ops()) {
        std::ostringstream line;
        if (op.kind == RecordingCanvas::Kind::fill) {
            const auto& f = canvas.fills()[op.index];
            // The stream stays in hexadecimal until told otherwise, so it is switched back before
            // the counts are written.
            line << "fill " << std::hex << f.color << std::dec << " ops " << f.path.ops().size();
            for (const auto& o : f.path.ops()) line << " " << o.v[0] << "," << o.v[1] << "," << o.v[2];
        } else if (op.kind == RecordingCanvas::Kind::stroke) {
            const auto& s = canvas.strokes()[op.index];
            line << "stroke " << std::hex << s.stroke.color << std::dec << " w " << s.stroke.width << " ops "
                 << s.path.ops().size();
            for (const auto& o : s.path.ops()) line << " " << o.v[0] << "," << o.v[1] << "," << o.v[2];
        } else {
            line << "text " << canvas.textRuns()[op.index].text;
        }
        out.push_back(line.str());
    }
    return out;
}

TEST_F(DirectSelectOverlayTest, PaintingTheSession) {
    using Record = std::optional<std::string>;
    // Runs with and without a page record, since a session may start without one; the expected
    // data then carries an empty page id.
    for (const Record& pageRecord : {Record("page-1"), Record()}) {
        SCOPED_TRACE(pageRecord.value_or("no page record"));
        Host host(false);
        host.pageRecord = pageRecord;
        RecordingCanvas reading;
        // There are saved marks at this point, so an empty canvas shows that it is the session,
        // not the marks, that turns painting on.
        host.overlay->paintFrame(reading);
        EXPECT_TRUE(reading.ops().empty()) << "nothing in reading mode";

        host.openSession();
        host.select("p1");
        RecordingCanvas canvas;
        host.overlay->paintFrame(canvas);

        // Rebuilds by hand what the overlay should pass to the shared painter, from the same
        // values that openSession used. A change to the session arguments has to be made here too.
        vondi::AnnotationOverlayData data;
        data.pageUid = pageRecord.value_or("");
        data.scaleDenominator = 100;
        data.paperFormat = "A1";
        data.physicalPageSizeMM = vondi::pdfPhysicalPageSizeMM(host.controller->pageSize);
        data.annotations = host.controller->annotations();
        // The selected mark is the one highlighted.
        const vondi::AnnotationIdSet highlighted{"p1"};
        RecordingCanvas expected;
        vondi::AnnotationOverlayPainter::paint(expected, {0, 0, 800, 600}, 0xFFF59E0Bu, data, 0xFF3B82F6u, kHighlight,
                                               1, &highlighted, vondi::MeasurementLabelDetail::full, std::nullopt);
        Strings wanted = drawn(expected);
        // Four handles of the polygon: a disc of 5 in the highlight colour under a white ring of 1.5.
        for (const MarkPoint& p : std::vector<MarkPoint>{{400, 120}, {560, 120}, {560, 300}, {400, 300}}) {
            std::ostringstream disc;
            // The disc is recorded as two path operations, the first with centre and radius. p1's
            // first corner is 0.5 × 800 = 400 and 0.2 × 600 = 120, which gives " ops 2 400,120,5
            // 0,0,0".
            disc << " ops 2 " << p.x << "," << p.y << ",5 0,0,0";
            std::ostringstream fill;
            fill << "fill " << std::hex << kHighlight << std::dec << disc.str();
            // Fill before ring, point by point, and after everything the shared painter drew: the
            // comparison is of ordered lists, so handles painted under the marks would fail.
            wanted.push_back(fill.str());
            wanted.push_back("stroke ffffffff w 1.5" + disc.str());
        }
        EXPECT_EQ(drawn(canvas), wanted);
        // Each save of the canvas state must have its restore, or later painting would inherit a
        // changed state.
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
    // A session is open here, so only the lack of marks can keep the canvas empty.
    Host empty(true, {});
    RecordingCanvas none;
    empty.overlay->paintFrame(none);
    EXPECT_TRUE(none.ops().empty()) << "nothing without marks";
}

TEST_F(DirectSelectOverlayTest, ADragPaintsTheMovingMarkOverTheKeptImage) {
    Host host(true);
    RecordingCanvas whole;
    host.press(160, 120);
    // Painted while the press is held but before any travel, so this is the full frame with r1
    // already selected; the later frames are measured against it.
    host.overlay->paintFrame(whole);
    EXPECT_FALSE(host.overlay->keepsDragImage()) << "nothing has moved yet";
    host.move(180, 130);
    // Asserted before painting, as the frame below is meaningful only if the other marks come from
    // the kept image.
    ASSERT_TRUE(host.overlay->keepsDragImage());
    RecordingCanvas frame;
    host.overlay->paintFrame(frame);
    RecordingCanvas onlyMoving;
    // Built directly with the same colours as the overlay, to get the drawing calls of the moving
    // mark alone. The equality below also shows that the kept image adds no recorded drawing call.
    DirectSelectPainter(*host.controller, std::nullopt, 0xFFF59E0Bu, 0xFF3B82F6u, kHighlight,
                        vondi::MeasurementLabelDetail::full)
        .paintOnly(onlyMoving, kOverlay, {host.controller->selectedAnnotation()}, true);
    EXPECT_EQ(drawn(frame), drawn(onlyMoving));
    EXPECT_LT(frame.ops().size(), whole.ops().size());
    host.release(180, 130);
    EXPECT_FALSE(host.overlay->keepsDragImage());
    RecordingCanvas after;
    host.overlay->paintFrame(after);
    // The number of calls is compared and not their text, because r1 now stands elsewhere.
    EXPECT_EQ(after.ops().size(), whole.ops().size()) << "the whole frame again once the drag ends";
}

TEST_F(DirectSelectOverlayTest, WhereTheDeleteButtonGoes) {
    // The centre is the middle of the mark's width, 28 px above its top, kept 16 px from the
    // edges. For r1 that is (80 + 240) / 2 = 160 and 60 - 28 = 32. For "e", x would be 788 and is
    // held at 800 - 16 = 784. At a width of 20 both edges cannot be kept, so the middle, 10, is
    // used.
    const struct {
        const char* name;
        AnnotationPtr mark;
        MarkSize size;
        std::optional<MarkPoint> centre;
    } cases[] = {
        {"28 px above the top-centre", rect("r1", {0.1, 0.1, 0.3, 0.3}), kOverlay, MarkPoint{160, 32}},
        {"at the page's top", rect("t", {0.9, 0.0, 0.98, 0.05}), kOverlay, MarkPoint{752, 16}},
        {"at the right edge", rect("e", {0.97, 0.3, 1.0, 0.4}), kOverlay, MarkPoint{784, 152}},
        {"an overlay narrower than the button", rect("n", {0.1, 0.5, 0.9, 0.6}), MarkSize{20, 600},
         MarkPoint{10, 272}},
        {"a mark without points", freeform("empty", {}, false), kOverlay, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule is a static function of mark and size, so these cases need no window; the
        // widget itself is checked below.
        EXPECT_EQ(DirectSelectOverlayState::deleteButtonCentre(*c.mark, c.size), c.centre);
    }

    Host host(true);
    Gtk::Button& button = host.overlay->deleteButton();
    EXPECT_FALSE(button.get_visible()) << "nothing selected";
    host.select("empty");
    EXPECT_FALSE(button.get_visible()) << "a mark without points";
    host.select("r1");
    // The button is placed by a layout pass after the selection, so its position is read only once
    // it is mapped at its 32 px width.
    pumpUntil([&] { return button.get_mapped() && button.get_allocated_width() == 32; });
    int x = 0, y = 0;
    // (16, 16) is the middle of the 32 px button, so the result can be compared directly with the
    // first case of the table.
    button.translate_coordinates(host.overlay->area(), 16, 16, x, y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 32);
    testing_support::tap(button);
    EXPECT_EQ(host.deletes, 1);
    // The button lies over the page view, and a press on it must not start a pan underneath.
    EXPECT_FALSE(host.page.sawPress);
}

// The overlay of the first page over the real page view, zoomed in so that it can pan.
struct OverPageView {
    // Since every session request is refused and counted, a long press shows in sessionAsks
    // without changing the mode. Tests that need editing start the session on the controller.
    explicit OverPageView(std::vector<AnnotationPtr> marks) {
        using namespace engine::ui::pdf;
        PdfPageViewParams params;
        // The marks are captured by value because the view calls this later, after the
        // constructor's argument may be gone.
        params.buildPageOverlay = [this, marks](int page) -> Gtk::Widget* {
            if (page != 0) return nullptr;
            overlay = Gtk::manage(new DirectSelectOverlay(
                engine::Ref(), {.controller = controller,
                                .savedAnnotations = marks,
                                .ensureSession =
                                    [this] {
                                        ++sessionAsks;
                                        return false;
                                    },
                                .onExit = [this] { ++exits; },
                                .onToggleFocus = [this](const std::string& id) { toggles.push_back(id); }}));
            return overlay;
        };
        auto bytes = std::make_shared<const std::string>(
            testing_support::drawingSheetsPdf({.sheets = 1, .lineSegments = 50, .hatchedRegions = 2, .textRuns = 5}));
        view = Gtk::manage(
            new PdfPageView(std::make_shared<BytesDocumentRef>("direct-select", bytes), viewController, params));
        window.set_default_size(800, 600);
        window.add(*view);
        window.show_all();
        // The overlay pointer is filled in by the builder above, so it stays null until the view
        // has laid out the first page. A constructor cannot use a fatal assertion, so the tests
        // assert the pointer themselves.
        EXPECT_TRUE(pumpUntil([&] { return viewController->ready() && overlay && overlay->get_mapped(); }));
        // At a larger scale the page exceeds the window, which gives a drag room to move it.
        viewController->zoomTo(2);
        pumpUntilIdle();
        input.emplace(window);
    }
    ~OverPageView() { window.hide(); }

    Gtk::Window window;
    std::shared_ptr<engine::ui::pdf::PdfViewController> viewController =
        std::make_shared<engine::ui::pdf::PdfViewController>();
    std::shared_ptr<PdfMeasurementEditorController> controller = quietController();
    DirectSelectOverlay* overlay = nullptr;
    engine::ui::pdf::PdfPageView* view = nullptr;
    Strings toggles;
    int exits = 0;
    int sessionAsks = 0;
    std::optional<InputDriver> input;
};

TEST_F(DirectSelectOverlayTest, OverTheRealPageViewWhatItLeavesPansAndZooms) {
    OverPageView page(pageMarks());
    ASSERT_TRUE(page.overlay);
    const engine::ui::pdf::ViewTransform before = page.viewController->transform();
    // Reading mode claims nothing: the view takes the press and follows the drag.
    page.input->drag(page.input->at(*page.view, 400, 300), page.input->at(*page.view, 300, 250), 8);
    // The drag goes 100 px left and 50 px up, and the view must follow by the same amount; an
    // overlay that claimed the press would leave the transform as it was.
    EXPECT_NEAR(page.viewController->transform().x, before.x - 100, 1);
    EXPECT_NEAR(page.viewController->transform().y, before.y - 50, 1);

    // Control and the wheel over the overlay zoom about the point under the pointer.
    const auto under = page.viewController->globalToLocal({600, 400});
    const auto at = page.input->at(*page.view, 600, 400);
    page.input->press(at, 2, Gdk::CONTROL_MASK);
    page.input->scroll(at, 0, -1);
    page.input->release(at, 2);
    EXPECT_GT(page.viewController->transform().scale, before.scale);
    const auto still = page.viewController->globalToLocal({600, 400});
    ASSERT_TRUE(under && still);
    EXPECT_NEAR(still->second.x, under->second.x, 1);
    EXPECT_NEAR(still->second.y, under->second.y, 1);
}

// The overlay moves along with a pan, so a slow pan barely moves the pointer
// over it: the pointer's travel on the screen decides whether a press moved.
TEST_F(DirectSelectOverlayTest, ASlowPanIsNoTapAndNoLongPress) {
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "bare paper while editing" : "over a mark in reading mode");
        // Reading: one mark under the whole page. Editing: a mark far off, bare paper in the view.
        OverPageView page({editing ? rect("corner", {0.0, 0.0, 0.01, 0.01}) : rect("page", {0.0, 0.0, 1.0, 1.0})});
        ASSERT_TRUE(page.overlay);
        // Started directly on the controller, as this page's ensureSession refuses.
        if (editing) page.controller->startSession({rect("corner", {0.0, 0.0, 0.01, 0.01})}, "page-1", 1, "A1",
                                                   std::nullopt, 100);
        const engine::ui::pdf::ViewTransform before = page.viewController->transform();
        const auto from = page.input->at(*page.view, 400, 300);
        page.input->press(from);
        // 2 px a step, each 20 ms after the last: 600 ms in all.
        for (int step = 1; step <= 30; ++step) {
            page.input->move({from.x - 2.0 * step, from.y - 1.0 * step});
            clock->advance(engine::milliseconds(20));
            // Lets the view move the overlay before the next step, so the pointer really does stay
            // almost still in overlay coordinates, which is the situation under test.
            pumpUntilIdle();
        }
        page.input->release({from.x - 60, from.y - 30});
        // 30 steps of 2 px and 1 px make 60 and 30 px, over 600 ms. Without this check the three
        // that follow could pass simply because no input arrived.
        EXPECT_NEAR(page.viewController->transform().x, before.x - 60, 1) << "the view panned";
        EXPECT_EQ(page.toggles, Strings{}) << "no tap";
        EXPECT_EQ(page.exits, 0) << "the session is kept";
        // The time held exceeds 500 ms, so in reading mode a long press judged by travel over the
        // overlay would have asked for a session.
        EXPECT_EQ(page.sessionAsks, 0) << "no long press";
    }
}

}  // namespace
}  // namespace quillory::direct_select_testing
