// The drawer of narrow windows: header, destinations, module sections and
// the account entries, against a loopback backend and a scripted identity.
#include "engine/ui/widget_signals.h"
#include "app/core/navigation/mobile_navigation_menu.h"

#include "app/core/navigation/navigation_items.h"
#include "app/services/providers/calibration_provider.h"
#include "app/services/providers/ticket_providers.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/shots_folder.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::findByType;
using testing_support::findLabelByText;
using testing_support::pumpUntilIdle;
using vondi::Json;
using vondi::session_testing::SessionTest;

// What the backend answers to the ticket-project check.
enum class TicketCheck { found, notFound, failed, pending };

// Puts the drawer in a shell frame next to the pages and stands in for the shell's close action.
// Tests sign in, call show, click entries by name and then check closes, events, the router and
// the overlay. The backend's ticket answer and the fate of the closed drawer are switched through
// ticketCheck and destroyOnClose.
class DrawerTest : public SessionTest {
protected:
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    engine::ui::ToastLayer* toasts = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    // Set by the shell builder while show runs, and null once closeDrawer or a test has taken the
    // drawer out. Helpers that search from it need it set.
    Gtk::Widget* drawer = nullptr;
    int closes = 0;
    bool destroyOnClose = false;
    // Shared so that a launcher installed for the whole process can write to the same list and
    // still hold it validly if it outlives the test.
    std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
    TicketCheck ticketCheck = TicketCheck::found;

    void SetUp() override {
        // Skipping returns at once, before the session is set up. TearDown still runs, which is
        // why it checks container first.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        SessionTest::SetUp();
        // Replaces the container the session fixture made with one that carries the calibration
        // override, so each test starts the way a later restartRun leaves things.
        restartRun();
        backend.on("GET", "/go-api/tickets", [this](const testing_support::LoggedRequest&) {
            // The answer is picked when a request arrives, so changing ticketCheck during a test
            // affects the next check and not one already answered.
            switch (ticketCheck) {
                case TicketCheck::found: return testing_support::Reply::json(200, Json::object({{"projectFound", true}}));
                case TicketCheck::notFound:
                    return testing_support::Reply::json(200, Json::object({{"projectFound", false}}));
                case TicketCheck::failed: return testing_support::Reply::json(500, Json::object({{"error", "down"}}));
                case TicketCheck::pending: break;
            }
            // Reached for the pending case: the request stays open, which holds the check in its
            // loading state for as long as the test needs.
            return testing_support::Reply::never();
        });
    }

    void TearDown() override {
        // The window goes before the session because its widgets listen to providers in the
        // container.
        closeWindow();
        if (container) SessionTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
    }

    // A new run whose calibration has not been started, so the dot shows.
    void restartRun() {
        // The old run ends before the new container becomes the global one. An open window must be
        // closed beforehand, since its scope refers to the old container.
        endRun();
        auto options = vondi::sessionContainerOptions();
        options.overrides.push_back(quillory::calibrationStageProvider.overrideWithValue(
            quillory::CalibrationStage::notStarted));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
    }

    void closeWindow() {
        // Widgets go first, as they were built with the router and scope released below. The pump
        // in between lets queued work run while both still exist. The drawer, overlay and toasts
        // pointers are set again by the next show and should not be used before it.
        window.reset();
        pumpUntilIdle();
        router.reset();
        scope.reset();
    }

    // The shell's close action; with destroyOnClose the drawer goes away as it closes.
    void closeDrawer() {
        // Counted and recorded before the drawer is touched, so a test sees the close even when
        // the drawer leaves in the same call.
        ++closes;
        events->push_back("close");
        if (!destroyOnClose || !drawer) return;
        // The member is cleared before the removal, so nothing that runs during it can find the
        // drawer through the fixture.
        Gtk::Widget* gone = std::exchange(drawer, nullptr);
        gone->get_parent()->remove(*gone);
    }

