/*
 * Checks how panes sharing one WorkbenchContentKeys treat a tab's live widget: built when the tab
 * first comes to the front, kept while the tab is open, carried between panes, and destroyed once
 * retainOnly no longer lists it. The fixture sets two panes side by side, and build() plays one
 * pass of the workbench, updating both panes before the keys drop closed tabs. The builder counts
 * its calls in built_ and stores the newest widget in made_, which tells a kept widget from a
 * rebuilt one. Timers follow a virtual clock that a test advances itself.
 */
#include "vondi_common/widgets/workbench/workbench_pane_content.h"

#include "engine/async/clock.h"
#include "engine/ui/view.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "workbench_panes_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
namespace {

using testing_support::findByName;
using testing_support::pumpUntilIdle;

// A tab's content that counts its allocations, draws and timer ticks, with
// an entry and a scrolled list whose state a rebuild would lose.
class CountingContent : public engine::ui::View<Gtk::Box> {
public:
    explicit CountingContent(std::string tab) : View(engine::Ref{}, Gtk::ORIENTATION_VERTICAL), tab_(std::move(tab)) {
        set_name("content_" + tab_);
        entry.set_name("entry_" + tab_);
        pack_start(entry, false, false);
        // Sixty rows make the list taller than its viewport, which gives the scroll position tests
        // something to keep.
        for (int i = 0; i < 60; ++i) list.pack_start(*Gtk::make_managed<Gtk::Label>("row " + std::to_string(i)));
        scroller.add(list);
        scroller.set_min_content_height(100);
        pack_start(scroller, true, true);
        show_all();
        // Started through View, whose timers rest while the widget is not mapped; ticks shows
        // whether that holds for a background tab.
        ticker_ = every(std::chrono::seconds(1), [this] { ++ticks; });
    }
    int allocations = 0;
    int draws = 0;
    int ticks = 0;
    Gtk::Entry entry;
    Gtk::ScrolledWindow scroller;
    Gtk::Box list{Gtk::ORIENTATION_VERTICAL};

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        ++allocations;
        View::on_size_allocate(allocation);
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        ++draws;
        return View::on_draw(cr);
    }

private:
    std::string tab_;
    engine::Subscription ticker_;
};

// The panes, columns_ and contents are managed widgets inside host_, so the raw pointers to them
// are borrowed and must not be deleted.
class PaneContent : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp and the test body is not run, so the pane pointers that are
        // still null are not used.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        keys_ = std::make_shared<WorkbenchContentKeys<std::string>>();
        columns_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
        columns_->set_homogeneous(true);
        // Runs over the addresses of the two members, so that each round assigns left_ or right_
        // itself.
        for (auto** pane : {&left_, &right_}) {
            auto* placeholder = Gtk::make_managed<Gtk::Label>("Open or drag a tab into this panel");
            *pane = Gtk::make_managed<WorkbenchPaneContent<std::string>>(
                keys_,
                [this](const std::string& tab) {
                    ++built_[tab];
                    auto* content = Gtk::make_managed<CountingContent>(tab);
                    // A rebuild overwrites the entry, but closing a tab does not clear it: after a
                    // close the pointer dangles until the tab is built again.
                    made_[tab] = content;
                    return content;
                },
                *placeholder);
            columns_->pack_start(**pane, true, true);
        }
        host_.show(*columns_);
    }
    // One build of the workbench: both panes, then the identities of the open tabs.
    void build(const std::vector<std::string>& leftTabs, std::optional<std::string> leftFront,
               const std::vector<std::string>& rightTabs = {}, std::optional<std::string> rightFront = {}) {
        left_->update(leftTabs, leftFront);
        right_->update(rightTabs, rightFront);
        auto open = leftTabs;
        open.insert(open.end(), rightTabs.begin(), rightTabs.end());
        // The list has to name the tabs of both panes. With the left tabs alone, a tab just moved
        // to the right would count as closed and lose its content.
        keys_->retainOnly(open);
        pumpUntilIdle();
    }
    bool showsPlaceholder(WorkbenchPaneContent<std::string>& pane) {
        // front() tells which child the pane has chosen, get_mapped() that it is really on screen;
        // either alone could hold while the other fails.
        return pane.front() == &pane.placeholder() && pane.placeholder().get_mapped();
    }

    // Declared before host_, and so destroyed after it: the contents' timers run on this clock.
    engine::ScopedVirtualClock clock_;
    workbench_test::Host host_{1000, 600};
    std::shared_ptr<WorkbenchContentKeys<std::string>> keys_;
    Gtk::Box* columns_ = nullptr;
    WorkbenchPaneContent<std::string>* left_ = nullptr;
    WorkbenchPaneContent<std::string>* right_ = nullptr;
    std::map<std::string, int> built_;
    std::map<std::string, CountingContent*> made_;
};

