// The virtualised list over 10,000 rows of varying heights: only the rows in
// view and the margin are widgets (the margin below built at idle turns), kept
// keys keep their widgets, a far jump lands by the estimate, a keyed scroll
// ends at its alignment, and what a frame shows after scrolls is the rows in place.

#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"

#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::ui::VirtualList;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

constexpr int kRows = 10000;

int heightOf(std::size_t index) { return 20 + static_cast<int>(index % 5) * 15; }

// A label that counts the height asks GTK passes on to the row keyed "new" (its size cache missed).
class CountedLabel : public Gtk::Label {
public:
    CountedLabel(const std::string& text, int& asks) : Gtk::Label(text), asks_(asks) {}

protected:
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        if (get_text() == "new") ++asks_;
        Gtk::Label::get_preferred_height_vfunc(minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        if (get_text() == "new") ++asks_;
        Gtk::Label::get_preferred_height_for_width_vfunc(width, minimum, natural);
    }

private:
    int& asks_;
};

class VirtualListTest : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    VirtualList* list = nullptr;
    int builds = 0;
    int heightAsks = 0;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 600);
        show({.estimatedRowHeight = 40, .margin = 100});
    }
    // A list in the window, replacing any earlier one.
    void show(engine::ui::VirtualListSettings settings) {
        if (window->get_child()) window->remove();
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list = Gtk::manage(new VirtualList(
            engine::Ref(),
            [this](std::size_t index) {
                ++builds;
                auto* label = Gtk::manage(new CountedLabel(list->keys()[index], heightAsks));
                label->set_size_request(-1, heightOf(index));
                return label;
            },
            settings));
        scroll->add(*list);
        window->add(*scroll);
        std::vector<std::string> keys;
        for (int i = 0; i < kRows; ++i) keys.push_back("k" + std::to_string(i));
        list->setRows(keys);
        window->show_all();
        ASSERT_TRUE(pumpUntil([&] { return list->builtCount() > 0 && list->viewportHeight() > 100; }));
        pumpUntilIdle();
    }
    void TearDown() override {
        window.reset();
        pumpUntilIdle();
    }
    // Built rows lie in the viewport and its margin (the first may start above it).
    void expectOnlyRowsInViewBuilt() {
        const double top = list->offset() - 100 - 80;
        const double bottom = list->offset() + list->viewportHeight() + 100;
        std::size_t built = 0;
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            if (!list->widgetFor(list->keys()[i])) continue;
            ++built;
            EXPECT_GE(list->rowTop(i), top) << i;
            EXPECT_LT(list->rowTop(i), bottom) << i;
        }
        EXPECT_EQ(built, list->builtCount());
        EXPECT_LT(built, 60u) << "never every row";
    }
};

TEST_F(VirtualListTest, BuildsOnlyTheRowsInViewAndKeepsKeyedWidgets) {
    expectOnlyRowsInViewBuilt();
    EXPECT_TRUE(list->measured(0));
    EXPECT_EQ(list->rowHeight(1), heightOf(1)) << "a built row reports its height";
    EXPECT_FALSE(list->measured(5000));
    EXPECT_EQ(list->rowHeight(5000), 40) << "unbuilt rows are estimated";

    // Scrolling by the adjustment moves the built range with it.
    list->get_vadjustment()->set_value(20000);
    pumpUntilIdle();
    EXPECT_EQ(list->widgetFor("k0"), nullptr) << "rows off screen are dropped";
    expectOnlyRowsInViewBuilt();
    // A dropped row's measured height moves with its key when rows shift under it.
    {
        std::vector<engine::ui::RowKey> shifted = list->keys();
        shifted.insert(shifted.begin(), "above");
        list->setRows(shifted);
        EXPECT_FALSE(list->measured(0));
        EXPECT_TRUE(list->measured(1));
        EXPECT_EQ(list->rowHeight(1), heightOf(0)) << "k0's own height, not its new index's";
        shifted.erase(shifted.begin());
        list->setRows(shifted);
        pumpUntilIdle();
    }

    // A new row above: the rows already built keep their widgets.
    list->get_vadjustment()->set_value(0);
    pumpUntilIdle();
    Gtk::Widget* third = list->widgetFor("k3");
    ASSERT_NE(third, nullptr);
    const int before = builds;
    std::vector<engine::ui::RowKey> keys = list->keys();
    keys.insert(keys.begin(), "new");
    list->setRows(keys);
    pumpUntilIdle();
    EXPECT_EQ(list->widgetFor("k3"), third);
    EXPECT_EQ(list->indexOf("k3"), std::optional<std::size_t>(4));
    EXPECT_LE(builds - before, 2) << "only the new row, and at most one pushed into the margin";
}

