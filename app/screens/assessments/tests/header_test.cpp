/*
 * Checks the bar at the top of an assessment in its wide and narrow forms, and the strip with the
 * client and price lists. AssessmentHeader turns a set of options into an AssessmentHeaderChrome,
 * and update() either keeps that bar or replaces it, depending on whether what it shows has
 * changed. The fixture's callbacks count their calls, so a tap is judged by its counter. The
 * window has to be started at the wanted width before a header is placed, since 768 px divides the
 * two forms. Bars placed in a loop are removed before the next round, because the searches go by
 * widget name through the whole window.
 */
#include "app/screens/assessments/widgets/assessment_client_pricing_bar.h"
#include "app/screens/assessments/widgets/assessment_header.h"
#include "app/screens/assessments/widgets/assessment_header_chrome.h"
#include "engine/ui/tab_controller.h"
#include <atkmm/stateset.h>
#include "engine/ui/widget_signals.h"
#include "views_fixture.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

namespace assessment_views_testing {
namespace {

using quillory::AssessmentHeader;
using quillory::AssessmentHeaderChrome;
using quillory::AssessmentHeaderOptions;

// Names the children of a container in their order, leaving out those whose own visible flag is
// off. That flag says nothing of the parents, so a hidden row can still be listed. Null or a
// widget that is no container gives an empty list.
std::vector<std::string> childNames(Gtk::Widget* box) {
    std::vector<std::string> names;
    if (auto* container = dynamic_cast<Gtk::Container*>(box)) {
        for (auto* child : container->get_children()) {
            if (!child->get_visible()) continue;
            std::string name = child->get_name();
            // The run control is named by the face inside it.
            if (name == "header-run-control") {
                // The control keeps one name whether it opens a menu or runs directly. Adding the
                // child's name tells them apart: "header-run-control/run-menu-button" against
                // "header-run-control/header-run-button".
                name += "/" + std::string(static_cast<Gtk::Bin*>(child)->get_child()->get_name());
            }
            names.push_back(name);
        }
    }
    return names;
}

// Holds one counter per action and builds the options the tests start from. The callbacks capture
// the fixture, so the counters live at least as long as a header placed in a test.
class HeaderTest : public ViewsTest {
protected:
    int refreshed = 0, ran = 0, reported = 0, projects = 0, edited = 0, snapshots = 0, cleared = 0, back = 0;