    // A user the backend knows by e-mail, with these names, signed in.
    void signInWith(std::optional<std::string> firstName, std::optional<std::string> lastName,
                    const std::string& email = "ann@example.com") {
        Json user = Json::object({{"id", "u-ann"}, {"email", email}});
        // A name that was not given is left out of the record altogether, which is how the header
        // tests get a user without names.
        if (firstName) user["firstName"] = *firstName;
        if (lastName) user["lastName"] = *lastName;
        // The backend must know the user before the sign-in below asks for it.
        knownUsers[email] = user;
        signIn(account("cognito-ann", email));
    }

    static engine::Route page(const std::string& path) {
        // The path is captured by value because the router calls the builder long after this
        // function has returned.
        return engine::Route{.path = path, .builder = [path](const engine::PageContext&) -> Gtk::Widget* {
                                 auto* label = Gtk::manage(new Gtk::Label("page " + path));
                                 label->show();
                                 return label;
                             }};
    }

    // The drawer beside the shell's navigator, as the shell holds it; "/login" covers the shell.
    void show(const std::string& location, int width = 600, int height = 1000) {
        // Builds on the current container, so any restartRun has to come before. Tests that show a
        // second window call closeWindow first, which takes down the old widgets while their scope
        // still exists.
        scope = std::make_unique<engine::ListenerScope>(*container);
        engine::RouterConfig config;
        config.initialLocation = location;
        config.routes = {
            page("/login"),
            engine::ShellRoute{
                .builder = [this](const engine::ShellContext& context) -> Gtk::Widget* {
                    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
                    // The close action goes through the fixture, so every close the drawer asks
                    // for ends up in closes and events.
                    drawer = quillory::makeMobileNavigationMenu(scope->ref(), [this] { closeDrawer(); });
                    frame->pack_start(*drawer, Gtk::PACK_SHRINK);
                    frame->pack_start(context.navigator, Gtk::PACK_EXPAND_WIDGET);
                    frame->show();
                    return frame;
                },
                .navigatorKey = std::make_shared<engine::NavigatorKey>("drawer_test_shell"),
                .routes = {page("/dashboard"), page("/ovrin/projects/:projectId"), page("/contacts"),
                           page("/settings/email"), page("/settings/profile"), page("/settings"), page("/tickets"),
                           page("/reports")}},
        };
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        overlay->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        toasts->setContent(*overlay);
        window->add(*toasts);
        window->show_all();
        pumpUntilIdle();
    }

    // Lets the ticket check finish (retries run on the virtual clock); its failure is expected in some cases.
    void settleTicketCheck() {
        (void)failureOf(container->read(quillory::ticketProjectFoundProvider.future()));
        pumpUntilIdle();
    }

    // The cast gives null for a missing widget as well as for one that is no button, so both end
    // in the exception with the name. A hidden entry is still found; visibility is for the caller
    // to check.
    Gtk::Button& entry(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(findByName(*window, name));
        if (!button) throw std::logic_error("no drawer entry " + name);
        return *button;
    }

    // The texts of the shown entries, top to bottom.
    std::vector<std::string> shownEntries() {
        std::vector<std::string> texts;
        for (Gtk::Widget* widget : testing_support::widgetTree(*findByName(*window, "mobile_navigation_entries"))) {
            auto* button = dynamic_cast<Gtk::Button*>(widget);
            // Entries hidden at the moment, such as My Tickets without a project, are left out
            // here, whereas entry still finds them.
            if (!button || !button->is_visible()) continue;
            for (Gtk::Widget* inner : testing_support::widgetTree(*button)) {
                auto* label = dynamic_cast<Gtk::Label*>(inner);
                // A hidden part of a row (an unread count of 0) is no text of it.
                bool shown = label != nullptr;
                // Climbs from the label to its button and stops at the first hidden widget. For
                // anything but a label shown starts false, so the loop does not run and the null
                // label is not used.
                for (Gtk::Widget* w = label; shown && w && w != button; w = w->get_parent()) shown = w->is_visible();
                if (shown) texts.push_back(label->get_text());
            }
        }
        return texts;
    }

