// The photo viewer with its damage boxes, the damage item form and delete
// question, and the damage cards with the linked line-item chips.
#include "details_fixture.h"

#include "app/screens/assessments/widgets/bounding_box_overlay.h"
#include "app/screens/assessments/widgets/damage_item_input_dialog.h"
#include "app/screens/assessments/widgets/damage_tags.h"
#include "app/screens/assessments/widgets/image_viewer.h"
#include "app/widgets/markdown/markdown_rich_editor.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/toast_layer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/theme_scope.h"

#include <fmt/format.h>

#include <cmath>

namespace quillory::details_testing {
namespace {

using Box = std::vector<double>;
using testing_support::Reply;

// Checks the damage widgets at two levels: plain tests run case tables through the box geometry,
// cursor and text functions without a window, and fixture tests drive mounted widgets with
// simulated pointer and key input. DamageItemsTest rebuilds the window with a toast layer and
// counts GTK criticals, and ViewerTest and FormTest add recording callbacks to it. Time passes
// through the fixture's clock in advance() and painting through frames(), so delays can be tested
// to the millisecond. Boxes are left, top, right and bottom in percent of the photo, and boxed()
// builds items with or without one.
vondi::DamageItemPtr boxed(const std::string& id, std::optional<Box> box, Json extra = Json::object()) {
    Json json = Json::object({{"id", id}, {"name", "Damage " + id}});
    if (box) json["boundingBox"] = Json::array({(*box)[0], (*box)[1], (*box)[2], (*box)[3]});
    for (const auto& [key, value] : extra.items()) json[key] = value;
    return vondi::DamageItem::fromJson(json);
}

// ASSERT_EQ leaves only this helper: on a size mismatch the loop is not reached and cannot index
// past the end of actual, but the calling test runs on. The tolerance absorbs rounding from the
// percent arithmetic.
void expectBox(const Box& actual, const Box& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "value " << i;
}

// ---- free functions ----

TEST(DamageBoxSteps, DrawnBoxesAreOrderedClampedAndAtLeastFivePercent) {
    // A 400 x 200 layer: 4 px is 1 % across, 2 px is 1 % down.
    const struct {
        const char* why;
        // In pixels of the layer, not percent: (40, 20) to (120, 60) on 400 x 200 becomes 10, 10,
        // 30, 30.
        BoxPoint start, end;
        // Empty when the drawn box is too small and gets dropped.
        std::optional<Box> box;
    } cases[] = {
        {"top-left to bottom-right", {40, 20}, {120, 60}, Box{10, 10, 30, 30}},
        {"bottom-right to top-left gives the same box", {120, 60}, {40, 20}, Box{10, 10, 30, 30}},
        {"leaving the photo clamps to its edges", {-30, 190}, {450, 150}, Box{0, 75, 100, 95}},
        {"exactly 5 % x 5 %", {40, 40}, {60, 50}, Box{10, 20, 15, 25}},
        {"4.9 % wide is dropped", {40, 40}, {59.6, 60}, std::nullopt},
        {"4.9 % high is dropped", {40, 40}, {80, 49.8}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Clamping comes with the ordering: from (-30, 190) to (450, 150) the sides go to 0 and
        // 100, and the heights 150 / 200 and 190 / 200 become 75 and 95. The minimum is inclusive
        // and applies to each side: 20 px of 400 is exactly 5 % and stays, while 19.6 px is 4.9 %
        // and is dropped however high the box is.
        const auto box = drawnBox(c.start, c.end, 400, 200);
        // Ends the test if just one side has a box, so *c.box is not read while empty.
        ASSERT_EQ(box.has_value(), c.box.has_value());
        if (box) expectBox(*box, *c.box);
    }
}

// Rows without a handle go through movedBox, the others through resizeBox. A move clamps each edge
// by itself instead of keeping the size: {10, 80, 30, 95} moved down by 10 gets top 90 and bottom
// 105, which is cut to 100, so 15 percent of height become 10.
TEST(DamageBoxSteps, MovesAndResizesClampMirrorAndKeepNoMinimum) {
    const struct {
        const char* why;
        Box box;
        std::optional<ResizeHandle> handle;  // none: a move by (dx, dy) percent
        BoxPoint to;                         // the pointer in percent of a 100 x 100 layer, or the move
        Box expected;
        // The handle the drag goes on with after the step. It is set on each row that has a
        // handle, because the loop dereferences it without a check.
        std::optional<ResizeHandle> handleAfter;
    } cases[] = {
        {"a move stops the left edge at 0", {10, 10, 30, 30}, std::nullopt, {-20, 0}, {0, 10, 10, 30}, std::nullopt},
        {"pushed against the bottom it narrows", {10, 80, 30, 95}, std::nullopt, {0, 10}, {10, 90, 30, 100},
         std::nullopt},
        {"topLeft past the right edge mirrors to topRight", {20, 20, 40, 40}, ResizeHandle::topLeft, {50, 20},
         {40, 20, 50, 40}, ResizeHandle::topRight},
        {"left past the right edge mirrors to right", {20, 20, 40, 40}, ResizeHandle::left, {70, 30},
         {40, 20, 70, 40}, ResizeHandle::right},
        {"bottom above the top mirrors to top", {20, 20, 40, 40}, ResizeHandle::bottom, {30, 5}, {20, 5, 40, 20},
         ResizeHandle::top},
        {"bottomRight over both edges mirrors both ways", {20, 20, 40, 40}, ResizeHandle::bottomRight, {10, 10},
         {10, 10, 20, 20}, ResizeHandle::topLeft},
        {"no minimum size", {20, 20, 40, 40}, ResizeHandle::right, {20, 30}, {20, 20, 20, 40}, ResizeHandle::right},
        {"the pointer is clamped to the layer", {20, 20, 40, 40}, ResizeHandle::topRight, {130, -5}, {20, 0, 100, 40},
         ResizeHandle::topRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.handle) {
            expectBox(movedBox(c.box, c.to.x, c.to.y), c.expected);
            // A move yields no handle, so nothing is left to compare for this row.
            continue;
        }
        // On a 100 x 100 layer a pixel equals a percent. With topLeft of {20, 20, 40, 40} at (50,
        // 20) the left edge passes the right one, so the two swap to 40 and 50 and the handle
        // turns into topRight. A pointer exactly on the opposite edge does not mirror: right
        // pulled to 20 leaves a box of zero width and stays right.
        const auto step = resizeBox(c.box, *c.handle, 100, 100, c.to);
        expectBox(step.box, c.expected);
        EXPECT_EQ(step.handle, *c.handleAfter);
    }
}

TEST(DamageBoxSteps, HandleAndInsideHitTests) {
    // Left, top, right and bottom in pixels, so the box is 100 wide and 50 high.
    const PixelBox box{100, 100, 200, 150};
    const struct {
        const char* why;
        PixelBox box;
        BoxPoint at;
        std::optional<ResizeHandle> handle;
    } cases[] = {
        {"exactly 12 px from a corner", box, {88, 100}, ResizeHandle::topLeft},
        {"just beyond 12 px", box, {87.9, 100}, std::nullopt},
        {"outside the box near a corner", box, {208, 158}, ResizeHandle::bottomRight},
        {"an edge's middle", box, {150, 152}, ResizeHandle::bottom},
        {"the right edge's middle", box, {195, 125}, ResizeHandle::right},
        // Corners come first: in a tiny box every handle is near.
        {"corners before edges", PixelBox{100, 100, 110, 106}, {105, 103}, ResizeHandle::topLeft},
        {"inside, far from handles", box, {140, 125}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The reach of a handle is 12 px, inclusive: x = 88 is 100 - 12 and hits, 87.9 misses. It
        // also extends outside the box, as at (208, 158), which is 8 px beyond the corner on both
        // axes. In the 10 x 6 box the pointer is within reach of all corners and edges, and
        // topLeft wins, so the order of the tests inside the function matters.
        EXPECT_EQ(getResizeHandleAtPosition(c.at, c.box), c.handle);
    }
    // The containment test is half-open and has no reach around the box, unlike the handle test:
    // (208, 158) finds a handle although it lies outside.
    EXPECT_TRUE(boxContains(box, {100, 100})) << "left and top belong to the box";
    EXPECT_FALSE(boxContains(box, {200, 120})) << "the right edge does not";
    EXPECT_FALSE(boxContains(box, {150, 150})) << "the bottom edge does not";
    EXPECT_TRUE(boxContains(box, {199.9, 149.9}));
}

TEST(DamageBoxSteps, CursorFollowsTheFirstRuleThatApplies) {
    const auto with = [](auto change) {
        // Starts from a default state for each row, so flags set by one row cannot leak into the
        // next.
        OverlayPointerState state;
        change(state);
        return overlayCursorName(state);
    };
    const struct {
        std::string expected;
        std::function<void(OverlayPointerState&)> change;
    } cases[] = {
        {"nwse-resize", [](auto& s) { s.activeHandle = ResizeHandle::topLeft, s.isDragging = true; }},
        {"nwse-resize", [](auto& s) { s.activeHandle = ResizeHandle::bottomRight; }},
        {"nesw-resize", [](auto& s) { s.activeHandle = ResizeHandle::topRight; }},
        {"nesw-resize", [](auto& s) { s.activeHandle = ResizeHandle::bottomLeft; }},
        {"row-resize", [](auto& s) { s.activeHandle = ResizeHandle::top; }},
        {"row-resize", [](auto& s) { s.activeHandle = ResizeHandle::bottom; }},
        {"col-resize", [](auto& s) { s.activeHandle = ResizeHandle::left; }},
        {"col-resize", [](auto& s) { s.activeHandle = ResizeHandle::right; }},
        {"grabbing", [](auto& s) { s.isDragging = true, s.selectedIndex = 0; }},
        {"grab", [](auto& s) { s.selectedIndex = 0, s.boxCreationMode = true; }},
        {"cell", [](auto& s) { s.isCreating = true, s.boxCreationMode = true; }},
        {"crosshair", [](auto& s) { s.boxCreationMode = true; }},
        {"pointer", [](auto&) {}},
    };
    // Rows that set two flags pin the priority: a handle beats dragging, dragging beats a mere
    // selection, a selection beats creation mode, and a box being drawn beats the mode alone. With
    // nothing set the pointer cursor remains. Reordering the rules in overlayCursorName would
    // break one of these rows.
    for (const auto& c : cases) EXPECT_EQ(with(c.change), c.expected);
}

TEST(DamageBoxSteps, PainterPositionsSkipItemsWithoutABox) {
    const std::vector<vondi::DamageItemPtr> items{boxed("a", std::nullopt), boxed("b", Box{1, 1, 2, 2}),
                                                  boxed("c", std::nullopt), boxed("d", Box{3, 3, 9, 9})};
    // The argument is an index into the whole list, the result a position among the boxed items.
    // Index 3 is d; a and c are skipped, which leaves b at 0 and d at 1.
    EXPECT_EQ(positionAmongBoxed(items, 3), std::optional<std::size_t>(1));
    EXPECT_EQ(positionAmongBoxed(items, 1), std::optional<std::size_t>(0));
    EXPECT_EQ(positionAmongBoxed(items, std::nullopt), std::nullopt);
    // One past the end of the four items gives no position instead of an out-of-range read.
    EXPECT_EQ(positionAmongBoxed(items, 4), std::nullopt);
}

TEST(DamageTexts, AuthenticitySeverityAreaAndPayout) {
    // The colour functions hand back one of the colours passed in, so three distinct numbers are
    // enough to tell the choices apart.
    const vondi::Argb green = 1, amber = 2, error = 3;
    const struct {
        double percent;
        const char* label;
        vondi::Argb fill;
    } levels[] = {{95.9, "Authenticity 95%", green}, {90.5, "Authenticity 90%", green},
                  {90, "Authenticity 90%", amber},   {70.1, "Authenticity 70%", amber},
                  {70, "Authenticity 70%", error},   {0, "Authenticity 0%", error},
                  {-0.5, "Authenticity 0%", error},  {1e20, "Authenticity 100000000000000000000%", green}};
    // The label cuts the fraction off while the colour uses the full value: 90.5 and 90 both read
    // 90%, but the first is green and the second amber. Both limits are exclusive, so 70.1 is
    // amber and 70 already error. -0.5 has to read 0% without a minus sign, and 1e20, which
    // exceeds a 64-bit integer, must still print all its digits.
    for (const auto& c : levels) {
        EXPECT_EQ(authenticityLabel(c.percent), c.label);
        EXPECT_EQ(authenticityColor(c.percent, green, amber, error), c.fill) << c.percent;
    }
    for (const auto& [stored, option] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {"Low", "Low"}, {"Critical", "Critical"}, {"high", "Medium"}, {"Severe", "Medium"}, {std::nullopt, "Medium"}}) {
        // The match is exact and case-sensitive. Lower-case "high" falls back to Medium just as
        // the unknown "Severe" and a missing value do; it does not become High.
        EXPECT_EQ(damageSeverityOption(stored), option);
    }
    // The text shows the size, not the position: 35.5 - 10 = 25.5 across and 40 - 20 = 20.0 down.
    EXPECT_EQ(damageAreaText({10, 20, 35.5, 40}), "Area: 25.5% \u00D7 20.0%");
    EXPECT_EQ(payoutBadgeText(vondi::PolicyPayoutType::sudden), "SUDDEN");
    EXPECT_EQ(payoutBadgeText(vondi::PolicyPayoutType::gradual), "GRADUAL");
    EXPECT_EQ(payoutBadgeText(std::nullopt), "UNKNOWN");
    // The colours are passed in the order sudden, gradual, unknown, so a missing payout type gets
    // the third one, which is green in these calls.
    EXPECT_EQ(payoutBadgeColor(vondi::PolicyPayoutType::sudden, error, amber, green), error);
    EXPECT_EQ(payoutBadgeColor(vondi::PolicyPayoutType::gradual, error, amber, green), amber);
    EXPECT_EQ(payoutBadgeColor(std::nullopt, error, amber, green), green);
}

// ---- on a display ----

// Set while a host's callback runs: a closure that goes meanwhile is freed under its own feet.
bool inHostCallback = false;
// Shared by the whole test program, so a test that reads it must set it to 0 first.
int closuresGoneInCall = 0;
// Lives inside a closure, so its destructor tells when the last copy of that closure is destroyed.
// If that happens while inHostCallback is set, the widget has dropped the very callback it is
// running.
struct ClosureWatch {
    ~ClosureWatch() {
        if (inHostCallback) ++closuresGoneInCall;
    }
};
// A host's callback that rebuilds the view holding it, as the screens do on a selection.
auto replacingInputs(std::function<void()> replace) {
    // All copies of the closure share one watch through the shared_ptr. A widget that calls a
    // copy, or keeps one until the call ends, therefore does not trigger the count when its inputs
    // are replaced. The parameter pack takes and ignores whatever arguments are passed, so the
    // same helper fits callbacks of different signatures.
    return [watch = std::make_shared<ClosureWatch>(), replace = std::move(replace)](auto&&...) {
        inHostCallback = true;
        replace();
        // Cleared as soon as replace() is back: a closure released after its call has ended is not
        // counted. The flag is a global and not a capture, so this write does not touch the
        // closure's own storage.
        inHostCallback = false;
    };
}

class DamageItemsTest : public DetailsTabTest {
protected:
    // Managed, so the window it is added to owns it; toasts() searches below it.
    engine::ui::ToastLayer* toastLayer = nullptr;
    // Installed as the shared instance in SetUp(), so that loggedError() can read what the widgets
    // log.
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    // The instance that logs replaced. It stays null when SetUp() returns early, and TearDown()
    // then restores nothing.
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    // The log handler writes here through a raw pointer, so the handler must be removed before the
    // fixture is destroyed.
    int gtkCriticals = 0;
    guint criticalHandler = 0;

    void SetUp() override {
        DetailsTabTest::SetUp();
        // Without a window neither the log handler nor the log service is installed; TearDown()
        // checks each of them for that reason.
        if (!window) return;
        // Covers only critical messages of the "Gtk" domain; warnings and other domains keep their
        // usual handling. The lambda captures nothing because GLib takes a plain C function
        // pointer, so the counter travels as user data.
        criticalHandler = g_log_set_handler(
            "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL),
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer counter) {
                ++*static_cast<int*>(counter);
                // Puts the message text into the test's result, which the bare count checked in
                // TearDown() could not show.
                ADD_FAILURE() << message;
            },
            &gtkCriticals);
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // The same window again, with toasts over its dialog layer.
        window->hide();
        window.reset();
        // Lets work left over from the old window finish before the new widgets are built.
        testing_support::pumpUntilIdle();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        // Raises the limit so that toasts() is not missing messages when a test causes several.
        toastLayer->setMaxVisible(20);
        // layer and host belong to the base fixture and must point into the new window from here
        // on: tests pack their widgets into host and close dialogs through layer.
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        layer->setContent(*host);
        toastLayer->setContent(*layer);
        window->add(*toastLayer);
        window->show_all();
        // The size arrives later than the request. FormTest::place() takes 1280 as already in
        // effect and resizes only for other widths, so SetUp() must not return earlier.
        testing_support::pumpUntil([&] { return window->get_allocated_width() == 1280; });
    }
    void TearDown() override {
        if (previousLogs) vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        DetailsTabTest::TearDown();
        // Removed after the base teardown, so criticals raised during that teardown are still
        // counted below.
        if (criticalHandler) g_log_remove_handler("Gtk", criticalHandler);
        EXPECT_EQ(gtkCriticals, 0);
    }

    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text")) {
            // The static_cast is unchecked: it relies on the name "toast-text" being given to
            // labels alone.
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    bool loggedError(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
            const std::string message = record.value("message", "");
            // rfind with start 0 can match only at the beginning, which makes this a prefix test.
            // Callers pass the fixed part of a message and leave out the error detail that follows
            // it. Records without a level or message count as empty strings and do not match an
            // error.
            if (record.value("level", "") == "error" && message.rfind(text, 0) == 0) return true;
        }
        return false;
    }
    void frames(int count = 2) {
        for (int i = 0; i < count; ++i) {
            bool drawn = false;
            auto wait = engine::ui::afterNextPaint(GTK_WIDGET(window->gobj()), [&] { drawn = true; });
            // Requests a paint, since a window in which nothing changed might not draw and the
            // wait would run out.
            window->queue_draw();
            // Inside a helper a failed ASSERT returns from frames() only; the calling test
            // continues.
            ASSERT_TRUE(testing_support::pumpUntil([&] { return drawn; }));
        }
    }
    void advance(int ms) {
        // Moves the test's clock, not real time. The loop is then run until idle, so whatever came
        // due has been handled when this returns. A test that must act before that calls
        // clock->advance() directly.
        clock->advance(std::chrono::milliseconds(ms));
        testing_support::pumpUntilIdle();
    }
};

// The viewer on a 600 x 400 host; without a stored photo the overlay covers it all.
class ViewerTest : public DamageItemsTest {
protected:
    // Owned by its parent container. After the widget is removed from host the pointer is stale
    // until place() sets it again.
    ImageViewer* viewer = nullptr;
    // One entry for each onNewDamageBoxes call, holding the list passed with it.
    std::vector<std::vector<DamageBox>> drawn;
    std::vector<vondi::DamageItemPtr> changed;
    int authenticityTaps = 0;