    // The least a header is given, as while the record loads: back and refresh, with no id, no
    // record and no category.
    AssessmentHeaderOptions loading() {
        return AssessmentHeaderOptions{.onBack = [this] { ++back; }, .onRefresh = [this] { ++refreshed; }};
    }
    // Adds the record to the loading options. The name contains markup characters, which have to
    // be handled as plain text wherever it is shown, and the category comes in capitals.
    AssessmentHeaderOptions loaded() {
        auto options = loading();
        options.assessmentId = "a1";
        options.assessment = vondi::Assessment::fromJson(Json::object({{"id", "a1"}, {"name", "Flood <b>1</b>"}}));
        options.category = "DAMAGEASSESSMENT";
        return options;
    }
    AssessmentHeader* header(AssessmentHeaderOptions options) {
        return place(Gtk::manage(new AssessmentHeader(root->ref(), std::move(options))));
    }
    // Taps the menu row holding the entry named name.
    void choose(const std::string& name) {
        auto* entry = find(name);
        ASSERT_NE(entry, nullptr) << name;
        testing_support::tap(*entry->get_parent());
        settle();
    }
};

// Gives the wide bar different sets of callbacks and compares the buttons that appear, in order.
// An action without a callback has no button, and the export button comes with the loaded record.
TEST_F(HeaderTest, DesktopActionsFollowTheGivenCallbacksInOrder) {
    start(1280);
    struct Case {
        const char* what;
        std::function<void(AssessmentHeaderOptions&)> set;
        std::vector<std::string> actions;
        bool dot;
        bool runEnabled;
    };
    // Replaces the options with the loaded ones before adding to them, so anything set earlier is
    // lost. The inner function is captured by copy because the wrapper is called later, from the
    // table.
    auto withId = [this](std::function<void(AssessmentHeaderOptions&)> more) {
        return [this, more](AssessmentHeaderOptions& o) {
            o = loaded();
            more(o);
        };
    };
    // The dot needs both unanalysed images and no processing under way, so the second and third
    // cases differ in isProcessing alone. Processing also makes the run button insensitive, in
    // both of its shapes. Without an id the menu gives way to the plain button, even though
    // useRunMenu is set.
    const std::vector<Case> cases{
        {"loading", [](AssessmentHeaderOptions&) {}, {"header-refresh"}, false, true},
        {"run menu with the dot",
         withId([this](AssessmentHeaderOptions& o) {
             o.onRun = [this] { ++ran; };
             o.useRunMenu = true;
             o.hasUnanalysedImages = true;
         }),
         {"header-run-control/run-menu-button", "header-refresh", "export-button"},
         true,
         true},
        {"run menu while processing",
         withId([this](AssessmentHeaderOptions& o) {
             o.onRun = [this] { ++ran; };
             o.useRunMenu = true;
             o.hasUnanalysedImages = true;
             o.isProcessing = true;
         }),
         {"header-run-control/run-menu-button", "header-refresh", "export-button"},
         false,
         false},
        {"run menu without an id",
         [this](AssessmentHeaderOptions& o) {
             o.onRun = [this] { ++ran; };
             o.useRunMenu = true;
         },
         {"header-run-control/header-run-button", "header-refresh"},
         false,
         true},
        {"plain run while processing",
         withId([this](AssessmentHeaderOptions& o) {
             o.onRun = [this] { ++ran; };
             o.isProcessing = true;
         }),
         {"header-run-control/header-run-button", "header-refresh", "export-button"},
         false,
         false},
        {"every action",
         withId([this](AssessmentHeaderOptions& o) {
             o.onRun = [this] { ++ran; };
             o.onGenerateReport = [this] { ++reported; };
             o.onGenerateProject = [this] { ++projects; };
             o.isGeneratingProject = true;
             o.onEditAssessment = [this] { ++edited; };
             o.onShowSnapshots = [this] { ++snapshots; };
         }),
         {"header-run-control/header-run-button", "header-generate-report", "header-generate-project",
          "header-edit-assessment", "header-snapshots", "header-refresh", "export-button"},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AssessmentHeaderOptions options = loading();
        c.set(options);
        auto* bar = header(options);
        auto* actions = static_cast<Gtk::Box*>(find("header-chrome-actions"));
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(childNames(actions), c.actions);
        EXPECT_EQ(actions->get_spacing(), 4);
        // The dot is absent from the tree when it is not wanted, so finding it is the test, with
        // no look at its visibility.
        EXPECT_EQ(find("header-run-dot") != nullptr, c.dot);
        EXPECT_EQ(find("header-tab-bar"), nullptr);
        EXPECT_EQ(static_cast<Gtk::Button*>(find("header-back-button"))->get_tooltip_text(), "Back to Assessments");
        // A case builds one of the two run faces or neither, so each block checks the face it
        // finds and passes over the other.
        if (auto* run = find("run-menu-button")) {
            EXPECT_EQ(run->get_sensitive(), c.runEnabled);
            EXPECT_NE(testing_support::findByName(*run, "run-menu-trigger"), nullptr);
        }
        if (auto* run = find("header-run-button")) {
            EXPECT_EQ(run->get_sensitive(), c.runEnabled);
            EXPECT_EQ(run->get_tooltip_text(), "Run");
            // The counter is shared by the cases and set back for the single tap that follows. A
            // tap on the insensitive button has to leave it at 0.
            ran = 0;
            testing_support::tap(*run);
            EXPECT_EQ(ran, c.runEnabled ? 1 : 0);
        }
        if (auto* project = find("header-generate-project")) {
            // Only the case with isGeneratingProject has this button, so it is expected
            // insensitive here without a column in the table. Its spinner asks for 18 px.
            EXPECT_FALSE(project->get_sensitive());
            auto* spinner = find("header-generate-project-spinner");
            ASSERT_NE(spinner, nullptr);
            int w = 0, h = 0;
            spinner->get_size_request(w, h);
            EXPECT_EQ(w, 18);
        }
        refreshed = 0;
        tap("header-refresh");
        EXPECT_EQ(refreshed, 1);
        // Taken out of the screen at once, so the next round does not find these buttons by name,
        // and destroyed when the loop is idle.
        screen->remove(*bar);
        engine::ui::destroyOnIdle(*bar);
        settle();
    }
}

// The pill of the run menu starts a run by itself, which shows in runs(), and leaves the host's
// onRun uncalled.
TEST_F(HeaderTest, RunMenuOpensBelowThePillAndRunsItself) {
    start(1280);
    signIn();
    auto options = loaded();
    options.onRun = [this] { ++ran; };
    options.useRunMenu = true;
    header(options);
    tap("run-menu-button");
    settle();
    // Without saved prompts the pill runs at once; onRun belongs to the plain button.
    EXPECT_TRUE(pumpUntil([&] { return !runs().empty(); }));
    EXPECT_EQ(ran, 0);
}

// In the narrow form the actions move into a menu. The run and report callbacks are given in the
// full cases and must still have no entry there.
TEST_F(HeaderTest, MobileMenuListsAndDispatchesTheGivenEntries) {
    // 600 px lies under the 768 px border, so the header takes its mobile form, which is asserted
    // in each round before the menu is opened.
    start(600);
    struct Case {
        const char* what;
        std::function<void(AssessmentHeaderOptions&)> set;
        std::vector<std::pair<std::string, bool>> entries;  // value, enabled
    };
    // Sets every callback and leaves two things open: whether a project is being generated and
    // whether the chat can be cleared. Both keep their entries in the menu and decide whether
    // these can be chosen.
    auto all = [this](bool generating, bool canClear) {
        return [this, generating, canClear](AssessmentHeaderOptions& o) {
            o = loaded();
            o.onRun = [this] { ++ran; };
            o.onGenerateReport = [this] { ++reported; };
            o.onShowSnapshots = [this] { ++snapshots; };
            o.onGenerateProject = [this] { ++projects; };
            o.isGeneratingProject = generating;
            o.onEditAssessment = [this] { ++edited; };
            o.onClearChat = [this] { ++cleared; };
            o.canClearChat = canClear;
        };
    };
    const std::vector<Case> cases{
        {"loading", [](AssessmentHeaderOptions&) {}, {{"refresh", true}}},
        {"everything",
         all(false, true),
         {{"refresh", true},
          {"snapshots", true},
          {"project_programme", true},
          {"export", true},
          {"edit", true},
          {"clear_chat", true}}},
        {"generating, chat empty",
         all(true, false),
         {{"refresh", true},
          {"snapshots", true},
          {"project_programme", false},
          {"export", true},
          {"edit", true},
          {"clear_chat", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AssessmentHeaderOptions options = loading();
        c.set(options);
        auto* bar = header(options);
        settle();
        ASSERT_TRUE(bar->chrome().isMobileForm());
        EXPECT_EQ(find("header-chrome-actions")->is_visible(), false);
        tap("header-mobile-menu-button");
        settle();
        std::vector<std::pair<std::string, bool>> shown;
        for (auto* widget : testing_support::widgetTree(*window)) {
            const std::string name = widget->get_name();
            // Entries, labels and spinners share the prefix, so the last two are filtered out.
            // Cutting the 12 characters of "header-menu-" leaves the value: "header-menu-export"
            // becomes "export". Whether it can be chosen is read from the row around it.
            if (name.rfind("header-menu-", 0) == 0 && name.find("label") == std::string::npos &&
                name.find("spinner") == std::string::npos) {
                shown.emplace_back(name.substr(12), widget->get_parent()->get_sensitive());
            }
        }
        EXPECT_EQ(shown, c.entries);
        EXPECT_EQ(find("header-menu-project-spinner") != nullptr, options.isGeneratingProject);
        EXPECT_EQ(text("header-menu-label-refresh"), "Refresh");
        // Nothing of the run or the report is in the narrow menu.
        EXPECT_EQ(find("header-menu-run"), nullptr);
        EXPECT_EQ(find("header-menu-report"), nullptr);
        // Choosing an entry ends the round by using the menu, and it adds one to the counter read
        // after the loop: three cases, three refreshes.
        choose("header-menu-refresh");
        screen->remove(*bar);
        engine::ui::destroyOnIdle(*bar);
        settle();
    }
    EXPECT_EQ(refreshed, 3);
}

// Choices are looked up in the options held at the moment of choosing, not in those the menu was
// opened with.
TEST_F(HeaderTest, MobileChoicesRunTheActionAsItStandsWhenChosen) {
    start(600);
    auto options = loaded();
    options.onShowSnapshots = [this] { ++snapshots; };
    options.onEditAssessment = [this] { ++edited; };
    options.onClearChat = [this] { ++cleared; };
    options.canClearChat = true;
    auto* bar = header(options);
    // Calls the handler directly with the menu's values. "unknown" is no entry and "run" has no
    // place in this menu; neither may disturb the three counters.
    for (const char* value : {"snapshots", "edit", "clear_chat", "unknown", "run"}) bar->onMobilePopupSelected(value);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(cleared, 1);

    // The host took the actions away meanwhile: choosing them does nothing.
    auto without = loaded();
    bar->update(without);
    settle();
    for (const char* value : {"snapshots", "edit", "clear_chat", "project_programme"}) bar->onMobilePopupSelected(value);
    // One call each of snapshots, edit and clear from the first round makes 3. A larger sum would
    // mean that an action taken away was still called.
    EXPECT_EQ(snapshots + edited + cleared + projects, 3);

    // "Export" opens the export dialog through the menu.
    tap("header-mobile-menu-button");
    settle();
    choose("header-menu-export");
    EXPECT_TRUE(pumpUntil([&] { return find("export-dialog") != nullptr; }));
    EXPECT_EQ(overlay->openDialogs(), 1u);
    // The dialog is closed before the test ends, so none is left open on the overlay when the
    // fixture is taken down.
    overlay->closeTop();
    settle();
}

// Callbacks cannot be compared for equality, so a new function alone does not count as a change of
// what is shown. The bar stays, and its buttons have to reach the newest options when pressed.
TEST_F(HeaderTest, AnUpdateShowingTheSameKeepsTheBarAndItsButtonsCallTheNewActions) {
    start(1280);
    int first = 0, second = 0;
    auto options = loaded();
    options.onEditAssessment = [&] { ++first; };
    auto* bar = header(options);
    settle();
    // The addresses of the bar and of its button are kept, so that the checks after the update can
    // tell a kept widget from an equal one built anew.
    Gtk::Widget* chrome = &bar->chrome();
    Gtk::Widget* edit = find("header-edit-assessment");
    ASSERT_NE(edit, nullptr);

    options.onEditAssessment = [&] { ++second; };
    bar->update(options);
    settle();
    EXPECT_EQ(&bar->chrome(), chrome);
    EXPECT_EQ(find("header-edit-assessment"), edit);
    tap("header-edit-assessment");
    settle();
    // The first function was replaced before any press, so a button that had captured it would
    // show up here.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // What the bar shows changed: a new bar, without the action taken away.
    options.onEditAssessment = nullptr;
    options.isProcessing = true;
    bar->update(options);
    settle();
    EXPECT_NE(&bar->chrome(), chrome);
    EXPECT_EQ(find("header-edit-assessment"), nullptr);
}

// Swings the window between 1280 and 600 px. The header keeps a bar for each width and brings it
// back, and it gives up a kept bar once the theme or the shown content no longer fits it.
TEST_F(HeaderTest, AWidthSwingBringsBackEachWidthsBarInItsForm) {
    start(1280);
    auto theme = [](vondi::Brightness brightness) {
        return vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::cupertino, 1.0);
    };
    // A theme is provided before the first bar is built, so the later change to dark is a change
    // from a known state.
    vondi::provideAppTheme(*window, theme(vondi::Brightness::light));
    auto tabs = std::make_shared<engine::ui::TabController>(2);
    auto wide = loaded();
    wide.tabController = tabs;
    wide.tabs = {"One", "Two"};
    // Differs from the wide options in having no tabs. Each width passes the same options every
    // time, which is the condition for its bar to come back.
    const auto narrow = loaded();
    auto* bar = header(wide);
    settle();
    AssessmentHeaderChrome* wideBar = &bar->chrome();
    // Updates the header after the window really has the new width. A resize is carried out by the
    // loop, and an update before it would build the bar for the old width.
    auto swing = [&](int width, const AssessmentHeaderOptions& options) {
        window->resize(width, 720);
        ASSERT_TRUE(pumpUntil([&] {
            settle();
            return window->get_allocated_width() == width;
        }));
        bar->update(options);
        settle();
    };
    // Looks for the form inside the given bar and not in the window, since both bars may be in the
    // tree at once. Being mapped is what tells the visible one.
    auto shownForm = [](AssessmentHeaderChrome* chrome, const char* form) {
        auto* found = testing_support::findByName(*chrome, form);
        return found && found->get_mapped();
    };
    swing(600, narrow);
    AssessmentHeaderChrome* narrowBar = &bar->chrome();
    EXPECT_NE(narrowBar, wideBar);
    EXPECT_TRUE(shownForm(narrowBar, "header-chrome-mobile"));
    // Each bar keeps its place in the header: a bar moved on a swing has its whole tree restyled.
    auto place = [&](AssessmentHeaderChrome* chrome) {
        int position = -1;
        // Reads the child property that holds the order inside the header's box. The -1 stays if
        // nothing is written, and it can match neither bar's place.
        gtk_container_child_get(GTK_CONTAINER(bar->gobj()), GTK_WIDGET(chrome->gobj()), "position", &position, nullptr);
        return position;
    };
    const int widePlace = place(wideBar), narrowPlace = place(narrowBar);
    // Two rounds, because the first return to each width could still go right while the bars
    // change places; the second would show it.
    for (int round = 0; round < 2; ++round) {
        swing(1280, wide);
        EXPECT_EQ(place(wideBar), widePlace);
        EXPECT_EQ(place(narrowBar), narrowPlace);
        EXPECT_EQ(&bar->chrome(), wideBar);
        EXPECT_TRUE(shownForm(wideBar, "header-chrome-desktop"));
        EXPECT_FALSE(narrowBar->get_mapped());
        // The search through the whole window has to end at the wide bar's own tab.
        EXPECT_EQ(find("header-tab-1"), testing_support::findByName(*wideBar, "header-tab-1"));
        // Kept out of sight: no focus reaches it and the accessibility tree shows it as not showing.
        EXPECT_FALSE(atk_state_set_contains_state(narrowBar->get_accessible()->get_state_set()->gobj(), ATK_STATE_SHOWING));
        for (int step = 0; step < 30; ++step) {
            // Thirty steps of the Tab key's movement, each followed by a look at where the focus
            // is. No focus at all is accepted, as happens when the movement leaves the last
            // widget.
            window->child_focus(Gtk::DIR_TAB_FORWARD);
            Gtk::Widget* focus = window->get_focus();
            ASSERT_FALSE(focus && (focus == narrowBar || focus->is_ancestor(*narrowBar)));
        }
        swing(600, narrow);
        EXPECT_EQ(&bar->chrome(), narrowBar);
        EXPECT_TRUE(shownForm(narrowBar, "header-chrome-mobile"));
        EXPECT_FALSE(wideBar->get_mapped());
    }
    // A new theme: the kept bar of the old colours does not come back.
    auto wideGone = std::make_shared<bool>(false);
    engine::Subscription watchWide = engine::ui::onWidgetDestroy(*wideBar, [wideGone] { *wideGone = true; });
    vondi::provideAppTheme(*window, theme(vondi::Brightness::dark));
    settle();
    swing(1280, wide);
    EXPECT_TRUE(*wideGone);
    EXPECT_TRUE(shownForm(&bar->chrome(), "header-chrome-desktop"));
    // Something new at one width: the other width's bar goes, so nothing hidden shows what no longer holds.
    auto processing = wide;
    processing.isProcessing = true;
    // The options differ from the kept ones in isProcessing, so a new bar is built and the narrow
    // one is dropped with the old wide one. The count of 1 covers hidden bars too.
    bar->update(processing);
    settle();
    EXPECT_EQ(testing_support::findAllByName(*window, "header-chrome").size(), 1u);
}

// The bar is kept across updates that show the same, so it follows the theme itself.
TEST_F(HeaderTest, ANewThemeBuildsTheBarInItsColours) {
    start(1280);
    auto theme = [](vondi::Brightness brightness) {
        return vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::cupertino, 1.0);
    };
    vondi::provideAppTheme(*window, theme(vondi::Brightness::light));
    auto* bar = header(loaded());
    settle();
    Gtk::Widget* light = &bar->chrome();
    bar->update(loaded());
    settle();
    EXPECT_EQ(&bar->chrome(), light);

    const vondi::AppThemeData dark = theme(vondi::Brightness::dark);
    vondi::provideAppTheme(*window, dark);
    settle();
    EXPECT_NE(&bar->chrome(), light);
    // Compares with the dark theme's own colour, not with a written value, so the check holds if
    // the palette changes.
    EXPECT_EQ(vondi::appThemeOf(bar->chrome()).colorScheme.surface, dark.colorScheme.surface);
}

// Thirteen tabs beside the actions at 1280 px: the row is wider than its room, so arrows at its
// ends say more tabs follow and bring them into sight, and a tab chosen elsewhere is scrolled to.
TEST_F(HeaderTest, ATabRowWiderThanItsRoomScrollsByItsArrowsAndToTheChosenTab) {
    start(1280);
    const std::vector<std::string> labels{"Details",  "Todos",   "Material List", "Labour",   "Measure",
                                          "Files",    "Team",    "Memory",        "Reports",  "Summary",
                                          "Project",  "Quote Requests",           "Customer Quotes"};
    auto tabs = std::make_shared<engine::ui::TabController>(static_cast<int>(labels.size()));
    // Six buttons take up room beside the tabs. They narrow the stretch left for the row, so that
    // it has to scroll.
    std::vector<Gtk::Widget*> actions;
    for (int i = 0; i < 6; ++i) {
        auto* action = Gtk::manage(new Gtk::Button("Action " + std::to_string(i)));
        actions.push_back(action);
    }
    place(Gtk::manage(new AssessmentHeaderChrome(
        root->ref(), {.onBack = [] {}, .tabController = tabs, .tabs = labels, .actions = actions, .toolbarHeight = 48})));
    settle();
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(find("header-tab-bar"));
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_hadjustment();
    // The page size stays 0 until the row has been laid out, and the sizes compared below would
    // mean nothing before that.
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_page_size() > 0; }));
    settle();
    ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "the row fits: the case shows nothing";
    // Wholly in sight: the tab's span inside the visible stretch of the row.
    auto inSight = [&](int index) {
        Gtk::Widget* tab = find("header-tab-" + std::to_string(index));
        int x = 0, y = 0;
        tab->translate_coordinates(*tab->get_parent(), 0, 0, x, y);
        const double value = adjustment->get_value();
        return x >= value - 0.5 && x + tab->get_allocated_width() <= value + adjustment->get_page_size() + 0.5;
    };
    // The tab's span in the row and the visible stretch, for a failure's message.
    auto where = [&](int index) {
        Gtk::Widget* tab = find("header-tab-" + std::to_string(index));
        int x = 0, y = 0;
        tab->translate_coordinates(*tab->get_parent(), 0, 0, x, y);
        return "tab " + std::to_string(x) + "+" + std::to_string(tab->get_allocated_width()) + ", view " +
               std::to_string(adjustment->get_value()) + "+" + std::to_string(adjustment->get_page_size()) + " of " +
               std::to_string(adjustment->get_upper());
    };
    EXPECT_FALSE(inSight(12));
    Gtk::Widget* forward = find("header-tabs-forward");
    Gtk::Widget* back = find("header-tabs-back");
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(forward->get_mapped());
    EXPECT_TRUE(forward->get_sensitive());
    EXPECT_FALSE(back->get_sensitive()) << "at the start";