TEST_F(VirtualListTest, AScrollBuildsTheRowsInViewAtOnceAndTheMarginBelowAtIdleTurns) {
    // Estimated at the tallest row: the rows built for the view never reach into the margin by themselves.
    show({.estimatedRowHeight = 80, .margin = 100});
    // Every row in view is built; returns how many rows of the margin below are not yet.
    const auto unbuiltBelow = [&] {
        const double viewTop = list->offset();
        const double viewBottom = viewTop + list->viewportHeight();
        std::size_t inView = 0;
        std::size_t unbuilt = 0;
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            const double top = list->rowTop(i);
            const bool built = list->widgetFor(list->keys()[i]) != nullptr;
            if (top < viewBottom && top + list->rowHeight(i) > viewTop) {
                ++inView;
                EXPECT_TRUE(built) << "row " << i << " in view";
            } else if (top >= viewBottom && top < viewBottom + 100 && !built) {
                ++unbuilt;
            }
        }
        EXPECT_GT(inView, 5u);
        return unbuilt;
    };
    for (const double value : {20000.0, 40000.0}) {
        SCOPED_TRACE(value);
        // Within the scroll's own turn: what is shown is whole, the margin below comes later.
        list->get_vadjustment()->set_value(value);
        EXPECT_GT(unbuiltBelow(), 0u);
        pumpUntilIdle();
        EXPECT_EQ(unbuiltBelow(), 0u);
        expectOnlyRowsInViewBuilt();
    }
    // Asked for, the margin is built at once.
    list->get_vadjustment()->set_value(60000);
    EXPECT_GT(unbuiltBelow(), 0u);
    list->fillMargin();
    EXPECT_EQ(unbuiltBelow(), 0u);
    // The rows that went are dropped from the list at once.
    EXPECT_EQ(list->widgetFor("k500"), nullptr);
    expectOnlyRowsInViewBuilt();
}

// Keys are looked up in one map that lives across updates: a key that went is not found, while
// a measured one that comes back, even after many unmeasured keys came and went, has its height.
// A row a new set of rows brings into view is measured once, at the frame, after its first
// styles: measured before them, its size would be asked again when they come.
TEST_F(VirtualListTest, ARowANewSetBringsIsMeasuredOnceAtTheFrame) {
    std::vector<engine::ui::RowKey> keys = list->keys();
    keys.insert(keys.begin(), "new");
    heightAsks = 0;
    list->setRows(keys);
    ASSERT_NE(list->widgetFor("new"), nullptr);
    EXPECT_FALSE(list->measured(0)) << "not before the frame";
    EXPECT_TRUE(pumpUntil([&] { return list->measured(0); })) << "measured at the frame";
    pumpUntilIdle();
    EXPECT_EQ(list->rowHeight(0), heightOf(0));
    EXPECT_EQ(list->rowTop(1), heightOf(0));
    EXPECT_EQ(heightAsks, 1) << "one height ask for the new row";
}

// A row that asks for less height than it would like: the layout under the list gives a child its
// minimum, the list gives it the measured (natural) height.
class Stretchy : public Gtk::Label {
public:
    explicit Stretchy(const std::string& text) : Gtk::Label(text) {}

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 10;
        natural = 50;
    }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_height_vfunc(minimum, natural);
    }
};

// A new row is laid out once at its frame, at its measured height, even when its minimum is less:
// given the minimum first and the measured height after, it would be laid out twice.
TEST_F(VirtualListTest, ANewRowIsAllocatedOnceAtItsMeasuredHeight) {
    window->remove();
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list = Gtk::manage(new VirtualList(engine::Ref(), [this](std::size_t index) {
        auto* row = Gtk::manage(new Stretchy(list->keys()[index]));
        return row;
    }));
    scroll->add(*list);
    window->add(*scroll);
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) keys.push_back("k" + std::to_string(i));
    list->setRows(keys);
    window->show_all();
    ASSERT_TRUE(pumpUntil([&] { return list->builtCount() > 0 && list->viewportHeight() > 100; }));
    pumpUntilIdle();
    keys.insert(keys.begin(), "new");
    list->setRows(keys);
    Gtk::Widget* row = list->widgetFor("new");
    ASSERT_NE(row, nullptr);
    std::vector<int> allocated;
    row->signal_size_allocate().connect([&](Gtk::Allocation& box) { allocated.push_back(box.get_height()); });
    // A kept row moved down by the new one is placed once too.
    std::vector<int> kept;
    Gtk::Widget* next = list->widgetFor("k0");
    ASSERT_NE(next, nullptr);
    next->signal_size_allocate().connect([&](Gtk::Allocation& box) { kept.push_back(box.get_height()); });
    ASSERT_TRUE(pumpUntil([&] { return list->measured(0); }));
    pumpUntilIdle();
    EXPECT_EQ(list->rowHeight(0), 50);
    EXPECT_EQ(allocated, std::vector<int>{50});
    EXPECT_EQ(kept, std::vector<int>{50});
}

