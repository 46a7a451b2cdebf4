// The footer's utility actions: the ticket check behind "My Tickets" and the
// wiki button over the URL launcher.
#include "app/core/navigation/global_utility_actions.h"
#include "app/services/providers/ticket_providers.h"
#include "app/core/navigation/tests/chrome_fixture.h"
#include "testing/shots_folder.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/config/config.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/date_time.h"

#include <cstdlib>

namespace quillory::navigation_testing {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class UtilityActionsTest : public ChromeTest {};

TEST_F(UtilityActionsTest, TicketsButtonOnlyWhenTheCheckFindsAProject) {
    // The button needs a successful reply that also says a project was found; a negative answer
    // and a server error both leave it hidden. The first reply is delayed by 5 s so that the
    // loading state can be seen.
    const struct {
        Reply reply;
        bool shown;
    } cases[] = {
        {Reply::json(200, Json::object({{"projectFound", true}})).after(5s), true},
        {Reply::json(200, Json::object({{"projectFound", false}})), false},
        {Reply::json(500, Json::object({{"error", "down"}})), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // A new container for each case, so the result of the previous check cannot carry over.
        // Signing in has to follow it, since the check runs for a signed-in user.
        restartWith({});
        signInAnn();
        ticketsReply = c.reply;
        // Requests from earlier cases stay in the record. Counting first lets the later check
        // prove that this case sent one of its own.
        const std::size_t before = requests("GET", "/go-api/tickets").size();
        show("/dashboard");
        EXPECT_FALSE(shown("global_utility_tickets")) << "hidden while the check runs";
        // A late reply, and a 500 is retried on the virtual clock before the check fails.
        for (int i = 0; i < 50 && read(ticketProjectFoundProvider).isLoading(); ++i) settle(1s);
        ASSERT_FALSE(read(ticketProjectFoundProvider).isLoading());
        EXPECT_EQ(shown("global_utility_tickets"), c.shown);
        const auto sent = requests("GET", "/go-api/tickets");
        ASSERT_GT(sent.size(), before);
        EXPECT_EQ(sent.back().path, "/go-api/tickets");
        EXPECT_EQ(sent.back().rawQuery, "");
        // A missing header becomes an empty string, which fails the expectation instead of
        // throwing.
        EXPECT_TRUE(sent.back().header("Authorization").value_or("").starts_with("Bearer "));
        // In the other cases the button is hidden, so there is nothing to press.
        if (c.shown) {
            EXPECT_EQ(named("global_utility_tickets").get_tooltip_text(), "My Tickets");
            testing_support::click(static_cast<Gtk::Button&>(named("global_utility_tickets")));
            testing_support::pumpUntilIdle();
            EXPECT_EQ(location(), "/tickets");
        }
    }
}

// The chrome is up before anyone signs in (the sign-in still loading at
// start): it checks nothing then, and checks for the user who signs in.
TEST_F(UtilityActionsTest, TicketsButtonShownWhileSignedOutFollowsTheUserWhoSignsIn) {
    ticketsReply = Reply::json(200, Json::object({{"projectFound", true}}));
    show("/dashboard");
    EXPECT_FALSE(shown("global_utility_tickets"));
    // No request at all may go out while signed out, not merely one whose answer is ignored.
    EXPECT_TRUE(requests("GET", "/go-api/tickets").empty());

    signInAnn();
    // Nothing is shown again or restarted after the sign-in: the chrome already on screen has to
    // react by itself.
    for (int i = 0; i < 50 && !shown("global_utility_tickets"); ++i) settle(1s);
    EXPECT_TRUE(shown("global_utility_tickets"));
    // Exactly one, since a 200 is not retried. A second request would mean that redrawing the
    // chrome repeats the check.
    EXPECT_EQ(requests("GET", "/go-api/tickets").size(), 1u);
}

TEST_F(UtilityActionsTest, NotificationBellOpensTheListAsAPopover) {
    show("/dashboard");
    // Searched inside the utility row's slot because the app bar's bell for narrow windows has the
    // same widget name.
    Gtk::Widget* bell = findByName(named("global_utility_notifications_slot"), "system_notification_menu_button");
    ASSERT_TRUE(bell);
    EXPECT_EQ(bell->get_tooltip_text(), "Notifications");
    // The row's buttons share one fixed size.
    EXPECT_EQ(bell->get_allocated_width(), 32);
    EXPECT_EQ(bell->get_allocated_height(), 32);
    EXPECT_EQ(named("global_utility_wiki").get_allocated_height(), 32);
    testing_support::click(static_cast<Gtk::Button&>(*bell));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(findByName(*window, "system_notifications_popover"));
    // The same menu button can open either form. The wide window's utility row must use the
    // popover, while the app bar asks for the dialog.
    EXPECT_FALSE(findByName(*window, "system_notifications_dialog"));
}

// Answers canLaunch as told and records what it launched.
class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // Read at each call, so a test can change the answer between two presses.
    bool launchable = true;
    std::vector<std::string> asked;
    std::vector<std::string> launched;

    engine::Future<bool> launch(std::string url) override {
        // Recorded before the result is returned, and the launch then reports success without
        // opening anything.
        launched.push_back(url);
        return engine::makeReadyFuture(true);
    }
    engine::Future<bool> canLaunch(std::string url) override {
        asked.push_back(url);
        return engine::makeReadyFuture(launchable);
    }
};

TEST_F(UtilityActionsTest, WikiOpensTheConfiguredAddressOnlyWhenThePlatformCan) {
    auto launcher = std::make_shared<RecordingLauncher>();
    // Installed through a static setter, so it has to be in place before the button is pressed.
    // The test keeps its own pointer to read the records.
    url_launcher::UrlLauncherPlatform::setInstance(launcher);
    show("/dashboard");
    EXPECT_EQ(named("global_utility_wiki").get_tooltip_text(), "Wiki");

    launcher->launchable = false;
    testing_support::click(static_cast<Gtk::Button&>(named("global_utility_wiki")));
    testing_support::pumpUntilIdle();
    // The platform is asked exactly once, with the configured address, and a refusal ends there
    // without a launch.
    EXPECT_EQ(launcher->asked, std::vector<std::string>{vondi::Config::wikiUrl()});
    EXPECT_TRUE(launcher->launched.empty());

    launcher->launchable = true;
    testing_support::click(static_cast<Gtk::Button&>(named("global_utility_wiki")));
    testing_support::pumpUntilIdle();
    // One entry after two presses: the refused press was dropped and not kept for later.
    EXPECT_EQ(launcher->launched, std::vector<std::string>{vondi::Config::wikiUrl()});
}

}  // namespace
}  // namespace quillory::navigation_testing