    // Builds a new set of recording callbacks on every call. Tests also pass its result to
    // setInputs(), which imitates a host that rebuilds with fresh closures.
    ImageViewerInputs inputs(std::vector<vondi::DamageItemPtr> items, vondi::DamageItemPtr active, bool boxMode) {
        return {.imageData = {.authenticity = 95.9, .isChecked = true},
                .onImageAuthenticity = [this] { ++authenticityTaps; },
                .image = photo("p1"),
                .damageItems = std::move(items),
                .activeDamageItem = std::move(active),
                .onDamageItemChanged = [this](vondi::DamageItemPtr item) { changed.push_back(std::move(item)); },
                .onNewDamageBoxes = [this](std::vector<DamageBox> boxes) { drawn.push_back(std::move(boxes)); },
                .boxMode = boxMode};
    }
    void place(ImageViewerInputs in) {
        viewer = Gtk::manage(new ImageViewer(screenRef(), std::move(in)));
        viewer->set_size_request(600, 400);
        // With start alignment the host does not stretch the viewer beyond its requested 600 x
        // 400; at() depends on that size.
        viewer->set_halign(Gtk::ALIGN_START);
        viewer->set_valign(Gtk::ALIGN_START);
        show(viewer);
        // Layout and box mode take effect with the first frames, so pointer input sent before this
        // would meet an overlay that is not ready.
        frames();
    }
    BoundingBoxOverlay& overlay() { return viewer->overlay(); }
    // A point of the overlay in percent.
    testing_support::WindowPoint at(double xPercent, double yPercent) {
        // 600 px over 100 percent is 6 px per percent across, and 400 px gives 4 down, so at(40,
        // 50) is the point (240, 200). This holds only while the overlay covers the whole viewer,
        // not for a photo fitted with margins. Values above 100 give points outside the overlay.
        return testing_support::InputDriver::of(overlay()).at(overlay(), xPercent * 6, yPercent * 4);
    }
    void drag(testing_support::WindowPoint from, testing_support::WindowPoint to) {
        testing_support::InputDriver::of(overlay()).drag(from, to, 4);
    }
};

TEST_F(ViewerTest, CreationModeDrawsBoxesAndEntersAFrameAfterOpening) {
    auto item = boxed("d1", Box{10, 10, 30, 30});
    // Mounted by hand and not with place(), because the frames() call there would already have
    // switched the mode on.
    viewer = Gtk::manage(new ImageViewer(screenRef(), inputs({item}, nullptr, true)));
    viewer->set_size_request(600, 400);
    viewer->set_halign(Gtk::ALIGN_START);
    viewer->set_valign(Gtk::ALIGN_START);
    host->pack_start(*viewer, false, false);
    viewer->show_all();
    EXPECT_FALSE(overlay().pointerState().boxCreationMode) << "not before the first frame";
    frames();
    EXPECT_TRUE(overlay().pointerState().boxCreationMode);
    EXPECT_TRUE(shown("image_viewer_box_mode_badge"));
    EXPECT_EQ(labelText("image_viewer_box_mode_text"), "Box Creation Mode");
    EXPECT_EQ(overlay().cursorName(), "crosshair");
    // With no photo loaded the rectangle is the entire viewer and the placeholder is shown.
    const auto rect = viewer->photoRectangle();
    EXPECT_EQ(rect.get_width(), 600);
    EXPECT_EQ(rect.get_height(), 400);
    EXPECT_NE(named("image_viewer_placeholder"), nullptr);

    // Bottom-right to top-left; then a box that leaves the photo; then one too small.
    drag(at(40, 50), at(20, 10));
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), 1u);
    expectBox(drawn[0][0], {20, 10, 40, 50});
    // (120, 110) lies outside the overlay on both axes, so right and bottom are cut to 100. The
    // remaining 10 x 10 percent is above the minimum and is reported.
    drag(at(90, 90), at(120, 110));
    ASSERT_EQ(drawn.size(), 2u);
    expectBox(drawn[1][0], {90, 90, 100, 100});
    // 14 - 10 is 4 percent across, below the minimum of 5, although the box is 20 percent high.
    drag(at(10, 10), at(14, 30));
    EXPECT_EQ(drawn.size(), 2u) << "dropped without a message";
    EXPECT_TRUE(overlay().pointerState().boxCreationMode);
    EXPECT_TRUE(changed.empty());

    // While drawing, the creating painter is on top and the cursor is the cell.
    auto input = testing_support::InputDriver::of(overlay());
    input.press(at(50, 50));
    input.move(at(70, 70));
    EXPECT_TRUE(overlay().pointerState().isCreating);
    EXPECT_EQ(overlay().cursorName(), "cell");
    // The same mode again keeps the box being drawn; another clears it.
    overlay().setBoxCreationMode(true);
    EXPECT_TRUE(overlay().pointerState().isCreating);
    // Leaving the mode in the middle of a drawing throws the unfinished box away, including its
    // start point.
    overlay().setBoxCreationMode(false);
    EXPECT_FALSE(overlay().pointerState().isCreating);
    EXPECT_FALSE(overlay().pointerState().startPoint.has_value());
    // The button comes up after the mode has ended, so no box may be reported: drawn stays at 2.
    input.release(at(70, 70));
    EXPECT_EQ(drawn.size(), 2u);

    // The host leaving the mode reaches the overlay after a frame; the badge goes at once.
    overlay().setBoxCreationMode(true);
    // The viewer's own inputs still say box mode, so this is a change from on to off for it, while
    // the overlay was switched on directly just before.
    viewer->setInputs(inputs({item}, nullptr, false));
    EXPECT_FALSE(shown("image_viewer_box_mode_badge"));
    frames();
    EXPECT_FALSE(overlay().pointerState().boxCreationMode);
}

