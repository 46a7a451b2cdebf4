// The pointer gate of embedded frames, on real widgets under the display.
#include "engine/async/uncaught.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/html_frame_occlusion.h"
#include "vondi_common/widgets/html_frame_pointer_surface.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using vondi::HtmlFrameOcclusion;

class HtmlFrameGating : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(600, 400);
    }
    void TearDown() override {
        window_.reset();
        pumpUntilIdle();
        scope_.reset();
    }

    // A frame of the given size around a plain drawing area; every report is kept.
    HtmlFrameOcclusion* makeFrame(int width, int height) {
        auto* child = Gtk::manage(new Gtk::DrawingArea());
        child->set_size_request(width, height);
        auto* frame = Gtk::manage(
            new HtmlFrameOcclusion(scope_->ref(), [this](bool covered) { reports_.push_back(covered); }, *child));
        frame->set_halign(Gtk::ALIGN_START);
        frame->set_valign(Gtk::ALIGN_START);
        return frame;
    }

    void showWindow() {
        window_->show_all();
        testing_support::InputDriver driver(*window_);  // waits for the window to map
        pumpUntilIdle();
    }

    // Draws one more frame of the frame's window and waits until the gate has checked after it.
    void nextFrame(HtmlFrameOcclusion& frame) {
        const size_t before = frame.checksRun();
        frame.get_toplevel()->queue_draw();
        EXPECT_TRUE(pumpUntil([&] { return frame.checksRun() > before; }));
    }

    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    std::vector<bool> reports_;
};

TEST(HtmlFrameSamples, OneEvery48PixelsFromTwoToEight) {
    const struct {
        double box;
        int count;
    } cases[] = {{100, 4}, {1000, 8}, {30, 2}, {290, 7}, {291, 8}, {5000, 8}, {3, 2}};
    // The grid spans the box shrunk by 1 px on each side.
    for (const auto& c : cases) EXPECT_EQ(HtmlFrameOcclusion::sampleCount(c.box - 2), c.count) << c.box;
}

TEST_F(HtmlFrameGating, AFrameOutOfItsScrollViewOrOnAHiddenPageIsCovered) {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_size_request(300, 200);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* spacer = Gtk::manage(new Gtk::DrawingArea());
    spacer->set_size_request(280, 1000);
    HtmlFrameOcclusion* scrolled = makeFrame(200, 100);
    column->pack_start(*spacer, false, false);
    column->pack_start(*scrolled, false, false);
    scroller->add(*column);

    auto* stack = Gtk::manage(new Gtk::Stack());
    auto* shown = Gtk::manage(new Gtk::Label("page a"));
    HtmlFrameOcclusion* paged = makeFrame(200, 100);
    stack->add(*shown, "a");
    stack->add(*paged, "b");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    row->pack_start(*scroller, false, false);
    row->pack_start(*stack, false, false);
    window_->add(*row);
    showWindow();
    stack->set_visible_child("b");
    pumpUntil([&] { return paged->evaluateNow() == false; });

    EXPECT_EQ(scrolled->evaluateNow(), true);
    EXPECT_EQ(paged->evaluateNow(), false);
    scroller->get_vadjustment()->set_value(1000);
    pumpUntil([&] { return scrolled->evaluateNow() == false; });
    EXPECT_EQ(scrolled->evaluateNow(), false);
    stack->set_visible_child("a");
    pumpUntilIdle();
    EXPECT_EQ(paged->evaluateNow(), true);
}

TEST_F(HtmlFrameGating, APopupMenuOverACornerCoversUntilItCloses) {
    HtmlFrameOcclusion* frame = makeFrame(200, 100);
    frame->set_margin_start(50);
    frame->set_margin_top(50);
    window_->add(*frame);
    showWindow();
    nextFrame(*frame);
    ASSERT_EQ(frame->lastResult(), false);

    Gtk::Menu menu;
    auto* item = Gtk::manage(new Gtk::MenuItem("Item"));
    menu.append(*item);
    menu.show_all();
    menu.attach_to_widget(*window_);
    // The menu's corner 3 px inside the frame's bottom-right corner.
    const Gdk::Rectangle corner(50 + 200 - 3, 50 + 100 - 3, 1, 1);
    menu.popup_at_rect(window_->get_window(), corner, Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return menu.get_mapped(); }));
    pumpUntilIdle();
    EXPECT_EQ(frame->evaluateNow(), true);

    menu.popdown();
    pumpUntil([&] { return !menu.get_mapped(); });
    nextFrame(*frame);
    EXPECT_EQ(frame->lastResult(), false);
    EXPECT_EQ(reports_, (std::vector<bool>{false, true, false}));
}

TEST_F(HtmlFrameGating, APassThroughOverlayLeavesItUncoveredAModalBarrierCoversIt) {
    engine::ui::OverlayLayer layer;
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    HtmlFrameOcclusion* frame = makeFrame(200, 100);
    overlay->add(*frame);
    auto* glass = Gtk::manage(new Gtk::EventBox());
    glass->set_hexpand(true);
    glass->set_vexpand(true);
    overlay->add_overlay(*glass);
    overlay->set_overlay_pass_through(*glass, true);
    layer.setContent(*overlay);
    window_->add(layer);
    showWindow();
    EXPECT_EQ(frame->evaluateNow(), false);
    overlay->set_overlay_pass_through(*glass, false);
    EXPECT_EQ(frame->evaluateNow(), true);
    overlay->set_overlay_pass_through(*glass, true);
    EXPECT_EQ(frame->evaluateNow(), false);

    // The barrier is placed in the window's next layout; the check after that frame sees it.
    auto dialog = layer.showDialog(*frame, engine::ui::DialogSpec<int>{.title = "Over", .buttons = {{"OK", "ok", 1}}});
    EXPECT_TRUE(pumpUntil([&] { return frame->lastResult() == true; }));
    EXPECT_EQ(frame->evaluateNow(), true);
    // The barrier stays until an idle turn destroys it; the frame after that reports it gone.
    layer.closeTop();
    EXPECT_TRUE(pumpUntil([&] { return frame->lastResult() == false; }));
    EXPECT_EQ(frame->evaluateNow(), false);
}