    // Presses until the arrow turns insensitive, which marks the end of the row. The bound of 10
    // keeps an arrow that never does so from looping forever; the checks below then fail.
    for (int i = 0; i < 10 && forward->get_sensitive(); ++i) {
        tap("header-tabs-forward");
        settle();
    }
    EXPECT_TRUE(inSight(12)) << "the arrows reach the last tab";
    EXPECT_FALSE(forward->get_sensitive()) << "at the end";
    EXPECT_TRUE(back->get_sensitive());
    tap("header-tabs-back");
    settle();
    // The upper bound less the page size is the furthest the row can scroll, so a smaller value
    // shows that the back arrow moved it.
    EXPECT_LT(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size());

    // Chosen from elsewhere: the last tab, then the first, each comes into sight.
    for (int index : {12, 0}) {
        // The row stands one press back from its end here. The last tab needs a scroll forward and
        // the first one all the way back, so both directions are covered.
        SCOPED_TRACE(index);
        tabs->animateTo(index);
        // The change of tab is animated on the test's clock, which moves when it is told to. One
        // second brings it past its end.
        clock->advance(engine::seconds(1));
        settle();
        // The scroll lands with the next layout, which a loaded machine can take a few turns to reach.
        EXPECT_TRUE(pumpUntil([&] { return inSight(index); })) << where(index);
    }
}

// Builds the chrome directly with a part in each slot, without AssessmentHeader between, and holds
// one check for both forms. The tests below differ in width and top inset alone.
class ChromeTest : public HeaderTest {
protected:
    // The expected form is written next to the width instead of worked out from it, so the border
    // is stated by the tests themselves.
    struct Case {
        int width;
        bool mobile;
        int topInset = 0;
    };
    // Measures the bar, then uses it: the part below must start where the bar ends, the tabs must
    // move in the wide form, and the back button must call back exactly once in either.
    void check(const Case& c) {
        start(c.width);
        auto tabs = std::make_shared<engine::ui::TabController>(3);
        auto* leading = Gtk::manage(new Gtk::Label("chip"));
        leading->set_name("test-leading");
        auto* action = Gtk::manage(new Gtk::Button("act"));
        action->set_name("test-action");
        auto* bottom = Gtk::manage(new Gtk::Label("under"));
        bottom->set_name("test-bottom");
        int backs = 0;
        auto* chrome = place(Gtk::manage(new AssessmentHeaderChrome(
            root->ref(), {.onBack = [&] { ++backs; },
                          .tabController = tabs,
                          .tabs = {"Overview", "Line items", "Files"},
                          .leading = leading,
                          .actions = {action},
                          .bottom = bottom,
                          .toolbarHeight = 48,
                          .topInset = c.topInset})));
        settle();
        // The form is laid out on the next frame, which the loop may still be waiting for.
        auto* form = find(c.mobile ? "header-chrome-mobile-row" : "header-chrome-desktop");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(pumpUntil([&] {
            const auto at = form->get_allocation();
            // A position of -1, -1 with a size of 1 by 1 is what GTK reports for a widget not laid
            // out yet. Waiting for anything else keeps the heights below from being read too
            // early.
            return !(at.get_x() == -1 && at.get_y() == -1 && at.get_width() == 1 && at.get_height() == 1);
        }));
        EXPECT_EQ(chrome->isMobileForm(), c.mobile);
        auto* bottomShown = find("test-bottom");
        ASSERT_NE(bottomShown, nullptr);
        EXPECT_TRUE(bottomShown->is_visible());
        int bx = 0, by = 0;
        // Measured from the chrome's top edge, so the vertical value is the height of the bar with
        // its inset.
        bottomShown->translate_coordinates(*chrome, 0, 0, bx, by);
        Gtk::Widget* back = nullptr;
        // More than one back button may be in the tree, one for each form, so the visible one is
        // picked for the size check and the tap.
        for (auto* candidate : testing_support::findAllByName(*window, "header-back-button")) {
            if (candidate->is_visible()) back = candidate;
        }
        ASSERT_NE(back, nullptr);
        if (c.mobile) {
            auto* row = find("header-chrome-mobile-row");
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->get_allocated_height(), 44);
            // The row is 44 px whatever toolbarHeight says. With an inset of 24 the part below
            // starts at 68; counting the inset twice would give 92.
            EXPECT_EQ(by, 44 + c.topInset);
            EXPECT_NE(find("header-mobile-menu-button"), nullptr);
            EXPECT_GE(back->get_allocated_width(), 36);
            EXPECT_GE(back->get_allocated_height(), 36);
            EXPECT_FALSE(find("test-action")->is_visible());
        } else {
            auto* bar = find("header-chrome-desktop");
            // The inset pads the bar's top once: 48 px of bar under it.
            EXPECT_EQ(bar->get_allocated_height(), 48);
            // Here toolbarHeight sets the bar's 48 px, so an inset of 24 puts the part below at
            // 72.
            EXPECT_EQ(by, 48 + c.topInset);
            // The leading part stands in the same row as the actions and comes before them.
            EXPECT_EQ(childNames(find("header-chrome-actions")), (std::vector<std::string>{"test-leading", "test-action"}));
            EXPECT_TRUE(find("header-tab-indicator-0")->is_visible());
            EXPECT_FALSE(find("header-tab-indicator-1")->is_visible());
            tap("header-tab-2");
            // The tap starts the change and does not finish it. The index and the indicators are
            // read after the clock has moved past the animation.
            EXPECT_TRUE(tabs->indexIsChanging());
            clock->advance(engine::seconds(1));
            settle();
            EXPECT_EQ(tabs->index(), 2);
            EXPECT_TRUE(find("header-tab-indicator-2")->is_visible());
            EXPECT_FALSE(find("header-tab-indicator-0")->is_visible());
            EXPECT_EQ(back->get_tooltip_text(), "Back to Assessments");
        }
        testing_support::tap(*back);
        EXPECT_EQ(backs, 1);
    }
};