TEST_F(ViewerTest, TheActiveBoxMovesAndResizesAfterBeingSelected) {
    auto noBox = boxed("d0", std::nullopt);
    auto other = boxed("d2", Box{60, 60, 80, 80});
    auto item = boxed("d1", Box{10, 10, 30, 30});
    // A separate record for the same item: the host's active item is matched by id.
    place(inputs({noBox, other, item}, boxed("d1", Box{10, 10, 30, 30}), false));
    auto input = testing_support::InputDriver::of(overlay());

    input.move(at(20, 20));
    // The index counts the full list, including d0 which has no box, so d1 is 2 and not 1.
    EXPECT_EQ(overlay().pointerState().hoveredIndex, std::optional<std::size_t>(2));
    input.move(at(70, 70));
    EXPECT_FALSE(overlay().pointerState().hoveredIndex) << "other boxes are only painted";

    // A press and release changes nothing but selects.
    input.click(at(20, 20));
    // Selecting comes first: only a selected box offers its handles, as the later part of this
    // test shows.
    EXPECT_EQ(overlay().pointerState().selectedIndex, std::optional<std::size_t>(2));
    EXPECT_EQ(overlay().cursorName(), "grab");
    EXPECT_TRUE(changed.empty());

    // Moved by -20 points: the left edge stops at 0.
    drag(at(20, 20), at(0, 20));
    // The box {10, 10, 30, 30} would run from -10 to 10 and is cut at 0, so it ends up 10 wide
    // instead of 20.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->id, "d1");
    expectBox(*changed[0]->boundingBox, {0, 10, 10, 30});
    // The change is made on a new record. The item in the host's list keeps its old box until the
    // host passes a different one.
    expectBox(*item->boundingBox, {10, 10, 30, 30});
    EXPECT_NE(changed[0], item) << "the host's record is left as it was";

    // Now that it is selected its corner is a handle.
    input.move(at(30, 30));
    // The host never passed the moved item back, so the box on screen is still the original one
    // and its corner is at (30, 30), not at (10, 30).
    EXPECT_EQ(overlay().pointerState().activeHandle, std::optional<ResizeHandle>(ResizeHandle::bottomRight));
    EXPECT_EQ(overlay().cursorName(), "nwse-resize");
    drag(at(30, 30), at(50, 40));
    ASSERT_EQ(changed.size(), 2u);
    // The corner opposite the handle stays fixed at (10, 10) while right and bottom follow the
    // pointer to 50 and 40.
    expectBox(*changed[1]->boundingBox, {10, 10, 50, 40});
    // The release ends the drag and lets go of the handle; only the selection outlives it.
    EXPECT_FALSE(overlay().pointerState().isDragging);
    EXPECT_FALSE(overlay().pointerState().activeHandle);
    EXPECT_EQ(overlay().pointerState().selectedIndex, std::optional<std::size_t>(2)) << "the selection stays";
}