TEST_F(HtmlFrameGating, ReportsTheFirstResultThenOnlyChangesAndKeepsTheControllerCurrent) {
    auto controller = std::make_shared<vondi::HtmlFramePointerController>();
    EXPECT_TRUE(controller->acceptsPointer());
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    auto* web = Gtk::manage(new Gtk::DrawingArea());
    web->set_size_request(200, 100);
    auto* surface = Gtk::manage(new vondi::HtmlFramePointerSurface(scope_->ref(), controller, *web));
    surface->set_halign(Gtk::ALIGN_START);
    surface->set_valign(Gtk::ALIGN_START);
    overlay->add(*surface);
    auto* cover = Gtk::manage(new Gtk::Label("over"));
    cover->set_halign(Gtk::ALIGN_START);
    cover->set_valign(Gtk::ALIGN_START);
    overlay->add_overlay(*cover);
    window_->add(*overlay);
    showWindow();
    EXPECT_EQ(surface->evaluateNow(), true);
    EXPECT_FALSE(controller->acceptsPointer());
    cover->hide();
    EXPECT_EQ(surface->evaluateNow(), false);
    EXPECT_TRUE(controller->acceptsPointer());

    // Without the surface: the first evaluation reports even when uncovered, later ones only changes.
    auto again = std::make_unique<Gtk::Window>();
    HtmlFrameOcclusion* frame = makeFrame(100, 100);
    again->add(*frame);
    again->show_all();
    testing_support::InputDriver driver(*again);
    pumpUntilIdle();
    frame->evaluateNow();
    frame->evaluateNow();
    EXPECT_EQ(reports_, std::vector<bool>{false});
    again.reset();

    controller->setOccluded(true);
    EXPECT_FALSE(controller->acceptsPointer());
    controller->setOccluded(true);
    EXPECT_FALSE(controller->acceptsPointer());
    controller->setOccluded(false);
    EXPECT_TRUE(controller->acceptsPointer());
    GtkWidget* bound = GTK_WIDGET(web->gobj());
    controller->bindFrame(bound);
    controller->dispose();
    EXPECT_EQ(controller->boundFrame(), nullptr);

    vondi::ViewerFrameGate gate;
    EXPECT_TRUE(gate.controller()->acceptsPointer());
    gate.controller()->bindFrame(bound);
    gate.bind(7);
    gate.dispose();
    EXPECT_EQ(gate.controller()->boundFrame(), nullptr);
}

TEST_F(HtmlFrameGating, AnIdleWindowRunsNoChecksAndAFailedCheckKeepsTheLoopGoing) {
    // Off the shared display, no other program's window, pointer or focus draws a frame of it.
    Gtk::OffscreenWindow offscreen;
    offscreen.set_default_size(600, 400);
    HtmlFrameOcclusion* frame = makeFrame(200, 100);
    offscreen.add(*frame);
    offscreen.show_all();
    ASSERT_TRUE(pumpUntil([&] { return frame->get_mapped() && frame->lastResult().has_value(); }));
    nextFrame(*frame);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(offscreen.gobj()));
    const gint64 frames = gdk_frame_clock_get_frame_counter(clock);
    const size_t checks = frame->checksRun();
    // Nothing draws, so nothing is checked: the gate asks for no frame of its own.
    EXPECT_FALSE(pumpUntil([&] { return gdk_frame_clock_get_frame_counter(clock) != frames; },
                           std::chrono::milliseconds(300)));
    EXPECT_EQ(frame->checksRun(), checks);

    std::vector<std::string> errors;
    engine::setUncaughtErrorHandler(
        [&](std::exception_ptr e, const std::string&) { errors.push_back(engine::describeException(e)); });
    int throws = 1;
    frame->setEvaluationHookForTesting([&] {
        if (throws-- > 0) throw std::runtime_error("check failed");
    });
    nextFrame(*frame);
    EXPECT_EQ(errors, std::vector<std::string>{"std::runtime_error: check failed"});
    nextFrame(*frame);
    EXPECT_EQ(frame->checksRun(), checks + 2);
    engine::setUncaughtErrorHandler(nullptr);
}

TEST_F(HtmlFrameGating, ClicksOverTheFrameNeverReachTheWidgetBehind) {
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    auto* behind = Gtk::manage(new Gtk::EventBox());
    int presses = 0;
    behind->signal_button_press_event().connect([&](GdkEventButton*) {
        ++presses;
        return true;
    });
    behind->set_size_request(400, 300);
    overlay->add(*behind);
    // The frame's own content takes no input of its own.
    auto* content = Gtk::manage(new Gtk::Label("frame"));
    content->set_size_request(200, 100);
    auto* frame = Gtk::manage(new HtmlFrameOcclusion(scope_->ref(), nullptr, *content));
    frame->set_halign(Gtk::ALIGN_CENTER);
    frame->set_valign(Gtk::ALIGN_CENTER);
    overlay->add_overlay(*frame);
    window_->add(*overlay);
    showWindow();
    testing_support::InputDriver driver(*window_);
    driver.click(driver.at(*frame));
    driver.click(driver.at(*frame, 2, 2));
    pumpUntilIdle();
    EXPECT_EQ(presses, 0);
    driver.click(driver.at(*behind, 5, 5));
    pumpUntilIdle();
    EXPECT_EQ(presses, 1);
}

}  // namespace
