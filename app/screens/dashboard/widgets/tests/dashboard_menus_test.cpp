// The "New" drop-down and the floating action menu against the fake backend:
// their entries, the busy state that outlives a rebuilt button, the dialogs
// and screens they open, and the floating menu's open and close runs.
#include "app/screens/dashboard/widgets/dashboard_fab_menu.h"
#include "app/screens/dashboard/widgets/new_menu_button.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/services/handlers/tests/creation_fixture.h"
#include "app/services/providers/route_providers.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <atk/atk.h>

using namespace quillory;
using namespace creation_testing;
using testing_support::pumpUntil;
using testing_support::tap;

namespace {

using Names = std::vector<std::string>;

// A colour property of widget as GTK draws it, without its alpha.
vondi::Argb drawnColour(Gtk::Widget& widget, const char* property) {
    GdkRGBA* rgba = nullptr;
    // GTK hands back a newly allocated copy of the colour, which has to be freed below. The
    // trailing nullptr ends the variable argument list.
    gtk_style_context_get(widget.get_style_context()->gobj(), gtk_widget_get_state_flags(widget.gobj()), property,
                          &rgba, nullptr);
    // No value reads as 0, the same as black, so a comparison with any other colour fails rather
    // than crashes.
    if (!rgba) return 0;
    // Channels run from 0 to 1 and are rounded to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    auto channel = [](double v) { return static_cast<vondi::Argb>(v * 255.0 + 0.5) & 0xFF; };
    const vondi::Argb rgb = (channel(rgba->red) << 16) | (channel(rgba->green) << 8) | channel(rgba->blue);
    gdk_rgba_free(rgba);
    return rgb;
}
// Drops the alpha byte so that a theme colour can be compared with drawnColour(): 0xFF102030
// becomes 0x102030.
vondi::Argb rgbOf(vondi::Argb colour) {
    return colour & 0xFFFFFF;
}

// Shared by the tests of both menus. created and failures record what the button's callbacks
// report, so a test can also show that neither was called.
class MenusTest : public CreationTest {
protected:
    Gtk::Box* page = nullptr;
    int created = 0;
    std::vector<std::string> failures;

