/*
 * Drives real tab bars in a GTK window with synthetic input and checks what they show, which
 * callbacks they make and which widgets survive an update. In the fixture, settings() wires the
 * basic callbacks to a shared log, add() puts a bar in the column, and show() maps the window and
 * creates the input driver, so input has to come after it. Tests of double taps, long presses and
 * fades install a virtual clock before they build the bar and advance it by hand.
 */
#include "vondi_common/widgets/workbench/workbench_tab_bar.h"
#include "vondi_common/widgets/workbench/workbench_tab_strip.h"

#include "engine/async/clock.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "workbench_test_support.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using Bar = WorkbenchTabBar<std::string>;
using Settings = WorkbenchTabBarSettings<std::string>;

class WorkbenchTabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        workbench_test::useIconFonts();
        window.set_default_size(1200, 400);
        layer.setContent(column);
        window.add(layer);
    }
    // The drag session is reached through static calls and not through the fixture, so a test that
    // stops in the middle of a drag could hand it on to the next test.
    void TearDown() override { WorkbenchDragSession::cancel(); }

    // A bar of pane paneId with tabs ids, the first pinned ones pinned and front in front.
    Settings settings(const std::string& paneId, const std::vector<std::string>& ids, int pinned = 0,
                      const std::string& front = "") {
        Settings s;
        s.paneId = paneId;
        s.keyPrefix = paneId;
        s.emptyLabel = "Drop a tab here";
        s.focused = true;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // The three flags at the end are front, pinned and preview. With the default front no
            // id matches, so no tab is in front.
            s.tabs.push_back({ids[i], ids[i], "Tab " + ids[i], "description", ids[i] == front,
                              static_cast<int>(i) < pinned, false});
        }
        s.onSelect = [this](const std::string& t) { log.push_back("select " + t); };
        s.onDoubleTap = [this](const std::string& t) { log.push_back("double " + t); };
        s.onClose = [this](const std::string& t) { log.push_back("close " + t); };
        s.onMiddleClick = [this](const std::string& t) { log.push_back("middle " + t); };
        s.onDrop = [this, paneId](const WorkbenchTabDrag<std::string>& drag, std::optional<int> index) {
            log.push_back("drop " + drag.tab + " from " + drag.fromPane + " on " + paneId + " at " +
                          (index ? std::to_string(*index) : "none"));
        };
        return s;
    }

    Bar& add(Settings s) {
        auto* bar = Gtk::manage(new Bar(std::move(s)));
        column.pack_start(*bar, false, false);
        return *bar;
    }

    void show() {
        window.show_all();
        ASSERT_TRUE(pumpUntil([&] { return window.get_window() && window.get_window()->is_viewable(); }));
        pumpUntilIdle();
        driver.emplace(window);
    }
    testing_support::InputDriver& input() { return *driver; }

    Gtk::Widget& tab(const std::string& pane, const std::string& id) {
        auto* widget = findByName(window, pane + "_tab_" + id);
        // A fatal assertion can't be used in a function that returns a value, so a missing tab
        // throws, which GoogleTest reports as a failure.
        if (!widget) throw std::logic_error("no tab " + pane + "_tab_" + id);
        return *widget;
    }

    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 8};
    std::vector<std::string> log;
    std::optional<testing_support::InputDriver> driver;
};