// The background and its shadow are the chrome's own stylesheet; both forms share them.
TEST_F(ChromeTest, NarrowerThan768IsTheMobileForm) { check({767, true}); }
// One pixel above the case before it, which makes 768 the first width of the desktop form.
TEST_F(ChromeTest, From768IsTheDesktopFormWithTabs) { check({768, false}); }
TEST_F(ChromeTest, TheTopInsetIsKeptClearOnceInTheMobileForm) { check({767, true, 24}); }
TEST_F(ChromeTest, TheTopInsetIsKeptClearOnceInTheDesktopForm) { check({768, false, 24}); }

// Builds the strip from records with and without a client, price lists and an inspection date. It
// checks which parts appear, then which day decides whether a list is valid.
TEST_F(HeaderTest, PricingBarShowsClientAndChipsJudgedOnTheInspectionDay) {
    start(1280);
    auto list = [](const std::string& id, const std::string& from) {
        return Json::object({{"id", id}, {"name", "List " + id}, {"priority", 1}, {"validFrom", from}});
    };
    // Writes the JSON a record is read from and leaves out the keys that do not apply, so absent
    // fields are tested and not empty ones. The creation date is there in every record.
    auto assessmentWith = [&](bool client, int lists, bool inspected) {
        Json json = Json::object({{"id", "a1"}, {"createdAt", "2026-01-05T09:00:00Z"}});
        if (inspected) json["dateInspected"] = "2026-03-10T09:00:00Z";
        if (client) json["client"] = Json::object({{"uid", "c1"}, {"name", "Acme <i>Roofing</i>"}});
        Json priceLists = Json::array();
        for (int i = 0; i < lists; ++i) priceLists.push_back(list("p" + std::to_string(i), "2026-02-01T00:00:00Z"));
        if (lists) json["priceLists"] = priceLists;
        return vondi::Assessment::fromJson(json);
    };
    struct Case {
        const char* what;
        vondi::AssessmentPtr assessment;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases{
        {"none", nullptr, {}},
        {"neither", assessmentWith(false, 0, true), {}},
        {"client only", assessmentWith(true, 0, true), {"pricing-bar-client"}},
        {"lists only", assessmentWith(false, 2, true), {"pricing-bar-chip-0", "pricing-bar-chip-1"}},
        {"both", assessmentWith(true, 2, true), {"pricing-bar-client", "pricing-bar-chip-0", "pricing-bar-chip-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* bar = place(Gtk::manage(new quillory::AssessmentClientPricingBar(c.assessment)));
        std::vector<std::string> items;
        // Collects the client and the chips in tree order, so the client has to come before the
        // chips. Other widgets of the strip are passed over by name.
        for (auto* widget : testing_support::widgetTree(*bar)) {
            const std::string name = widget->get_name();
            if (name == "pricing-bar-client" || name.rfind("pricing-bar-chip-", 0) == 0) items.push_back(name);
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(bar->isEmpty(), c.items.empty());
        // The angle brackets have to appear as typed: the name is shown as text and not read as
        // markup.
        if (find("pricing-bar-client")) EXPECT_EQ(text("pricing-bar-client-name"), "Acme <i>Roofing</i>");
        screen->remove(*bar);
        delete bar;
    }

    // A list valid from a day between creation and inspection is "not yet valid" only by the creation date.
    for (bool inspected : {true, false}) {
        SCOPED_TRACE(inspected);
        auto* bar = place(Gtk::manage(new quillory::AssessmentClientPricingBar(assessmentWith(false, 1, inspected))));
        auto* chip = find("pricing-bar-chip-0");
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(testing_support::findLabelByText(*chip, "Not yet valid") != nullptr, !inspected);
        // No remove control: the chip's face is its only button, and pressing it does nothing.
        int buttons = 0;
        // Each widget that is a button adds one. A second button inside the chip would be a
        // control for removing the list.
        for (auto* widget : testing_support::widgetTree(*chip)) buttons += dynamic_cast<Gtk::Button*>(widget) != nullptr;
        EXPECT_EQ(buttons, 1);
        for (auto* widget : testing_support::widgetTree(*chip)) {
            if (auto* button = dynamic_cast<Gtk::Button*>(widget)) testing_support::tap(*button);
        }
        settle();
        // A dialog would be the visible effect of a press, so an empty overlay shows that the chip
        // is there for reading.
        EXPECT_EQ(overlay->openDialogs(), 0u);
        screen->remove(*bar);
        delete bar;
    }
}

}  // namespace
}  // namespace assessment_views_testing