    // Gives the names of the buttons that carry the "selected" style class, in tree order. The
    // list is empty when no entry matches the location, and two entries selected at once would
    // both appear.
    std::vector<std::string> selectedEntries() {
        std::vector<std::string> texts;
        for (Gtk::Widget* widget : testing_support::widgetTree(*drawer)) {
            auto* button = dynamic_cast<Gtk::Button*>(widget);
            if (!button || !button->get_style_context()->has_class("selected")) continue;
            texts.push_back(button->get_name());
        }
        return texts;
    }

    std::string labelText(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*drawer, name));
        return label ? std::string(label->get_text()) : "<none>";
    }

    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        // The cast is unchecked and relies on the name "toast-text" being given to labels only.
        for (auto* w : findAllByName(*toasts, "toast-text")) out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
};

TEST_F(DrawerTest, LocationSelectsItsDestinationAndShowsModuleSectionsInsideTheModule) {
    signInWith("Ann", "Lee");
    show("/dashboard");
    // My Tickets shows only after the check has found a project, and the "/tickets" case needs
    // that entry in place.
    settleTicketCheck();
    // The settings pages show the difference between entries: "/settings/email" is a destination
    // of its own, while "/settings/profile" selects nothing although the drawer has a profile
    // entry. The reports case adds a query, which must not stop the match.
    const struct {
        const char* location;
        std::vector<std::string> selected;
        bool module;
    } cases[] = {
        {"/ovrin/projects/x", {"mobile_navigation_item_/ovrin/projects"}, true},
        {"/dashboard", {"mobile_navigation_item_/dashboard"}, false},
        {"/settings/email", {"mobile_navigation_item_/settings/email"}, false},
        {"/settings/profile", {}, false},
        {"/tickets", {"mobile_navigation_tickets"}, false},
        {"/reports?view=all", {"mobile_navigation_item_/reports"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // All cases run in one window, so each also proves that the selection and the module part
        // of the case before were taken back.
        router->go(c.location);
        pumpUntilIdle();
        EXPECT_EQ(selectedEntries(), c.selected);
        Gtk::Widget* module = findByName(*drawer, "mobile_navigation_module");
        ASSERT_TRUE(module);
        EXPECT_EQ(module->is_visible(), c.module);
        // The section labels are checked only inside the module; elsewhere it is enough that their
        // container is hidden.
        if (!c.module) continue;
        EXPECT_EQ(labelText("ovrin_nav_sections_heading"), "OVRIN");
        EXPECT_EQ(labelText("ovrin_nav_sections_uri"), c.location);
        EXPECT_EQ(labelText("mobile_navigation_caption"), "QUILLORY");
    }
    // A new module location replaces the section list, and the old one goes for good.
    bool oldListGone = false;
    // Watches the list built for the first module location. The label check below would also pass
    // if that list were only given a new text, so the flag is what proves it was destroyed.
    auto gone = engine::ui::onWidgetDestroy(*findByName(*drawer, "ovrin_nav_sections"), [&] { oldListGone = true; });
    router->go("/ovrin/projects/y");
    pumpUntilIdle();
    EXPECT_EQ(labelText("ovrin_nav_sections_uri"), "/ovrin/projects/y");
    EXPECT_TRUE(oldListGone);
}

TEST_F(DrawerTest, EntriesFollowTheDestinationsInOrder) {
    signInWith("Ann", "Lee");
    show("/dashboard");
    // Without a finished check My Tickets would be missing from the entries and the comparison
    // would depend on timing.
    settleTicketCheck();
    std::vector<std::string> expected;
    // Taken from the same function the app uses, so a new destination needs no change here. Only
    // the account entries after them are spelled out.
    for (const auto& item : quillory::globalNavigationItems()) expected.push_back(item.label);
    for (const char* text :
         {"My Tickets", "Wiki", "Notifications", "Profile Settings", "Settings", "Appearance", "Sign Out"}) {
        expected.push_back(text);
    }
    EXPECT_EQ(shownEntries(), expected);
    EXPECT_TRUE(findByName(*findByName(*drawer, "system_notification_drawer_tile_slot"), "system_notification_drawer_tile"));
    // The dot depends on the notStarted override from restartRun.
    EXPECT_TRUE(findByName(entry("mobile_navigation_settings"), "calibration_dot"));
}

TEST_F(DrawerTest, AppearanceClosesTheDrawerThenOpensTheMobileDialog) {
    signInWith("Ann", "Lee");
    show("/dashboard");
    testing_support::click(entry("mobile_navigation_appearance"));
    pumpUntilIdle();
    // The drawer stays in the frame here, as destroyOnClose is off; the count shows that closing
    // was asked for exactly once.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(overlay->openDialogs(), 1u);
    EXPECT_TRUE(findByName(*overlay, "mobile_appearance_dialog_card"));
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(DrawerTest, NotificationsClosesTheDrawerThenOpensTheDialogOverTheWindow) {
    signInWith("Ann", "Lee");
    // With the drawer gone at the moment it closes, the dialog can open only if the click handler
    // needs nothing more from the drawer's widgets.
    destroyOnClose = true;
    show("/dashboard");
    testing_support::click(entry("system_notification_drawer_tile"));
    pumpUntilIdle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(drawer, nullptr);
    // The dialog sits in the overlay layer, outside the drawer, and so outlives it.
    EXPECT_EQ(overlay->openDialogs(), 1u);
    Gtk::Widget* dialog = findByName(*overlay, "system_notifications_dialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(findLabelByText(*dialog, "No active notifications."));
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(DrawerTest, HeaderShowsNameEmailAndInitials) {
    const struct {
        std::optional<std::string> firstName, lastName;
        const char* name;
        const char* initials;
    } cases[] = {
        {std::nullopt, std::nullopt, "User", "U"},
        {"ann", std::nullopt, "ann", "A"},
        {"ann marie", "lee", "ann marie lee", "AL"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            // A signed-in user stays with the run, so every case after the first needs a new one.
            // The window closes first because it still uses the old container.
            closeWindow();
            restartRun();
        }
        first = false;
        signInWith(c.firstName, c.lastName);
        show("/dashboard");
        EXPECT_EQ(labelText("mobile_navigation_user_name"), c.name);
        EXPECT_EQ(labelText("mobile_navigation_user_email"), "ann@example.com");
        auto* initials = findByName(*drawer, "drawer_avatar_initials");
        ASSERT_TRUE(initials);
        EXPECT_TRUE(findLabelByText(*initials, c.initials));
    }
}

TEST_F(DrawerTest, StoredAvatarShowsTheInitialsWhileLoadingAndAfterFailing) {
    knownUsers["ann@example.com"] =
        Json::object({{"id", "u-ann"},
                      {"email", "ann@example.com"},
                      {"firstName", "Ann"},
                      {"lastName", "Lee"},
                      {"avatar", Json::object({{"id", "av-1"}, {"bucket", "avatars"}, {"key", "u-ann/face.png"}})}});
    signIn(account("cognito-ann", "ann@example.com"));
    show("/dashboard");
    // The widget's name ends in the avatar's id, "av-1", so finding it also shows that the stored
    // avatar was picked and not the plain initials.
    auto* avatar = dynamic_cast<vondi::CachedS3Image*>(findByName(*drawer, "drawer_avatar_av-1"));
    ASSERT_TRUE(avatar);
    // Checked straight after show, before the load has had time to end.
    EXPECT_FALSE(avatar->pictureShown());
    EXPECT_TRUE(findLabelByText(*avatar, "AL"));
    // The backend has no such object: the initials stay in its place.
    for (int i = 0; i < 200 && avatar->loading(); ++i) {
        testing_support::pumpUntil([&] { return !avatar->loading(); }, std::chrono::milliseconds(20));
        clock->advanceToNextTimer();
    }
    // Tells running out of rounds apart from a real failure, which the next check expects.
    ASSERT_FALSE(avatar->loading());
    EXPECT_TRUE(avatar->error());
    EXPECT_TRUE(findLabelByText(*avatar, "AL"));
}

TEST_F(DrawerTest, SignedOutHeaderShowsUser) {
    show("/dashboard");
    EXPECT_EQ(labelText("mobile_navigation_user_name"), "User");
    EXPECT_EQ(labelText("mobile_navigation_user_email"), "");
    EXPECT_TRUE(findLabelByText(*findByName(*drawer, "drawer_avatar_initials"), "U"));
}

TEST_F(DrawerTest, MyTicketsOnlyOnceTheCheckFoundAProject) {
    const struct {
        TicketCheck check;
        bool shown;
    } cases[] = {
        {TicketCheck::found, true},
        {TicketCheck::notFound, false},
        {TicketCheck::failed, false},
        {TicketCheck::pending, false},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.check));
        if (!first) {
            closeWindow();
            restartRun();
        }
        first = false;
        // Set before show, because the check may start as soon as the drawer is built.
        ticketCheck = c.check;
        signInWith("Ann", "Lee");
        show("/dashboard");
        if (c.check == TicketCheck::pending) {
            // The future of a pending check never completes, so settleTicketCheck would not
            // return. Waiting for an open request at the backend proves instead that the check is
            // under way.
            ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() > 0; }));
        } else {
            settleTicketCheck();
        }
        // The entry must exist in all four cases, since entry throws otherwise; only its
        // visibility changes.
        EXPECT_EQ(entry("mobile_navigation_tickets").is_visible(), c.shown);
    }
}