TEST_F(WorkbenchTabBarTest, emptyBarShowsItsLabelAndTakesADropWithoutIndex) {
    auto& empty = add(settings("p1", {}));
    add(settings("p2", {"x"}));
    show();
    auto* label = findByName(empty, "workbench_empty_label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->get_mapped());
    EXPECT_EQ(static_cast<Gtk::Label*>(label)->get_text(), "Drop a tab here");

    // With drop=false the button stays down, so the bar can be checked in mid-drag before the
    // release drops the tab. An empty row has no tab to take an index from.
    input().drag(input().at(tab("p2", "x")), input().at(*label, 5, 5), 4, /*drop=*/false);
    EXPECT_TRUE(empty.dragOverBar());
    input().release(input().at(*label, 5, 5));
    EXPECT_FALSE(empty.dragOverBar());
    EXPECT_EQ(log, std::vector<std::string>{"drop x from p2 on p1 at none"});
}

// Each case has its own clock, window and bar, so taps of two cases can't pair up. The limit is
// inclusive: 300 ms still counts, 301 ms does not. A double tap is reported after the two selects
// and doesn't replace them.
TEST_F(WorkbenchTabBarTest, tapsWithin300msOnOneTabAreADoubleTap) {
    struct Case {
        const char* name;
        std::string second;
        int gapMs;
        bool doubleTap;
    };
    for (const Case& c : {Case{"300 ms", "a", 300, true}, Case{"301 ms", "a", 301, false},
                          Case{"another tab", "b", 10, false}}) {
        SCOPED_TRACE(c.name);
        // Declared first and so destroyed last: the bar and its window go while the virtual clock
        // is still in place.
        engine::ScopedVirtualClock clock;
        Gtk::Window w;
        w.set_default_size(1200, 400);
        engine::ui::OverlayLayer l;
        auto* bar = Gtk::manage(new Bar(settings("p1", {"a", "b"})));
        l.setContent(*bar);
        w.add(l);
        w.show_all();
        ASSERT_TRUE(pumpUntil([&] { return w.get_window() && w.get_window()->is_viewable(); }));
        log.clear();
        testing_support::tap(*findByName(w, "p1_tab_a"));
        clock->advance(std::chrono::milliseconds(c.gapMs));
        testing_support::tap(*findByName(w, "p1_tab_" + c.second));
        std::vector<std::string> expected{"select a", "select " + c.second};
        if (c.doubleTap) expected.push_back("double a");
        EXPECT_EQ(log, expected);
    }
}

// Button 2 is the middle one. The log holds the middle click alone, so the bar neither selects nor
// closes the tab on its own.
TEST_F(WorkbenchTabBarTest, middlePressOnAPinnedTabCallsOnMiddleClick) {
    add(settings("p1", {"a", "b"}, /*pinned=*/1));
    show();
    ASSERT_NE(findByName(window, "pinned_p1_tab_a"), nullptr);
    EXPECT_TRUE(findByName(window, "pinned_p1_tab_a")->get_mapped());
    EXPECT_FALSE(findByName(window, "close_p1_tab_a")->get_visible());
    input().press(input().at(tab("p1", "a"), 5, 5), 2);
    input().release(input().at(tab("p1", "a"), 5, 5), 2);
    EXPECT_EQ(log, std::vector<std::string>{"middle a"});
}

// A drop carries the index of the tab under the pointer, and the edge follows from where the tab
// ends up. Moving t0 to 2 gives t1 t2 t0 t3, so the line is right of t2. Moving t3 to 1 gives t0
// t3 t1 t2, left of t1. A tab from another pane put in at 2 lands between t1 and t2, left of t2.
TEST_F(WorkbenchTabBarTest, dropLineShowsWhereTheTabWillLand) {
    struct Case {
        const char* name;
        std::string fromPane, from, onto;
        WorkbenchDropEdge edge;
        std::string drop;
    };
    auto& bar = add(settings("p1", {"t0", "t1", "t2", "t3"}));
    add(settings("p2", {"x"}));
    show();
    for (const Case& c : {Case{"0 onto 2", "p1", "t0", "t2", WorkbenchDropEdge::right, "drop t0 from p1 on p1 at 2"},
                          Case{"3 onto 1", "p1", "t3", "t1", WorkbenchDropEdge::left, "drop t3 from p1 on p1 at 1"},
                          Case{"other pane onto 2", "p2", "x", "t2", WorkbenchDropEdge::left,
                               "drop x from p2 on p1 at 2"}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto& source = tab(c.fromPane, c.from);
        auto& target = tab("p1", c.onto);
        input().drag(input().at(source), input().at(target, 8, 8), 4, /*drop=*/false);
        EXPECT_EQ(bar.dropLineOn(c.onto), c.edge);
        // GTK 3 keeps a widget's opacity in 8 bits, so 0.35 reads back as 89 / 255, about 0.349.
        EXPECT_NEAR(source.get_opacity(), 0.35, 0.01);
        EXPECT_NE(findByName(layer, "workbench_drag_card"), nullptr);
        input().release(input().at(target, 8, 8));
        EXPECT_EQ(bar.dropLineOn(c.onto), std::nullopt);
        EXPECT_DOUBLE_EQ(source.get_opacity(), 1.0);
        EXPECT_EQ(findByName(layer, "workbench_drag_card"), nullptr);
        EXPECT_EQ(log, std::vector<std::string>{c.drop});
    }
}

// A tab shows no drop line for itself. The drag counts as one over the bar, so the drop comes
// without an index, which TwoPaneHost below takes as the last place.
TEST_F(WorkbenchTabBarTest, dropOnTheDraggedTabItselfGoesToTheBar) {
    auto& bar = add(settings("p1", {"a", "b"}));
    show();
    auto& a = tab("p1", "a");
    input().drag(input().at(a), input().at(a, 3, 3), 4, /*drop=*/false);
    EXPECT_EQ(bar.dropLineOn("a"), std::nullopt);
    EXPECT_TRUE(bar.dragOverBar());
    input().release(input().at(a, 3, 3));
    EXPECT_EQ(log, std::vector<std::string>{"drop a from p1 on p1 at none"});
}

TEST_F(WorkbenchTabBarTest, dragEndHookAndRefusedDrags) {
    auto s = settings("p1", {"a", "b"});
    int ended = 0;
    s.onDragEnd = [&] { ++ended; };
    s.acceptsDrag = [](const WorkbenchTabDrag<std::string>& drag) { return drag.tab != "x"; };
    add(std::move(s));
    add(settings("p2", {"x"}));
    show();
    // Refused everywhere: released over the bar, nothing is dropped.
    input().drag(input().at(tab("p2", "x")), input().at(tab("p1", "b"), 4, 4));
    EXPECT_TRUE(log.empty());
    input().drag(input().at(tab("p1", "a")), input().at(tab("p1", "b"), 4, 4));
    // The hook belongs to p1. It has run once over both drags, although x from p2 was also
    // released over p1.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(log, std::vector<std::string>{"drop a from p1 on p1 at 1"});
}

// In a compact bar b shows its close button without being in front, and dragging is off: the first
// press moves 55 px, from 5 to 60, and starts no session. The second stays in place for 500 ms and
// opens the menu.
TEST_F(WorkbenchTabBarTest, compactShowsEveryCloseButtonDoesNotDragAndLongPressOpensTheMenu) {
    engine::ScopedVirtualClock clock;
    auto s = settings("p1", {"a", "b"}, 0, "a");
    s.compact = true;
    s.height = 48;
    s.menuFor = [this](const std::string& t) {
        // The action copies t, because the reference given to menuFor need not live until the
        // entry is chosen.
        return std::vector<WorkbenchMenuEntry>{{"Close", "p1_tab_menu_close_" + t, [this, t] { log.push_back("menu close " + t); }},
                                               {.divider = true},
                                               {"Pin Tab", "p1_tab_menu_pin_" + t, {}, /*enabled=*/false}};
    };
    add(std::move(s));
    show();
    EXPECT_DOUBLE_EQ(findByName(window, "close_p1_tab_b")->get_opacity(), 1.0);
    EXPECT_EQ(findByName(window, "close_p1_tab_b")->get_allocated_width(), 44);

    auto& b = tab("p1", "b");
    input().press(input().at(b, 5, 5), 1);
    input().move(input().at(b, 60, 5));
    EXPECT_FALSE(WorkbenchDragSession::active());
    input().release(input().at(b, 60, 5), 1);

    input().press(input().at(b, 5, 5), 1);
    clock->advance(std::chrono::milliseconds(500));
    pumpUntilIdle();
    auto* close = dynamic_cast<Gtk::Button*>(findByName(window, "p1_tab_menu_close_b"));
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(findByName(window, "p1_tab_menu_pin_b")->is_sensitive());
    input().release(input().at(b, 5, 5), 1);
    EXPECT_TRUE(log.empty());  // the long press is no tap
    testing_support::click(*close);
    EXPECT_EQ(log, std::vector<std::string>{"menu close b"});
}

// Opacity 0 leaves the button its place and its input, unlike the hidden button of a pinned tab,
// so the row doesn't shift when it appears. The click closes b without selecting it.
TEST_F(WorkbenchTabBarTest, closeButtonShowsOnTheFrontTabOnlyUntilHovered) {
    add(settings("p1", {"a", "b"}, 0, "a"));
    show();
    EXPECT_DOUBLE_EQ(findByName(window, "close_p1_tab_a")->get_opacity(), 1.0);
    EXPECT_DOUBLE_EQ(findByName(window, "close_p1_tab_b")->get_opacity(), 0.0);
    EXPECT_EQ(findByName(window, "close_p1_tab_b")->get_tooltip_text(), "Close Tab b");
    // Transparent, it still takes the click.
    testing_support::click(window, "close_p1_tab_b");
    EXPECT_EQ(log, std::vector<std::string>{"close b"});
}

// How much of the front tab's background a tab paints now, 0 to 1: the
// opacity of a pixel left of its icon, where nothing else is drawn.
double frontBackground(Gtk::Widget& tab) {
    // Lay out what an update changed, as the next frame would.
    gtk_container_check_resize(GTK_CONTAINER(tab.get_toplevel()->gobj()));
    // A new surface is transparent and gtk_widget_draw leaves out the parents, so the alpha found
    // comes from the tab itself.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, tab.get_allocated_width(),
                                               tab.get_allocated_height());
    {
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(tab.gobj(), cr->cobj());
    }
    surface->flush();
    // The stride counts bytes, so the row offset is added before the cast and the column after it:
    // pixel 3 of row 3, counted from 0.
    const auto* pixel = reinterpret_cast<const uint32_t*>(surface->get_data() + 3 * surface->get_stride()) + 3;
    // ARGB32 keeps alpha in the top 8 bits of a native-endian word. An alpha byte of 128 gives
    // about 0.502, which is why the tests compare with a tolerance.
    return (*pixel >> 24) / 255.0;
}

// A fade takes 200 ms. Turned back at one half, it starts from that value and again takes 200 ms
// for the rest, so 100 ms later a stands at 0.5 + 0.5 * 0.5 = 0.75 and b at 0.25.
TEST_F(WorkbenchTabBarTest, frontBackgroundFadesAndTurnsBackFromWhereItStood) {
    engine::ScopedVirtualClock clock;
    auto& bar = add(settings("p1", {"a", "b"}, 0, "a"));
    show();
    auto& a = tab("p1", "a");
    auto& b = tab("p1", "b");
    EXPECT_NEAR(frontBackground(a), 1.0, 0.01);
    EXPECT_NEAR(frontBackground(b), 0.0, 0.01);

    bar.update(settings("p1", {"a", "b"}, 0, "b"));
    clock->advance(std::chrono::milliseconds(100));
    EXPECT_NEAR(frontBackground(a), 0.5, 0.02);
    EXPECT_NEAR(frontBackground(b), 0.5, 0.02);
    // Back half way through: each tab carries on from where it stood.
    bar.update(settings("p1", {"a", "b"}, 0, "a"));
    EXPECT_NEAR(frontBackground(a), 0.5, 0.02);
    EXPECT_NEAR(frontBackground(b), 0.5, 0.02);
    clock->advance(std::chrono::milliseconds(100));
    EXPECT_NEAR(frontBackground(a), 0.75, 0.02);
    EXPECT_NEAR(frontBackground(b), 0.25, 0.02);
    clock->advance(std::chrono::milliseconds(100));
    EXPECT_NEAR(frontBackground(a), 1.0, 0.01);
    EXPECT_NEAR(frontBackground(b), 0.0, 0.01);
}

// The bar asks menuFor again on each secondary tap, button 3, and takes an empty list as no menu.
// offer is captured by reference, so the answer changes without an update of the bar.
TEST_F(WorkbenchTabBarTest, secondaryTapAsksForTheMenuEachTimeAndOpensItOnlyWithEntries) {
    auto s = settings("p1", {"a"});
    int asked = 0;
    bool offer = false;
    s.menuFor = [&](const std::string& t) {
        ++asked;
        if (!offer) return std::vector<WorkbenchMenuEntry>{};
        return std::vector<WorkbenchMenuEntry>{{"Close", "p1_tab_menu_close_" + t, [this, t] { log.push_back("menu " + t); }}};
    };
    add(std::move(s));
    show();
    auto secondaryTap = [&] {
        input().press(input().at(tab("p1", "a"), 5, 5), 3);
        input().release(input().at(tab("p1", "a"), 5, 5), 3);
    };
    secondaryTap();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(findByName(window, "p1_tab_menu"), nullptr);

    offer = true;
    secondaryTap();
    EXPECT_EQ(asked, 2);
    auto* popover = dynamic_cast<Gtk::Popover*>(findByName(window, "p1_tab_menu_popover"));
    ASSERT_NE(popover, nullptr);
    ASSERT_NE(findByName(*popover, "p1_tab_menu_close_a"), nullptr);
    // Dismissed: no entry runs.
    popover->popdown();
    pumpUntilIdle();
    EXPECT_EQ(findByName(window, "p1_tab_menu_popover"), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(WorkbenchTabBarTest, newFrontTabOutsideTheRowIsScrolledIntoViewOnce) {
    std::vector<std::string> ids;
    for (int i = 0; i < 30; ++i) ids.push_back("t" + std::to_string(i));
    window.set_default_size(500, 200);
    auto& bar = add(settings("p1", ids, 0, "t0"));
    show();
    auto* row = testing_support::findByType<Gtk::ScrolledWindow>(bar);
    ASSERT_NE(row, nullptr);
    auto adjustment = row->get_hadjustment();
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_upper() > adjustment->get_page_size(); }));
    EXPECT_DOUBLE_EQ(adjustment->get_value(), 0);

    bar.update(settings("p1", ids, 0, "t29"));
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_value() > 0; }));
    auto& last = tab("p1", "t29");
    int x = 0;
    int y = 0;
    last.translate_coordinates(*row, 0, 0, x, y);
    EXPECT_GE(x, 0);
    EXPECT_LE(x + last.get_allocated_width(), row->get_allocated_width());

    // The same front tab again: the row stays where the user put it.
    adjustment->set_value(0);
    bar.update(settings("p1", ids, 0, "t29"));
    // The condition is never met, so this waits out the 200 ms to give an unwanted scroll time to
    // happen. The result has no meaning here.
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(adjustment->get_value(), 0);
}

