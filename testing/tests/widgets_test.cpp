#include "testing/widgets.h"

#include "engine/ui/widget_signals.h"
#include "testing/input_steps.h"
#include "testing/loop.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace testing_support;

namespace {

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        window = std::make_unique<Gtk::Window>();
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        window->add(*box);

        greeting = Gtk::make_managed<Gtk::Label>("Hello");
        greeting->set_name("greeting");
        box->add(*greeting);

        save = Gtk::make_managed<Gtk::Button>("Save");
        save->set_name("save");
        save->signal_clicked().connect([this] { ++saves; });
        box->add(*save);

        query = Gtk::make_managed<Gtk::Entry>();
        query->set_name("query");
        query->signal_changed().connect([this] { ++changes; });
        box->add(*query);

        auto* stack = Gtk::make_managed<Gtk::Stack>();
        stack->add(*Gtk::make_managed<Gtk::Label>("Shown page"), "shown");
        auto* hidden = Gtk::make_managed<Gtk::Label>("Hidden page");
        hidden->set_name("row");
        stack->add(*hidden, "hidden");
        box->add(*stack);

        auto* notebook = Gtk::make_managed<Gtk::Notebook>();
        auto* pageButton = Gtk::make_managed<Gtk::Button>("In page");
        pageButton->set_name("row");
        notebook->append_page(*pageButton, *Gtk::make_managed<Gtk::Label>("Tab one"));
        box->add(*notebook);

        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->add(*Gtk::make_managed<Gtk::Label>("Under"));
        auto* badge = Gtk::make_managed<Gtk::Label>("3");
        badge->set_name("badge");
        overlay->add_overlay(*badge);
        box->add(*overlay);

        auto* menuButton = Gtk::make_managed<Gtk::MenuButton>();
        auto* menu = Gtk::make_managed<Gtk::Popover>();
        auto* menuItem = Gtk::make_managed<Gtk::Button>("Rename");
        menuItem->set_name("rename");
        menu->add(*menuItem);
        menuButton->set_popover(*menu);
        box->add(*menuButton);

        anchor = Gtk::make_managed<Gtk::Button>("More");
        box->add(*anchor);
        loose = std::make_unique<Gtk::Popover>(*anchor);
        auto* tip = Gtk::make_managed<Gtk::Label>("Tip");
        tip->set_name("tip");
        loose->add(*tip);

        pad = Gtk::make_managed<Gtk::DrawingArea>();
        pad->set_size_request(120, 60);
        pad->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
        pad->signal_button_press_event().connect([this](GdkEventButton* event) {
            padEvents.push_back(fmt::format("press {} {},{}", event->button, event->x, event->y));
            return true;
        });
        pad->signal_motion_notify_event().connect([this](GdkEventMotion* event) {
            padEvents.push_back(fmt::format("move {},{}{}", event->x, event->y, event->state & GDK_BUTTON1_MASK ? " held" : ""));
            return true;
        });
        pad->signal_button_release_event().connect([this](GdkEventButton* event) {
            padEvents.push_back(fmt::format("release {},{}", event->x, event->y));
            return true;
        });
        box->add(*pad);

        scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_size_request(120, 50);
        auto* tall = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        tall->set_size_request(100, 1000);
        scroller->add(*tall);
        box->add(*scroller);

        window->show_all();
        pumpUntilIdle();
    }

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Popover> loose;
    Gtk::Label* greeting = nullptr;
    Gtk::Button* save = nullptr;
    Gtk::Button* anchor = nullptr;
    Gtk::Entry* query = nullptr;
    Gtk::DrawingArea* pad = nullptr;
    Gtk::ScrolledWindow* scroller = nullptr;
    std::vector<std::string> padEvents;
    int saves = 0;
    int changes = 0;
};

