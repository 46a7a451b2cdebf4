/*
 * Checks the view together with its controller, by pointer input on a shown widget and by reading
 * back pixels. The table test builds a Host for each Case, plays its pointer steps and compares
 * the drawables, reports and shape factory left behind. The cache test needs no window: alphaAt
 * calls paintFrame on an offscreen surface between changes and looks at single pixels. The
 * expected numbers follow from positions being centres and from pointer steps being given in
 * widget coordinates.
 */
#include "vondi_common/widgets/painter/painter_view.h"

#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi::painter {
namespace {

using testing_support::InputDriver;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

struct Pointer {
    enum Kind { press, move, release } kind;
    double x, y;
};

struct Case {
    std::string name;
    PainterSettings settings;
    std::vector<Drawable> existing;
    std::vector<Pointer> pointer;
    CanvasTransform view;
    std::vector<std::string> kinds;
    std::vector<std::string> reports;
    // A drawOnce factory goes back to none once it has made a drawable, so only the cases that
    // keep their factory name one here.
    ShapeFactory factoryAfter = ShapeFactory::none;
};

PainterSettings drawing() { return {.freeStyle = {.mode = FreeStyleMode::draw, .color = 0xFFF44336u, .strokeWidth = 3}}; }
PainterSettings shape(ShapeFactory f, bool once = true) {
    PainterSettings s;
    s.shape = {.factory = f, .drawOnce = once, .paint = {.color = 0xFF2196F3u, .strokeWidth = 3}};
    return s;
}
PainterSettings erasing() { return {.freeStyle = {.mode = FreeStyleMode::erase, .strokeWidth = 8}}; }

// A press, a move halfway, a move to the end and a release there. From (100, 20) to (100, 160) the
// pointer thus goes through (100, 90), in two sweeps.
std::vector<Pointer> drag(double x0, double y0, double x1, double y1) {
    return {{Pointer::press, x0, y0}, {Pointer::move, (x0 + x1) / 2, (y0 + y1) / 2}, {Pointer::move, x1, y1},
            {Pointer::release, x1, y1}};
}

// Shows a PainterView in a window of its own and records what the controller reports. Members are
// destroyed in reverse order, so the subscriptions go before the reports their callbacks write to
// and before the host's hold on the controller.
class Host {
public:
    explicit Host(const Case& c) : controller(std::make_shared<PainterController>(c.settings, c.existing)) {
        view = Gtk::manage(new PainterView(engine::Ref(), controller));
        view->set_size_request(400, 300);
        view->setTransform(c.view);
        window.add(*view);
        window.show_all();
        // Pointer steps are placed relative to the view, so input waits until it is mapped and has
        // its requested width of 400.
        pumpUntil([&] { return view->get_mapped() && view->get_allocated_width() == 400; });
        pumpUntilIdle();
        input.emplace(window);
        created = controller->onDrawableCreated([this](const Drawable& d) { reports.push_back("created " + std::string(drawableKindName(d))); });
        deleted = controller->onDrawableDeleted([this](const Drawable& d) { reports.push_back("deleted " + std::string(drawableKindName(d))); });
    }
    void run(const std::vector<Pointer>& steps) {
        for (const Pointer& p : steps) {
            auto at = input->at(*view, p.x, p.y);
            if (p.kind == Pointer::press) input->press(at);
            if (p.kind == Pointer::move) input->move(at);
            if (p.kind == Pointer::release) input->release(at);
        }
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& d : controller->drawables()) out.emplace_back(drawableKindName(d));
        return out;
    }

    Gtk::Window window;
    std::shared_ptr<PainterController> controller;
    PainterView* view = nullptr;
    std::optional<InputDriver> input;
    std::vector<std::string> reports;
    engine::Subscription created, deleted;
};