TEST_F(ViewerTest, WithoutAnActiveItemOnThisPhotoNothingResponds) {
    auto item = boxed("d1", Box{10, 10, 30, 30});
    // First no active item, then one whose id is not in the list. The second has the same box as
    // d1, which shows that the id decides and not the position.
    for (const auto& active : {vondi::DamageItemPtr(), boxed("elsewhere", Box{10, 10, 30, 30})}) {
        // Takes the previous round's viewer out, so host holds a single viewer when place() mounts
        // the next.
        host->foreach([&](Gtk::Widget& child) { host->remove(child); });
        changed.clear();
        place(inputs({item}, active, false));
        auto input = testing_support::InputDriver::of(overlay());
        // Hover, click and drag all start inside d1's box, where an active item would react.
        input.move(at(20, 20));
        input.click(at(20, 20));
        drag(at(20, 20), at(50, 50));
        EXPECT_FALSE(overlay().pointerState().hoveredIndex);
        EXPECT_FALSE(overlay().pointerState().selectedIndex);
        EXPECT_EQ(overlay().cursorName(), "pointer");
        EXPECT_TRUE(changed.empty());
    }
}

TEST_F(ViewerTest, AListReplacedMidDragIsFollowedByIdOrEndsTheDrag) {
    auto item = boxed("d1", Box{10, 10, 30, 30});
    place(inputs({item}, item, false));
    auto input = testing_support::InputDriver::of(overlay());
    input.click(at(20, 20));

    // The host reorders its list: the drag goes on with the same item.
    input.press(at(20, 20));
    input.move(at(30, 20));
    // A different record with the same id, now at index 1 behind d9. The drag must find it by id;
    // the old index 0 would have moved d9.
    auto again = boxed("d1", Box{10, 10, 30, 30});
    viewer->setInputs(inputs({boxed("d9", Box{70, 70, 90, 90}), again}, again, false));
    input.move(at(40, 20));
    input.release(at(40, 20));
    ASSERT_EQ(changed.size(), 1u);
    // The pointer went from x = 20 to x = 40 in total, across the replacement of the list, so
    // 10..30 becomes 30..50. Losing the part before the replacement would give 20..40.
    expectBox(*changed[0]->boundingBox, {30, 10, 50, 30});
    // The selection moves from 0 to 1 together with its item.
    EXPECT_EQ(overlay().pointerState().selectedIndex, std::optional<std::size_t>(1));

    // The item goes while it is held: the drag ends without a call.
    input.press(at(40, 20));
    input.move(at(45, 20));
    viewer->setInputs(inputs({boxed("d9", Box{70, 70, 90, 90})}, again, false));
    input.move(at(60, 20));
    input.release(at(60, 20));
    EXPECT_EQ(changed.size(), 1u);
    EXPECT_FALSE(overlay().pointerState().isDragging);
}

TEST_F(ViewerTest, TheOverlayLiesExactlyOverTheFittedPhoto) {
    // A 200 x 100 photo in a 600 x 400 viewer is scaled by the smaller of 600 / 200 = 3 and 400 /
    // 100 = 4. That gives 600 x 300 and leaves (400 - 300) / 2 = 50 px above and below.
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 200, 100);
    pixbuf->fill(0x336699FF);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    vondi::S3Object object("o1", "test-bucket", "photos/wide.png");
    // The vector copies the PNG bytes, so the GLib buffer can be freed right after.
    object.holdBytes(std::vector<std::uint8_t>(buffer, buffer + size));
    // The buffer was allocated by GLib and has to go back through g_free.
    g_free(buffer);
    auto in = inputs({boxed("d1", Box{0, 0, 50, 50})}, nullptr, false);
    // Replaces the image that inputs() filled in, because this test needs one that carries its own
    // bytes.
    in.image = std::make_shared<vondi::AssessmentImage>("p1", object);
    place(in);
    // Until the photo is in, the rectangle is the full 600 x 400, so a height of 300 is the sign
    // that it has been loaded and fitted.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return viewer->photoRectangle().get_height() == 300; }));
    // Lets the layout settle before the overlay's own allocation is read.
    testing_support::pumpUntilIdle();
    const auto rect = viewer->photoRectangle();
    EXPECT_EQ(rect.get_x(), 0);
    EXPECT_EQ(rect.get_y(), 50);
    EXPECT_EQ(rect.get_width(), 600);
    EXPECT_EQ(overlay().get_allocated_width(), 600);
    EXPECT_EQ(overlay().get_allocated_height(), 300);
    int x = 0;
    int y = 0;
    // Size alone would not show that the overlay sits on the photo; its origin in viewer
    // coordinates must match the 50 px margin too.
    overlay().translate_coordinates(*viewer, 0, 0, x, y);
    EXPECT_EQ(y, 50);
}

TEST_F(ViewerTest, AuthenticityButtonsShowTheLevelAndBothOpenTheDialog) {
    place(inputs({}, nullptr, false));
    const auto semantic = vondi::semanticColors(*viewer);
    EXPECT_EQ(labelText("image_viewer_authenticity_label"), "Authenticity 95%");
    EXPECT_EQ(labelText("image_viewer_verify_label"), "Verified");
    EXPECT_NE(named("image_viewer_verify_icon_verified"), nullptr);
    auto in = inputs({}, nullptr, false);
    in.imageData.isChecked = false;
    in.imageData.authenticity = 70;
    // The same viewer gets new inputs, so labels and icon have to change in place.
    viewer->setInputs(in);
    EXPECT_EQ(labelText("image_viewer_authenticity_label"), "Authenticity 70%");
    EXPECT_EQ(labelText("image_viewer_verify_label"), "Verify");
    EXPECT_EQ(named("image_viewer_verify_icon_verified"), nullptr) << "another icon";
    EXPECT_NE(semantic.success, 0u);
    testing_support::click(*window, "image_viewer_authenticity");
    testing_support::click(*window, "image_viewer_verify");
    // Both buttons run the one onImageAuthenticity callback. The second set of inputs came from
    // inputs() as well, so it raises the same counter.
    EXPECT_EQ(authenticityTaps, 2);
}

TEST_F(ViewerTest, ALongNameTagLeavesNothingBehindWhileItsBoxMoves) {
    // The tag runs from the box's left edge past the layer's right edge.
    auto item = boxed("d1", Box{10, 20, 20, 30}, Json::object({{"name", std::string(90, 'W')}}));
    place(inputs({item}, item, false));
    auto input = testing_support::InputDriver::of(overlay());
    input.click(at(15, 25));
    input.press(at(15, 25));
    input.move(at(15, 45));
    // Paints the first move now, so that the region recorded below holds the repaints of the next
    // move only.
    frames();
    // What the drag repaints, read from the areas drawn rather than the display's
    // pixels, which another program's window may cover: the box and its tag 20 points lower.
    Cairo::RefPtr<Cairo::Region> drawn = Cairo::Region::create();
    // The last argument, false, connects this ahead of the default drawing, and the handler
    // returns false so that the overlay still paints itself. The clip extents give the area GTK is
    // repainting in that pass.
    auto watch = overlay().signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>& cr) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            cr->get_clip_extents(x1, y1, x2, y2);
            // Joins each pass to the region, since the old and the new place may be painted
            // separately. drawn is the local region here, not the fixture's list of the same name.
            drawn->do_union(Cairo::RectangleInt{static_cast<int>(x1), static_cast<int>(y1),
                                                static_cast<int>(x2 - x1), static_cast<int>(y2 - y1)});
            return false;
        },
        false);
    // The press was at y = 25 and the box's top at 20. At y = 45 the top is 40, and at 65 it is
    // 60. The tag sits just above the box, so its old row is around 37 to 38 and its new one
    // around 57 to 58.
    input.move(at(15, 65));
    // Far right, the tag's old row and its new row are both repainted.
    const auto covered = [&](double xPercent, double yPercent) {
        return drawn->contains_point(static_cast<int>(xPercent * 6), static_cast<int>(yPercent * 4));
    };
    // Column 97 is far to the right of the box, which ends at 20, so only a repaint that includes
    // the tag's whole visible width covers it.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return covered(97, 57) && covered(97, 58); }));
    EXPECT_TRUE(covered(97, 37));
    EXPECT_TRUE(covered(97, 38));
    // The handler refers to a local region and must not outlive this test.
    watch.disconnect();
    input.release(at(15, 65));
}