namespace quillory::navigation_testing {
namespace {

// Screenshots, kept for review with QUILLORY_NOTIFICATION_SHOTS=<dir> (and QUILLORY_FONTS_DIR for the icon font).
// The list at 1280 px as the utility row's pop-over and at 599 px as the app bar's dialog: read and
// unread entries of every bar size.
TEST_F(UtilityActionsTest, NotificationListScreenshots) {
    const testing_support::ShotsFolder shots("QUILLORY_NOTIFICATION_SHOTS");
    // Both images are saved under this path, so without one the test stops before building
    // anything.
    ASSERT_FALSE(shots.path().empty());
    const std::string& dir = shots.path();
    if (const char* fonts = std::getenv("QUILLORY_FONTS_DIR")) vondi::registerIconFonts(fonts);
    // Taken once, so the ages, the display start and the server time in the replies all agree with
    // each other.
    const vondi::DateTime now = vondi::DateTime::nowUtc();
    // Every entry starts to display 30 days before now, well before the oldest creation age used
    // here, 9 days, so none of them lies in the future. The last argument becomes the action
    // address and may be empty.
    auto note = [&](const std::string& id, const std::string& type, const std::string& severity,
                    const std::string& barSize, const std::string& title, const std::string& message,
                    engine::Duration age, const std::string& extra) {
        return Json::object({{"id", id},
                             {"type", type},
                             {"status", "published"},
                             {"severity", severity},
                             {"barSize", barSize},
                             {"title", title},
                             {"message", message},
                             {"timezone", "UTC"},
                             {"blocksApp", false},
                             {"displayStartAt", now.subtract(std::chrono::hours(24 * 30)).toIso8601String()},
                             {"createdAt", now.subtract(age).toIso8601String()},
                             {"actionUrl", extra}});
    };
    const Json large = note("n-large", "maintenance", "critical", "large", "Scheduled maintenance",
                            "The service is offline on Sunday from 02:00 to 04:00. See status.quillory.test/plan.",
                            std::chrono::minutes(12), "https://status.quillory.test/plan");
    const Json medium = note("n-medium", "announcement", "warning", "medium", "New price lists",
                             "Supplier price lists now refresh every night.", std::chrono::hours(5),
                             "https://app.quillory.test/files?folder=prices");
    const Json small = note("n-small", "announcement", "info", "small", "Reports",
                            "Your March report is ready.", std::chrono::hours(24 * 3),
                            "https://app.quillory.test/reports/r1");
    const Json readSmall = note("n-read", "announcement", "info", "small", "Welcome",
                                "Thanks for trying the new dashboard.", std::chrono::hours(24 * 9), "");
    // Wraps a notification in one user's delivery, whose status is what tells read from unread.
    // The notification id is copied from the wrapped object, so the two cannot disagree.
    auto delivery = [](const std::string& id, const Json& notification, const std::string& status) {
        return Json::object({{"id", id},
                             {"notificationId", notification["id"]},
                             {"channel", "in_app"},
                             {"status", status},
                             {"notification", notification}});
    };
    // The list is fed from two endpoints: this one carries bare notifications, the next one
    // deliveries. Together they give a large, a medium and a small entry that are not marked read,
    // and a large and a small one that are.
    const Json active = Json::object({{"serverTime", now.toIso8601String()},
                                      {"notifications", Json::array({large, small})}});
    const Json mine = Json::object(
        {{"notifications", Json::array({delivery("d-medium", medium, "delivered"),
                                         delivery("d-read-large", note("n-read-large", "maintenance", "warning",
                                                                       "large", "Maintenance finished",
                                                                       "Everything is back to normal.",
                                                                       std::chrono::hours(24 * 8), ""),
                                                  "read"),
                                         delivery("d-read", readSmall, "read")})}});
    // Both replies are registered before the sign-in and the refresh, so whichever loads first
    // already gets this data.
    backend.on("GET", "/go-api/notifications/active", Reply::json(200, active));
    backend.on("GET", "/go-api/notifications/me", Reply::json(200, mine));
    signInAnn();
    auto refreshed = container->read(vondi::systemNotificationControllerProvider.notifier())->refresh();
    // The list has finished loading before any window is captured, so the images do not show it
    // halfway.
    waitFor([&] { return refreshed.isDone(); });

    show("/dashboard");
    testing_support::click(static_cast<Gtk::Button&>(
        *findByName(named("global_utility_notifications_slot"), "system_notification_menu_button")));
    // The condition is never true, so this pumps for the full 500 ms and gives the popover time to
    // open and draw.
    testing_support::pumpUntil([] { return false; }, 500ms);
    // Copies pixels from the window itself, so whatever is drawn in it at this moment is what gets
    // saved.
    Gdk::Pixbuf::create(window->get_window(), 0, 0, 1280, 720)->save(dir + "/popover_1280.png", "png");

    // At 599 px the layout is the narrow one: the bell now sits in the app bar's slot and opens
    // the dialog, which is why the next lookup uses another slot name.
    show("/dashboard", 599);
    testing_support::click(static_cast<Gtk::Button&>(
        *findByName(named("system_notification_menu_button_slot"), "system_notification_menu_button")));
    testing_support::pumpUntil([] { return false; }, 500ms);
    Gdk::Pixbuf::create(window->get_window(), 0, 0, 599, 720)->save(dir + "/dialog_599.png", "png");
}

}  // namespace
}  // namespace quillory::navigation_testing