TEST_F(VirtualListTest, EveryKeyIsFoundAtItsIndexInTheLatestRowsBuiltOrNot) {
    // Rows far below the view are never built: their index comes from the rows as last set.
    EXPECT_EQ(list->indexOf("k9000"), std::optional<std::size_t>(9000));
    std::vector<std::string> reversed(list->keys().rbegin(), list->keys().rend());
    reversed.push_back("added");
    list->setRows(reversed);
    pumpUntilIdle();
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{kRows - 1}, std::size_t{kRows}}) {
        EXPECT_EQ(list->indexOf(reversed[at]), std::optional<std::size_t>(at)) << reversed[at];
    }
    reversed.pop_back();
    reversed.erase(reversed.begin());
    list->setRows(reversed);
    EXPECT_EQ(list->indexOf("added"), std::nullopt);
    EXPECT_EQ(list->indexOf("k9999"), std::nullopt) << "a built key that went";
    EXPECT_EQ(list->indexOf("k0"), std::optional<std::size_t>(kRows - 2));
    EXPECT_EQ(list->indexOf("k9000"), std::optional<std::size_t>(998));
}

TEST_F(VirtualListTest, AGoneKeyIsNotFoundAndAMeasuredOneComingBackKeepsItsHeight) {
    const std::vector<engine::ui::RowKey> original = list->keys();
    list->get_vadjustment()->set_value(20000);
    pumpUntilIdle();
    const auto far = list->indexOf(list->keys()[list->rowCount() / 2]);
    ASSERT_TRUE(far);
    std::size_t measuredFar = 0;
    for (std::size_t i = 0; i < list->rowCount(); ++i) {
        if (list->widgetFor(list->keys()[i])) measuredFar = i;
    }
    ASSERT_TRUE(list->measured(measuredFar));
    list->get_vadjustment()->set_value(0);
    pumpUntilIdle();
    ASSERT_EQ(list->widgetFor(original[measuredFar]), nullptr);
    for (const char* prefix : {"x", "y", "z"}) {
        std::vector<std::string> others;
        for (int i = 0; i < kRows; ++i) others.push_back(prefix + std::to_string(i));
        list->setRows(others);
        EXPECT_EQ(list->indexOf("k0"), std::nullopt) << prefix;
        EXPECT_EQ(list->widgetFor("k0"), nullptr) << prefix;
        EXPECT_EQ(list->indexOf(std::string(prefix) + "7"), std::optional<std::size_t>(7));
    }
    EXPECT_EQ(list->indexOf("x7"), std::nullopt);
    list->setRows(original);
    EXPECT_TRUE(list->measured(measuredFar));
    EXPECT_EQ(list->rowHeight(measuredFar), heightOf(measuredFar));
    EXPECT_EQ(list->indexOf(original[measuredFar]), std::optional<std::size_t>(measuredFar));
    EXPECT_FALSE(list->measured(kRows - 1));
}

// Many small sets later, past the sweeps of the gone keys, a measured key coming back is still known.
TEST_F(VirtualListTest, AMeasuredKeyKeepsItsHeightPastTheSweepsOfGoneKeys) {
    const std::vector<engine::ui::RowKey> original = list->keys();
    ASSERT_TRUE(list->measured(0));
    for (int set = 0; set < 150; ++set) {
        std::vector<std::string> keys;
        for (int i = 0; i < 10; ++i) keys.push_back("s" + std::to_string(set) + "-" + std::to_string(i));
        list->setRows(keys);
        pumpUntilIdle();
    }
    list->setRows(original);
    EXPECT_TRUE(list->measured(0));
    EXPECT_EQ(list->rowHeight(0), heightOf(0));
    EXPECT_NE(list->widgetFor(original[0]), nullptr);
}

// A dropped row goes from the screen at once, and is let go once back at the loop.
TEST_F(VirtualListTest, ADroppedRowIsHiddenAtOnceAndFreedAtAnIdleTurn) {
    Gtk::Widget* row = list->widgetFor("k0");
    ASSERT_NE(row, nullptr);
    GtkWidget* weak = row->gobj();
    g_object_add_weak_pointer(G_OBJECT(weak), reinterpret_cast<gpointer*>(&weak));
    list->get_vadjustment()->set_value(20000);
    EXPECT_EQ(list->widgetFor("k0"), nullptr);
    ASSERT_NE(weak, nullptr) << "the row may be running its own handler";
    EXPECT_FALSE(gtk_widget_get_mapped(weak)) << "not drawn over the rows that came";
    pumpUntilIdle();
    EXPECT_EQ(weak, nullptr) << "freed once back at the loop";
    if (weak) g_object_remove_weak_pointer(G_OBJECT(weak), reinterpret_cast<gpointer*>(&weak));
}