TEST_F(ViewerTest, HostsMayReplaceTheInputsFromInsideTheirCallbacks) {
    // The counter is global, so whatever happened before this test is cleared.
    closuresGoneInCall = 0;
    auto item = boxed("d1", Box{10, 10, 30, 30});
    const auto replaced = [&](bool boxMode) {
        // Reads viewer when the callback runs and not when the closure is made. That matters for
        // the first use, where the closure is built before place() has created the viewer. The box
        // mode is kept the same, so a replacement does not also switch modes.
        return [this, item, boxMode] { viewer->setInputs(inputs({item}, item, boxMode)); };
    };
    // Each watched callback is held by the viewer alone.
    const auto watched = [&](bool boxMode, auto set) {
        // Starts from ordinary recording inputs and swaps a single callback for a watched one, so
        // each round tests one callback.
        auto in = inputs({item}, item, boxMode);
        set(in, replacingInputs(replaced(boxMode)));
        return in;
    };
    place(watched(false, [](ImageViewerInputs& in, auto call) { in.onImageAuthenticity = std::move(call); }));
    testing_support::click(*window, "image_viewer_authenticity");
    viewer->setInputs(watched(false, [](ImageViewerInputs& in, auto call) { in.onDamageItemChanged = std::move(call); }));
    // The drag moves the active box, and its release runs the watched onDamageItemChanged.
    drag(at(20, 20), at(30, 20));
    viewer->setInputs(watched(true, [](ImageViewerInputs& in, auto call) { in.onNewDamageBoxes = std::move(call); }));
    // Box mode reaches the overlay a frame after the inputs, and the next drag must draw a box.
    frames();
    drag(at(50, 50), at(70, 70));
    // Without creation mode the last drag would not have drawn a box, and the watched callback
    // would not have been tried.
    ASSERT_TRUE(overlay().pointerState().boxCreationMode);

    const auto tags = DataConverter::convertToDamageTagList({item});
    auto* cards = Gtk::manage(new DamageTags(screenRef(), {}));
    // The callback refers to the cards themselves, so they are created with empty inputs and get
    // it in a second step. The inner setInputs() hands over no onTagSelected, which makes the
    // widget let go of the closure that is running.
    cards->setInputs({.tags = tags, .onTagSelected = replacingInputs([&] { cards->setInputs({.tags = tags}); })});
    auto line = vondi::LineItem::fromJson(lineItemJson("li1", Json::object({{"name", "Patch wall"}})));
    auto* chips = Gtk::manage(new LinkedLineItemChips(screenRef(), {}));
    // Built in two steps for the same reason; the replacement carries no onOpen.
    chips->setInputs({.lineItems = {line}, .onOpen = replacingInputs([&] { chips->setInputs({.lineItems = {line}}); })});
    host->pack_start(*cards, false, false);
    host->pack_start(*chips, false, false);
    host->show_all();
    testing_support::pumpUntilIdle();
    testing_support::click(*window, "damage_tag_" + std::to_string(tags[0].key));
    testing_support::click(*window, "linked_line_item_li1");
    // One sum for the three viewer callbacks, the cards and the chips.
    EXPECT_EQ(closuresGoneInCall, 0) << "a callback must outlive its own call";
}

// ---- the form ----

class FormTest : public DamageItemsTest {
protected:
    // Set by open(). It completes when the dialog closes, and a dialog closed without confirming
    // leaves the inner optional empty.
    std::optional<engine::Future<std::optional<DamageItemData>>> result;
    std::vector<std::string> calls;
    // The full data of the latest confirm; calls keeps only its name.
    std::optional<DamageItemData> confirmed;

    DamageItemInputDialog* open(DamageItemInputDialog::Options options) {
        // Fills in the ref, so a test may pass {} for everything else.
        options.ref = screenRef();
        result = DamageItemInputDialog::show(*host, std::move(options));
        testing_support::pumpUntilIdle();
        // Null if the dialog is not there, so callers have to check before using it.
        return dynamic_cast<DamageItemInputDialog*>(named("damage_item_input_dialog"));
    }
    // A form whose callbacks are recorded and leave it open.
    DamageItemInputDialog* place(std::optional<Box> box, vondi::DamageItemPtr item, int width = 1280) {
        // SetUp() has already made the window 1280 wide.
        if (width != 1280) resize(width);
        DamageItemInputDialog::Options options{
            .boundingBox = box,
            .damageItem = item,
            .onCancel = [this] { calls.push_back("cancel"); },
            .onConfirm =
                [this](DamageItemData data) {
                    calls.push_back("confirm " + data.name);
                    confirmed = data;
                },
            .ref = screenRef()};
        // Widths below 768 get the phone layout, so 767 is the widest one that does. The form is
        // built directly, without the opener, and therefore stays mounted after it has answered.
        auto* dialog = Gtk::manage(new DamageItemInputDialog(std::move(options), width < 768));
        host->pack_start(*dialog, false, false);
        // Qualified because the dialog's own static show(), the opener, hides the widget method of
        // that name.
        dialog->Gtk::Widget::show();
        // Key and focus input need a mapped form.
        testing_support::pumpUntil([&] { return dialog->get_mapped(); });
        testing_support::pumpUntilIdle();
        return dialog;
    }
    // Dereferences the lookup unchecked: the widget must exist and be an entry. combo() and
    // buttonText() make the same demand for their types.
    Gtk::Entry& entry(const std::string& name) { return *dynamic_cast<Gtk::Entry*>(named(name)); }
    Gtk::ComboBox& combo(const std::string& name) { return *dynamic_cast<Gtk::ComboBox*>(named(name)); }
    std::string buttonText(const std::string& name) {
        return dynamic_cast<Gtk::Button*>(named(name))->get_label();
    }
    // Sent to the window, so the widget that has the focus decides what the key does.
    void key(unsigned keyval) { testing_support::InputDriver::of(*window).key(keyval); }
};