TEST_F(PaneContent, NoFrontTabShowsThePlaceholderAndKeepsVisitedContentAlive) {
    build({"a", "b"}, std::nullopt);
    EXPECT_TRUE(showsPlaceholder(*left_));
    // Open tabs alone do not call the builder; one has to be in front.
    EXPECT_TRUE(built_.empty());

    build({"a", "b"}, "a");
    EXPECT_TRUE(made_["a"]->get_mapped());
    EXPECT_FALSE(left_->placeholder().get_mapped());
    // The identity's frame carries its label.
    EXPECT_NE(findByName(*left_, "workbench_tab_a"), nullptr);

    made_["a"]->entry.set_text("typed");
    build({"a", "b"}, std::nullopt);
    EXPECT_TRUE(showsPlaceholder(*left_));
    EXPECT_FALSE(made_["a"]->get_mapped());
    // The content sits in its identity's frame and the frame in the pane, so the pane is two
    // parents up. Hidden content keeps that place.
    EXPECT_EQ(made_["a"]->get_parent()->get_parent(), left_);
    build({"a", "b"}, "a");
    EXPECT_EQ(made_["a"]->entry.get_text(), "typed");
    EXPECT_EQ(built_["a"], 1);
}

TEST_F(PaneContent, ABackgroundTabKeepsItsStateAndCostsNothing) {
    build({"a"}, "a");
    auto* a = made_["a"];
    a->entry.set_text("north wall");
    // An adjustment limits its value to upper minus the page size. Before the list is laid out
    // there is no such range, and the 120 set next would be cut down.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return a->scroller.get_vadjustment()->get_upper() > 400; }));
    a->scroller.get_vadjustment()->set_value(120);
    pumpUntilIdle();
    ASSERT_DOUBLE_EQ(a->scroller.get_vadjustment()->get_value(), 120);
    build({"a", "b"}, "b");
    build({"a", "b", "c"}, "c");
    EXPECT_FALSE(a->get_mapped());

    // While in the background: no allocation, no drawing, no timer.
    const int allocations = a->allocations;
    const int draws = a->draws;
    const int ticksA = a->ticks;
    auto* c = made_["c"];
    const int ticksC = c->ticks;
    const int allocationsC = c->allocations;
    const int drawsC = c->draws;
    build({"a", "b", "c"}, "c");
    // A new window size lays out and draws the front content again, and only it.
    gtk_window_resize(GTK_WINDOW(host_.window()), 900, 560);
    // c's new layout and drawing prove that the resize went through. Without this wait, unchanged
    // counters of a could just mean that nothing had happened yet.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return c->allocations > allocationsC && c->draws > drawsC; }));
    // At one tick a second, three seconds add 3 to c in front and nothing to a.
    clock_->advance(std::chrono::seconds(3));
    pumpUntilIdle();
    EXPECT_EQ(a->allocations, allocations);
    EXPECT_EQ(a->draws, draws);
    EXPECT_EQ(a->ticks, ticksA);
    EXPECT_EQ(c->ticks, ticksC + 3);

    // Back in front: the same widget, its text and scroll position as left.
    build({"a", "b", "c"}, "a");
    EXPECT_EQ(made_["a"], a);
    EXPECT_TRUE(a->get_mapped());
    EXPECT_EQ(a->entry.get_text(), "north wall");
    // Waits for the new layout before reading the scroll position, since laying out again is when
    // the position could be lost.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return a->allocations > allocations; }));
    EXPECT_DOUBLE_EQ(a->scroller.get_vadjustment()->get_value(), 120);
    // Each tab was built once; c, now in the background, is not built again.
    build({"a", "b", "c"}, "b");
    build({"a", "b", "c"}, "a");
    // Comparing the whole map also catches a build of a tab that was not expected at all.
    EXPECT_EQ(built_, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
}

TEST_F(PaneContent, ATabNeverInFrontBuildsNothing) {
    build({"a", "b", "c"}, "a");
    build({"a", "c"}, "a");
    build({"a"}, "a");
    EXPECT_EQ(built_, (std::map<std::string, int>{{"a", 1}}));
    // b and c lose their identities on closing although no content was ever built for them; a's is
    // the one left.
    EXPECT_EQ(keys_->size(), 1u);
}

TEST_F(PaneContent, AMovedTabTakesItsLiveContentAlong) {
    build({"a", "b"}, "a", {"x"}, "x");
    auto* a = made_["a"];
    a->entry.set_text("kept");

    // a leaves the left pane and enters the right one in one update.
    build({"b"}, "b", {"x", "a"}, "a");
    EXPECT_EQ(made_["a"], a);
    EXPECT_EQ(built_["a"], 1);
    EXPECT_EQ(a->get_parent()->get_parent(), right_);
    EXPECT_TRUE(a->get_mapped());
    EXPECT_EQ(a->entry.get_text(), "kept");

    // Moved back, the right pane updating first this time.
    right_->update({"x"}, "x");
    // Until this line a is listed by neither pane. Its content survives the gap because the keys
    // still hold it; retainOnly comes after both updates and names a again.
    left_->update({"b", "a"}, "a");
    keys_->retainOnly({"a", "b", "x"});
    pumpUntilIdle();
    EXPECT_EQ(a->get_parent()->get_parent(), left_);
    EXPECT_TRUE(a->get_mapped());
    EXPECT_EQ(built_["a"], 1);

    // Moved as a background tab, it keeps its content until it comes to the front there.
    build({"b"}, "b", {"x", "a"}, "x");
    // Where a's widget sits at this point is left open: the test asks that it is hidden now and in
    // the right pane once it comes to the front.
    EXPECT_FALSE(a->get_mapped());
    build({"b"}, "b", {"x", "a"}, "a");
    EXPECT_EQ(a->get_parent()->get_parent(), right_);
    EXPECT_TRUE(a->get_mapped());
    EXPECT_EQ(a->entry.get_text(), "kept");
    EXPECT_EQ(built_["a"], 1);
}

TEST_F(PaneContent, AClosedTabOpenedAgainStartsFresh) {
    build({"a", "b"}, "a");
    auto* first = made_["a"];
    first->entry.set_text("old");
    bool destroyed = false;
    // The widget is watched through its destroy signal, as first may not be used once it is gone.
    // GObject takes a plain function, so the lambda captures nothing and gets the flag through the
    // data pointer.
    g_signal_connect(first->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                     &destroyed);

    build({"b"}, "b");
    EXPECT_TRUE(destroyed);
    build({"b", "a"}, "a");
    EXPECT_EQ(built_["a"], 2);
    EXPECT_EQ(made_["a"]->entry.get_text(), "");
}

TEST_F(PaneContent, APaneDeletedDirectlyLeavesItsContentToTheIdentity) {
    // A pane held as a member is deleted, not destroyed by GTK.
    auto* placeholder = Gtk::make_managed<Gtk::Label>("none");
    Glib::RefPtr<Gtk::Widget> keptPlaceholder(placeholder);
    // RefPtr takes over a reference without adding one. This adds the one it will release, and
    // keeps the placeholder alive for the check after the pane is deleted.
    placeholder->reference();
    auto* pane = new WorkbenchPaneContent<std::string>(
        keys_,
        [this](const std::string& tab) {
            ++built_[tab];
            return made_[tab] = Gtk::make_managed<CountingContent>(tab);
        },
        *placeholder);
    columns_->pack_start(*pane, true, true);
    // The qualified call reaches Gtk::Widget's show even if the pane type has a show of its own.
    pane->Gtk::Widget::show();
    pane->update({"z"}, "z");
    pumpUntilIdle();
    auto* z = made_["z"];
    z->entry.set_text("kept");
    // retainOnly has not run since z was built, so z's identity still stands and holds the content
    // when its pane goes.
    delete pane;
    EXPECT_EQ(placeholder->get_parent(), nullptr);

    // The tab, now in another pane, shows the same live content.
    build({"a"}, "a", {"z"}, "z");
    EXPECT_EQ(built_["z"], 1);
    EXPECT_EQ(z->get_parent()->get_parent(), right_);
    EXPECT_TRUE(z->get_mapped());
    EXPECT_EQ(z->entry.get_text(), "kept");
}

}  // namespace
}  // namespace vondi
