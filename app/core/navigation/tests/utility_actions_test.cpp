// The footer's utility actions: the ticket check behind "My Tickets" and the
// wiki button over the URL launcher.
#include "app/core/navigation/global_utility_actions.h"
#include "app/services/providers/ticket_providers.h"
#include "app/core/navigation/tests/chrome_fixture.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/config/config.h"

namespace quillory::navigation_testing {
namespace {

class UtilityActionsTest : public ChromeTest {};

TEST_F(UtilityActionsTest, TicketsButtonOnlyWhenTheCheckFindsAProject) {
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
        restartWith({});
        signInAnn();
        ticketsReply = c.reply;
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
        EXPECT_TRUE(sent.back().header("Authorization").value_or("").starts_with("Bearer "));
        if (c.shown) {
            EXPECT_EQ(named("global_utility_tickets").get_tooltip_text(), "My Tickets");
            testing_support::click(static_cast<Gtk::Button&>(named("global_utility_tickets")));
            testing_support::pumpUntilIdle();
            EXPECT_EQ(location(), "/tickets");
        }
    }
}

TEST_F(UtilityActionsTest, NotificationBellOpensTheListAsAPopover) {
    show("/dashboard");
    Gtk::Widget* bell = findByName(named("global_utility_notifications_slot"), "system_notification_menu_button");
    ASSERT_TRUE(bell);
    EXPECT_EQ(bell->get_tooltip_text(), "Notifications");
    testing_support::click(static_cast<Gtk::Button&>(*bell));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(findByName(*window, "system_notifications_popover"));
    EXPECT_FALSE(findByName(*window, "system_notifications_dialog"));
}

// Answers canLaunch as told and records what it launched.
class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    bool launchable = true;
    std::vector<std::string> asked;
    std::vector<std::string> launched;

    engine::Future<bool> launch(std::string url) override {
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
    url_launcher::UrlLauncherPlatform::setInstance(launcher);
    show("/dashboard");
    EXPECT_EQ(named("global_utility_wiki").get_tooltip_text(), "Wiki");

    launcher->launchable = false;
    testing_support::click(static_cast<Gtk::Button&>(named("global_utility_wiki")));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher->asked, std::vector<std::string>{vondi::Config::wikiUrl()});
    EXPECT_TRUE(launcher->launched.empty());

    launcher->launchable = true;
    testing_support::click(static_cast<Gtk::Button&>(named("global_utility_wiki")));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher->launched, std::vector<std::string>{vondi::Config::wikiUrl()});
}

}  // namespace
}  // namespace quillory::navigation_testing