TEST_F(WorkbenchTabBarTest, tabViewsSurviveUpdatesAndMoveBetweenGroups) {
    auto& bar = add(settings("p1", {"a", "b", "c"}));
    show();
    Gtk::Widget* b = &tab("p1", "b");
    // b moves into the pinned group and c is left out. Its address is compared because a view
    // built anew would have the same name.
    bar.update(settings("p1", {"b", "a"}, /*pinned=*/1));
    pumpUntilIdle();
    EXPECT_EQ(&tab("p1", "b"), b);
    EXPECT_NE(findByName(window, "pinned_p1_tab_b"), nullptr);
    EXPECT_EQ(findByName(window, "p1_tab_c"), nullptr);
}

// A label that reports its own destruction.
class CountedLabel : public Gtk::Label {
public:
    CountedLabel(const std::string& name, std::vector<std::string>& gone) : Gtk::Label(name), name_(name), gone_(gone) {
        set_name(name);
    }
    ~CountedLabel() override { gone_.push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>& gone_;
};

TEST_F(WorkbenchTabBarTest, leadingAndTrailingViewsThatDropOutAreDestroyedAndKeptOnesSurvive) {
    std::vector<std::string> gone;
    auto* a = Gtk::make_managed<CountedLabel>("lead_a", gone);
    auto* b = Gtk::make_managed<CountedLabel>("lead_b", gone);
    auto* c = Gtk::make_managed<CountedLabel>("trail_c", gone);
    Settings s = settings("p1", {"x"});
    s.leading = {a, b};
    s.trailing = {c};
    auto& bar = add(s);
    show();
    ASSERT_TRUE(a->get_mapped() && b->get_mapped() && c->get_mapped());

    // b stays, a drops out and d takes the place of c.
    auto* d = Gtk::make_managed<CountedLabel>("trail_d", gone);
    s.leading = {b};
    s.trailing = {d};
    // This update destroys a and c, so the two pointers must not be used after it.
    bar.update(s);
    pumpUntilIdle();
    // The leading side is cleared before the trailing one, here and in the last step, where
    // trail_d goes before lead_b.
    EXPECT_EQ(gone, (std::vector<std::string>{"lead_a", "trail_c"}));
    EXPECT_EQ(findByName(bar, "lead_b"), b);
    EXPECT_TRUE(b->get_mapped());
    EXPECT_TRUE(d->get_mapped());

    // Swapping sides keeps both.
    s.leading = {d};
    s.trailing = {b};
    // A managed label is destroyed when its container lets go of the last reference, so a label
    // that changes sides has to be held by another one during the move.
    bar.update(s);
    pumpUntilIdle();
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_TRUE(b->get_mapped() && d->get_mapped());
    // d now lies left of b, once the bar is laid out again.
    EXPECT_TRUE(pumpUntil([&] {
        int bx = 0, dx = 0, unused = 0;
        return b->translate_coordinates(bar, 0, 0, bx, unused) && d->translate_coordinates(bar, 0, 0, dx, unused) &&
               dx < bx;
    }));

    // Clearing both sides destroys the last two labels while gone is still there for their
    // destructors to write to.
    s.leading = {};
    s.trailing = {};
    bar.update(s);
    pumpUntilIdle();
    EXPECT_EQ(gone, (std::vector<std::string>{"lead_a", "trail_c", "trail_d", "lead_b"}));
}

// Lists the widget itself, then its children depth first. gtk_container_forall also visits
// internal children, which gtk_container_foreach leaves out. The lambda captures nothing so that
// it converts to a C callback.
void collectDescendants(GtkWidget* widget, std::vector<GtkWidget*>& into) {
    into.push_back(widget);
    if (!GTK_IS_CONTAINER(widget)) return;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) { collectDescendants(child, *static_cast<std::vector<GtkWidget*>*>(data)); },
        &into);
}