// A row leaving the range is given to a row coming into it in the same pass, when the host can
// make it show that row: it shows the new row at its own height, its old row is reported gone,
// and a widget the host refuses is dropped as any other. New keys take the widgets of gone ones.
TEST_F(VirtualListTest, ARowThatLeavesIsGivenToARowComingInWhenTheHostTakesIt) {
    int recycles = 0;
    int refusals = 0;
    std::vector<std::string> droppedKeys;
    list->onRowDropped([&](const engine::ui::RowKey& key, Gtk::Widget&) { droppedKeys.emplace_back(key.text()); });
    list->setRecycler([&](Gtk::Widget& widget, std::size_t index) {
        // Every seventh row wants a widget of its own.
        if (index % 7 == 0) {
            ++refusals;
            return false;
        }
        ++recycles;
        auto& label = static_cast<Gtk::Label&>(widget);
        label.set_text(list->keys()[index].text());
        label.set_size_request(-1, heightOf(index));
        return true;
    });
    // Marked, not kept by address: a row built afresh may take the memory of one let go.
    for (std::size_t i = 0; i < list->rowCount(); ++i) {
        if (Gtk::Widget* row = list->widgetFor(list->keys()[i])) testing_support::markWidget(*row, "first");
    }
    const auto expectRowsShowTheirKeys = [&] {
        std::set<Gtk::Widget*> seen;
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            Gtk::Widget* row = list->widgetFor(list->keys()[i]);
            if (!row) continue;
            EXPECT_TRUE(seen.insert(row).second) << "one widget, one row";
            EXPECT_EQ(static_cast<Gtk::Label*>(row)->get_text(), list->keys()[i].text());
            EXPECT_TRUE(row->get_mapped()) << i;
            EXPECT_EQ(list->rowHeight(i), heightOf(i)) << "measured as the row it now shows: " << i;
        }
    };

    const int builtBefore = builds;
    list->get_vadjustment()->set_value(20000);
    pumpUntilIdle();
    EXPECT_GT(recycles, 5);
    EXPECT_GT(refusals, 0);
    EXPECT_GT(builds, builtBefore) << "the refused rows are built";
    expectOnlyRowsInViewBuilt();
    expectRowsShowTheirKeys();
    EXPECT_NE(std::find(droppedKeys.begin(), droppedKeys.end(), "k0"), droppedKeys.end()) << "its old row went";
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list->rowCount(); ++i) {
        Gtk::Widget* row = list->widgetFor(list->keys()[i]);
        kept += row && testing_support::hasMark(*row, "first");
    }
    EXPECT_GT(kept, 0u) << "widgets of the first rows show rows far below";

    // Every key replaced: the rows in view take the gone keys' widgets.
    recycles = 0;
    std::vector<engine::ui::RowKey> fresh;
    for (int i = 0; i < kRows; ++i) fresh.emplace_back("n" + std::to_string(i));
    list->setRows(fresh);
    pumpUntilIdle();
    EXPECT_GT(recycles, 5);
    expectOnlyRowsInViewBuilt();
    expectRowsShowTheirKeys();
}