TEST_F(DrawerTest, MyTicketsLeavesWhileTheCheckRunsAgain) {
    signInWith("Ann", "Lee");
    show("/dashboard");
    settleTicketCheck();
    ASSERT_TRUE(entry("mobile_navigation_tickets").is_visible());
    // Changed before the invalidation, so that the new request is the one left open.
    ticketCheck = TicketCheck::pending;
    container->invalidate(quillory::ticketProjectFoundProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() > 0; }));
    // The earlier answer was positive, yet the entry hides while the new one is awaited: an old
    // result does not count during a reload.
    EXPECT_FALSE(entry("mobile_navigation_tickets").is_visible());
}

TEST_F(DrawerTest, DestinationsGoThenCloseTheDrawer) {
    signInWith("Ann", "Lee");
    show("/dashboard");
    const struct {
        const char* entry;
        const char* location;
    } cases[] = {
        {"mobile_navigation_item_/contacts", "/contacts"},
        {"mobile_navigation_profile", "/settings/profile"},
        {"mobile_navigation_settings", "/settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The drawer stays in place between rounds, so one window serves all cases and the count
        // has to start again for each.
        closes = 0;
        testing_support::click(entry(c.entry));
        pumpUntilIdle();
        EXPECT_EQ(router->location(), c.location);
        EXPECT_EQ(closes, 1);
    }
}

// Records the wiki's launch in one list with the drawer's closing.
class OrderedLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // Takes a share of the test's list, so launches and closes land in one sequence whose order
    // can be compared.
    explicit OrderedLauncher(std::shared_ptr<std::vector<std::string>> events) : events_(std::move(events)) {}
    engine::Future<bool> launch(std::string url) override {
        events_->push_back("launch " + url);
        // Completes at once, so the launch is recorded during the call and no real browser is
        // involved.
        return engine::makeReadyFuture(true);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }

private:
    std::shared_ptr<std::vector<std::string>> events_;
};