TEST_F(WorkbenchTabBarTest, aNewIconFreesTheOldOne) {
    Settings s = settings("p1", {"a", "b"});
    auto& bar = add(s);
    show();
    std::vector<GtkWidget*> before;
    collectDescendants(tab("p1", "b").gobj(), before);
    // Sized once and not resized later: GLib keeps the address of a GWeakRef, so it must not move
    // between init and clear.
    std::vector<GWeakRef> refs(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) g_weak_ref_init(&refs[i], before[i]);

    s.tabs[1].icon = "folder";
    bar.update(s);
    pumpUntilIdle();
    int freed = 0;
    for (auto& ref : refs) {
        // A widget that is still alive comes back with a new strong reference, which has to be
        // dropped again.
        if (auto* alive = g_weak_ref_get(&ref)) {
            g_object_unref(alive);
        } else {
            ++freed;
        }
        g_weak_ref_clear(&ref);
    }
    // One widget gone means the rest of the tab's view was kept. The equal count below shows that
    // one new widget took its place.
    EXPECT_EQ(freed, 1);
    std::vector<GtkWidget*> after;
    collectDescendants(tab("p1", "b").gobj(), after);
    EXPECT_EQ(after.size(), before.size());
}

// A small host as the takeoff workspace wires the bar: one strip per pane,
// drops applied with reordered and received, bars rebuilt from the strips.
class TwoPaneHost {
public:
    // The strips come first, as settingsFor() reads them. Its callbacks keep this, so the host
    // must not be copied or moved while its bars are in use.
    explicit TwoPaneHost(Gtk::Box& column) {
        strips["p1"] = WorkbenchTabStrip<std::string>(WorkbenchTabList<std::string>{"t0", "t1", "t2", "t3"}, "t0");
        strips["p2"] = WorkbenchTabStrip<std::string>(WorkbenchTabList<std::string>{"x"}, "x");
        for (const char* pane : {"p1", "p2"}) {
            bars[pane] = Gtk::manage(new Bar(settingsFor(pane)));
            column.pack_start(*bars[pane], false, false);
        }
    }