// With kept rows, rows let go stay built, hidden and passed by the tests' walk, up to the count (the
// oldest go first); the rows of a later set take them over before any is built.
TEST_F(VirtualListTest, RowsLetGoAreKeptHiddenUpToTheCountForLaterRowsToTakeOver) {
    show({.estimatedRowHeight = 40, .margin = 100, .keptRows = 4});
    int recycles = 0;
    list->setRecycler([&](Gtk::Widget& widget, std::size_t index) {
        ++recycles;
        auto& label = static_cast<Gtk::Label&>(widget);
        label.set_text(list->keys()[index].text());
        label.set_size_request(-1, heightOf(index));
        return true;
    });
    std::vector<GtkWidget*> first;
    for (std::size_t i = 0; i < list->rowCount(); ++i) {
        if (Gtk::Widget* row = list->widgetFor(list->keys()[i])) first.push_back(row->gobj());
    }
    ASSERT_GT(first.size(), 4u);
    for (GtkWidget*& weak : first) g_object_add_weak_pointer(G_OBJECT(weak), reinterpret_cast<gpointer*>(&weak));

    list->setRows(std::vector<std::string>{});
    pumpUntilIdle();
    int alive = 0;
    for (GtkWidget* weak : first) {
        if (!weak) continue;
        ++alive;
        EXPECT_FALSE(gtk_widget_get_visible(weak));
        EXPECT_FALSE(gtk_widget_get_mapped(weak));
        EXPECT_TRUE(engine::ui::isKeptRow(*Glib::wrap(weak)));
    }
    EXPECT_EQ(alive, 4) << "the rest freed";
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(testing_support::findLabelByText(*window, "k" + std::to_string(i)), nullptr) << i;
    }

    builds = 0;
    std::vector<std::string> fresh;
    for (int i = 0; i < kRows; ++i) fresh.push_back("n" + std::to_string(i));
    list->setRows(fresh);
    pumpUntilIdle();
    EXPECT_EQ(recycles, 4);
    EXPECT_LT(static_cast<std::size_t>(builds), list->builtCount()) << "fewer built than shown: the kept ones were taken";
    for (GtkWidget* weak : first) {
        if (!weak) continue;
        EXPECT_TRUE(gtk_widget_get_mapped(weak));
        EXPECT_FALSE(engine::ui::isKeptRow(*Glib::wrap(weak)));
        const std::string text = gtk_label_get_text(GTK_LABEL(weak));
        EXPECT_EQ(list->widgetFor(engine::ui::RowKey(text)), Glib::wrap(weak)) << "shows the row it was given";
    }
    expectOnlyRowsInViewBuilt();
    for (GtkWidget*& weak : first) {
        if (weak) g_object_remove_weak_pointer(G_OBJECT(weak), reinterpret_cast<gpointer*>(&weak));
    }
}

// Rows come and go inside holders that stay among the list's children in their order, so the rows
// kept are never moved among siblings (and restyled). Holders are few, and an empty one is not shown.
TEST_F(VirtualListTest, ScrollingKeepsTheListsChildrenInTheirOrder) {
    const auto children = [&] {
        std::vector<Gtk::Widget*> all;
        list->forall([&](Gtk::Widget& child) { all.push_back(&child); });
        return all;
    };
    const std::vector<Gtk::Widget*> first = children();
    std::size_t mostBuilt = list->builtCount();
    for (const double value : {3000.0, 20000.0, 20100.0, 500.0, 0.0, 60000.0}) {
        SCOPED_TRACE(value);
        list->get_vadjustment()->set_value(value);
        pumpUntilIdle();
        mostBuilt = std::max(mostBuilt, list->builtCount());
        const std::vector<Gtk::Widget*> now = children();
        ASSERT_GE(now.size(), first.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), now.begin())) << "only ever added at the end";
        EXPECT_LE(now.size(), mostBuilt + 2) << "a holder for each row built at once, not one per row ever built";
        std::size_t holding = 0;
        for (Gtk::Widget* child : now) {
            const auto* holder = dynamic_cast<Gtk::Container*>(child);
            ASSERT_NE(holder, nullptr);
            const bool full = !holder->get_children().empty();
            holding += full ? 1 : 0;
            EXPECT_EQ(child->get_mapped(), full) << "an empty holder is not shown";
        }
        EXPECT_EQ(holding, list->builtCount());
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            if (Gtk::Widget* row = list->widgetFor(list->keys()[i])) {
                EXPECT_EQ(row->get_parent()->get_parent(), list) << i;
                EXPECT_TRUE(row->get_mapped()) << i;
            }
        }
    }
}

TEST_F(VirtualListTest, AViewportGrownTallerFillsWithRows) {
    const double before = list->viewportHeight();
    window->resize(400, 1000);
    ASSERT_TRUE(pumpUntil([&] { return list->viewportHeight() > before + 300; }));
    // The new bottom of the view holds built rows, without a scroll to ask for them.
    const double bottom = list->offset() + list->viewportHeight();
    EXPECT_TRUE(pumpUntil([&] {
        for (std::size_t i = 0; i < list->rowCount(); ++i) {
            if (list->rowTop(i) >= bottom) return list->widgetFor(list->keys()[i]) != nullptr;
        }
        return false;
    }));
    expectOnlyRowsInViewBuilt();
}

TEST_F(VirtualListTest, AJumpFarDownLandsByTheEstimateAndSettles) {
    list->jumpToIndex(9000);
    pumpUntilIdle();
    ASSERT_NE(list->widgetFor("k9000"), nullptr);
    EXPECT_TRUE(list->measured(9000));
    EXPECT_NEAR(list->offset(), list->rowTop(9000), 1) << "held at the row's top once its neighbours are measured";
    const double settled = list->offset();
    pumpUntilIdle();
    EXPECT_EQ(list->offset(), settled);
    expectOnlyRowsInViewBuilt();
    list->jumpToIndex(kRows);  // out of range: nothing
    EXPECT_EQ(list->offset(), settled);
}