TEST_F(WidgetsTest, FindsWidgetsThroughStacksNotebooksOverlaysAndPopovers) {
    EXPECT_EQ(findByName(*window, "greeting"), greeting);
    EXPECT_EQ(findByName(*window, "missing"), nullptr);
    for (const char* name : {"badge", "rename", "tip"}) {
        EXPECT_NE(findByName(*window, name), nullptr) << name;
    }
    // A menu button's popover is found from the button alone; a loose popover from its anchor.
    EXPECT_NE(findByName(*findByType<Gtk::MenuButton>(*window), "rename"), nullptr);
    EXPECT_NE(findByName(*anchor, "tip"), nullptr);
    // Names need not be unique: the hidden stack child and the notebook page.
    auto rows = findAllByName(*window, "row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(dynamic_cast<Gtk::Label*>(rows[0]), nullptr);
    EXPECT_NE(dynamic_cast<Gtk::Button*>(rows[1]), nullptr);

    // A test key finds a widget as its name does, and leaves the name (the style node's id) unset.
    engine::ui::setTestKey(*save, "save_key");
    EXPECT_EQ(findByName(*window, "save_key"), save);
    EXPECT_EQ(findAllByName(*window, "save_key"), std::vector<Gtk::Widget*>{save});
    EXPECT_NE(save->get_name(), "save_key");
    EXPECT_EQ(findByName(*window, "save"), save);
    // A widget may have more keys: each finds it, and the first stays its key.
    engine::ui::addTestKey(*save, "save_more");
    EXPECT_EQ(findAllByName(*window, "save_more"), std::vector<Gtk::Widget*>{save});
    EXPECT_EQ(findByName(*window, "save_key"), save);
    EXPECT_STREQ(engine::ui::testKeyOf(*save), "save_key");
    // Without a key, the one added is its key.
    engine::ui::addTestKey(*query, "query_key");
    EXPECT_STREQ(engine::ui::testKeyOf(*query), "query_key");
    EXPECT_EQ(findByName(*window, "query_key"), query);
    // A key like another widget's name: both are found, in tree order.
    engine::ui::setTestKey(*greeting, "row");
    const auto named = findAllByName(*window, "row");
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(std::count(named.begin(), named.end(), greeting), 1);
    EXPECT_EQ(findByName(*window, "row"), named.front());

    EXPECT_EQ(findByType<Gtk::Entry>(*window), query);
    EXPECT_EQ(findByType<Gtk::Calendar>(*window), nullptr);
    EXPECT_EQ(findLabelByText(*window, "Hello"), greeting);
    EXPECT_NE(findLabelByText(*window, "Tab one"), nullptr);
    EXPECT_NE(findLabelByText(*window, "Hidden page"), nullptr);
    EXPECT_EQ(findLabelByText(*window, "Hell"), nullptr);
    // The search starts at the widget given.
    EXPECT_EQ(findByName(*save, "greeting"), nullptr);
}

TEST_F(WidgetsTest, ClicksButtonsThatAUserCouldClick) {
    click(*save);
    click(*window, "save");
    EXPECT_EQ(saves, 2);
    save->set_sensitive(false);
    EXPECT_THROW(click(*save), std::logic_error);
    save->set_sensitive(true);
    findByType<Gtk::Box>(*window)->set_sensitive(false);  // insensitive through an ancestor
    EXPECT_THROW(click(*save), std::logic_error);
    EXPECT_EQ(saves, 2);
    EXPECT_THROW(click(*window, "greeting"), std::logic_error);  // not a button
    EXPECT_THROW(click(*window, "missing"), std::logic_error);
}

TEST_F(WidgetsTest, TypesIntoEntriesOneCharacterAtATime) {
    typeInto(*window, "query", "héllo");
    EXPECT_EQ(query->get_text(), "héllo");
    EXPECT_EQ(changes, 5);
    query->set_position(0);
    typeInto(*query, ">");
    EXPECT_EQ(query->get_text(), ">héllo");
    EXPECT_EQ(query->get_position(), 1);
    EXPECT_THROW(typeInto(*query, std::string("\xff")), std::invalid_argument);
    query->set_editable(false);
    EXPECT_THROW(typeInto(*query, "x"), std::logic_error);
    EXPECT_THROW(typeInto(*window, "save", "x"), std::logic_error);
}

// Events reach what is under a point, as the display's would: a button
// clicks only when pressed and released over it, and a press keeps the
// pointer (motion and release go to the pressed window, in its coordinates)
// until the release, wherever the pointer goes.
TEST_F(WidgetsTest, ThePointerActsOnWhatIsUnderItAndAPressHoldsIt) {
    InputDriver input(*window);
    input.click(input.at(*save));
    EXPECT_EQ(saves, 1);
    input.press(input.at(*save));
    input.move(input.at(*greeting));
    input.release(input.at(*greeting));
    EXPECT_EQ(saves, 1) << "released away from the button";
    input.click(input.at(*greeting));  // a label takes no clicks; nothing else does either
    EXPECT_EQ(saves, 1);

    const WindowPoint inPad = input.at(*pad, 10, 20);
    const WindowPoint belowPad = input.at(*pad, 30, pad->get_allocated_height() + 15.0);
    const double below = pad->get_allocated_height() + 15.0;
    input.drag(inPad, belowPad, 2);
    EXPECT_EQ(padEvents, (std::vector<std::string>{"press 1 10,20", fmt::format("move 20,{} held", (20 + below) / 2),
                                                   fmt::format("move 30,{} held", below),
                                                   fmt::format("release 30,{}", below)}));
    padEvents.clear();
    input.move(belowPad);  // no button held: the pad no longer hears it
    input.move(inPad);
    EXPECT_EQ(padEvents, (std::vector<std::string>{"move 10,20"}));
    padEvents.clear();
    input.press(inPad, 3);
    EXPECT_EQ(padEvents, (std::vector<std::string>{"press 3 10,20"}));
    input.release(inPad, 3);

    input.scroll(input.at(*scroller), 0, 3);
    EXPECT_GT(scroller->get_vadjustment()->get_value(), 0);
}

TEST_F(WidgetsTest, KeysGoToTheFocusWidgetAndChordsReachAccelerators) {
    auto accelerators = Gtk::AccelGroup::create();
    window->add_accel_group(accelerators);
    save->add_accelerator("clicked", accelerators, GDK_KEY_s, Gdk::CONTROL_MASK, Gtk::ACCEL_VISIBLE);
    InputDriver input(*window);
    input.key(GDK_KEY_s, Gdk::CONTROL_MASK);
    EXPECT_EQ(saves, 1);
    input.key(GDK_KEY_s);  // no entry has focus and plain s is no accelerator
    EXPECT_EQ(saves, 1);

    query->grab_focus();
    input.type("ok");
    input.key(GDK_KEY_BackSpace);
    input.key(GDK_KEY_a, Gdk::CONTROL_MASK);  // select all
    input.type("né");
    EXPECT_EQ(query->get_text(), "né");
    EXPECT_EQ(saves, 1);
}

// Another program on the shared display selecting text takes the primary selection: a
// test's own selection in an entry stays as the test made it.
TEST_F(WidgetsTest, ASelectionStaysWhenAnotherProgramTakesThePrimarySelection) {
    query->set_text("alpha beta");
    query->select_region(0, 5);
    pumpUntilIdle();
    GdkWindow* owner = gdk_selection_owner_get(GDK_SELECTION_PRIMARY);
    ASSERT_NE(owner, nullptr) << "the entry's selection is the display's primary one";
    GdkEvent* cleared = gdk_event_new(GDK_SELECTION_CLEAR);
    cleared->selection.window = GDK_WINDOW(g_object_ref(owner));
    cleared->selection.selection = GDK_SELECTION_PRIMARY;
    cleared->selection.time = GDK_CURRENT_TIME;
    gdk_event_put(cleared);
    gdk_event_free(cleared);
    pumpUntilIdle();
    int start = -1, end = -1;
    EXPECT_TRUE(query->get_selection_bounds(start, end));
    EXPECT_EQ(std::pair(start, end), std::pair(0, 5));
}

// A test that sends input to a window that is gone fails there, instead of
// passing on events nobody could have given.
TEST_F(WidgetsTest, InputToAClosedWindowFailsTheTest) {
    InputDriver input(*window);
    const WindowPoint point = input.at(*save);
    window->hide();
    EXPECT_THROW(input.click(point), std::logic_error);
    EXPECT_THROW(input.key(GDK_KEY_Return), std::logic_error);
    EXPECT_THROW(tap(*save), std::logic_error);
    loose.reset();
    window.reset();
    EXPECT_THROW(input.move(point), std::logic_error);

    Gtk::Window never;
    EXPECT_THROW(InputDriver{never}, std::logic_error);
    Gtk::Button loose("Loose");
    EXPECT_THROW(tap(loose), std::logic_error);
    EXPECT_EQ(saves, 0);
}

// A row of tabs wider than its window, as the narrow assessment page's tab bar:
// a named step scrolls sideways to the tab it clicks.
TEST(InputSteps, ANamedStepScrollsARowSidewaysToItsButton) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    Gtk::Window window;
    window.set_default_size(300, 80);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    int clicked = -1;
    for (int i = 0; i < 20; ++i) {
        auto* tab = Gtk::make_managed<Gtk::Button>(fmt::format("Tab {}", i));
        tab->set_name(fmt::format("tab-{}", i));
        tab->signal_clicked().connect([&clicked, i] { clicked = i; });
        row->pack_start(*tab, false, false);
    }
    scroller->add(*row);
    window.add(*scroller);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return row->get_mapped() && scroller->get_allocated_width() > 1; }));

    ASSERT_TRUE(runInputStep("tab-19", window));
    EXPECT_EQ(clicked, 19);
    EXPECT_GT(scroller->get_hadjustment()->get_value(), 0);
    // Back to the start for a tab scrolled out on the left.
    ASSERT_TRUE(runInputStep("tab-0", window));
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(scroller->get_hadjustment()->get_value(), 0);
}

}  // namespace
