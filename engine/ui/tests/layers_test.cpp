// Toasts, dialogs and popovers above the content.
#include "engine/async/clock.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

namespace {

class LayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests below may create windows
        // without asking for a display themselves.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }

    // Reads the toasts on show, in the order the widget tree gives them. The loop runs first so
    // that pending changes have taken effect, and unmapped labels are left out, since a toast may
    // still be in the tree without being shown.
    std::vector<std::string> toastTexts(Gtk::Widget& root) {
        pumpUntilIdle();
        std::vector<std::string> texts;
        for (auto* widget : findAllByName(root, "toast-text")) {
            if (widget->get_mapped()) texts.push_back(dynamic_cast<Gtk::Label*>(widget)->get_text());
        }
        return texts;
    }
};

// Keeps both a balance and a history. The balance tells how many popups are open now; the history
// also shows an extra open and close that would cancel out in the balance.
struct RecordingPopups : ui::PopupListener {
    std::vector<std::string> events;
    int open = 0;
    void popupOpened(const void*, std::uint64_t, ui::PopupKind) override {
        ++open;
        events.push_back("open");
    }
    void popupClosed(const void*, std::uint64_t, ui::PopupKind) override {
        --open;
        events.push_back("close");
    }
};

}  // namespace

TEST_F(LayersTest, ToastsShowOneAtATimeInOrderEachForItsDuration) {
    // Time moves only when the test advances it, so the durations are checked to the millisecond
    // without waiting. Declared first, the clock is destroyed last, after the layer that runs on
    // it.
    ScopedVirtualClock clock;
    Gtk::Window window;
    ui::ToastLayer layer;
    Gtk::Label content("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();
    auto actions = std::make_shared<int>(0);
    layer.show({.text = "first", .duration = seconds(2)});
    // The counter is passed beside the callback, which gets it as its argument and captures
    // nothing.
    layer.show(content, {.text = "second", .duration = seconds(3), .actionLabel = "Undo"},
               [](std::shared_ptr<int> count) { ++*count; }, actions);
    layer.show({.text = "third", .duration = seconds(4)});
    EXPECT_EQ(toastTexts(window), std::vector<std::string>{"first"});
    // Each limit is tried from both sides: at 1999 ms the first toast is still there, at 2000 ms
    // the second has taken its place.
    clock->advance(milliseconds(1999));
    EXPECT_EQ(toastTexts(window), std::vector<std::string>{"first"});
    clock->advance(milliseconds(1));
    EXPECT_EQ(toastTexts(window), std::vector<std::string>{"second"});
    auto* action = dynamic_cast<Gtk::Button*>(findByName(window, "toast-action"));
    ASSERT_NE(action, nullptr);
    // The action ends the second toast ahead of its 3 seconds. The clock stands still meanwhile,
    // so the third toast's 4 seconds count from this click: still shown after 3999 ms, gone after
    // one more.
    action->clicked();
    action->clicked();  // a second click on the leaving toast does nothing
    EXPECT_EQ(*actions, 1);
    EXPECT_EQ(toastTexts(window), std::vector<std::string>{"third"});
    clock->advance(milliseconds(3999));
    EXPECT_EQ(toastTexts(window), std::vector<std::string>{"third"});
    clock->advance(milliseconds(1));
    EXPECT_TRUE(toastTexts(window).empty());
}

TEST_F(LayersTest, AStackOfThreeDismissesTheOldestForAFourth) {
    ScopedVirtualClock clock;
    Gtk::Window window;
    ui::ToastLayer layer;
    Gtk::Label content("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();
    layer.setMaxVisible(3);
    // Without a duration no toast leaves by time, so what is missing afterwards was pushed out by
    // the limit. The fourth toast does not wait in a queue: "a" goes and "d" is shown at once.
    for (const char* text : {"a", "b", "c", "d"}) layer.show({.text = text, .duration = std::nullopt});
    EXPECT_EQ(toastTexts(window), (std::vector<std::string>{"b", "c", "d"}));
    // With several on show the oldest counts as the current one, so "b" goes.
    layer.dismissCurrent();
    EXPECT_EQ(toastTexts(window), (std::vector<std::string>{"c", "d"}));
}

TEST_F(LayersTest, ADialogIsAwaitedForItsResultAndReportedWhileOpen) {
    auto popups = std::make_shared<RecordingPopups>();
    auto registration = ui::addPopupListener(popups);
    Gtk::Window window;
    ui::OverlayLayer layer;
    Gtk::Button content("content");
    content.set_name("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();

    // Each button holds its label, the widget name the test clicks it by, and the result it gives.
    // "Delete" therefore completes the future with 1.
    auto answer = ui::showDialog<int>(content, {.title = "Delete the record?",
                                                .buttons = {{"Cancel", "dialog-cancel", 0}, {"Delete", "dialog-delete", 1}}});
    pumpUntilIdle();
    EXPECT_EQ(popups->open, 1);
    EXPECT_FALSE(content.is_sensitive());  // modal: the content takes no input
    EXPECT_FALSE(answer.isDone());
    testing_support::click(window, "dialog-delete");
    EXPECT_EQ(popups->open, 0);
    auto result = testing_support::runUntilComplete(answer);
    // The result is optional because a dialog can also close without an answer. A pressed button
    // must give a value, even when that value is 0 as for "Cancel".
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 1);
    EXPECT_TRUE(content.is_sensitive());
    EXPECT_EQ(popups->events, (std::vector<std::string>{"open", "close"}));
}

TEST_F(LayersTest, ADialogClosesWithThePageThatOpenedItAndWithTheWindow) {
    auto popups = std::make_shared<RecordingPopups>();
    auto registration = ui::addPopupListener(popups);
    // Both futures live outside the block, so that they can still be asked once the window and the
    // layer are gone.
    Future<std::optional<int>> fromPage;
    Future<std::optional<int>> fromWindow;
    {
        Gtk::Window window;
        ui::OverlayLayer layer;
        Gtk::Box content;
        auto* page = Gtk::manage(new Gtk::Label("page"));
        content.add(*page);
        layer.setContent(content);
        window.add(layer);
        window.show_all();
        // The widget passed first ties the dialog to its opener. This one hangs on the page, the
        // next on the content around it, so deleting the page must close one dialog and leave the
        // other.
        fromPage = ui::showDialog<int>(*page, {.title = "From the page", .buttons = {{"OK", "ok", 1}}});
        fromWindow = ui::showDialog<int>(content, {.title = "From the window", .buttons = {{"OK", "ok", 1}}});
        EXPECT_EQ(popups->open, 2);
        content.remove(*page);
        delete page;  // the route's page goes
        EXPECT_EQ(popups->open, 1);
    }
    EXPECT_EQ(popups->open, 0);
    // Closing with the opener completes the future with no value. Left pending, it would keep
    // whoever awaits the answer waiting for good.
    EXPECT_FALSE(testing_support::runUntilComplete(fromPage).has_value());
    EXPECT_FALSE(testing_support::runUntilComplete(fromWindow).has_value());
}

TEST_F(LayersTest, AnEntryOverASensitiveContentStillTakesItsPressesAndKeepsTheFocus) {
    Gtk::Window window;
    window.set_default_size(400, 300);
    ui::OverlayLayer layer;
    Gtk::Box content;
    Gtk::Button below("below");
    below.set_name("below");
    int pressed = 0;
    below.signal_clicked().connect([&] { ++pressed; });
    content.pack_start(below, true, true);
    layer.setContent(content);
    window.add(layer);
    window.show_all();
    pumpUntilIdle();

    auto* card = Gtk::manage(new Gtk::Box());
    auto* inside = Gtk::manage(new Gtk::Button("inside"));
    card->pack_start(*inside, false, false);
    // The entry's name also names its barrier: "light" gives "light-scrim", by which it is found
    // below. The content stays sensitive here, so GTK itself would still let presses and focus
    // through to it, and the barrier has to hold them.
    const auto light = layer.openEntry(content, *card, {.name = "light", .contentStaysSensitive = true}, [] {});
    pumpUntilIdle();
    EXPECT_TRUE(content.is_sensitive());
    // Tab and arrows stay in the entry.
    for (auto direction : {Gtk::DIR_TAB_FORWARD, Gtk::DIR_TAB_BACKWARD, Gtk::DIR_DOWN}) {
        // Moves the focus as the key would. It may rest on the barrier or on something inside it,
        // but must not reach the button below, which is sensitive and could take it.
        window.child_focus(direction);
        Gtk::Widget* focus = window.get_focus();
        Gtk::Widget* scrim = findByName(window, "light-scrim");
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus == scrim || focus->is_ancestor(*scrim)) << focus->get_name();
    }
    // A modal dialog above it makes the content insensitive until it closes.
    auto answer = ui::showDialog<int>(content, {.title = "Sure?", .buttons = {{"OK", "dialog-ok", 1}}});
    pumpUntilIdle();
    EXPECT_FALSE(content.is_sensitive());
    testing_support::click(window, "dialog-ok");
    EXPECT_TRUE(content.is_sensitive());
    // The barrier takes the press meant for the button below, and closes the entry.
    auto driver = testing_support::InputDriver::of(window);
    // The press goes to a place in the window, not to a named widget, so whatever lies on top
    // there receives it. This is what shows that the barrier is above the button.
    driver.click(driver.at(below, 10, 10));
    pumpUntilIdle();
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(layer.openDialogs(), 0u);
    // The press has already closed this entry. Closing it again by its old id must change nothing.
    layer.closeEntry(light);
    EXPECT_TRUE(content.is_sensitive());
}

// An input-only barrier covers only its entry; presses beside it still end at the barrier.
TEST_F(LayersTest, AnInputOnlyBarrierSpansItsEntryAndStillTakesEveryPressBesideIt) {
    Gtk::Window window;
    window.set_default_size(400, 300);
    ui::OverlayLayer layer;
    Gtk::Box content;
    Gtk::Button below("below");
    int pressed = 0;
    below.signal_clicked().connect([&] { ++pressed; });
    content.pack_start(below, true, true);
    layer.setContent(content);
    window.add(layer);
    window.show_all();
    pumpUntilIdle();
    auto driver = testing_support::InputDriver::of(window);

    // Both kinds of barrier must swallow the press; they differ only in whether it also closes the
    // entry.
    for (const bool dismissible : {true, false}) {
        int dismissed = 0;
        int insidePressed = 0;
        auto* card = Gtk::manage(new Gtk::Box());
        auto* inside = Gtk::manage(new Gtk::Button("inside"));
        inside->set_size_request(80, 40);
        inside->signal_clicked().connect([&] { ++insidePressed; });
        card->pack_start(*inside, false, false);
        const auto id = layer.openEntry(content, *card,
                                        {.name = "small", .barrierDismissible = dismissible,
                                         .contentStaysSensitive = true, .inputOnlyBarrier = true},
                                        [&] { ++dismissed; });
        pumpUntilIdle();
        Gtk::Widget* scrim = findByName(window, "small-scrim");
        ASSERT_NE(scrim, nullptr);
        // The inner button asks for 80 x 40 in a window of 400 x 300. A barrier over the whole
        // window would fail these limits, which lie at half of each side.
        EXPECT_LT(scrim->get_allocated_width(), 200) << dismissible;
        EXPECT_LT(scrim->get_allocated_height(), 150) << dismissible;
        // The entry's own button must still get its press: a barrier lying over the entry would
        // take it.
        driver.click(driver.at(*inside, 10, 10));
        pumpUntilIdle();
        EXPECT_EQ(insidePressed, 1) << dismissible;
        // Far from the entry, on the content below.
        driver.click(driver.at(below, 5, 5));
        pumpUntilIdle();
        EXPECT_EQ(pressed, 0) << dismissible;
        EXPECT_EQ(layer.openDialogs(), dismissible ? 0u : 1u);
        EXPECT_EQ(dismissed, dismissible ? 1 : 0);
        // For the dismissible entry this comes after it has closed and does nothing. The fixed one
        // is still open and has to be closed here, or it would swallow the last press of the test.
        layer.closeEntry(id);
        pumpUntilIdle();
    }
    // Closed, it holds nothing back.
    driver.click(driver.at(below, 5, 5));
    pumpUntilIdle();
    // The count was never reset, so 1 means that of all the presses on this spot just the last
    // one, made with no entry open, got through.
    EXPECT_EQ(pressed, 1);
}

TEST_F(LayersTest, AnEntryClosesOnABarrierTapOnlyWhenDismissible) {
    auto popups = std::make_shared<RecordingPopups>();
    auto registration = ui::addPopupListener(popups);
    Gtk::Window window;
    window.set_default_size(400, 300);
    ui::OverlayLayer layer;
    Gtk::Button content("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();
    int dismissed = 0;

    auto* card = Gtk::manage(new Gtk::Label("card"));
    // The callback tells the owner that the entry was dismissed from outside. The id is kept so
    // that the owner can close the entry itself, which does not run the callback.
    const auto id = layer.openEntry(content, *card, {.name = "entry"}, [&] { ++dismissed; });
    pumpUntilIdle();
    EXPECT_EQ(popups->open, 1);
    EXPECT_FALSE(content.is_sensitive());
    // The card lies within the barrier, so a tap on it must not be taken for a tap on the barrier.
    testing_support::tap(*findByName(window, "entry"));  // on the card: stays open
    EXPECT_EQ(popups->open, 1);
    testing_support::tap(*findByName(window, "entry-scrim"));
    EXPECT_EQ(popups->open, 0);
    EXPECT_EQ(dismissed, 1);
    layer.closeEntry(id);  // closed already: nothing
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(content.is_sensitive());

    auto* fixed = Gtk::manage(new Gtk::Label("fixed"));
    // With a fixed barrier a tap is still taken but closes nothing, so the entry stays until
    // closeEntry is called with its id.
    const auto kept = layer.openEntry(content, *fixed, {.name = "kept", .barrierDismissible = false}, [&] { ++dismissed; });
    pumpUntilIdle();
    testing_support::tap(*findByName(window, "kept-scrim"));
    EXPECT_EQ(popups->open, 1);
    layer.closeEntry(kept);
    EXPECT_EQ(popups->open, 0);
    EXPECT_EQ(dismissed, 1);  // closed by its owner, not dismissed
}

// Escape dismisses the newest dialog or dismissible entry, wherever the focus was left.
TEST_F(LayersTest, EscapeDismissesTheNewestDialogUnlessItsBarrierIsFixed) {
    Gtk::Window window;
    window.set_default_size(400, 300);
    ui::OverlayLayer layer;
    Gtk::Button content("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();
    // The focus is put on the content before anything opens, so that there is a known place for it
    // to return to at the end.
    content.grab_focus();
    testing_support::InputDriver input(window);
    int dismissed = 0;

    auto answer = ui::showDialog<int>(content, {.title = "Leave?", .buttons = {{"Leave", "leave", 1}}});
    auto* fixed = Gtk::manage(new Gtk::Label("fixed"));
    // Opened after the dialog and so above it. Escape is for the newest one alone: it must not
    // reach past the fixed entry and close the dialog beneath.
    const auto kept = layer.openEntry(content, *fixed, {.name = "kept", .barrierDismissible = false}, [&] { ++dismissed; });
    pumpUntilIdle();
    input.key(GDK_KEY_Escape);  // the fixed entry is on top: nothing closes
    EXPECT_EQ(layer.openDialogs(), 2u);
    layer.closeEntry(kept);
    input.key(GDK_KEY_Escape);
    EXPECT_EQ(layer.openDialogs(), 0u);
    // Escape closes a dialog as one without an answer, so the future completes empty and not with
    // the button's 1.
    EXPECT_FALSE(testing_support::runUntilComplete(answer).has_value());
    // Still 0: the fixed entry was closed by its id, and the dialog has no part in this counter.
    EXPECT_EQ(dismissed, 0);

    auto* card = Gtk::manage(new Gtk::Label("card"));
    layer.openEntry(content, *card, {.name = "entry"}, [&] { ++dismissed; });
    pumpUntilIdle();
    input.key(GDK_KEY_Escape);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(content.is_sensitive());
    EXPECT_EQ(window.get_focus(), &content);  // given back to where it was
}

// An entry that closes while its window is hidden (as a window's dispose hides it, after
// letting go of its focus) gives no focus back: the window would keep it past the widget.
TEST_F(LayersTest, AnEntryClosedInAHiddenWindowGivesNoFocusBack) {
    Gtk::Window window;
    window.set_default_size(400, 300);
    ui::OverlayLayer layer;
    Gtk::Button content("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();
    content.grab_focus();
    auto* card = Gtk::manage(new Gtk::Label("card"));
    const auto entry = layer.openEntry(content, *card, {.name = "entry"}, [] {});
    pumpUntilIdle();
    // The entry must have taken the focus by now. Were it still on the content, the last focus
    // check would say nothing about giving it back.
    ASSERT_NE(window.get_focus(), &content);
    // The window is hidden before the entry closes; the other way round the focus would rightly
    // return to the content.
    window.hide();
    layer.closeEntry(entry);
    pumpUntilIdle();
    EXPECT_NE(window.get_focus(), &content);
    // Only the focus is withheld: the content becomes sensitive again even while the window is
    // hidden.
    EXPECT_TRUE(content.is_sensitive());
}

TEST_F(LayersTest, APopoverIsReportedUntilClosed) {
    auto popups = std::make_shared<RecordingPopups>();
    auto registration = ui::addPopupListener(popups);
    Gtk::Window window;
    Gtk::Button anchor("More");
    window.add(anchor);
    window.show_all();
    Gtk::Label menu("menu");
    {
        // The popover stays open as long as this handle lives, and the end of the block closes it.
        // The menu label is declared outside and outlives both.
        auto open = ui::showPopover(anchor, menu);
        pumpUntilIdle();
        EXPECT_EQ(popups->open, 1);
    }
    // The closing is finished from the loop, so the loop runs before the count is read.
    pumpUntilIdle();
    EXPECT_EQ(popups->open, 0);
}

// A menu opened from a control with a tooltip: the tooltip is off while the menu is open (shown
// again under the still pointer it would cover the menu's first entry), and back once it closes;
// a control without one stays without.
TEST_F(LayersTest, TheOpenersTooltipIsOffWhileItsMenuIsOpen) {
    Gtk::Window window;
    window.set_default_size(400, 300);
    ui::OverlayLayer layer;
    Gtk::Box content;
    Gtk::Button withTip("New");
    withTip.set_tooltip_text("New");
    Gtk::Button plain("More");
    content.pack_start(withTip);
    content.pack_start(plain);
    layer.setContent(content);
    window.add(layer);
    window.show_all();
    pumpUntilIdle();
    {
        Gtk::Label menu("menu");
        auto open = ui::showPopover(withTip, menu);
        pumpUntilIdle();
        EXPECT_FALSE(withTip.get_has_tooltip()) << "popover";
        // Closes the popover while its handle is still alive. The tooltip must return with its
        // text, not just be switched on again.
        open.cancel();
        pumpUntilIdle();
        EXPECT_TRUE(withTip.get_has_tooltip());
        EXPECT_EQ(withTip.get_tooltip_text(), "New");
    }
    for (Gtk::Button* opener : {&withTip, &plain}) {
        // The state from before is what has to come back: true for the first button, false for the
        // second. Switching the tooltip on after every close would give the second an empty one.
        const bool had = opener->get_has_tooltip();
        auto* card = Gtk::manage(new Gtk::Label("entries"));
        // Here the opener is the button itself, not the whole content, and the kind is popover:
        // this is how a panel anchored to a control is opened through the layer.
        const auto id = layer.openEntry(*opener, *card, {.name = "menu", .kind = ui::PopupKind::popover}, [] {});
        pumpUntilIdle();
        EXPECT_FALSE(opener->get_has_tooltip()) << "anchored panel";
        layer.closeEntry(id);
        pumpUntilIdle();
        EXPECT_EQ(opener->get_has_tooltip(), had);
    }
}

// The window can go before the popover's deferred clean-up, or while it is still open.
TEST_F(LayersTest, PopoverOutlivedByItsWindowIsCleanedUpSafely) {
    int complaints = 0;
    // GLib takes a plain C function here, and a lambda converts to one only if it captures
    // nothing. The counter therefore travels through the data pointer.
    auto count = [](const gchar*, GLogLevelFlags, const gchar*, gpointer data) { ++*static_cast<int*>(data); };
    auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
    // A handler is set for one log domain at a time, so GObject's and GTK's messages need one
    // each. Both feed the same counter.
    guint gobjectHandler = g_log_set_handler("GLib-GObject", levels, count, &complaints);
    guint gtkHandler = g_log_set_handler("Gtk", levels, count, &complaints);
    // First the popover is cancelled and the window goes before the loop can clean up; then the
    // window goes with the popover still open.
    for (bool closeFirst : {true, false}) {
        auto* window = new Gtk::Window();
        Gtk::Button anchor("More");
        window->add(anchor);
        window->show_all();
        Gtk::Label menu("menu");
        auto open = ui::showPopover(anchor, menu);
        pumpUntilIdle();
        if (closeFirst) open.cancel();
        // The anchor is a local of this loop, not the window's own, so it is taken out before the
        // window is deleted.
        window->remove();
        delete window;
        // The handle outlives the window. In the first round this is also a second cancel; neither
        // may touch what has already been destroyed.
        open.cancel();
        pumpUntilIdle();
    }
    // The handlers hold the address of a local counter, so they must be gone before the test
    // returns; a later message would write to a dead stack frame.
    g_log_remove_handler("GLib-GObject", gobjectHandler);
    g_log_remove_handler("Gtk", gtkHandler);
    EXPECT_EQ(complaints, 0);
}

// The window can go while an entry opened from inside another entry is still open.
TEST_F(LayersTest, NestedEntriesCloseWithTheirWindow) {
    for (bool heapWindow : {true, false}) {
        // The counters stand outside the block because the callbacks run while the window is being
        // destroyed at its end.
        int dismissedOuter = 0;
        int dismissedInner = 0;
        {
            std::unique_ptr<Gtk::Window> owned(heapWindow ? new Gtk::Window() : nullptr);
            Gtk::Window stacked;
            // The test runs once with a window on the heap and once with one on the stack. The
            // stack window is made in both rounds but stays unused in the first.
            Gtk::Window& window = heapWindow ? *owned : stacked;
            // The layer and the content are managed, so they go down with the window. In the other
            // tests the layer is a local declared after the window and is destroyed before it.
            auto* layer = Gtk::manage(new ui::OverlayLayer());
            auto* content = Gtk::manage(new Gtk::Label("content"));
            layer->setContent(*content);
            window.add(*layer);
            window.show_all();
            auto* outer = Gtk::manage(new Gtk::Box());
            auto* opener = Gtk::manage(new Gtk::Button("add"));
            outer->add(*opener);
            layer->openEntry(*content, *outer, {.name = "outer"}, [&] { ++dismissedOuter; });
            auto* inner = Gtk::manage(new Gtk::Label("inner"));
            // The inner entry's opener sits inside the outer entry, so tearing down the outer one
            // also takes away the widget the inner one depends on.
            layer->openEntry(*opener, *inner, {.name = "inner"}, [&] { ++dismissedInner; });
            pumpUntilIdle();
            ASSERT_EQ(layer->openDialogs(), 2u);
        }
        pumpUntilIdle();
        // Exactly one call each: the inner entry can be reached through its opener and through the
        // layer, and must be reported neither twice nor not at all.
        EXPECT_EQ(dismissedOuter, 1);
        EXPECT_EQ(dismissedInner, 1);
    }
}