TEST_F(VirtualListTest, AKeyedScrollEndsAtItsAlignmentOnTheClock) {
    engine::ScopedVirtualClock clock;
    const struct {
        const char* key;
        double alignment;
    } cases[] = {{"k40", 0.3}, {"k7000", 0.5}, {"k7003", 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        bool done = false;
        list->scrollToKey(c.key, c.alignment, std::chrono::milliseconds(400), [&] { done = true; });
        clock->advance(engine::milliseconds(200));
        EXPECT_FALSE(done) << "still moving halfway";
        clock->advance(engine::milliseconds(250));
        EXPECT_TRUE(done);
        const std::size_t index = *list->indexOf(c.key);
        EXPECT_NEAR(list->rowTop(index) - list->offset(), list->viewportHeight() * c.alignment, 1);
        EXPECT_NE(list->widgetFor(c.key), nullptr);
    }
    bool given = false;
    list->scrollToKey("missing", 0.3, std::chrono::milliseconds(400), [&] { given = true; });
    EXPECT_TRUE(given) << "an unknown key is given up at once";
    EXPECT_DOUBLE_EQ(engine::ui::easeInOut(0.5), 0.5);
    EXPECT_LT(engine::ui::easeInOut(0.1), 0.1);
}

}  // namespace

namespace {

// A row painted in one colour, drawn in its parent's window or, as a drawing area, in its own.
template <typename Base>
class Swatch : public Base {
public:
    explicit Swatch(std::array<int, 3> colour) : colour_(colour) {
        if constexpr (std::is_same_v<Base, Gtk::Widget>) this->set_has_window(false);
        this->set_size_request(-1, 40);
    }
    void paint(std::array<int, 3> colour) {
        colour_ = colour;
        this->queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        cr->set_source_rgb(colour_[0] / 255.0, colour_[1] / 255.0, colour_[2] / 255.0);
        cr->paint();
        return true;
    }

private:
    std::array<int, 3> colour_;
};

std::array<int, 3> colourOf(std::size_t index) {
    return {static_cast<int>(index * 37 % 256), static_cast<int>(index * 91 % 256), static_cast<int>(index * 13 % 256)};
}

}  // namespace

