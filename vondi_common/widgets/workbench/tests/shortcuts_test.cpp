/*
 * Sends key and pointer input through a shown window and checks which chords the workbench
 * shortcuts take, and how the tab switcher cycles, closes and lays itself out. The first fixture
 * puts a text field under the shortcuts; the shortcut actions and the non-modifier keys that reach
 * the field write to one shared log, so the log tells who got a key. The switcher fixture builds
 * on it, opens the switcher over the same window and finds its parts by widget name among the
 * shown windows. Key state is cleared through a static call before the input starts, and held keys
 * must be let go between rows, or a modifier would leak into the next chord.
 */
#include "vondi_common/widgets/workbench/workbench_keyboard.h"
#include "vondi_common/widgets/workbench/workbench_shortcuts.h"
#include "vondi_common/widgets/workbench/workbench_tab_bar.h"
#include "vondi_common/widgets/workbench/workbench_tab_switcher.h"

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/shown_windows.h"
#include "testing/widgets.h"
#include "workbench_panes_support.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::InputDriver;

// A workbench with a focused text field under the shortcuts; every action
// and every key the field receives is logged.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        // This state is reached without an instance and so can outlive a test; clearing it keeps a
        // key held earlier from counting here.
        WorkbenchKeyboard::reset();
        field_ = Gtk::make_managed<Gtk::Entry>();
        // Connected with after set to false, so this runs ahead of the entry's own handler.
        // Returning true ends the key there: the field logs it but never edits its text.
        field_->signal_key_press_event().connect(
            [this](GdkEventKey* event) {
                // Modifiers go unlogged and travel on, so an expected log names only the main key
                // of a chord.
                if (event->is_modifier) return false;
                log_.push_back(std::string("field ") + gdk_keyval_name(event->keyval));
                return true;
            },
            false);
        shortcuts_ = Gtk::make_managed<WorkbenchShortcuts>(*field_, actions(true));
        // The stack shows its first page until told otherwise; the second page exists to put the
        // shortcuts out of sight in a later test.
        page_ = Gtk::make_managed<Gtk::Stack>();
        page_->add(*shortcuts_, "workbench");
        other_ = Gtk::make_managed<Gtk::Label>("another page");
        page_->add(*other_, "other");
        host_.show(*page_);
        // The focus can be given only once the field sits in a window, so this follows show().
        field_->grab_focus();
        gtk_window_present(GTK_WINDOW(host_.window()));
        input_.emplace(host_.input());
    }
    // Runs after a skipped SetUp too, when input_ is still empty, hence the check.
    void TearDown() override {
        if (input_) input_->releaseKeys();
    }

    // Without a switcher, onSwitcher stays an empty function, which is how a host says that it has
    // none.
    WorkbenchShortcutActions actions(bool withSwitcher) {
        WorkbenchShortcutActions a{
            .onSelectIndex = [this](int i) { log_.push_back("select " + std::to_string(i)); },
            .onStep = [this](int step) { log_.push_back("step " + std::to_string(step)); },
            .onCloseFocused = [this] { log_.push_back("close"); },
        };
        if (withSwitcher) a.onSwitcher = [this](bool reverse) { log_.push_back(reverse ? "switcher reverse" : "switcher"); };
        return a;
    }
    // Declared ahead of host_, so it is built first and destroyed last and covers the whole life
    // of the window.
    testing_support::DisplayFocusChangesIgnored focusChanges_;  // a switcher closes when its window loses the focus
    workbench_test::Host host_{800, 500};
    std::optional<InputDriver> input_;
    // The widgets below are managed and belong to their containers; these pointers only borrow
    // them and stay null when the test is skipped.
    Gtk::Entry* field_ = nullptr;
    WorkbenchShortcuts* shortcuts_ = nullptr;
    Gtk::Stack* page_ = nullptr;
    Gtk::Label* other_ = nullptr;
    std::vector<std::string> log_;

};

