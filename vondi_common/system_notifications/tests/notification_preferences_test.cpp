/*
 * Checks how notification preferences are parsed, shown and saved. The first test parses JSON
 * directly; the others drive the controller from the container against scripted backend replies
 * and compare its state with the requests sent. A save is followed through its three stages: the
 * switch changes at once, one source is sent, and the reply either replaces the list or restores
 * the old value.
 */
#include "vondi_common/system_notifications/notification_preferences.h"
#include "vondi_common/system_notifications/tests/notification_fixture.h"

using namespace vondi;
using namespace vondi::notification_testing;

namespace {

constexpr const char* kPath = "/go-api/notifications/preferences";
// Irregular on purpose: an unknown channel and a number among the channels, null for a description
// and for a channel list, and a string and a number where switches belong.
constexpr const char* kSources =
    R"({"sources":[{"source":"ticket_replied","label":"Ticket replies","description":null,)"
    R"("channels":["in_app","email","fax",3],"inApp":true,"push":true,"email":true,"customized":false},)"
    R"({"source":"share_granted","label":"Shares","channels":null,"inApp":"true","push":1,"email":false}]})";

TEST(NotificationPreferenceSource, ReadsSwitchesAndChannels) {
    const Json sources = Json::parse(kSources);
    const auto replied = NotificationPreferenceSource::fromJson(sources["sources"][0]);
    EXPECT_EQ(replied.source, SystemNotificationSource::ticketReplied);
    EXPECT_EQ(replied.description, "");
    // "fax" and 3 are skipped without failing the rest of the list.
    EXPECT_EQ(replied.channels,
              (std::vector<SystemNotificationChannel>{SystemNotificationChannel::inApp, SystemNotificationChannel::email}));
    EXPECT_TRUE(replied.supportsEmail());
    EXPECT_FALSE(replied.supportsPush());
    // The push switch is on although push is not among the channels: the switch and the support
    // for it are read separately.
    EXPECT_TRUE(replied.inApp && replied.push && replied.email);

    const auto shares = NotificationPreferenceSource::fromJson(sources["sources"][1]);
    // Only real booleans turn a switch on, so the string "true" and the number 1 both read as off.
    EXPECT_FALSE(shares.inApp);
    EXPECT_FALSE(shares.push);
    EXPECT_TRUE(shares.channels.empty());

    const auto odd = NotificationPreferenceSource::fromJson(Json::parse(R"({"source":"brand_new","label":"X"})"));
    EXPECT_EQ(odd.source, SystemNotificationSource::unknown);
    EXPECT_EQ(odd.toJson().dump(), R"({"source":"","inApp":false,"push":false,"email":false})");
    // A missing source falls back to adminManual, while the unrecognised name above becomes
    // unknown.
    EXPECT_EQ(NotificationPreferenceSource::fromJson(Json::parse("{}")).source, SystemNotificationSource::adminManual);
    // Unlike a switch, a label of the wrong type is an error.
    EXPECT_THROW(NotificationPreferenceSource::fromJson(Json::parse(R"({"label":5})")), TypeError);
}

class NotificationPreferencesTest : public NotificationTest {
protected:
    std::shared_ptr<NotificationPreferencesController> controller() {
        return container->read(notificationPreferencesControllerProvider.notifier());
    }
    const NotificationPreferencesState& state() { return container->read(notificationPreferencesControllerProvider); }
    const NotificationPreferenceSource& replied() { return state().sources.at(0); }
    // Leaves out the GETs of load, so tests can count saves alone.
    std::vector<LoggedRequest> puts() const {
        std::vector<LoggedRequest> out;
        for (const auto& r : backend.requests()) {
            if (r.method == "PUT") out.push_back(r);
        }
        return out;
    }
};

TEST_F(NotificationPreferencesTest, SwitchSendsOneSourceAndRollsBackOnFailure) {
    backend.on("GET", kPath, Reply::text(200, kSources, "application/json"));
    // The first save is refused, the second is answered with a list of one source.
    backend.onSequence("PUT", kPath,
                       {Reply::json(400, Json::object({{"message", "nope"}})),
                        Reply::text(200, R"({"sources":[{"source":"ticket_replied","email":false}]})", "application/json")});
    runUntilComplete(controller()->load());
    ASSERT_EQ(state().sources.size(), 2u);
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(backend.requests().front().path, kPath);
    EXPECT_EQ(labels, std::vector<std::string>{"fetchNotificationPreferences"});

    // The switch shows at once, then the server refuses: back to on, with the error.
    auto saving = controller()->setChannel(SystemNotificationSource::ticketReplied, SystemNotificationChannel::email, false);
    // Checked before the loop runs again, so the new value cannot have come from the server.
    EXPECT_TRUE(state().isSaving);
    EXPECT_FALSE(replied().email);
    runUntilComplete(saving);
    ASSERT_EQ(puts().size(), 1u);
    // Just the changed source is sent, but with all three switches, including the two left as they
    // were.
    EXPECT_EQ(puts()[0].body,
              R"({"preferences":[{"source":"ticket_replied","inApp":true,"push":true,"email":false}]})");
    EXPECT_EQ(labels.back(), "updateNotificationPreferences");
    EXPECT_TRUE(replied().email);
    EXPECT_FALSE(state().isSaving);
    ASSERT_TRUE(state().errorMessage);
    EXPECT_EQ(state().sources.size(), 2u);
    EXPECT_EQ(messages("Notification preference update failed: ").size(), 1u);

    // The next success takes the server's list and clears the error.
    runUntilComplete(controller()->setChannel(SystemNotificationSource::ticketReplied, SystemNotificationChannel::email, false));
    EXPECT_FALSE(state().errorMessage);
    // The reply replaces the whole list: two sources before, one after.
    ASSERT_EQ(state().sources.size(), 1u);
    EXPECT_FALSE(replied().email);
}

TEST_F(NotificationPreferencesTest, UnlistedSourceSendsNothingAndBadRepliesSetTheError) {
    backend.onSequence("GET", kPath,
                       {Reply::text(200, kSources, "application/json"),
                        Reply::text(200, R"({"sources":null})", "application/json")});
    backend.on("PUT", kPath, Reply::text(200, kSources, "application/json"));
    runUntilComplete(controller()->load());
    runUntilComplete(controller()->setChannel(SystemNotificationSource::emailFailed, SystemNotificationChannel::push, true));
    // kSources has no email_failed entry, so there is nothing to change or send.
    EXPECT_TRUE(puts().empty());
    EXPECT_FALSE(state().isSaving);

    // An unknown channel changes nothing but still sends the entry.
    runUntilComplete(controller()->setChannel(SystemNotificationSource::shareGranted, SystemNotificationChannel::unknown, true));
    ASSERT_EQ(puts().size(), 1u);
    // All three are false because the parser read this source's "true" and 1 as off.
    EXPECT_EQ(puts()[0].body, R"({"preferences":[{"source":"share_granted","inApp":false,"push":false,"email":false}]})");

    runUntilComplete(controller()->load());
    EXPECT_EQ(state().errorMessage, "Preferences response missing sources.");
    // The failed load sets the error and keeps the sources already shown.
    EXPECT_EQ(state().sources.size(), 2u);
    EXPECT_EQ(messages("Notification preferences load failed: ").size(), 1u);
}

}  // namespace