// What is on screen after scrolls and after a row repaints itself, read back from the display:
// a scroll draws only the strip it brings in, so the rest must be the content moved, and a row
// changed since must show its change, whether it draws in the list's window or in its own.
TEST(VirtualListDrawing, TheScreenShowsTheRowsAtTheirPlacesAfterScrollsAndRepaints) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    Gtk::Window window;
    window.set_default_size(300, 400);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    std::map<std::size_t, Gtk::Widget*> rows;
    VirtualList* list = nullptr;
    list = Gtk::manage(new VirtualList(
        engine::Ref(),
        [&](std::size_t index) -> Gtk::Widget* {
            Gtk::Widget* row = index % 3 == 0 ? static_cast<Gtk::Widget*>(new Swatch<Gtk::DrawingArea>(colourOf(index)))
                                              : new Swatch<Gtk::Widget>(colourOf(index));
            rows[index] = Gtk::manage(row);
            return row;
        },
        {.estimatedRowHeight = 40, .margin = 80}));
    list->onRowDropped([&](const engine::ui::RowKey& key, Gtk::Widget&) { rows.erase(std::stoul(key.text())); });
    scroll->add(*list);
    window.add(*scroll);
    std::vector<std::string> keys;
    for (int i = 0; i < 200; ++i) keys.push_back(std::to_string(i));
    list->setRows(keys);
    // Each frame as the window drew it, taken from the frame's own buffer: the display's copy of
    // the window may lie under other windows sharing the display.
    int frames = 0;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> shot(nullptr, &cairo_surface_destroy);
    window.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>& cr) {
            ++frames;
            shot.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, window.get_width(), window.get_height()));
            cairo_t* copy = cairo_create(shot.get());
            cairo_set_source_surface(copy, cairo_get_target(cr->cobj()), 0, 0);
            cairo_paint(copy);
            cairo_destroy(copy);
            return false;
        },
        true);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return frames > 0 && list->viewportHeight() > 100; }));
    // The whole window drawn again: the list's rows come from what it kept unless they changed.
    const auto nextFrame = [&] {
        pumpUntilIdle();
        const int before = frames;
        window.queue_draw();
        ASSERT_TRUE(pumpUntil([&] { return frames > before; }));
    };
    const auto expectRowsInPlace = [&](std::size_t changed = SIZE_MAX, std::array<int, 3> now = {}) {
        ASSERT_TRUE(shot);
        cairo_surface_flush(shot.get());
        const unsigned char* data = cairo_image_surface_get_data(shot.get());
        const int stride = cairo_image_surface_get_stride(shot.get());
        const int offset = static_cast<int>(list->offset());
        for (int y = 2; y < list->viewportHeight() - 2; y += 9) {
            SCOPED_TRACE("view y " + std::to_string(y) + " at offset " + std::to_string(offset));
            int wx = 0;
            int wy = 0;
            ASSERT_TRUE(list->translate_coordinates(window, 20, y, wx, wy));
            ASSERT_LT(wy, cairo_image_surface_get_height(shot.get()));
            // A pixel of the RGB24 image, in the machine's word order.
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, data + wy * stride + wx * 4, sizeof pixel);
            const std::array<int, 3> seen{static_cast<int>(pixel >> 16 & 0xff), static_cast<int>(pixel >> 8 & 0xff),
                                          static_cast<int>(pixel & 0xff)};
            const std::size_t index = static_cast<std::size_t>((y + offset) / 40);
            // Rows meet at a pixel boundary; a line on either side of one is left out.
            if ((y + offset) % 40 != 0 && (y + offset) % 40 != 39) {
                EXPECT_EQ(seen, index == changed ? now : colourOf(index)) << "row " << index;
            }
        }
    };
    nextFrame();
    expectRowsInPlace();
    for (const double value : {50.0, 130.0, 131.0, 700.0, 690.0, 0.0}) {
        list->get_vadjustment()->set_value(value);
        nextFrame();
        expectRowsInPlace();
    }
    // After a scroll, a row of each kind in view changes its own colour only.
    list->get_vadjustment()->set_value(95);
    nextFrame();
    for (const std::size_t index : {4u, 6u}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(rows.contains(index));
        const std::array<int, 3> now{250, 5, 5};
        if (index % 3 == 0) static_cast<Swatch<Gtk::DrawingArea>*>(rows[index])->paint(now);
        else static_cast<Swatch<Gtk::Widget>*>(rows[index])->paint(now);
        nextFrame();
        expectRowsInPlace(index, now);
        if (index % 3 == 0) static_cast<Swatch<Gtk::DrawingArea>*>(rows[index])->paint(colourOf(index));
        else static_cast<Swatch<Gtk::Widget>*>(rows[index])->paint(colourOf(index));
        list->get_vadjustment()->set_value(list->offset() + 17);
        nextFrame();
        expectRowsInPlace();
    }
}

namespace {

const auto itemStatus = engine::stateProviderFamily<std::string>(
    "itemStatus", [](engine::Ref&, const std::string&) { return std::string("new"); });

// A row as screens write it: it listens to its item in onMount, and its Delete button asks first.
class ItemRow : public engine::ui::View<Gtk::Box> {
public:
    ItemRow(engine::Ref ref, std::string item, std::vector<std::string>& deleted)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), item_(std::move(item)), deleted_(deleted) {
        set_size_request(-1, 40);
        delete_.set_name("row-delete");
        pack_start(status_);
        pack_start(delete_);
        delete_.signal_clicked().connect([this] { spawn(confirmDelete()); });
        show_all_children();
    }
    // The recycler's rebind: the row shows another item.
    void show(std::string item) { item_ = std::move(item); }
    const std::string& item() const { return item_; }
    std::string status() const { return status_.get_text(); }

private:
    void onMount() override {
        listen(itemStatus(item_), [this](const std::string& status) { status_.set_text(status); },
               {.fireImmediately = true});
    }
    engine::Future<void> confirmDelete() {
        auto answer = co_await engine::ui::showDialog(
            delete_, engine::ui::DialogSpec<bool>{.title = "Delete?", .buttons = {{"Delete", "row-delete-confirm", true}}});
        if (answer && *answer) deleted_.push_back(item_);
    }

    std::string item_;
    std::vector<std::string>& deleted_;
    Gtk::Label status_;
    Gtk::Button delete_{"Delete"};
};

std::vector<std::string> items(std::initializer_list<int> numbers) {
    std::vector<std::string> keys;
    for (int n : numbers) keys.push_back("i" + std::to_string(n));
    return keys;
}