TEST_F(FormTest, StartsFromTheModeAndTheItem) {
    auto full = vondi::DamageItem::fromJson(Json::object({{"id", "d1"}, {"name", "Crack"}, {"description", "Wide"},
                                                          {"damageType", "FIRE"}, {"damageCause", "GRADUAL"},
                                                          {"severity", "Critical"}, {"materials", "Paint"},
                                                          {"policyPayoutType", "SUDDEN"}}));
    const struct {
        const char* why;
        std::optional<Box> box;
        vondi::DamageItemPtr item;
        const char* title;
        const char* name;
        // The ids of the active entries, not their labels. An empty id is the placeholder entry,
        // which stands for no choice.
        const char* type;
        const char* cause;
        const char* severity;
        const char* payout;
        const char* confirm;
        const char* hint;
        const char* subtitle;
    } cases[] = {
        {"create", Box{10, 20, 35.5, 40}, nullptr, "New Damage Item", "New Damage Item", "IMPACT", "", "Medium", "",
         "Create Issue", "Press Esc to cancel \u2022 Enter to create", "Provide details for the issue in the selected area"},
        {"a severity in lower case", std::nullopt, boxed("d2", std::nullopt, Json::object({{"severity", "high"}})),
         "Edit Damage Item", "Damage d2", "IMPACT", "", "Medium", "", "Save Changes",
         "Press Esc to cancel \u2022 Enter to save", "Update the details for this issue"},
        {"a severity outside the options, no name", std::nullopt,
         vondi::DamageItem::fromJson(Json::object({{"id", "d3"}, {"severity", "Severe"}})), "Edit Damage Item",
         "New Damage Item", "IMPACT", "", "Medium", "", "Save Changes", "Press Esc to cancel \u2022 Enter to save",
         "Update the details for this issue"},
        {"everything set", std::nullopt, full, "Edit Damage Item", "Crack", "FIRE", "GRADUAL", "Critical", "SUDDEN",
         "Save Changes", "Press Esc to cancel \u2022 Enter to save", "Update the details for this issue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The row without an item is the create form; the three with one are edits. Missing values
        // fall back to a default name, IMPACT and Medium, while cause and payout stay on their
        // placeholders.
        auto* dialog = place(c.box, c.item);
        EXPECT_EQ(labelText("damage_item_input_dialog_title"), c.title);
        EXPECT_EQ(entry("damage_item_name").get_text(), c.name);
        EXPECT_EQ(combo("damage_item_type").get_active_id(), c.type);
        EXPECT_EQ(combo("damage_item_cause").get_active_id(), c.cause);
        EXPECT_EQ(combo("damage_item_severity").get_active_id(), c.severity);
        EXPECT_EQ(combo("damage_item_payout").get_active_id(), c.payout);
        EXPECT_EQ(buttonText("damage_item_confirm"), c.confirm);
        EXPECT_EQ(labelText("damage_item_hint"), c.hint);
        EXPECT_EQ(labelText("damage_item_subtitle"), c.subtitle);
        // Only the row with a box shows an area; for the others no such label is expected.
        EXPECT_EQ(labelText("damage_item_area"), c.box ? "Area: 25.5% \u00D7 20.0%" : "<none>");
        // The widget names repeat in every form, so the old one must go before named() looks into
        // the next.
        delete dialog;
        testing_support::pumpUntilIdle();
    }
}

// Each drop-down's entries as "id|label|dot colour" ("-" for no dot).
std::vector<std::string> entries(Gtk::ComboBox& combo) {
    std::vector<std::string> out;
    // The C interface is used because the columns are read by number below.
    GtkTreeModel* model = gtk_combo_box_get_model(combo.gobj());
    GtkTreeIter iter;
    for (bool more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
        gchar* id = nullptr;
        gchar* label = nullptr;
        gchar* dot = nullptr;
        GdkRGBA* colour = nullptr;
        // Columns 0 to 3 are id, label, dot and colour, and -1 ends the list. Strings and the
        // boxed colour come back as copies that the caller has to free, hence the calls at the end
        // of the loop.
        gtk_tree_model_get(model, &iter, 0, &id, 1, &label, 2, &dot, 3, &colour, -1);
        std::string shown = "-";
        // A dot counts only if its text is not empty and a colour is set; otherwise the entry is
        // listed with "-".
        if (dot && *dot && colour) {
            // Channels are fractions from 0 to 1. They are rounded, not cut, so that 245 / 255
            // comes back as F5 even if the product lands slightly below 245.
            shown = fmt::format("#{:02X}{:02X}{:02X}", static_cast<int>(std::lround(colour->red * 255)),
                                static_cast<int>(std::lround(colour->green * 255)),
                                static_cast<int>(std::lround(colour->blue * 255)));
        }
        // id and label must not be null, since std::string cannot be built from a null pointer; a
        // placeholder's empty id is fine.
        out.push_back(std::string(id) + "|" + label + "|" + shown);
        g_free(id);
        g_free(label);
        g_free(dot);
        if (colour) gdk_rgba_free(colour);
    }
    return out;
}

TEST_F(FormTest, DropDownsOfferTheWireFormsWithTheirDots) {
    place(std::nullopt, nullptr);
    // The dot of SUDDEN is compared with the theme's error colour, the other dots with fixed
    // values.
    const auto& scheme = vondi::appThemeOf(*window->get_child()).colorScheme;
    EXPECT_EQ(entries(combo("damage_item_type")),
              (std::vector<std::string>{"ABRASION|Abrasion|-", "IMPACT|Impact|-",
                                        "EXPANSION_CONTRACTION|Expansion & Contraction|-",
                                        "MOISTURE_WATER|Moisture & Water|-", "TEMPERATURE|Temperature|-",
                                        "CHEMICAL|Chemical|-", "FIRE|Fire|-"}));
    EXPECT_EQ(entries(combo("damage_item_cause")),
              (std::vector<std::string>{"|Select cause|-", "ACCIDENTAL|Accidental|-", "WEARANDTEAR|Wear and tear|-",
                                        "GRADUAL|Gradual|-", "MAINTENANCE|Maintenance|-"}));
    EXPECT_EQ(entries(combo("damage_item_severity")),
              (std::vector<std::string>{"Low|Low|#10B981", "Medium|Medium|#F59E0B", "High|High|#EF4444",
                                        "Critical|Critical|#EF4444"}));
    const auto payouts = entries(combo("damage_item_payout"));
    ASSERT_EQ(payouts.size(), 3u);
    EXPECT_EQ(payouts[0], "|Select payout type|-");
    EXPECT_EQ(payouts[1], "GRADUAL|GRADUAL|#F59E0B");
    // "SUDDEN|SUDDEN|" is 14 characters long, so the colour begins at position 14.
    EXPECT_EQ(payouts[2].substr(0, 14), "SUDDEN|SUDDEN|");
    // The mask keeps the lower 24 bits and so leaves out the alpha byte, which the entries' text
    // does not contain.
    EXPECT_EQ(payouts[2].substr(14), fmt::format("#{:06X}", scheme.error & 0xFFFFFFu));
}

TEST_F(FormTest, ConfirmValidatesTrimsAndHandsOverAfterTheExit) {
    auto* dialog = place(Box{10, 20, 35.5, 40}, nullptr);
    advance(300);
    // A blank description: a toast, nothing returned.
    dialog->descriptionController().setMarkdown("  \n\n  ");
    key(GDK_KEY_Return);
    // An accepted form would call back after 300 ms. Waiting that long is what makes the empty
    // list of calls meaningful.
    advance(300);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Please enter a description"});
    EXPECT_TRUE(calls.empty());

    // An empty name: the inline error, nothing returned.
    entry("damage_item_name").set_text("   ");
    dialog->descriptionController().setMarkdown("Door **dent**\n");
    // The description is now valid, so the blank name is the one thing left to hold the form back.
    key(GDK_KEY_Return);
    EXPECT_TRUE(shown("damage_item_name_error"));
    EXPECT_EQ(labelText("damage_item_name_error"), "Please enter an issue name");
    advance(300);
    EXPECT_TRUE(calls.empty());

    entry("damage_item_name").set_text("  Dent ");
    // Only spaces: after trimming this has to come out as no materials, not as an empty text.
    entry("damage_item_materials").set_text("   ");
    // A cause is picked and then taken back through the placeholder, whose empty id must be
    // returned as no cause.
    combo("damage_item_cause").set_active_id("ACCIDENTAL");
    combo("damage_item_cause").set_active_id("");
    combo("damage_item_payout").set_active_id("GRADUAL");
    combo("damage_item_type").set_active_id("MOISTURE_WATER");
    combo("damage_item_severity").set_active_id("Low");
    key(GDK_KEY_KP_Enter);
    advance(300);
    EXPECT_TRUE(calls.empty()) << "the keypad's Enter is not the confirm key";
    key(GDK_KEY_Return);
    // The exit takes 300 ms. One millisecond before its end nothing may have been handed over, and
    // the next step completes it.
    advance(299);
    EXPECT_TRUE(calls.empty()) << "the card is still fading out";
    advance(1);
    ASSERT_EQ(calls, std::vector<std::string>{"confirm Dent"});
    // The trailing line break is trimmed, while the Markdown marks are kept.
    EXPECT_EQ(confirmed->description, "Door **dent**");
    EXPECT_EQ(confirmed->damageType.wireText(), "MOISTURE_WATER");
    EXPECT_FALSE(confirmed->damageCause);
    EXPECT_EQ(confirmed->severity, "Low");
    EXPECT_FALSE(confirmed->materials);
    ASSERT_TRUE(confirmed->policyPayoutType);
    EXPECT_EQ(confirmed->policyPayoutType->wireText(), "GRADUAL");
    // The recording callbacks leave the form mounted, so these keys still reach it and must not
    // produce a second answer.
    key(GDK_KEY_Return);
    key(GDK_KEY_Escape);
    advance(300);
    EXPECT_EQ(calls.size(), 1u) << "callbacks run once";
}

TEST_F(FormTest, ALaterAnswerDuringTheExitTakesOver) {
    // The item has a description, so the form is valid and Return is accepted at once.
    auto item = boxed("d1", std::nullopt, Json::object({{"description", "Wide"}}));
    place(std::nullopt, item);
    advance(300);
    key(GDK_KEY_Return);
    advance(100);
    entry("damage_item_name").set_text("Renamed");
    key(GDK_KEY_Return);
    advance(100);
    key(GDK_KEY_Escape);
    advance(100);
    // Confirm at 0 ms, confirm again at 100, cancel at 200. At 300 the exit that began with the
    // first answer ends and runs the callback of the last one. A later answer replaces the
    // callback without restarting the time.
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"}) << "only the last request's callback";
    // Exits started separately at 100 and 200 ms would end at 400 and 500; this wait covers both.
    advance(300);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(FormTest, HeldKeysAndTheEditorsReturnDoNotConfirm) {
    // With name and description filled in the form could be confirmed, so a missing call below is
    // due to the key handling and not to validation.
    auto* dialog = place(std::nullopt, boxed("d1", std::nullopt, Json::object({{"description", "Wide"}})));
    advance(300);
    auto input = testing_support::InputDriver::of(*window);
    // Return inside the editor is a line break there.
    dialog->descriptionController().setMarkdown("Wide");
    auto& text = *dynamic_cast<Gtk::TextView*>(named("damage_item_description"));
    text.grab_focus();
    input.key(GDK_KEY_Return);
    advance(300);
    EXPECT_TRUE(calls.empty());
    // The key did its normal work in the editor: one line break was added at the cursor.
    EXPECT_EQ(text.get_buffer()->get_text(), "Wide\n");
    // Held there, it repeats as line breaks do.
    input.keyPress(GDK_KEY_Return);
    input.keyPress(GDK_KEY_Return);
    input.keyRelease(GDK_KEY_Return);
    advance(300);
    EXPECT_TRUE(calls.empty());
    // One break from the first key and one for each of the two presses of the held key make three.
    EXPECT_EQ(text.get_buffer()->get_text(), "Wide\n\n\n");
    // A second press of a held Escape is a repeat.
    entry("damage_item_name").grab_focus();
    input.keyPress(GDK_KEY_Escape);
    input.keyPress(GDK_KEY_Escape);
    advance(300);
    // Released only after the exit is over, so the key was held throughout.
    input.keyRelease(GDK_KEY_Escape);
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
}

TEST_F(FormTest, OnAPhoneItIsFullScreenAndAnswersAtOnce) {
    // One pixel below the limit of 768, the widest window that gets the phone form.
    auto* dialog = place(Box{10, 20, 35.5, 40}, nullptr, 767);
    EXPECT_TRUE(dialog->mobile());
    EXPECT_EQ(named("damage_item_subtitle"), nullptr);
    EXPECT_EQ(named("damage_item_hint"), nullptr);
    EXPECT_EQ(labelText("damage_item_area"), "Area: 25.5% \u00D7 20.0%");
    dialog->descriptionController().setMarkdown("Dent");
    testing_support::click(*window, "damage_item_confirm");
    // Checked without advance(): the phone form has no exit to wait for, unlike the 300 ms of the
    // wide one.
    EXPECT_EQ(calls, std::vector<std::string>{"confirm New Damage Item"});

    // Shown through the opener it fills the window.
    calls.clear();
    // Removed first, because the dialog from open() uses the same widget names.
    delete dialog;
    auto* shownDialog = open({});
    ASSERT_NE(shownDialog, nullptr);
    // The dialog layer lays it out on a later pass.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return shownDialog->get_allocated_width() == 767; }))
        << shownDialog->get_allocated_width();
    testing_support::click(*window, "damage_item_close");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return result->isDone(); }));
    // Done but without data: closing counts as a cancel.
    EXPECT_FALSE(result->value().has_value());
}