TEST_F(DrawerTest, WikiOpensTheHelpWikiAfterTheDrawerClosedAndWentAway) {
    auto settings = vondi::Config::deploymentSettings();
    // Works on a copy of the current settings and changes the address alone, leaving the other
    // values as they were.
    settings.wikiUrl = "https://wiki.example.test/help";
    vondi::Config::setDeploymentSettings(settings);
    url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<OrderedLauncher>(events));
    signInWith("Ann", "Lee");
    // The launch has to happen although the drawer has already left the window, so it cannot
    // depend on the drawer's widgets.
    destroyOnClose = true;
    show("/dashboard");
    testing_support::click(entry("mobile_navigation_wiki"));
    // Waits for both events before comparing, since the launch may come in a later turn of the
    // loop than the close.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return events->size() == 2; }));
    EXPECT_EQ(*events, (std::vector<std::string>{"close", "launch https://wiki.example.test/help"}));
    EXPECT_FALSE(drawer);
}

TEST_F(DrawerTest, SignOutClosesTheDrawerAndLandsOnLogin) {
    signInWith("Ann", "Lee");
    destroyOnClose = true;
    show("/dashboard");
    testing_support::click(entry("mobile_navigation_sign_out"));
    // The location changes only after the sign-out has run its course, so the checks below see the
    // final state.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return router->location() == "/login"; }));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(identity->signOuts, 1);
    // A sign-out that succeeds says nothing; a toast here would mean the failure path was taken.
    EXPECT_TRUE(toastTexts().empty());
}