// A list of item rows that recycles them, under a dialog layer; the viewport shows five to eight rows.
class RecycledRowsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        root.emplace(container);
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list = Gtk::manage(new VirtualList(
            root->ref(),
            [this](std::size_t index) -> Gtk::Widget* {
                return Gtk::manage(new ItemRow(root->ref(), list->keys()[index].text(), deleted));
            },
            {.estimatedRowHeight = 40, .margin = 0, .keptRows = kept() ? 4u : 0u}));
        list->setRecycler([this](Gtk::Widget& row, std::size_t index) {
            static_cast<ItemRow&>(row).show(list->keys()[index].text());
            return true;
        });
        scroll->add(*list);
        overlay.setContent(*scroll);
        window.add(overlay);
        window.set_default_size(300, 400);
        // Kept: the list holds just the rows in view, so one gone leaves its widget unused.
        list->setRows(kept() ? items({0, 1, 2, 3, 4}) : items({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        window.show_all();
        ASSERT_TRUE(pumpUntil([&] { return list->builtCount() >= 5; }));
        pumpUntilIdle();
    }
    void TearDown() override { pumpUntilIdle(); }

    bool kept() const { return GetParam(); }
    ItemRow* row(const std::string& item) { return static_cast<ItemRow*>(list->widgetFor(item)); }
    // i2 leaves its row and i8 comes into it: i2's row shows i8 now.
    void handI2sRowToI8(std::vector<std::string> without, std::vector<std::string> with) {
        Gtk::Widget* i2s = list->widgetFor("i2");
        list->setRows(without);
        pumpUntilIdle();
        if (kept()) {
            ASSERT_FALSE(i2s->get_mapped()) << "kept, hidden";
            list->setRows(with);
            pumpUntilIdle();
        }
        ASSERT_EQ(list->widgetFor("i8"), i2s) << "the same widget, given to i8";
        ASSERT_EQ(row("i8")->item(), "i8");
    }

    engine::ProviderContainer container;
    std::optional<engine::ListenerScope> root;
    std::vector<std::string> deleted;
    Gtk::Window window;
    engine::ui::OverlayLayer overlay;
    VirtualList* list = nullptr;
};

// The row of i2 asks whether to delete; i2 goes elsewhere and the row is given
// to i8. The question was about i2: it closed as i2 left, and nothing of i8 is deleted.
TEST_P(RecycledRowsTest, AQuestionARowAskedForItsOldItemClosesAsTheItemLeaves) {
    testing_support::click(*row("i2"), "row-delete");
    pumpUntilIdle();
    ASSERT_EQ(overlay.openDialogs(), 1u);
    if (kept()) {
        handI2sRowToI8(items({0, 1, 3, 4}), items({0, 1, 8, 3, 4}));
    } else {
        handI2sRowToI8(items({0, 1, 8, 3, 4, 5, 6, 7, 9, 10, 11}), {});
    }
    EXPECT_EQ(overlay.openDialogs(), 0u);
    if (overlay.openDialogs() > 0) testing_support::click(window, "row-delete-confirm");
    pumpUntilIdle();
    EXPECT_TRUE(deleted.empty()) << deleted.front();

    // The row asks again, for i8 now, and deletes i8 when told to.
    testing_support::click(*row("i8"), "row-delete");
    pumpUntilIdle();
    testing_support::click(window, "row-delete-confirm");
    pumpUntilIdle();
    EXPECT_EQ(deleted, std::vector<std::string>{"i8"});
}

// After a re-sort the row of i2 shows i8: it hears i8's status, not i2's.
TEST_P(RecycledRowsTest, ARowGivenAnotherItemListensToTheNewOne) {
    if (kept()) {
        handI2sRowToI8(items({0, 1, 3, 4}), items({0, 1, 8, 3, 4}));
    } else {
        handI2sRowToI8(items({0, 1, 8, 3, 4, 5, 6, 7, 9, 10, 11, 2}), {});
    }
    EXPECT_EQ(row("i8")->status(), "new");
    container.read(itemStatus("i2").notifier())->setState("approved");
    pumpUntilIdle();
    EXPECT_EQ(row("i8")->status(), "new") << "i2's change is not i8's";
    container.read(itemStatus("i8").notifier())->setState("rejected");
    pumpUntilIdle();
    EXPECT_EQ(row("i8")->status(), "rejected");
}

INSTANTIATE_TEST_SUITE_P(RecycledAndKept, RecycledRowsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Kept" : "Recycled"; });

}  // namespace

// Free holders and those of kept rows are out of view; mapping the list again must leave them so.
TEST_F(VirtualListTest, HiddenAndShownAgainItWarnsOfNothing) {
    static int criticals = 0;
    criticals = 0;
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
            ++criticals;
            std::fprintf(stderr, "logged: %s\n", message);
        },
        nullptr);
    list->get_vadjustment()->set_value(20000);
    pumpUntilIdle();
    list->setRows(std::vector<engine::ui::RowKey>{"k1", "k2"});
    pumpUntilIdle();
    list->hide();
    pumpUntilIdle();
    list->show();
    pumpUntilIdle();
    window->hide();
    pumpUntilIdle();
    window->show_all();
    pumpUntilIdle();
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(criticals, 0);
}