    Settings settingsFor(const std::string& pane) {
        Settings s;
        s.paneId = pane;
        // Both panes share the prefix, so a tab's widget name doesn't tell its pane and has to be
        // looked up within one bar.
        s.keyPrefix = "takeoff";
        s.emptyLabel = "Drop a tab here";
        const auto& strip = strips[pane];
        for (int i = 0; i < static_cast<int>(strip.tabs().size()); ++i) {
            const std::string& t = strip.tabs()[i];
            s.tabs.push_back({t, t, "Tab " + t, "description", strip.active() == t, i < strip.pinnedCount(),
                              strip.preview() == t});
        }
        s.onSelect = [this, pane](const std::string& t) {
            strips[pane] = strips[pane].opened(t);
            rebuild();
        };
        s.onDrop = [this, pane](const WorkbenchTabDrag<std::string>& drag, std::optional<int> index) {
            auto& target = strips[pane];
            // Without an index the tab goes last. A tab of this pane is already counted, so among
            // 4 tabs the last place is 3, while one from another pane is appended at 4.
            if (drag.fromPane == pane) {
                target = target.reordered(drag.tab, index.value_or(static_cast<int>(target.tabs().size()) - 1));
            } else {
                // With an empty history, a strip that loses its front tab falls back on a
                // neighbour.
                strips[drag.fromPane] = strips[drag.fromPane].without({drag.tab}, WorkbenchTabList<std::string>());
                target = target.received(drag.tab, index.value_or(static_cast<int>(target.tabs().size())));
            }
            rebuild();
        };
        return s;
    }

