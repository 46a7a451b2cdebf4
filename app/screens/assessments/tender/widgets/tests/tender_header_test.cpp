/*
 * Builds the tender header and its status chip in a GTK test window, then checks which controls
 * and menu entries the inputs produce and which callbacks a choice reaches. Each test starts at a
 * window width, 1280 for the desktop bar and 600 for the mobile menu, fills a set of header
 * options, places the header and looks widgets up by name. Callbacks only raise counters in the
 * fixture, and runs started from the run menu are recorded through a static hook. Tests that loop
 * over cases drop the placed widget at the end of each round, so the next lookup by name can't
 * find an old one.
 */
#include "app/screens/assessments/tender/widgets/tender_header.h"
#include "app/screens/assessments/tender/widgets/tender_status_chip.h"
#include "tender_kit_fixture.h"
#include "app/screens/assessments/widgets/assessment_header_chrome.h"
#include "engine/ui/tab_controller.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/document/doc_style.h"

namespace assessment_views_testing {
namespace {

using quillory::HeaderMenuEntry;
using quillory::TenderHeader;
using quillory::TenderHeaderOptions;
using quillory::TenderStatusChip;
using vondi::ProcessingStatus;

// Shared fixture: option builders that go from a bare loading header to one with every callback,
// plus counters showing which callback ran. The callbacks capture this fixture, so a header built
// from the options must not call them after the fixture is gone.
class TenderHeaderTest : public TenderKitTest {
protected:
    // GoogleTest makes a new fixture for each test, so these start at zero per test but not per
    // loop round. A loop that expects exactly one call in every round has to reset its counter
    // first.
    int refreshed = 0, ran = 0, retried = 0, reported = 0, projects = 0, edited = 0, snapshots = 0, cleared = 0;
    // One recorded call of the run hook. An empty prompt means the run was started without a
    // custom prompt, which is different from an empty string.
    struct MenuRun {
        std::string id;
        std::optional<std::string> category;
        std::optional<std::string> prompt;
    };
    std::vector<MenuRun> menuRuns;

    void SetUp() override {
        TenderKitTest::SetUp();
        // The hook is static and so shared by all headers. It captures this fixture, which is why
        // it has to be taken out again in TearDown: left in place, it would point at a destroyed
        // fixture when the next test runs.
        TenderHeader::setRunFromMenuForTesting(
            [this](const std::string& id, const std::optional<std::string>& category,
                   const std::optional<std::string>& prompt) { menuRuns.push_back({id, category, prompt}); });
    }
    void TearDown() override {
        TenderHeader::setRunFromMenuForTesting({});
        TenderKitTest::TearDown();
    }