    Gtk::Widget* dashboardPage() override {
        // Keeps hold of the page so that tests can pack widgets into it. The unchecked cast needs
        // the base class to go on returning a Gtk::Box.
        page = static_cast<Gtk::Box*>(CreationTest::dashboardPage());
        return page;
    }
    void SetUp() override {
        CreationTest::SetUp();
        signInAnn();
    }
    // Replaces the whole integrations state with one instance for each pair, so an id left out of
    // a later call is no longer connected. The pair {"x", true} becomes an enabled instance "x-1".
    void connect(std::vector<std::pair<std::string, bool>> instances) {
        vondi::IntegrationsState state;
        for (auto& [id, enabled] : instances) {
            state.integrations[id].push_back(vondi::IntegrationRegistry::build(
                id, vondi::integrationSettingsFromJson(
                        vondi::Json::object({{"instanceId", id + "-1"}, {"isEnabled", enabled}}), id)));
        }
        container->read(vondi::integrationsControllerProvider.notifier())->setState(state);
        testing_support::pumpUntilIdle();
    }
    // Style and icon size keep their defaults. With no creation passed, the button makes its own
    // holder.
    NewMenuButtonOptions buttonOptions(std::shared_ptr<NewMenuCreation> creation = nullptr) {
        return {.onCreated = [this] { ++created; },
                .onCreateFailed = [this](const std::string& text) { failures.push_back(text); },
                .creation = std::move(creation)};
    }
    NewMenuButton& addButton(NewMenuButtonOptions options) {
        auto* button = Gtk::manage(new NewMenuButton(scope->ref(), std::move(options)));
        page->pack_start(*button, false, false);
        button->show();
        // Lets pending work run before the button is handed back, so tests start from a settled
        // state.
        testing_support::pumpUntilIdle();
        return *button;
    }
    // Names come in child order, so comparing them checks the order of the entries as well. A
    // container that is not found gives an empty list.
    Names childNames(std::string_view container) {
        Names out;
        if (auto* box = dynamic_cast<Gtk::Container*>(find(container))) {
            for (Gtk::Widget* child : box->get_children()) out.push_back(child->get_name());
        }
        return out;
    }
    bool menuShown() { return shown("new_menu"); }
    void openMenu() {
        tap(named("new_menu_button"));
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(pumpUntil([&] { return menuShown(); }));
    }
};

TEST_F(MenusTest, TheNewMenuOffersTheImportsOfEnabledJobSystemsOnly) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, bool>> instances;
        Names entries;
    };
    // The imports are expected between the assessment and the recorder, and a system that is
    // connected but disabled must add no row.
    const std::vector<Case> cases = {
        {"nothing connected", {}, {"new_menu_new_assessment", "new_menu_voice_recording"}},
        {"Fergus enabled, Dizaredezed disabled",
         {{"fergus", true}, {"dizaredezed", false}},
         {"new_menu_new_assessment", "new_menu_import_fergus", "new_menu_voice_recording"}},
        {"all three",
         {{"fergus", true}, {"dizaredezed", true}, {"primeeco", true}},
         {"new_menu_new_assessment", "new_menu_import_fergus", "new_menu_import_dizaredezed",
          "new_menu_import_primeeco", "new_menu_voice_recording"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is set before the button exists, so this covers what a newly mounted button
        // learns, not a later change.
        connect(c.instances);
        showWindow();
        addButton(buttonOptions());
        EXPECT_EQ(static_cast<Gtk::Label&>(named("new_menu_button_label")).get_text(), "New");
        openMenu();
        EXPECT_EQ(childNames("new_menu"), c.entries);
        // Pressing the face again closes it.
        tap(named("new_menu_button"));
        EXPECT_TRUE(pumpUntil([&] { return !menuShown(); }));
        // Takes the old button down, so that in the next case the lookups by name find the new one
        // alone.
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(MenusTest, CreatingShowsSpinnersThatSurviveARebuiltButtonUntilTheDialogIsDismissed) {
    showWindow();
    // Held by the test, outside any button, as a page would hold it. This is what lets the busy
    // state pass from one button to the next.
    auto creation = std::make_shared<NewMenuCreation>(*page, scope->ref());
    // The page-action bar builds its action's widget anew on every change.
    PageAction action{.name = "new", .build = [&]() -> GtkWidget* {
                          // The builder hands out a bare GtkWidget; place() wraps it again and
                          // makes it managed, so that the page owns it.
                          return GTK_WIDGET((new NewMenuButton(scope->ref(), buttonOptions(creation)))->gobj());
                      }};
    auto place = [&] {
        // The old button is destroyed before the new one is built, so nothing but the shared
        // holder can carry the busy state over.
        for (Gtk::Widget* child : page->get_children()) page->remove(*child), delete child;
        auto* button = Gtk::manage(Glib::wrap(action.build()));
        page->pack_start(*button, false, false);
        button->show();
        testing_support::pumpUntilIdle();
    };
    place();
    EXPECT_TRUE(shown("new_menu_button_icon"));
    openMenu();
    tap(named("new_menu_new_assessment"));
    ASSERT_TRUE(waitForDialog());
    // newAssessment() closes the menu before it starts the creation, so the menu is gone by the
    // time the dialog is up.
    EXPECT_FALSE(menuShown());
    EXPECT_TRUE(creation->creating());
    EXPECT_TRUE(shown("new_menu_button_spinner"));
    EXPECT_EQ(find("new_menu_button_icon"), nullptr);

    // Rebuilt in mid-creation: the dialog must stay, since the task belongs to the holder, and the
    // new face must start with the spinner.
    place();
    EXPECT_TRUE(dialogOpen());
    EXPECT_TRUE(shown("new_menu_button_spinner"));
    // Pressing the face still opens the menu; its entry is busy and disabled.
    static_cast<Gtk::Button&>(named("new_menu_button")).clicked();
    ASSERT_TRUE(pumpUntil([&] { return find("new_menu") != nullptr; }));
    EXPECT_NE(find("new_menu_new_assessment_spinner"), nullptr);
    EXPECT_FALSE(named("new_menu_new_assessment").get_sensitive());
    // This second press finds the menu open and closes it. clicked() raises the signal on the
    // button itself, without going through tap().
    static_cast<Gtk::Button&>(named("new_menu_button")).clicked();
    testing_support::pumpUntilIdle();

    ASSERT_TRUE(closeDialog());
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(creation->creating());
    EXPECT_TRUE(shown("new_menu_button_icon"));
    EXPECT_EQ(find("new_menu_button_spinner"), nullptr);
    // Dismissing the dialog clears the busy state but counts neither as a success nor as a
    // failure.
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(failures.empty());

    // Created: no longer busy, and the dashboard hears of it.
    static_cast<Gtk::Button&>(named("new_menu_button")).clicked();
    ASSERT_TRUE(pumpUntil([&] { return find("new_menu_new_assessment") != nullptr; }));
    static_cast<Gtk::Button&>(named("new_menu_new_assessment")).clicked();
    ASSERT_TRUE(waitForDialog());
    ASSERT_TRUE(submitDialog());
    ASSERT_TRUE(pumpUntil([&] { return created == 1; }));
    // Needs no further wait: the success callback clears the flag before it calls onCreated.
    EXPECT_FALSE(creation->creating());
    // The space in the new record's id is percent-encoded in the path, so "new 1" appears as
    // "new%201".
    EXPECT_EQ(router->location(), "/assessments/new%201");
}

TEST_F(MenusTest, AFailureToStartTheHandlerReachesTheCallerWithItsText) {
    showWindow();
    auto* gone = new Gtk::Box();
    auto creation = std::make_shared<NewMenuCreation>(*gone, scope->ref());
    // The host is deleted before start(), so its handle yields null and run() throws before it
    // reaches the handler.
    delete gone;
    creation->start([this] { ++created; }, [this](const std::string& text) { failures.push_back(text); });
    // start() has set the flag already, so this waits for the task to end. run() clears the flag
    // and reports the failure without suspending in between, so the text is there once the wait is
    // over.
    ASSERT_TRUE(pumpUntil([&] { return !creation->creating(); }));
    // Exactly one report, made of the fixed prefix and the exception's text.
    EXPECT_EQ(failures, std::vector<std::string>{"Failed to create assessment: The page has gone"});
    EXPECT_EQ(created, 0);
}

TEST_F(MenusTest, TheOtherEntriesCloseTheMenuAndOpenTheImportOrTheRecorder) {
    connect({{"fergus", true}});
    showWindow();
    addButton(buttonOptions());
    openMenu();
    tap(named("new_menu_import_fergus"));
    ASSERT_TRUE(pumpUntil([&] { return find("fergus_import_dialog") != nullptr; }));
    EXPECT_FALSE(menuShown());
    EXPECT_EQ(static_cast<Gtk::Label&>(named("fergus_import_dialog_title")).get_text(), "Import from Fergus");
    tap(named("fergus_import_dialog_close"));
    // The dialog has to be gone before openMenu() taps the face again.
    ASSERT_TRUE(pumpUntil([&] { return find("fergus_import_dialog") == nullptr; }));

    openMenu();
    tap(named("new_menu_voice_recording"));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(router->location(), "/voice-recording");
    EXPECT_TRUE(shown("VoiceRecordingScreen"));
}

// --- the floating menu ---

class FabTest : public MenusTest {
protected:
    // record() adds to both lists at once, so entry i of openWhenCalled tells whether the menu was
    // open during calls[i].
    std::vector<std::string> calls;
    std::vector<bool> openWhenCalled;
    DashboardFabMenu* fab = nullptr;
    // Two layers of optional: the outer one is empty until the site visit callback has run, the
    // inner one is empty if the page closes without a result.
    std::optional<engine::Future<std::optional<InspectionRouteResult>>> siteVisit;

    void addFab() {
        fab = Gtk::manage(new DashboardFabMenu(scope->ref(), {.onVoiceRecording = [this] { record("voice"); },
                                                              .onSiteVisit =
                                                                  [this] {
                                                                      record("site visit");
                                                                      siteVisit = openInspectionScreen(*page, {});
                                                                  },
                                                              .onAssessmentCreated = [this] { record("created"); }}));
        page->pack_end(*fab, false, false);
        fab->show();
        testing_support::pumpUntilIdle();
    }
    void record(const std::string& what) {
        calls.push_back(what);
        // Read at the moment of the call, since the order of closing and calling could not be told
        // afterwards.
        openWhenCalled.push_back(fab->isOpen());
    }
    // Moves the animation on by the virtual clock, waiting for the frames that show it.
    void advance(int millis) {
        clock->advance(std::chrono::milliseconds(millis));
        // Taken after the clock has moved but before any frame is pumped, so it is still the value
        // last shown.
        const double before = fab->animationValue();
        // The result is ignored on purpose: if the value does not change, as when a run is already
        // at its end, this gives up after 500 ms and the test goes on.
        pumpUntil([&] { return fab->animationValue() != before; }, std::chrono::milliseconds(500));
        testing_support::pumpUntilIdle();
    }
    void openFully() {
        tap(named("dashboard_fab"));
        // Long enough for the whole opening run; the exact 1.0 below proves that it has finished.
        advance(250);
        ASSERT_EQ(fab->animationValue(), 1.0);
    }
};

TEST_F(FabTest, ItemsWithNothingConnectedAndTheirAccessibleLabels) {
    showWindow(600);
    addFab();
    // The items are not merely hidden while the menu is closed: they are not in the widget tree.
    EXPECT_EQ(find("dashboard_fab_items"), nullptr);
    openFully();
    EXPECT_DOUBLE_EQ(fab->iconTurnDegrees(), 45.0);
    EXPECT_EQ(childNames("dashboard_fab_items"),
              (Names{"fab_item_new_assessment", "fab_item_new_site_visit", "fab_item_voice_recording"}));
    const std::vector<std::pair<std::string, std::string>> labels = {{"new_assessment", "New Assessment"},
                                                                     {"new_site_visit", "New Site Visit"},
                                                                     {"voice_recording", "Voice Recording"}};
    for (const auto& [key, label] : labels) {
        SCOPED_TRACE(key);
        // Each entry has a chip and a small button that do the same. The chip carries the name,
        // and the button is marked redundant and left unnamed, so assistive technology need not
        // announce the entry twice.
        AtkObject* chip = gtk_widget_get_accessible(named("fab_item_" + key + "_chip").gobj());
        EXPECT_EQ(std::string(atk_object_get_name(chip)), label);
        AtkObject* small = gtk_widget_get_accessible(named("fab_item_" + key + "_button").gobj());
        EXPECT_EQ(atk_object_get_role(small), ATK_ROLE_REDUNDANT_OBJECT);
        const char* name = atk_object_get_name(small);
        // ATK may give null or an empty string for a missing name; both pass.
        EXPECT_TRUE(!name || !*name);
        EXPECT_FALSE(named("fab_item_" + key + "_button").get_can_focus());
    }
    // The menu is still open here, so the new imports must appear without closing it, between the
    // assessment and the site visit.
    connect({{"fergus", true}, {"primeeco", true}});
    EXPECT_EQ(childNames("dashboard_fab_items"),
              (Names{"fab_item_new_assessment", "fab_item_import_fergus", "fab_item_import_primeeco",
                     "fab_item_new_site_visit", "fab_item_voice_recording"}));
}

TEST_F(FabTest, TwoQuickPressesCloseItAgainAndTheItemsLeaveAfterTheReverseRun) {
    showWindow(600);
    addFab();
    tap(named("dashboard_fab"));
    // Stops the opening partway, so that the next press has to reverse a run still in progress.
    advance(50);
    const double halfway = fab->animationValue();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    tap(named("dashboard_fab"));
    // isOpen() turns false at the press, while the items stay until the reverse run has ended.
    EXPECT_FALSE(fab->isOpen());
    EXPECT_NE(find("dashboard_fab_items"), nullptr);
    // A small step back: the value must fall from where it stood, not jump to either end, and the
    // items must still be there.
    advance(20);
    EXPECT_LT(fab->animationValue(), halfway);
    EXPECT_NE(find("dashboard_fab_items"), nullptr);
    // More than the rest of the way back, so the value reaches 0 and the items are taken out.
    advance(200);
    ASSERT_TRUE(pumpUntil([&] { return find("dashboard_fab_items") == nullptr; }));
    EXPECT_EQ(fab->animationValue(), 0.0);
    EXPECT_DOUBLE_EQ(fab->iconTurnDegrees(), 0.0);
}

TEST_F(FabTest, AnItemClosesTheMenuFirstAndTheSiteVisitPageCompletesWithNone) {
    // The site visit needs this route, which the other tests do without. The part after the colon
    // matches any record id.
    showWindow(600, {engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage}});
    addFab();
    openFully();
    tap(named("fab_item_voice_recording_button"));
    // The first choice closed the menu, so it is opened again. One entry is pressed on its button
    // and the other on its chip, which covers both ways in.
    openFully();
    tap(named("fab_item_new_site_visit_chip"));
    EXPECT_EQ(calls, (Names{"voice", "site visit"}));
    // False both times: the menu counts as closed before the callback runs.
    EXPECT_EQ(openWhenCalled, (std::vector<bool>{false, false}));
    ASSERT_TRUE(siteVisit);
    ASSERT_TRUE(pumpUntil([&] { return shown("InspectionScreen"); }));
    // A new visit: no record, no assessment, no entry to open.
    auto* screen = dynamic_cast<quillory::InspectionScreen*>(find("InspectionScreen"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->target(), quillory::InspectionTarget{});
    EXPECT_FALSE(screen->entryId());
    // The future stays pending for as long as the page is open.
    EXPECT_FALSE(siteVisit->isDone());
    EXPECT_TRUE(router->pop());
    ASSERT_TRUE(pumpUntil([&] { return siteVisit->isDone(); }));
    // Popped without a result, the page completes the future with an empty optional rather than
    // leaving it waiting.
    EXPECT_FALSE(siteVisit->value().has_value());
    EXPECT_EQ(find("InspectionScreen"), nullptr);
}

TEST_F(FabTest, NewAssessmentRunsTheHandlerAndTellsTheDashboard) {
    showWindow(600);
    addFab();
    openFully();
    tap(named("fab_item_new_assessment_chip"));
    // Checked straight after the press, before the dialog is waited for: closing does not depend
    // on how the creation ends.
    EXPECT_FALSE(fab->isOpen());
    ASSERT_TRUE(waitForDialog());
    ASSERT_TRUE(submitDialog());
    // Compares the whole list, so any other callback, or a second "created", would fail the wait.
    ASSERT_TRUE(pumpUntil([&] { return calls == Names{"created"}; }));
    EXPECT_EQ(router->location(), "/assessments/new%201");
}

TEST_F(FabTest, GoingWhileTheAnimationRunsLeavesGtkNothingToComplainOf) {
    showWindow(600);
    addFab();
    tap(named("dashboard_fab"));
    advance(50);
    // If the run had already ended, the rest of the test would prove nothing.
    ASSERT_LT(fab->animationValue(), 1.0);
    int criticals = 0;
    // Receives critical messages and warnings of the "Gtk" log domain, but counts the critical
    // ones alone. The lambda captures nothing, so it can serve as a C callback; the counter comes
    // in through the user data pointer.
    const guint handler = g_log_set_handler(
        "Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags level, const gchar*, gpointer count) {
            if (level & G_LOG_LEVEL_CRITICAL) ++*static_cast<int*>(count);
        },
        &criticals);
    window.reset();
    // Gives frames or timers left over from the animation a chance to run against the destroyed
    // widgets while the handler still listens.
    testing_support::pumpUntilIdle();
    // Removed before the test ends, since the handler holds a pointer to the local counter.
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(criticals, 0);
}

// Both menus are built before they have a place: they take the colours of
// the theme they are shown under, and follow it when it changes.
TEST_F(FabTest, TheMenusTakeTheColoursOfTheThemeTheyAreShownUnder) {
    showWindow(600);
    const vondi::AppThemeData dark = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, true, 1);
    const vondi::AppThemeData light = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    // With equal primaries, a button that never changed its colours would pass as well.
    ASSERT_NE(rgbOf(dark.colorScheme.primary), rgbOf(light.colorScheme.primary));
    auto creation = std::make_shared<NewMenuCreation>(*page, scope->ref());
    for (const vondi::AppThemeData* theme : {&dark, &light}) {
        SCOPED_TRACE(theme->brightness == vondi::Brightness::dark ? "dark" : "light");
        vondi::provideAppTheme(*toasts, *theme);
        testing_support::pumpUntilIdle();
        // The widgets are built in the dark round only. The light round keeps them, with the
        // floating menu still open, so it checks that they follow a change of theme.
        if (!fab) {
            addButton(buttonOptions(creation));
            addFab();
            openFully();
        }
        const auto& scheme = theme->colorScheme;
        EXPECT_EQ(drawnColour(named("new_menu_button"), "background-color"), rgbOf(scheme.primary));
        EXPECT_EQ(drawnColour(named("new_menu_button"), "color"), rgbOf(scheme.onPrimary));
        EXPECT_EQ(drawnColour(named("dashboard_fab"), "background-color"), rgbOf(scheme.primaryContainer));
        EXPECT_EQ(drawnColour(named("fab_item_new_assessment_chip"), "background-color"), rgbOf(scheme.surface));
        EXPECT_EQ(drawnColour(named("fab_item_new_assessment_chip"), "color"), rgbOf(scheme.onSurface));
        EXPECT_EQ(drawnColour(named("fab_item_new_assessment_button"), "background-color"), rgbOf(scheme.primary));
        EXPECT_EQ(drawnColour(named("fab_item_new_assessment_button"), "color"), rgbOf(scheme.onPrimary));
    }
}

}  // namespace