// One row of the key table: the keys to send, and the exact log they must leave, in order.
struct Sequence {
    const char* name;
    std::function<void(InputDriver&)> keys;
    std::vector<std::string> log;
};

// A line starting with "field" means the shortcuts let the key through; any other line is an
// action they took in its place.
TEST_F(Shortcuts, KeysCallTheHostOrPassOn) {
    using K = InputDriver;
    // The index is the key's number less one: F3 selects 2 and F10 selects 9, while F11 and F12
    // lie past the range and reach the field. A keyPress without a keyRelease leaves the key down
    // for the rest of its row.
    const Sequence rows[] = {
        {"F3", [](K& k) { k.key(GDK_KEY_F3); }, {"select 2"}},
        {"F1 and F10", [](K& k) { k.key(GDK_KEY_F1), k.key(GDK_KEY_F10); }, {"select 0", "select 9"}},
        {"Shift+F3", [](K& k) { k.keyPress(GDK_KEY_Shift_L), k.key(GDK_KEY_F3); }, {"field F3"}},
        {"Control+F3", [](K& k) { k.keyPress(GDK_KEY_Control_L), k.key(GDK_KEY_F3); }, {"field F3"}},
        {"F3 repeating", [](K& k) { k.keyPress(GDK_KEY_F3), k.keyPress(GDK_KEY_F3), k.keyRelease(GDK_KEY_F3); },
         {"select 2", "field F3"}},
        {"F11 and F12", [](K& k) { k.key(GDK_KEY_F11), k.key(GDK_KEY_F12); }, {"field F11", "field F12"}},
        {"Control+Right held", [](K& k) {
             // Presses with no release between them count as a held key. Stepping answers each of
             // the three, unlike F3 and W, which act on the first press only.
             k.keyPress(GDK_KEY_Control_L);
             for (int i = 0; i < 3; ++i) k.keyPress(GDK_KEY_Right);
             k.keyRelease(GDK_KEY_Right);
         }, {"step 1", "step 1", "step 1"}},
        {"Control+Left", [](K& k) { k.keyPress(GDK_KEY_Control_R), k.key(GDK_KEY_Left); }, {"step -1"}},
        {"Control+Shift+Right", [](K& k) { k.keyPress(GDK_KEY_Control_L), k.keyPress(GDK_KEY_Shift_L), k.key(GDK_KEY_Right); },
         {"field Right"}},
        {"Right alone", [](K& k) { k.key(GDK_KEY_Right); }, {"field Right"}},
        {"Control+W, W repeating", [](K& k) {
             // Holding the chord closes one tab, not a run of them: the first press closes and the
             // two repeats go to the field. The next row lets W up in between and so closes twice.
             k.keyPress(GDK_KEY_Control_L);
             k.keyPress(GDK_KEY_w), k.keyPress(GDK_KEY_w), k.keyPress(GDK_KEY_w), k.keyRelease(GDK_KEY_w);
         }, {"close", "field w", "field w"}},
        {"Control+W twice", [](K& k) { k.keyPress(GDK_KEY_Control_L), k.key(GDK_KEY_w), k.key(GDK_KEY_w); },
         {"close", "close"}},
        {"Control+Shift+W", [](K& k) { k.keyPress(GDK_KEY_Control_L), k.keyPress(GDK_KEY_Shift_L), k.key(GDK_KEY_W); },
         {"field W"}},
        {"Control+Alt+W", [](K& k) { k.keyPress(GDK_KEY_Control_L), k.keyPress(GDK_KEY_Alt_L), k.key(GDK_KEY_w); },
         {"field w"}},
        {"Control+Tab", [](K& k) { k.keyPress(GDK_KEY_Control_L), k.key(GDK_KEY_Tab); }, {"switcher"}},
        {"Control+Shift+Tab", [](K& k) { k.keyPress(GDK_KEY_Control_L), k.keyPress(GDK_KEY_Shift_L), k.key(GDK_KEY_Tab); },
         {"switcher reverse"}},
        {"Control+Alt+Tab", [](K& k) { k.keyPress(GDK_KEY_Control_L), k.keyPress(GDK_KEY_Alt_L), k.key(GDK_KEY_Tab); },
         {"field Tab"}},
        {"Super+Control+Tab", [](K& k) { k.keyPress(GDK_KEY_Super_L), k.keyPress(GDK_KEY_Control_L), k.key(GDK_KEY_Tab); },
         {"field Tab"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log_.clear();
        row.keys(*input_);
        // Lets go of what the row left down. Without it the Control of "Control+F3" would still be
        // held in the row after it.
        input_->releaseKeys();
        EXPECT_EQ(log_, row.log);
    }
}

TEST_F(Shortcuts, ControlTabPassesOnWithoutASwitcher) {
    // Replaces the whole set of actions on the live widget, this time with no switcher, so
    // Control+Tab has nobody to call and must reach the field.
    shortcuts_->setActions(actions(false));
    input_->keyPress(GDK_KEY_Control_L);
    input_->key(GDK_KEY_Tab);
    EXPECT_EQ(log_, (std::vector<std::string>{"field Tab"}));
}

TEST_F(Shortcuts, NothingIsTakenWhenOffDisabledOrCovered) {
    // Each condition sets itself up when called and returns the function that undoes it, so the
    // loop can treat all three alike.
    const std::pair<const char*, std::function<std::function<void()>()>> conditions[] = {
        {"disabled",
         [this] {
             shortcuts_->setEnabled(false);
             return [this] { shortcuts_->setEnabled(true); };
         }},
        {"another page in front",
         [this] {
             // Switching pages takes the shortcuts off the screen while they stay enabled; the
             // idle turn lets the change take effect before keys are sent.
             page_->set_visible_child(*other_);
             pumpUntilIdle();
             return [this] {
                 page_->set_visible_child(*shortcuts_);
                 pumpUntilIdle();
             };
         }},
        {"under a dialog",
         [this] {
             auto* content = Gtk::make_managed<Gtk::Label>("dialog");
             // The returned id is captured by value, because the undo runs after this function has
             // ended.
             auto id = host_.layer().openEntry(*shortcuts_, *content, {}, [] {});
             return [this, id] { host_.layer().closeEntry(id); };
         }},
    };
    for (const auto& [name, apply] : conditions) {
        SCOPED_TRACE(name);
        auto undo = apply();
        log_.clear();
        input_->key(GDK_KEY_F3);
        input_->keyPress(GDK_KEY_Control_L);
        input_->key(GDK_KEY_Right);
        input_->key(GDK_KEY_w);
        input_->key(GDK_KEY_Tab);
        input_->releaseKeys();
        // rfind with position 0 matches only at the start of the line. Whether the field still
        // gets the keys differs by condition, so an empty log passes too; only a line from an
        // action fails.
        for (const auto& line : log_) EXPECT_EQ(line.rfind("field", 0), 0u) << line;
        undo();
        log_.clear();
        // The same key must work again after the undo. This shows that the condition held the keys
        // back, not input that had stopped arriving.
        input_->key(GDK_KEY_F3);
        EXPECT_EQ(log_, (std::vector<std::string>{"select 2"}));
    }
}

// Chords on a tab bar under the shortcuts, through the window as a user
// presses them: the host moves the front tab and closes it.
TEST(ShortcutsOnTabs, ChordsPickStepAndCloseTheFrontTab) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    WorkbenchKeyboard::reset();
    // ids and front are the host's model. The bar is never changed directly: show() alters the
    // model and hands the bar fresh settings made from it.
    std::vector<std::string> ids{"a", "b", "c"};
    std::string front = "a";
    // The lambdas below capture this by reference while it is still null, so it has to be assigned
    // before any of them runs show().
    WorkbenchTabBar<std::string>* bar = nullptr;
    const auto settings = [&] {
        WorkbenchTabBarSettings<std::string> s;
        s.paneId = "p1";
        s.keyPrefix = "p1";
        s.focused = true;
        for (const auto& id : ids) s.tabs.push_back({id, id, "Tab " + id, "description", id == front, false, false});
        return s;
    };
    // Takes the id by value, so callers can pass an element of ids.
    const auto show = [&](std::string id) {
        front = std::move(id);
        bar->update(settings());
    };
    // Relies on front being in ids; if it were not, this would give ids.size().
    const auto frontIndex = [&] {
        return static_cast<int>(std::find(ids.begin(), ids.end(), front) - ids.begin());
    };
    bar = Gtk::make_managed<WorkbenchTabBar<std::string>>(settings());
    // onSelectIndex ignores an index past the last tab, as F9 would give with three tabs. onStep
    // adds the size before the remainder so that a step back from the first tab wraps: (0 - 1 + 3)
    // % 3 is 2, and a step on from the last gives (2 + 1 + 3) % 3, which is 0.
    auto* shortcuts = Gtk::make_managed<WorkbenchShortcuts>(
        *bar, WorkbenchShortcutActions{
                  .onSelectIndex = [&](int i) { if (i < static_cast<int>(ids.size())) show(ids[i]); },
                  .onStep = [&](int step) { show(ids[(frontIndex() + step + ids.size()) % ids.size()]); },
                  .onCloseFocused = [&] {
                      // The position is read before the erase, since afterwards front is no longer
                      // in ids. The tab that moves into the gap comes to the front, or the new
                      // last one: closing "c" at 2 leaves two tabs, and min(2, 1) picks "b".
                      const int at = frontIndex();
                      ids.erase(ids.begin() + at);
                      show(ids[std::min<int>(at, static_cast<int>(ids.size()) - 1)]);
                  },
              });
    // Declared after the model and the lambdas, so the window goes first and no callback is left
    // with a dangling reference.
    workbench_test::Host host(800, 200);
    host.show(*shortcuts);
    auto input = host.input();
    // Reads the front tab off the widgets instead of the model: its close button is the one at
    // full opacity. A bar that missed an update would therefore be noticed.
    const auto shownFront = [&] {
        for (const auto& id : ids) {
            if (findByName(*bar, "close_p1_tab_" + id)->get_opacity() == 1.0) return id;
        }
        return std::string("none");
    };

    input.key(GDK_KEY_F3);
    EXPECT_EQ(shownFront(), "c");
    input.key(GDK_KEY_Right, Gdk::CONTROL_MASK);  // wraps round
    EXPECT_EQ(shownFront(), "a");
    input.key(GDK_KEY_Left, Gdk::CONTROL_MASK);
    EXPECT_EQ(shownFront(), "c");
    input.key(GDK_KEY_w, Gdk::CONTROL_MASK);
    EXPECT_EQ(findByName(*bar, "p1_tab_c"), nullptr);
    EXPECT_EQ(shownFront(), "b");
    // Shift makes it no shortcut: nothing moves.
    input.key(GDK_KEY_Right, Gdk::ModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(shownFront(), "b");
}

// The switcher over the same window.
class Switcher : public Shortcuts {
protected:
    // The id serves for the first two members. The last one stays empty here; the test of a second
    // opening fills it and finds it as a second label in the row.
    std::vector<WorkbenchSwitcherEntry<std::string>> entries(std::initializer_list<const char*> ids) {
        std::vector<WorkbenchSwitcherEntry<std::string>> list;
        for (const char* id : ids) list.push_back({id, id, std::string("Tab ") + id, "description", std::nullopt});
        return list;
    }
    engine::Future<std::optional<std::string>> open(std::vector<WorkbenchSwitcherEntry<std::string>> list,
                                                    bool reverse = false) {
        // The future is returned unfinished; the idle turn gets the popup built, so a test can
        // look at its rows straight away.
        auto result = showWorkbenchTabSwitcher(*shortcuts_, std::move(list), reverse, "takeoff");
        pumpUntilIdle();
        return result;
    }
    // A part of the open switcher, which sits in a popup window of its own.
    static Gtk::Widget* switcherPart(const std::string& name) { return testing_support::findInShownWindows(name); }
    // Knows the rows "a", "b" and "c" only, and tells the highlighted one by its style class.
    // Gives nullopt when none of them is lit or the switcher is not shown.
    std::optional<std::string> highlighted() {
        for (const char* id : {"a", "b", "c"}) {
            auto* row = switcherPart(std::string("takeoff_tab_switcher_") + id);
            if (row && row->get_style_context()->has_class("theme-primary-container")) return id;
        }
        return std::nullopt;
    }
    // Waits for the result, then checks that nothing stays behind, neither in the layer nor on the
    // screen. A switcher that never closes yields "<open>", so the caller's comparison fails
    // without asking an unfinished future for its value.
    std::optional<std::string> settle(const engine::Future<std::optional<std::string>>& result) {
        EXPECT_TRUE(pumpUntil([&] { return result.isDone(); }, std::chrono::seconds(2)));
        pumpUntilIdle();
        EXPECT_EQ(host_.layer().openDialogs(), 0u);
        EXPECT_EQ(switcherPart("takeoff_tab_switcher"), nullptr) << "the switcher stayed on screen";
        return result.isDone() ? result.value() : std::optional<std::string>("<open>");
    }
};

TEST_F(Switcher, CyclesWhileControlIsHeldAndPicksOnRelease) {
    input_->keyPress(GDK_KEY_Control_L);
    auto result = open(entries({"a", "b", "c"}));
    ASSERT_NE(switcherPart("takeoff_tab_switcher"), nullptr);
    // The highlight starts on the second entry, so a single Control+Tab goes to the next tab. Two
    // more Tabs move it to "c" and round to "a".
    EXPECT_EQ(highlighted(), "b");
    input_->key(GDK_KEY_Tab);
    EXPECT_EQ(highlighted(), "c");
    input_->key(GDK_KEY_Tab);
    EXPECT_EQ(highlighted(), "a");
    // The shortcuts are off while it is open, and the workbench below takes no keys.
    log_.clear();
    input_->key(GDK_KEY_Right);
    input_->key(GDK_KEY_F3);
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(result.isDone());
    // Picking "a" also shows that Right and F3 were swallowed without moving the highlight.
    input_->keyRelease(GDK_KEY_Control_L);
    EXPECT_EQ(settle(result), "a");
}

TEST_F(Switcher, KeysMoveTheHighlightBothWays) {
    input_->keyPress(GDK_KEY_Control_L);
    // Opened in reverse, the highlight starts on the last entry instead of the second.
    auto result = open(entries({"a", "b", "c"}), /*reverse=*/true);
    EXPECT_EQ(highlighted(), "c");
    struct Step {
        std::function<void()> keys;
        const char* selected;
    };
    // The steps build on one another, so their order matters: Down wraps from "c" to "a", Up wraps
    // back, Shift+Tab goes to "b" and the grave key goes forward again.
    const Step steps[] = {
        {[&] { input_->key(GDK_KEY_Down); }, "a"},
        {[&] { input_->key(GDK_KEY_Up); }, "c"},
        {[&] { input_->keyPress(GDK_KEY_Shift_L), input_->key(GDK_KEY_Tab), input_->keyRelease(GDK_KEY_Shift_L); }, "b"},
        {[&] { input_->key(GDK_KEY_grave); }, "c"},
    };
    for (const auto& step : steps) {
        step.keys();
        EXPECT_EQ(highlighted(), step.selected);
    }
    // Control is still down, so it is Enter and not a release that picks the entry.
    input_->key(GDK_KEY_Return);
    EXPECT_EQ(settle(result), "c");
}

TEST_F(Switcher, HowItClosesDecidesTheResult) {
    // An empty result means closed without a pick. holdControl tells whether Control is down at
    // the opening; without it the switcher stays open until something else closes it.
    struct Row {
        const char* name;
        std::vector<WorkbenchSwitcherEntry<std::string>> list;
        bool holdControl;
        std::function<void()> close;
        std::optional<std::string> result;
    };
    const Row rows[] = {
        {"single entry, Enter", entries({"a"}), false, [&] { input_->key(GDK_KEY_Return); }, "a"},
        {"Escape", entries({"a", "b", "c"}), true, [&] { input_->key(GDK_KEY_Escape); }, std::nullopt},
        {"Enter", entries({"a", "b", "c"}), false, [&] { input_->key(GDK_KEY_KP_Enter); }, "b"},
        // Control was let go before the first frame: a quick Control+Tab.
        {"Control up at the first frame", entries({"a", "b", "c"}), true, [] { WorkbenchKeyboard::reset(); }, "b"},
        {"window loses focus", entries({"a", "b", "c"}), true, [&] { host_.focus(false); }, std::nullopt},
        {"click on a row", entries({"a", "b", "c"}), false,
         [&] {
             // The rows must be built and laid out before one can be tapped.
             pumpUntilIdle();
             testing_support::tap(*switcherPart("takeoff_tab_switcher_c"));
         },
         "c"},
        {"click beside it", entries({"a", "b", "c"}), false,
         [&] {
             pumpUntilIdle();
             // The barrier closes on the press itself, made on the workbench below.
             input_->click(input_->at(host_.layer(), 5, 5));
         },
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes what an earlier row may have left: one drops the window's focus and one clears
        // the key state in mid-chord.
        host_.focus(true);
        WorkbenchKeyboard::reset();
        if (row.holdControl) input_->keyPress(GDK_KEY_Control_L);
        // Called directly and not through open(), whose idle turn could let the first frame pass
        // before close() runs. The row where Control is already up at that frame depends on this.
        auto result = showWorkbenchTabSwitcher(*shortcuts_, row.list, false, "takeoff");
        row.close();
        EXPECT_EQ(settle(result), row.result);
        // Comes after settle(), so letting go of Control cannot be what closed the switcher.
        input_->releaseKeys();
    }
}

TEST_F(Switcher, SitsAtTheTopCentreAsTallAsItsRowsUpToItsLimit) {
    gtk_window_resize(GTK_WINDOW(host_.window()), 1000, 800);
    // The resize is only a request, so the test waits until the layer has its new height; the
    // offsets below are worked out for this size.
    ASSERT_TRUE(pumpUntil([&] { return host_.layer().get_allocated_height() == 800; }));
    struct Row {
        int entries;
        int height;  // rows of 40 and 4 above and below, at most 420
    };
    // Three rows give 3 * 40 + 8 = 128 and ten give 408. Twenty would need 808 and stop at the
    // limit of 420.
    for (const Row row : {Row{3, 128}, Row{10, 408}, Row{20, 420}}) {
        SCOPED_TRACE(row.entries);
        std::vector<WorkbenchSwitcherEntry<std::string>> list;
        for (int i = 0; i < row.entries; ++i) list.push_back({std::to_string(i), std::to_string(i), "Tab", "description", {}});
        auto result = open(list);
        auto* frame = switcherPart("takeoff_tab_switcher");
        ASSERT_NE(frame, nullptr) << "the switcher closed at once (its window lost the focus?)";
        auto* view = static_cast<Gtk::Bin*>(frame)->get_child();
        // A height of 1 is what GTK reports for a widget that has not been laid out yet.
        ASSERT_TRUE(pumpUntil([&] { return view->get_allocated_height() > 1 && view->get_mapped(); }));
        // A window kept from an earlier opening takes its new size when the X server has answered.
        ASSERT_TRUE(pumpUntil([&] {
            int least = 0, natural = 0;
            frame->get_preferred_height(least, natural);
            return frame->get_allocated_height() == natural;
        }));
        // Where the surface is on the screen, against where the layer is.
        auto rootOf = [](Gtk::Widget& widget) {
            int x = 0, y = 0;
            // get_origin gives the screen position of the widget's GDK window. A widget without
            // one draws in an ancestor's window, so its offset inside that has to be added.
            widget.get_window()->get_origin(x, y);
            if (!widget.get_has_window()) x += widget.get_allocation().get_x(), y += widget.get_allocation().get_y();
            return std::pair{x, y};
        };
        // The popup is placed on the screen some time after it is mapped, so its position is
        // waited for before it is compared.
        ASSERT_TRUE(pumpUntil([&] { return rootOf(*view).second - rootOf(host_.layer()).second == 80; }));
        const auto [x, y] = rootOf(*view);
        const auto [layerX, layerY] = rootOf(host_.layer());
        EXPECT_EQ(view->get_allocated_width(), 360);
        EXPECT_EQ(view->get_allocated_height(), row.height);
        // Centred: (1000 - 360) / 2 = 320.
        EXPECT_EQ(x - layerX, 320);
        EXPECT_EQ(y - layerY, 80);
        EXPECT_EQ(switcherPart("takeoff_tab_switcher_1")->get_allocated_height(), 40);
        // Each size closes its switcher before the next one opens; settle() does the checking, so
        // its result is not needed.
        input_->key(GDK_KEY_Escape);
        settle(result);
    }
}

TEST_F(Switcher, AnOpeningAfterAnotherShowsOnlyItsOwnRows) {
    // Kept between openings: the same window, its rows given the new tabs.
    auto first = open(entries({"a", "b", "c", "d"}));
    // Remembered only to compare with the second opening, where the same address proves that the
    // window was reused.
    Gtk::Widget* window = switcherPart("takeoff_tab_switcher");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(highlighted(), "b");
    input_->key(GDK_KEY_Escape);
    settle(first);
    // "a" is in both lists but at another place, and only "x" has a panel text, so text or order
    // carried over from the first opening would show.
    std::vector<WorkbenchSwitcherEntry<std::string>> three = {{"x", "x", "Plan X", "description", "Panel 2"},
                                                              {"a", "a", "Tab a", "description", std::nullopt},
                                                              {"y", "y", "Plan Y", "description", std::nullopt}};
    auto second = open(three, /*reverse=*/true);
    EXPECT_EQ(switcherPart("takeoff_tab_switcher"), window);
    for (const char* gone : {"b", "c", "d"}) EXPECT_EQ(switcherPart(std::string("takeoff_tab_switcher_") + gone), nullptr) << gone;
    // Collects the visible labels only; one that is in the row but hidden does not count.
    auto texts = [&](const char* id) {
        std::vector<std::string> shown;
        for (Gtk::Widget* w : testing_support::widgetTree(*switcherPart(std::string("takeoff_tab_switcher_") + id))) {
            if (auto* label = dynamic_cast<Gtk::Label*>(w); label && label->is_visible()) shown.push_back(label->get_text());
        }
        return shown;
    };
    EXPECT_EQ(texts("x"), (std::vector<std::string>{"Plan X", "Panel 2"}));
    EXPECT_EQ(texts("a"), (std::vector<std::string>{"Tab a"}));
    // Only this opening's highlight: the last row, as reversed, not the second row the first had.
    auto lit = [&](const char* id) {
        return switcherPart(std::string("takeoff_tab_switcher_") + id)->get_style_context()->has_class("theme-primary-container");
    };
    // highlighted() would miss "x" and "y", so each row is asked by itself. All three are checked
    // because a highlight left on a reused row would add a second one.
    EXPECT_FALSE(lit("x"));
    EXPECT_FALSE(lit("a"));
    EXPECT_TRUE(lit("y"));
    input_->key(GDK_KEY_Return);
    EXPECT_EQ(settle(second), "y");
}

TEST_F(Switcher, NoEntriesShowNothing) {
    auto result = showWorkbenchTabSwitcher(*shortcuts_, entries({}), false, "takeoff");
    // No idle turn comes first: with nothing to choose from, the result has to be there on return.
    // It is an ASSERT because value() below needs a finished future.
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), std::nullopt);
    EXPECT_EQ(host_.layer().openDialogs(), 0u);
    EXPECT_EQ(switcherPart("takeoff_tab_switcher"), nullptr);
}

}  // namespace
}  // namespace vondi