TEST_F(FormTest, RewritesPutPlainTextInPlaceAndHoldTheFormMeanwhile) {
    auto* dialog = place(std::nullopt, boxed("d1", std::nullopt, Json::object({{"description", "Wide"}})));
    advance(300);
    // Nothing to rewrite.
    entry("damage_item_name").set_text("  ");
    testing_support::click(*window, "damage_item_rewrite_name");
    EXPECT_EQ(toasts(), std::vector<std::string>{"Please enter some text before using AI rewrite"});
    // The blank name is caught before a request is sent.
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/ai/rewrite").empty());

    // The request stays open until releasePending() answers it, which gives time to look at the
    // form while it waits.
    backend.on("POST", "/go-api/ai/rewrite", Reply::never());
    entry("damage_item_name").set_text("crak in wal");
    testing_support::click(*window, "damage_item_rewrite_name");
    // Sending is not immediate, so the test waits for the request to be on its way.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(dialog->rewriting());
    EXPECT_FALSE(entry("damage_item_name").get_editable());
    // During a rewrite of the name all ways out are held, and the description's rewrite button
    // too, so two rewrites cannot overlap.
    EXPECT_FALSE(named("damage_item_confirm")->is_sensitive());
    EXPECT_FALSE(named("damage_item_cancel")->is_sensitive());
    EXPECT_FALSE(named("damage_item_rewrite_description")->is_sensitive());
    // Each of these three would normally end the form. The wait that follows is as long as an
    // exit, so an answer started by mistake would show up in calls.
    key(GDK_KEY_Escape);
    key(GDK_KEY_Return);
    testing_support::click(*window, "damage_item_close");
    advance(300);
    EXPECT_TRUE(calls.empty());
    backend.releasePending(Reply::json(200, Json::object({{"rewrittenText", "<b>Crack</b> in wall"}})));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !dialog->rewriting(); }));
    // The tags stay visible as characters: the name is plain text and the reply is not read as
    // markup.
    EXPECT_EQ(entry("damage_item_name").get_text(), "<b>Crack</b> in wall");
    EXPECT_TRUE(entry("damage_item_name").get_editable());

    // The description is replaced even when typed into meanwhile.
    testing_support::click(*window, "damage_item_rewrite_description");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Writes straight to the buffer, so the text changes between request and reply. The reply then
    // replaces the whole text, this addition included.
    dialog->descriptionController().buffer()->insert_at_cursor(" more");
    backend.releasePending(Reply::json(200, Json::object({{"rewrittenText", "A wide crack."}})));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !dialog->rewriting(); }));
    EXPECT_EQ(dialog->descriptionController().markdown(), "A wide crack.");

    // A failure keeps the text, shows nothing and logs.
    const auto shownToasts = toasts().size();
    testing_support::click(*window, "damage_item_rewrite_name");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Status 200 with an empty text is treated as a failed rewrite, otherwise the name would be
    // wiped.
    backend.releasePending(Reply::json(200, Json::object({{"rewrittenText", ""}})));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !dialog->rewriting(); }));
    EXPECT_EQ(entry("damage_item_name").get_text(), "<b>Crack</b> in wall");
    // The number is compared with the earlier one, since the toast from the blank name may still
    // be on screen.
    EXPECT_EQ(toasts().size(), shownToasts);
    // Only the start of the message is compared; the error's own text follows the colon.
    EXPECT_TRUE(loggedError("Error rewriting damage item name: "));
}

// ---- the delete question ----

TEST_F(DamageItemsTest, DeleteQuestionAnswersOnceAndCancelsAfterItsExit) {
    DamageTag tag{.key = 0, .id = "d1", .title = "Crack", .type = "fire", .severity = "High"};
    const auto ask = [&](std::vector<std::string>& calls) {
        // The callbacks keep a reference to the list after ask() has returned, so the list must
        // live as long as the dialog. That is why the caller owns it.
        auto done = DeleteDamageItemDialog::show(*host, screenRef(), tag, [&] { calls.push_back("cancel"); },
                                                 [&] { calls.push_back("confirm"); });
        testing_support::pumpUntilIdle();
        return done;
    };
    std::vector<std::string> calls;
    auto confirmed = ask(calls);
    EXPECT_EQ(labelText("delete_damage_item_dialog_title"), "Delete Damage Item");
    EXPECT_EQ(labelText("delete_damage_item_subtitle"), "This action cannot be undone");
    EXPECT_EQ(labelText("delete_damage_item_name"), "Crack");
    EXPECT_EQ(labelText("delete_damage_item_facts"), "Type: fire \u2022 Severity: High");
    EXPECT_EQ(labelText("delete_damage_item_consequence_0"), "All associated line items and cost data");
    EXPECT_EQ(labelText("delete_damage_item_consequence_1"), "Bounding box annotations on images");
    EXPECT_EQ(labelText("delete_damage_item_consequence_2"), "Any related documentation and notes");
    auto input = testing_support::InputDriver::of(*window);
    input.key(GDK_KEY_Return);
    // Confirming runs its callback within the key press, before any time passes. Cancelling waits
    // for the exit, as the second part shows.
    EXPECT_EQ(calls, std::vector<std::string>{"confirm"}) << "at once, without an exit";
    // The question has been answered, so neither a second Return nor an Escape may add a call.
    input.key(GDK_KEY_Return);
    input.key(GDK_KEY_Escape);
    advance(300);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return confirmed.isDone(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"confirm"});

    calls.clear();
    auto cancelled = ask(calls);
    advance(300);
    input.key(GDK_KEY_Escape);
    advance(150);
    // The second Escape comes halfway through the exit and does not restart it: 150 + 149 = 299 ms
    // is still open, and one more millisecond closes it. Return at this point must not turn the
    // cancel into a confirm.
    input.key(GDK_KEY_Escape);
    input.key(GDK_KEY_Return);
    advance(149);
    EXPECT_TRUE(calls.empty()) << "still fading out; Enter meanwhile is ignored";
    EXPECT_NE(named("delete_damage_item_dialog"), nullptr);
    advance(1);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return cancelled.isDone(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});

    // Closed from outside while it fades out (its screen went): nothing more runs.
    calls.clear();
    auto gone = ask(calls);
    advance(300);
    input.key(GDK_KEY_Escape);
    // The clock alone is moved, without the loop run that advance() adds, so closeTop() follows
    // directly, 100 ms into the exit.
    clock->advance(std::chrono::milliseconds(100));
    layer->closeTop();
    // Goes past the moment at which the cancel would have run, 300 ms after Escape.
    clock->advance(std::chrono::milliseconds(300));
    testing_support::pumpUntilIdle();
    // The future still completes, so code waiting for the dialog is not left hanging, although
    // neither callback has run.
    EXPECT_TRUE(gone.isDone());
    EXPECT_TRUE(calls.empty());
}