    // Options for a header whose assessment has not arrived: no assessment and no run callback,
    // just back and refresh. Tests that need a run in this state set onRun themselves.
    TenderHeaderOptions loading() {
        return {.onBack = [] {}, .onRefresh = [this] { ++refreshed; }};
    }
    // Extends the loading options with an assessment parsed from JSON, so the status goes through
    // the same text form the model reads, such as "QUEUED". With nullopt the status key is left
    // out altogether instead of being written as null. The retry callback is set for every status,
    // so whether a retry shows depends on the status alone.
    TenderHeaderOptions loaded(std::optional<std::string> status) {
        auto options = loading();
        auto json = Json::object({{"id", "t1"}, {"name", "Tender <i>A</i>"}, {"category", "TENDER"}});
        if (status) json.insert("status", Json(*status));
        options.assessment = vondi::Assessment::fromJson(json);
        options.onRun = [this] { ++ran; };
        options.onRetryRun = [this] { ++retried; };
        return options;
    }
    // Adds the five optional callbacks in place. The desktop and mobile cases list the snapshots,
    // project, report and edit controls only when these are set, so this is what switches them on.
    void everyAction(TenderHeaderOptions& o) {
        o.onGenerateReport = [this] { ++reported; };
        o.onGenerateProject = [this] { ++projects; };
        o.onEditAssessment = [this] { ++edited; };
        o.onShowSnapshots = [this] { ++snapshots; };
        o.onClearChat = [this] { ++cleared; };
    }
    // The header is managed, so its container owns it and the returned pointer is valid only until
    // the header is dropped. Layout runs before returning because callers measure widths and
    // positions straight away.
    TenderHeader* header(TenderHeaderOptions options) {
        auto* bar = place(Gtk::manage(new TenderHeader(root->ref(), std::move(options))));
        layout();
        return bar;
    }
    // The visible controls at the desktop bar's end, by name.
    std::vector<std::string> desktopControls() {
        // Keeps the child order, so comparing with an expected list checks the order as well as
        // the presence of the controls. Hidden children are skipped, and a missing actions box
        // gives an empty list, not a crash.
        std::vector<std::string> names;
        auto* actions = dynamic_cast<Gtk::Container*>(find("header-chrome-actions"));
        if (!actions) return names;
        for (auto* child : actions->get_children()) {
            if (child->get_visible()) names.push_back(child->get_name());
        }
        return names;
    }
};

TEST_F(TenderHeaderTest, StatusChipByStatus) {
    start(1280);
    // The expected tints come from the theme, so every case runs once per brightness, with the
    // theme applied before the chip is built.
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        const auto theme = themeOf(brightness);
        useTheme(brightness);
        struct Case {
            std::optional<ProcessingStatus> status;
            bool retryGiven;
            bool empty;
            bool spinner;
            std::string label;
            vondi::Argb tint;  // of the frame's fill at 10 %; 0 for a transparent frame
            bool retry;
        };
        const auto amber = vondi::semanticColors(theme).warning;
        const auto error = theme.colorScheme.error;
        // Three outcomes are told apart here: nothing at all (no status, not started, succeeded),
        // a spinner (in progress), or a frame. Errored appears twice to show that the retry needs
        // both the status and a callback. Cancelled is not empty: it has a frame with no text and
        // transparent colours.
        const std::vector<Case> cases{
            {std::nullopt, true, true, false, "", 0, false},
            {ProcessingStatus::notStarted, true, true, false, "", 0, false},
            {ProcessingStatus::succeeded, true, true, false, "", 0, false},
            {ProcessingStatus::inProgress, true, false, true, "", 0, false},
            {ProcessingStatus::queued, true, false, false, "Queued", amber, false},
            {ProcessingStatus::errored, false, false, false, "Failed", error, false},
            {ProcessingStatus::errored, true, false, false, "Failed", error, true},
            {ProcessingStatus::cancelled, true, false, false, "", 0, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.status ? std::string(c.status->name()) + (c.retryGiven ? " with retry" : "") : "none");
            // Errored with retry is tapped once per brightness, so without this reset the dark
            // round would count 2.
            retried = 0;
            // An empty function stands for "no retry offered"; the chip has to tell it apart from
            // a callback that can be called.
            auto* chip = place(Gtk::manage(new TenderStatusChip(c.status, c.retryGiven ? std::function<void()>([this] { ++retried; })
                                                                                     : std::function<void()>())));
            layout();
            EXPECT_EQ(chip->get_children().empty(), c.empty);
            int minimum = 0, natural = 0;
            // A chip with nothing to show must ask for no width, or it would leave a hole in the
            // row it sits in.
            chip->get_preferred_width(minimum, natural);
            if (c.empty) EXPECT_EQ(natural, 0);
            auto* spinner = find("tender_status_spinner");
            EXPECT_EQ(spinner != nullptr, c.spinner);
            if (spinner) {
                EXPECT_EQ(spinner->get_tooltip_text(), "Processing");
                // The word is carried by the tooltip alone; no label with it may appear beside the
                // spinner.
                EXPECT_EQ(testing_support::findLabelByText(*chip, "Processing"), nullptr);
            }
            auto* frame = dynamic_cast<vondi::DocBox*>(find("tender_status_frame"));
            // Frame and spinner exclude each other, and an empty chip has neither.
            EXPECT_EQ(frame != nullptr, !c.empty && !c.spinner);
            if (frame) {
                EXPECT_EQ(text("tender_status_label"), c.label);
                // The same tint gives both colours: amber at 0.1 for the fill and at 0.3 for the
                // border when queued. A tint of 0 selects full transparency for both.
                EXPECT_EQ(frame->look().fill, c.tint ? vondi::withOpacity(c.tint, 0.1) : vondi::kTransparent);
                EXPECT_EQ(frame->look().border, c.tint ? vondi::withOpacity(c.tint, 0.3) : vondi::kTransparent);
                // The invisible chip still takes its room.
                EXPECT_GT(frame->get_allocated_width(), 10);
                EXPECT_GT(frame->get_allocated_height(), 12);
            }
            EXPECT_EQ(find("tender_status_retry") != nullptr, c.retry);
            if (c.retry) {
                tap("tender_status_retry");
                EXPECT_EQ(retried, 1);
            }
            drop(chip);
        }
    }
}

TEST_F(TenderHeaderTest, WideFormControlsFollowTheInputs) {
    start(1280);
    signIn();
    struct Case {
        const char* what;
        std::function<TenderHeaderOptions()> options;
        std::vector<std::string> controls;
        std::string chip;  // "" for none
        bool dot;
        bool runEnabled;
    };
    // Returns a factory, not finished options, so each case builds its own when its turn comes.
    // Status and the edit function are captured by value because these parameters are gone once
    // the outer call returns.
    auto with = [this](std::optional<std::string> status, std::function<void(TenderHeaderOptions&)> more) {
        return [this, status, more] {
            auto o = loaded(status);
            more(o);
            return o;
        };
    };
    const std::vector<std::string> loadedControls{"tender_header_run_control", "tender_header_refresh_action",
                                                  "export-button"};
    // Takes the list by value, so putting the leading control in front leaves the shared
    // loadedControls unchanged.
    auto withChip = [&](std::vector<std::string> controls) {
        controls.insert(controls.begin(), "tender_header_leading");
        return controls;
    };
    // The queued case sets unscoped files and running together and expects no dot: a run in
    // progress hides it, while the idle case with the same files shows it. A succeeded assessment
    // gets no chip, hence no leading control. The last case gives every callback while a project
    // is being generated, so the project control is there but disabled.
    const std::vector<Case> cases{
        {"loading", [this] { return loading(); }, {"tender_header_refresh_action"}, "", false, true},
        {"queued", with("QUEUED", [](auto& o) { o.isRunning = true; o.hasUnscopedFiles = true; }),
         withChip(loadedControls), "Queued", false, false},
        {"idle with unscoped files", with("NOT_STARTED", [](auto& o) { o.hasUnscopedFiles = true; }), loadedControls, "",
         true, true},
        {"succeeded", with("SUCCEEDED", [](auto&) {}), loadedControls, "", false, true},
        {"failed", with("ERRORED", [](auto&) {}), withChip(loadedControls), "Failed", false, true},
        {"every action, generating",
         with("SUCCEEDED",
              [this](auto& o) {
                  everyAction(o);
                  o.isGeneratingProject = true;
              }),
         {"tender_header_run_control", "tender_header_report_action", "tender_header_project_action",
          "tender_header_edit_action", "tender_header_snapshots_action", "tender_header_refresh_action", "export-button"},
         "",
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* bar = header(c.options());
        EXPECT_EQ(desktopControls(), c.controls);
        EXPECT_EQ(find("tender_header_status_gap") != nullptr, !c.chip.empty());
        if (auto* gap = find("tender_header_status_gap")) {
            // The gap and the frame's spacing before the first action.
            int x = 0, y = 0, gapX = 0;
            // Both left edges are measured relative to the actions box, and only the horizontal
            // values are compared. The 12 covers the gap's own width plus the spacing after it: a
            // gap starting at 40 puts the run control at 52.
            gap->translate_coordinates(*find("header-chrome-actions"), 0, 0, gapX, y);
            find("tender_header_run_control")->translate_coordinates(*find("header-chrome-actions"), 0, 0, x, y);
            EXPECT_EQ(x - gapX, 12);
            EXPECT_EQ(text("tender_status_label"), c.chip);
        }
        EXPECT_EQ(find("tender_status_retry") != nullptr, c.chip == "Failed");
        EXPECT_EQ(find("tender_header_unscoped_dot") != nullptr, c.dot);
        if (auto* dot = find("tender_header_unscoped_dot")) EXPECT_EQ(dot->get_allocated_width(), 8);
        // The loading case has no run menu button, so its runEnabled value is not looked at.
        if (auto* run = find("run-menu-button")) EXPECT_EQ(run->get_sensitive(), c.runEnabled);
        const std::vector<std::pair<std::string, std::string>> tooltips{
            {"tender_header_report_action", "Generate Report"}, {"tender_header_project_action", "Generate project"},
            {"tender_header_edit_action", "Edit Assessment"},   {"tender_header_snapshots_action", "Snapshots"},
            {"tender_header_refresh_action", "Refresh"},        {"export-button", "Export"}};
        for (const auto& [name, tip] : tooltips) {
            // One table serves all cases; a control that a case leaves out is skipped here, since
            // its absence was already checked against the expected list.
            if (auto* control = find(name)) EXPECT_EQ(control->get_tooltip_text(), tip) << name;
        }
        if (auto* project = find("tender_header_project_action")) {
            EXPECT_FALSE(project->get_sensitive());
            EXPECT_NE(testing_support::findByName(*project, "tender_header_project_spinner"), nullptr);
        }
        refreshed = 0;
        tap("tender_header_refresh_action");
        EXPECT_EQ(refreshed, 1);
        drop(bar);
    }
}

// The assessment changing (a run's status, say) replaces the status and the actions but
// keeps the back button and the tabs: a press on a tab as the record changes still lands.
TEST_F(TenderHeaderTest, AnUpdateKeepsTheTabsAndReplacesTheActions) {
    start(1280);
    signIn();
    // Both sets of options share this controller, so the tab choice is held outside the header and
    // outlives the update. Its length of 3 matches the three tab labels.
    auto controller = std::make_shared<engine::ui::TabController>(3);
    const auto withTabs = [&](TenderHeaderOptions o) {
        o.tabController = controller;
        o.tabs = {"Takeoff", "Team", "Reports"};
        return o;
    };
    auto* bar = header(withTabs(loaded("NOT_STARTED")));
    // These pointers are kept to compare identity later: finding a widget of the same name after
    // the update would not show that it is the same widget.
    Gtk::Widget* tab = find("header-tab-2");
    Gtk::Widget* back = find("header-back-button");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(find("tender_header_leading"), nullptr);

    auto queued = withTabs(loaded("QUEUED"));
    queued.isRunning = true;
    bar->update(std::move(queued));
    layout();
    EXPECT_EQ(find("header-tab-2"), tab);
    EXPECT_EQ(find("header-back-button"), back);
    EXPECT_EQ(desktopControls(), (std::vector<std::string>{"tender_header_leading", "tender_header_run_control",
                                                           "tender_header_refresh_action", "export-button"}));
    // The click goes to the tab found before the update. Tab names count from zero, so
    // header-tab-2 is "Reports" and the controller must end at index 2.
    testing_support::click(*dynamic_cast<Gtk::Button*>(tab));
    EXPECT_EQ(controller->index(), 2);
}

TEST_F(TenderHeaderTest, ExportButtonTakesTheThemeAboveIt) {
    start(1280);
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        SCOPED_TRACE(brightness == vondi::Brightness::dark ? "dark" : "light");
        useTheme(brightness);
        auto o = loaded("SUCCEEDED");
        // Without a run callback the export button still has to be there, as the assertion below
        // requires.
        o.onRun = {};
        auto* bar = header(o);
        auto* button = dynamic_cast<Gtk::Button*>(find("export-button"));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->get_child(), nullptr);
        // The colour is read from the button's child, which draws the content, and both sides go
        // through Gdk::RGBA so that they are compared in the same text form.
        EXPECT_EQ(button->get_child()->get_style_context()->get_color().to_string(),
                  Gdk::RGBA(vondi::cssColor(themeOf(brightness).colorScheme.onSurface)).to_string());
        drop(bar);
    }
}