    void rebuild() {
        for (auto& [pane, bar] : bars) bar->update(settingsFor(pane));
    }

    std::map<std::string, WorkbenchTabStrip<std::string>> strips;
    std::map<std::string, Bar*> bars;
};

TEST_F(WorkbenchTabBarTest, hostLandsDroppedTabsWhereTheLineShowed) {
    TwoPaneHost host(column);
    show();
    auto tabIn = [&](const char* pane, const std::string& id) -> Gtk::Widget& {
        return *findByName(*host.bars[pane], "takeoff_tab_" + id);
    };
    input().drag(input().at(tabIn("p1", "t0")), input().at(tabIn("p1", "t2"), 5, 5));
    EXPECT_EQ(host.strips["p1"].tabs(), (WorkbenchTabList<std::string>{"t1", "t2", "t0", "t3"}));

    // t2 now stands at 1 in t1 t2 t0 t3, so x goes in at 1, before t2, on the side the line shows.
    // p2 loses its last tab and shows its empty label.
    input().drag(input().at(tabIn("p2", "x")), input().at(tabIn("p1", "t2"), 5, 5), 4, /*drop=*/false);
    EXPECT_EQ(host.bars["p1"]->dropLineOn("t2"), WorkbenchDropEdge::left);
    input().release(input().at(tabIn("p1", "t2"), 5, 5));
    EXPECT_EQ(host.strips["p1"].tabs(), (WorkbenchTabList<std::string>{"t1", "x", "t2", "t0", "t3"}));
    EXPECT_EQ(host.strips["p1"].active(), "x");
    pumpUntilIdle();
    EXPECT_NE(findByName(*host.bars["p1"], "takeoff_tab_x"), nullptr);
    EXPECT_EQ(findByName(*host.bars["p2"], "takeoff_tab_x"), nullptr);
    EXPECT_TRUE(findByName(*host.bars["p2"], "workbench_empty_label")->get_visible());
}

TEST_F(WorkbenchTabBarTest, hostMayDestroyTheBarFromATap) {
    auto s = settings("p1", {"a"});
    Bar* bar = nullptr;
    // Removing the managed bar destroys it while its own onSelect is still running, so the bar
    // must not touch its members after that call. add() sets the captured pointer before a tap can
    // come.
    s.onSelect = [&](const std::string&) { column.remove(*bar); };
    bar = &add(std::move(s));
    show();
    testing_support::tap(tab("p1", "a"));
    pumpUntilIdle();
    EXPECT_EQ(findByName(window, "p1_tab_a"), nullptr);
}

}  // namespace
}  // namespace vondi