// ---- cards and chips ----

TEST_F(DamageItemsTest, CardsSelectByIdAndTheirIconsRunOnlyTheirOwnAction) {
    std::vector<vondi::DamageItemPtr> items{
        boxed("d1", std::nullopt, Json::object({{"policyPayoutType", "SUDDEN"}, {"severity", "High"},
                                                 {"damageType", "FIRE"}})),
        boxed("d2", std::nullopt, Json::object({{"policyPayoutType", "GRADUAL"}})),
        vondi::DamageItem::fromJson(Json::object({{"id", ""}}))};
    auto tags = DataConverter::convertToDamageTagList(items);
    std::vector<std::string> calls;
    const auto record = [&](const char* what) {
        // calls is captured by reference and grows with each action; the entry names the action
        // and the tag's id.
        return [&calls, what](const DamageTag& tag) { calls.push_back(std::string(what) + " " + tag.id); };
    };
    // Copies the second tag and then changes its key, so the card can be marked only if the ids
    // are compared.
    DamageTag selected = tags[1];
    selected.key = 99;  // a separate tag object for the same item
    auto* view = Gtk::manage(new DamageTags(screenRef(), {.tags = tags,
                                                          .selectedTag = selected,
                                                          .onTagSelected = record("select"),
                                                          .onTagEdit = record("edit"),
                                                          .onTagDelete = record("delete")}));
    show(view);
    // Widget names use the key and not the id, which is empty for the third item.
    const auto key = [&](const DamageTag& tag) { return std::to_string(tag.key); };
    const auto card = [&](const DamageTag& tag) { return named("damage_tag_" + key(tag)); };
    EXPECT_TRUE(card(tags[1])->get_style_context()->has_class("damage-tag-selected"));
    EXPECT_FALSE(card(tags[0])->get_style_context()->has_class("damage-tag-selected"));
    for (const auto& [tag, badge] : std::vector<std::pair<DamageTag, std::string>>{
             {tags[0], "SUDDEN"}, {tags[1], "GRADUAL"}, {tags[2], "UNKNOWN"}}) {
        EXPECT_EQ(labelText("damage_tag_payout_" + key(tag)), badge);
    }
    // The stored FIRE is shown in lower case, and an item without a type reads Unknown.
    EXPECT_EQ(labelText("damage_tag_type_" + key(tags[0])), "Type: fire");
    EXPECT_EQ(labelText("damage_tag_type_" + key(tags[2])), "Type: Unknown");
    EXPECT_EQ(labelText("damage_tag_severity_" + key(tags[0])), "Severity: High");
    EXPECT_EQ(labelText("damage_tag_name_" + key(tags[2])), tags[2].title);
    // The third item has no name, so its title is generated; only the beginning is fixed here.
    EXPECT_EQ(tags[2].title.rfind("Damage ", 0), 0u);

    // The details icon is there without its action, as part of the card.
    auto* details = named("damage_tag_details_" + key(tags[0]));
    ASSERT_NE(details, nullptr);
    // With no onTagDetails set the icon is not a button, so a tap on it goes to the card and
    // selects d1.
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(details), nullptr);
    testing_support::tap(*details);
    testing_support::click(*window, "damage_tag_edit_" + key(tags[0]));
    testing_support::click(*window, "damage_tag_delete_" + key(tags[1]));
    // The uid label of an item without id reads "-" and does not select either.
    auto uids = testing_support::findAllByName(*view, "line_item_uid_text");
    // One label for each card, in list order, so index 2 is the item without an id.
    ASSERT_EQ(uids.size(), 3u);
    EXPECT_EQ(static_cast<Gtk::Label*>(uids[2])->get_text(), "UID: -");
    // Meant to have no effect: the only "select " with an empty id in the list below comes from
    // the click on the card that follows.
    testing_support::tap(*uids[2]);
    testing_support::click(*window, "damage_tag_" + key(tags[2]));
    // Four entries for five inputs. Edit and delete appear without a select next to them, so their
    // clicks do not reach the card.
    EXPECT_EQ(calls, (std::vector<std::string>{"select d1", "edit d1", "delete d2", "select "}));

    // Without edit and delete actions only the details icon shows.
    view->setInputs({.tags = tags, .onTagSelected = record("select"), .onTagDetails = record("details")});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(named("damage_tag_edit_" + key(tags[0])), nullptr);
    EXPECT_EQ(named("damage_tag_delete_" + key(tags[0])), nullptr);
    calls.clear();
    // Now that onTagDetails is set the icon runs it, and no select is recorded along with it.
    testing_support::click(*window, "damage_tag_details_" + key(tags[0]));
    EXPECT_EQ(calls, std::vector<std::string>{"details d1"});
}

TEST_F(DamageItemsTest, ManyCardsAllComeAndTheSameCardsHandedAgainStayWithTheNewActions) {
    std::vector<vondi::DamageItemPtr> items;
    for (int n = 0; n < 14; ++n) items.push_back(boxed("d" + std::to_string(n), std::nullopt));
    auto tags = DataConverter::convertToDamageTagList(items);
    std::vector<std::string> calls;
    const auto record = [&](const char* what) {
        return [&calls, what](const DamageTag& tag) { calls.push_back(std::string(what) + " " + tag.id); };
    };
    auto* view = Gtk::manage(new DamageTags(screenRef(), {.tags = tags, .onTagEdit = record("old edit")}));
    show(view);
    // Cards need not all exist right after show(), so the loop is run until idle before they are
    // counted.
    testing_support::pumpUntilIdle();
    const auto card = [&](const DamageTag& tag) { return named("damage_tag_" + std::to_string(tag.key)); };
    for (const auto& tag : tags) EXPECT_NE(card(tag), nullptr) << tag.id;
    // Held, so a card made again cannot take its address.
    GtkWidget* last = GTK_WIDGET(g_object_ref(card(tags.back())->gobj()));

    // The host's next rebuild hands the same cards with new closures: the cards stay and run the new ones.
    view->setInputs({.tags = tags, .onTagEdit = record("edit")});
    testing_support::pumpUntilIdle();
    // The same address means the same widget, as the reference held on the old one keeps its
    // memory from being reused.
    EXPECT_EQ(card(tags.back())->gobj(), last);
    testing_support::click(*window, "damage_tag_edit_" + std::to_string(tags.back().key));
    // "edit" and not "old edit": the kept card must look up the current action when clicked
    // instead of holding on to the one it was built with.
    EXPECT_EQ(calls, std::vector<std::string>{"edit d13"});

    // A new selection is a change: the cards are made again, the selected one marked.
    view->setInputs({.tags = tags, .selectedTag = tags[2], .onTagEdit = record("edit")});
    testing_support::pumpUntilIdle();
    ASSERT_NE(card(tags.back()), nullptr);
    // last still holds its reference here, so a different address really is a different widget.
    EXPECT_NE(card(tags.back())->gobj(), last);
    // Gives back the reference taken above, after the final comparison that needs it.
    g_object_unref(last);
    ASSERT_NE(card(tags[2]), nullptr);
    EXPECT_TRUE(card(tags[2])->get_style_context()->has_class("damage-tag-selected"));
}

TEST_F(DamageItemsTest, LinkedChipsNameTheirItemsAndOpenThem) {
    auto named1 = vondi::LineItem::fromJson(lineItemJson("li1", Json::object({{"name", "Patch wall"}})));
    // No name is given, so the chip has to fall back to the id as its text.
    auto unnamed = vondi::LineItem::fromJson(lineItemJson("li2", Json::object()));
    std::vector<std::string> opened;
    auto* chips = Gtk::manage(new LinkedLineItemChips(screenRef(), {}));
    show(chips);
    // Empty inputs give no chips at all; they come with the later setInputs().
    EXPECT_TRUE(testing_support::findAllByName(*chips, "linked_line_item_li1").empty());
    chips->setInputs({.lineItems = {named1, unnamed},
                      .onOpen = [&](const vondi::LineItemPtr& item) { opened.push_back(item->id); }});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(labelText("linked_line_item_text_li1"), "Patch wall");
    EXPECT_EQ(labelText("linked_line_item_text_li2"), "li2");
    EXPECT_EQ(std::string(named("linked_line_item_li2")->get_tooltip_text()), "Open this line item");
    testing_support::click(*window, "linked_line_item_li2");
    // The callback gets the item of the chip that was clicked, and one click makes one call.
    EXPECT_EQ(opened, std::vector<std::string>{"li2"});
}

}  // namespace
}  // namespace quillory::details_testing