TEST_F(TenderHeaderTest, WideRunWithoutAnAssessmentIsAPlainButton) {
    start(1280);
    for (const bool running : {false, true}) {
        // With no assessment the run control is the plain tender_header_run button that calls
        // onRun directly, instead of the run-menu-button used once an assessment is loaded.
        auto o = loading();
        o.onRun = [this] { ++ran; };
        o.isRunning = running;
        auto* bar = header(o);
        auto* run = dynamic_cast<Gtk::Button*>(find("tender_header_run"));
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->get_tooltip_text(), "Run");
        EXPECT_EQ(run->get_sensitive(), !running);
        // Only the first round clicks, so ran needs no reset between rounds.
        if (!running) {
            testing_support::click(*run);
            EXPECT_EQ(ran, 1);
        }
        drop(bar);
    }
}

TEST_F(TenderHeaderTest, TheRunMenuOpensBelowTheTrigger) {
    start(1280);
    signIn();
    // Set before the header is built, so the reply is ready whenever the prompts are asked for.
    promptsReply = Reply::json(200, Json::object({{"customPrompts", Json::array({promptJson("p1", "Short", "Be brief")})}}));
    header(loaded("NOT_STARTED"));
    auto* trigger = find("run-menu-button");
    ASSERT_NE(trigger, nullptr);
    // The prompts load before the menu can offer them.
    settle();
    tap("run-menu-button");
    // A GTK widget that has not been allocated yet reports a width of 1, so being mapped is not
    // enough: the position is read only after a real size has been given.
    ASSERT_TRUE(pumpUntil([&] {
        auto* panel = find("overlay-menu-panel");
        return panel && panel->get_mapped() && panel->get_allocated_width() > 1;
    }));
    int tx = 0, ty = 0, px = 0, py = 0;
    trigger->translate_coordinates(*overlay, 0, 0, tx, ty);
    find("overlay-menu-panel")->translate_coordinates(*overlay, 0, 0, px, py);
    // Both positions are relative to the overlay. The panel starts 49 pixels below the trigger's
    // bottom edge: a trigger at 10 that is 30 tall puts the panel at 89.
    EXPECT_EQ(py, ty + trigger->get_allocated_height() + 45 + 4);
}