// The drawer can go (closed, or the window widened) while the sign-out is on
// its way: the sign-out still finishes, and nothing of the drawer runs after.
TEST_F(DrawerTest, SignOutFinishesWhenTheDrawerGoesMidway) {
    signInWith("Ann", "Lee");
    show("/dashboard");
    // The drawer goes in the turn of the click, before the sign-out ends.
    entry("mobile_navigation_sign_out").signal_clicked().connect([this] {
        Gtk::Widget* gone = std::exchange(drawer, nullptr);
        gone->get_parent()->remove(*gone);
        delete gone;
    });
    testing_support::click(entry("mobile_navigation_sign_out"));
    // Waits on the identity because neither the close count nor the location will change in this
    // test.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return identity->signOuts == 1; }));
    pumpUntilIdle();
    // Closing and going to "/login" are the drawer's own follow-up steps. With the drawer gone
    // they must not run, so the count stays at 0 and the location where it was, although the user
    // is signed out.
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(DrawerTest, FailedSignOutClosesTheDrawerAndSaysWhy) {
    signInWith("Ann", "Lee");
    destroyOnClose = true;
    show("/dashboard");
    // Set only after the sign-in, right before the click, so that the sign-out is the step that
    // fails.
    identity->removeFails = true;
    testing_support::click(entry("mobile_navigation_sign_out"));
    // A failed sign-out never reaches "/login", so the close is what this test can wait for. The
    // pump after it gives the toast time to appear.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return closes > 0; }));
    pumpUntilIdle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(router->location(), "/dashboard");
    // The toast layer lies outside the drawer, so the message can be read after the drawer has
    // gone. It joins a fixed opening to the error's own text.
    EXPECT_EQ(toastTexts(),
              std::vector<std::string>{"Failed to sign out: StoreError: The credentials could not be removed"});
}

// Screenshots, kept for review with QUILLORY_DRAWER_SHOTS=<dir> (and QUILLORY_FONTS_DIR for the icon font).
TEST_F(DrawerTest, Screenshots) {
    const testing_support::ShotsFolder shots("QUILLORY_DRAWER_SHOTS");
    ASSERT_FALSE(shots.path().empty());
    const std::string& dir = shots.path();
    // Optional: without the folder the pictures are still taken, just without the icon font
    // registered here.
    if (const char* fonts = std::getenv("QUILLORY_FONTS_DIR")) vondi::registerIconFonts(fonts);
    signInWith("Ann", "Lee");
    for (const char* location : {"/dashboard", "/ovrin/projects/x"}) {
        show(location);
        settleTicketCheck();
        // Spends 300 ms of real time so that the window is fully drawn before its pixels are read.
        testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        const bool dashboard = std::string(location) == "/dashboard";
        // Copies the top left 600 x 720 pixels of a window that show opens 1000 high, so the lower
        // part is not in the picture.
        Gdk::Pixbuf::create(window->get_window(), 0, 0, 600, 720)
            ->save(dir + (dashboard ? "/drawer_dashboard.png" : "/drawer_ovrin_project.png"), "png");
        if (dashboard) {
            // The account entries at the foot of the list.
            auto* scroller = findByType<Gtk::ScrolledWindow>(*drawer);
            auto adjustment = scroller->get_vadjustment();
            // The adjustment limits the value to its upper end less the page size, so asking for
            // the upper end scrolls exactly to the bottom.
            adjustment->set_value(adjustment->get_upper());
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
            Gdk::Pixbuf::create(window->get_window(), 0, 0, 600, 720)
                ->save(dir + "/drawer_dashboard_account_entries.png", "png");
        }
        // The next location opens its own window on the same run, so the sign-in above serves
        // both.
        closeWindow();
    }
}

}  // namespace