TEST(PainterView, GesturesMakeDrawablesAndReports) {
    // The first line runs along y 50 and the rectangle covers y 130 to 170, both in the way of a
    // sweep down x 100. The last line starts at x 270, well clear of it.
    const std::vector<Drawable> three{LineDrawable{.position = {100, 50}, .length = 100},
                                      RectangleDrawable{.position = {100, 150}, .size = {60, 40}},
                                      LineDrawable{.position = {300, 250}, .length = 60}};
    const std::vector<Case> cases{
        {"draw gesture", drawing(), {}, drag(10, 10, 60, 40), {}, {"freeStyle"}, {"created freeStyle"}},
        {"line from a drag", shape(ShapeFactory::line, false), {}, drag(10, 10, 110, 10), {}, {"line"}, {"created line"},
         ShapeFactory::line},
        {"rectangle, draw once", shape(ShapeFactory::rectangle), {}, drag(10, 10, 70, 50), {}, {"rectangle"},
         {"created rectangle"}},
        {"press without movement", shape(ShapeFactory::rectangle), {}, {{Pointer::press, 20, 20}, {Pointer::release, 20, 20}},
         {}, {}, {}, ShapeFactory::rectangle},
        {"stroke press without movement", drawing(), {}, {{Pointer::press, 20, 20}, {Pointer::release, 20, 20}}, {}, {}, {}},
        {"erase two of three", erasing(), three, drag(100, 20, 100, 160), {}, {"line"},
         {"deleted line", "deleted rectangle"}},
        {"no mode, no factory", PainterSettings{}, {}, drag(10, 10, 90, 90), {}, {}, {}},
        {"zoomed and panned stroke", drawing(), {}, drag(50, 30, 250, 130), {.scale = 2, .offsetX = 30, .offsetY = 10},
         {"freeStyle"}, {"created freeStyle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(c);
        host.run(c.pointer);
        EXPECT_EQ(host.kinds(), c.kinds);
        EXPECT_EQ(host.reports, c.reports);
        EXPECT_EQ(host.controller->shapeFactory(), c.factoryAfter);
        if (c.name == "zoomed and panned stroke") {
            // Taking back scale 2 and offset (30, 10), the press at (50, 30) gives ((50 - 30) / 2,
            // (30 - 10) / 2) = (10, 10), and the end at (250, 130) gives (110, 60).
            const auto& path = std::get<FreeStyleDrawable>(host.controller->drawables()[0]).path;
            EXPECT_NEAR(path.front().x, 10, 1e-6);
            EXPECT_NEAR(path.front().y, 10, 1e-6);
            EXPECT_NEAR(path.back().x, 110, 1e-6);
            EXPECT_NEAR(path.back().y, 60, 1e-6);
        }
        if (c.name == "line from a drag") {
            const auto& l = std::get<LineDrawable>(host.controller->drawables()[0]);
            // A drag from x 10 to x 110 gives its middle, 60, as the position and 100 as the
            // length.
            EXPECT_NEAR(l.position.x, 60, 1e-6);
            EXPECT_NEAR(l.length, 100, 1e-6);
            EXPECT_NEAR(l.rotationAngle, 0, 1e-6);
        }
        if (c.name == "rectangle, draw once") {
            const auto& r = std::get<RectangleDrawable>(host.controller->drawables()[0]);
            // Corners (10, 10) and (70, 50) have their centre at (40, 30) and lie 60 by 40 apart.
            EXPECT_EQ(r.position, (Offset{40, 30}));
            EXPECT_EQ(r.size, (Extent{60, 40}));
            EXPECT_EQ(r.paint.color, 0xFF2196F3u);
        }
    }
}

TEST(PainterView, InputDisabledLeavesThePainterAlone) {
    Case c{"off", drawing(), {}, drag(10, 10, 60, 40), {}, {}, {}};
    Host host(c);
    host.view->setInputEnabled(false);
    // The same drag makes a stroke in the table test, so an empty list here comes from the
    // disabled input alone.
    host.run(c.pointer);
    EXPECT_TRUE(host.controller->drawables().empty());
}

TEST(PainterView, ABrokenGrabCancelsTheGestureInProgress) {
    // Another popup took the pointer mid-stroke: no release will come.
    Case c{"grab", drawing(), {}, {}, {}, {}, {}};
    Host host(c);
    host.run({{Pointer::press, 10, 10}, {Pointer::move, 40, 30}});
    ASSERT_TRUE(host.controller->gestureActive());
    host.input->breakGrab();
    EXPECT_FALSE(host.controller->gestureActive());
    // A release may still turn up; with the press already cancelled the view ignores it and no
    // stroke is committed.
    host.run({{Pointer::release, 60, 40}});
    EXPECT_TRUE(host.controller->drawables().empty());
    EXPECT_TRUE(host.reports.empty());
}

TEST(PainterView, TransformsThatCannotBeInvertedAreRefused) {
    auto* view = Gtk::manage(new PainterView(engine::Ref(), std::make_shared<PainterController>()));
    const CanvasTransform kept{.scale = 2, .offsetX = 10, .offsetY = 20};
    view->setTransform(kept);
    const double nan = std::nan(""), inf = HUGE_VAL;
    // 1e-320 is above zero but subnormal, and its inverse overflows to infinity, so a plain check
    // for a positive scale would let it through.
    for (const CanvasTransform& t : {CanvasTransform{.scale = 0}, CanvasTransform{.scale = -1}, CanvasTransform{.scale = nan},
                                     CanvasTransform{.scale = inf}, CanvasTransform{.scale = 1e-320},
                                     CanvasTransform{.scale = 1, .offsetX = nan}, CanvasTransform{.scale = 1, .offsetY = inf}}) {
        view->setTransform(t);
        EXPECT_EQ(view->transform(), kept) << t.scale << " " << t.offsetX << " " << t.offsetY;
    }
    // The kept transform still applies: (30 - 10) / 2 = 10 and (60 - 20) / 2 = 20.
    EXPECT_EQ(view->toCanvas(30, 60), (Offset{10, 20}));
    // No container took the managed view, so the test deletes it itself.
    delete view;
}

// The alpha of the frame's pixel at (x, y) in widget coordinates.
int alphaAt(PainterView& view, int x, int y) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cr = cairo_create(surface);
    view.paintFrame(cr, 200, 100);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    // An ARGB32 pixel is a native-endian 32-bit word with alpha in its top byte. Rows are stride
    // bytes apart, which is why y steps in bytes and x in whole pixels.
    const int alpha = reinterpret_cast<const std::uint32_t*>(row)[x] >> 24;
    cairo_surface_destroy(surface);
    return alpha;
}

TEST(PainterView, CachedFramesFollowAdditionsUndoRedoEraseAndTheTransform) {
    auto controller = std::make_shared<PainterController>(
        PainterSettings{.freeStyle = {.mode = FreeStyleMode::erase, .strokeWidth = 4}},
        std::vector<Drawable>{LineDrawable{.position = {50, 20}, .length = 60, .paint = {.strokeWidth = 4}}});
    auto* view = Gtk::manage(new PainterView(engine::Ref(), controller));
    // The line covers x 20 to 80 and y 18 to 22, so this pixel is in its middle.
    EXPECT_GT(alphaAt(*view, 50, 20), 0);
    controller->addDrawable(RectangleDrawable{.position = {150, 60}, .size = {20, 20}, .paint = {.strokeWidth = 4}});
    // The rectangle's left edge is at x 140, and a stroke of 4 around it covers 138 to 142.
    EXPECT_GT(alphaAt(*view, 140, 60), 0);  // painted onto the cache alone
    EXPECT_GT(alphaAt(*view, 50, 20), 0);
    controller->undo();
    EXPECT_EQ(alphaAt(*view, 140, 60), 0);  // the cache before the addition
    EXPECT_GT(alphaAt(*view, 50, 20), 0);
    controller->redo();
    EXPECT_GT(alphaAt(*view, 140, 60), 0);
    // The sweep from y 10 to 30 crosses the line at 20. Its index in pendingErase makes the view
    // repaint the cache without it, and the cancel empties that list and leads to another full
    // repaint.
    controller->pointerDown({50, 10});
    controller->pointerMove({50, 30});
    EXPECT_EQ(alphaAt(*view, 50, 20), 0);  // hidden while the eraser passes over it
    controller->pointerCancel();
    EXPECT_GT(alphaAt(*view, 50, 20), 0);
    // At scale 2 the line moves to y 40, covering 36 to 44, and leaves (50, 20) empty. The
    // controller's stamps did not change, so this holds only because setTransform forgets the
    // cached ones.
    view->setTransform({.scale = 2, .offsetX = 0, .offsetY = 0});
    EXPECT_EQ(alphaAt(*view, 50, 20), 0);
    EXPECT_GT(alphaAt(*view, 100, 40), 0);
    delete view;
}

}  // namespace
}  // namespace vondi::painter