TEST_F(TenderHeaderTest, MobileMenuItemsFollowTheInputs) {
    start(600);
    struct Case {
        const char* what;
        std::function<TenderHeaderOptions()> options;
        // value:enabled[:height]
        std::vector<std::string> entries;
    };
    auto loadedWith = [this](std::optional<std::string> status, std::function<void(TenderHeaderOptions&)> more) {
        return [this, status, more] {
            auto o = loaded(status);
            more(o);
            return o;
        };
    };
    // The status entry is disabled and always followed by a divider, and both appear only for the
    // failed and queued cases. "project_programme:0:56" reads as disabled and 56 high, because a
    // project is being generated. Clearing the chat is listed as soon as its callback exists, but
    // stays disabled until canClearChat is set.
    const std::vector<Case> cases{
        {"loading", [this] { return loading(); }, {"refresh:1"}},
        {"succeeded, every action",
         loadedWith("SUCCEEDED", [this](auto& o) { everyAction(o); }),
         {"run:1", "snapshots:1", "project_programme:1:56", "refresh:1", "export:1", "report:1", "edit:1",
          "clear_chat:0"}},
        {"failed, generating, chat clearable",
         loadedWith("ERRORED",
                    [this](auto& o) {
                        everyAction(o);
                        o.isGeneratingProject = true;
                        o.canClearChat = true;
                    }),
         {"status:0", "divider", "run:1", "snapshots:1", "project_programme:0:56", "refresh:1", "export:1", "report:1",
          "edit:1", "clear_chat:1"}},
        {"queued and running", loadedWith("QUEUED", [](auto& o) { o.isRunning = true; }),
         {"status:0", "divider", "run:0", "refresh:1", "export:1"}},
        {"not started", loadedWith("NOT_STARTED", [](auto&) {}), {"run:1", "refresh:1", "export:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* bar = header(c.options());
        // A fatal check, since the entries below describe only the narrow form.
        ASSERT_TRUE(bar->chrome().isMobileForm());
        std::vector<std::string> got;
        for (const HeaderMenuEntry& entry : bar->mobilePopupItems()) {
            if (entry.isDivider) {
                got.push_back("divider");
                continue;
            }
            std::string item = entry.value + ":" + (entry.enabled ? "1" : "0");
            // The height is written only when it differs from 48, which keeps the expected lists
            // short.
            if (entry.height != 48) item += ":" + std::to_string(entry.height);
            got.push_back(item);
        }
        EXPECT_EQ(got, c.entries);
        // The menu as shown: the chip without its retry, the labels as given.
        tap("header-mobile-menu-button");
        // Refresh is in every case's list, so its appearance is a sign that the menu is up
        // whatever the inputs are.
        ASSERT_TRUE(pumpUntil([&] { return find("header-menu-refresh") != nullptr; }));
        EXPECT_EQ(text("header-menu-label-refresh"), "Refresh");
        if (auto* status = find("header-menu-status")) {
            EXPECT_NE(testing_support::findByName(*status, "tender_status_frame"), nullptr);
            EXPECT_EQ(testing_support::findByName(*status, "tender_status_retry"), nullptr);
        }
        EXPECT_EQ(find("header-menu-status") != nullptr, c.entries.front() == "status:0");
        // The menu is closed and pending work settled before the header is dropped, so no menu
        // from this case is open when the next one looks up names.
        overlay->closeTop();
        settle();
        drop(bar);
    }
}

TEST_F(TenderHeaderTest, MobileRunItemIconShowsUnscopedFiles) {
    start(600);
    const auto theme = themeOf(vondi::Brightness::light);
    struct Case {
        bool running;
        bool unscoped;
        vondi::Argb ink;
    };
    const auto& scheme = theme.colorScheme;
    // Unscoped files turn the icon to the primary colour, but running wins over that: with both
    // set the icon is the normal ink at 0.4, the look of a disabled entry.
    for (const auto& c : std::vector<Case>{{false, false, scheme.onSurface},
                                           {false, true, scheme.primary},
                                           {true, true, vondi::withOpacity(scheme.onSurface, 0.4)}}) {
        auto o = loaded("NOT_STARTED");
        o.isRunning = c.running;
        o.hasUnscopedFiles = c.unscoped;
        auto* bar = header(o);
        for (const auto& entry : bar->mobilePopupItems()) {
            if (entry.value != "run") continue;
            // The entry's icon member builds a new widget on each call. This one is never put in a
            // container, so the test owns it and has to delete it.
            std::unique_ptr<Gtk::Widget> icon(entry.icon());
            EXPECT_EQ(icon->get_style_context()->get_color().to_string(),
                      Gdk::RGBA(vondi::cssColor(c.ink)).to_string());
        }
        drop(bar);
    }
}

TEST_F(TenderHeaderTest, MobileChoicesRunTheirActions) {
    start(600);
    auto o = loaded("SUCCEEDED");
    everyAction(o);
    auto* bar = header(o);
    // Values are handed over directly, without opening the menu. Clearing the chat runs here
    // though canClearChat is not set, because that flag governs the entry's enabled state.
    // "unknown" must be ignored: had it fallen through to another action, one of the counts below
    // would be 2.
    for (const char* value : {"snapshots", "project_programme", "report", "edit", "clear_chat", "refresh", "unknown"}) {
        bar->onMobilePopupSelected(value);
    }
    EXPECT_EQ(std::vector<int>({snapshots, projects, reported, edited, cleared, refreshed}),
              std::vector<int>({1, 1, 1, 1, 1, 1}));
    // Run with an assessment starts the run itself, without a prompt, and opens no menu.
    bar->onMobilePopupSelected("run");
    settle();
    // Fatal, because the next lines read the first element.
    ASSERT_EQ(menuRuns.size(), 1u);
    EXPECT_EQ(menuRuns[0].id, "t1");
    EXPECT_EQ(menuRuns[0].category, std::optional<std::string>("TENDER"));
    EXPECT_EQ(menuRuns[0].prompt, std::nullopt);
    // The loaded options do carry an onRun, but with an assessment present the run goes through
    // the hook and leaves it uncalled.
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(find("overlay-menu-panel"), nullptr);
    // Export opens the export dialog for the assessment.
    bar->onMobilePopupSelected("export");
    EXPECT_TRUE(pumpUntil([&] { return find("export-dialog") != nullptr; }));
    // The dialog has to be gone here, as the last check of this test expects to find none.
    overlay->closeTop();
    settle();
    drop(bar);

    // While loading, run is the screen's own and export does nothing.
    auto l = loading();
    l.onRun = [this] { ++ran; };
    bar = header(l);
    bar->onMobilePopupSelected("run");
    bar->onMobilePopupSelected("export");
    settle();
    // The counter was still 0 before this header, so 1 comes from its own onRun, and the unchanged
    // menuRuns size shows that the hook was not used a second time.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(menuRuns.size(), 1u);
    EXPECT_EQ(find("export-dialog"), nullptr);
}

}  // namespace
}  // namespace assessment_views_testing
