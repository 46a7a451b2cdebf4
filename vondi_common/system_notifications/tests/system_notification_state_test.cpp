/*
 * Tests notification state at two levels. The rule tests build reply JSON with the helpers below,
 * parse it and examine the resulting state with no HTTP involved. The service tests serve the same
 * JSON from the fake backend and follow the controllers through refresh, read, dismiss and
 * restart, counting requests and reading stored preferences. Two sources of truth run through
 * them: deliveries kept by the server, and sets of read and dismissed ids kept locally.
 */
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/system_notifications/tests/notification_fixture.h"

#include <algorithm>

using namespace vondi;
using namespace vondi::notification_testing;

namespace {

// The server's time in every reply: years away from the virtual clock's 2026.
constexpr const char* kServerTime = "2030-06-01T00:00:00Z";

// The defaults describe a notification that is active at kServerTime: published, started five
// months earlier and without an end. A test names only the fields that differ.
struct Note {
    std::string id;
    std::string type = "announcement";
    std::string status = "published";
    std::string start = "2030-01-01T00:00:00Z";
    // Raw JSON members without a leading comma; noteJson adds the comma when there is something to
    // append.
    std::string extra = "";
};

// Values are pasted in without escaping, so a test's ids and texts must not contain quotes or
// backslashes.
std::string noteJson(const Note& n) {
    return R"({"id":")" + n.id + R"(","type":")" + n.type + R"(","status":")" + n.status + R"(","displayStartAt":")" +
           n.start + R"(","title":"T","message":"M","timezone":"UTC","blocksApp":false)" +
           (n.extra.empty() ? "" : "," + n.extra) + "}";
}

// blocking is raw JSON too: either the word null or the result of noteJson.
std::string activeReply(const std::vector<Note>& notes, const std::string& blocking = "null") {
    std::string list;
    for (const Note& n : notes) list += (list.empty() ? "" : ",") + noteJson(n);
    return std::string(R"({"serverTime":")") + kServerTime + R"(","notifications":[)" + list +
           R"(],"blockingMaintenance":)" + blocking + "}";
}

// Without a note the delivery carries a null notification and the placeholder notificationId "x".
std::string deliveryJson(const std::string& id, const std::string& channel, const std::string& status,
                         const std::optional<Note>& note) {
    return R"({"id":")" + id + R"(","notificationId":")" + (note ? note->id : "x") + R"(","channel":")" + channel +
           R"(","status":")" + status + R"(","notification":)" + (note ? noteJson(*note) : "null") + "}";
}

std::string mineReply(const std::vector<std::string>& deliveries) {
    std::string list;
    for (const std::string& d : deliveries) list += (list.empty() ? "" : ",") + d;
    return R"({"notifications":[)" + list + "]}";
}

// Keeps order and duplicates, so comparisons also check how the lists are merged.
std::vector<std::string> ids(const std::vector<SystemNotification>& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(n.id);
    return out;
}

// Takes the same two reply bodies that the backend would serve, so the merging rules can be tested
// without a client or container.
SystemNotificationState stateOf(const std::string& active, const std::string& mine = R"({"notifications":[]})") {
    std::vector<NotificationDelivery> deliveries;
    const Json list = Json::parse(mine);
    for (const Json& d : list["notifications"]) deliveries.push_back(NotificationDelivery::fromJson(d));
    return SystemNotificationState::fromActiveResponse(ActiveSystemNotificationResponse::fromJson(Json::parse(active)),
                                                       deliveries);
}

TEST(SystemNotificationStateRules, WindowsStatusesAndDeliveries) {
    const Note ticket{.id = "t1", .type = "x", .extra = R"("source":"ticket_replied")"};
    // Starts exactly at the server's time and is expected to be active, so the start of the window
    // is inclusive.
    const Note announcement{.id = "a1", .start = kServerTime};
    // Each entry tests one rule. "ended" ends exactly at the server's time and is out, so the end
    // is exclusive; "later" starts one second after it and is out as well. Draft, disabled and the
    // unknown status "live" are dropped, while "scheduled" passes once its start has been reached.
    const SystemNotificationState state = stateOf(
        activeReply({announcement,
                     {.id = "ended", .type = "maintenance", .extra = R"("displayEndAt":"2030-06-01T00:00:00Z")"},
                     {.id = "draft", .status = "draft"},
                     {.id = "disabled", .status = "disabled"},
                     {.id = "unknown", .status = "live"},
                     {.id = "later", .start = "2030-06-01T00:00:01Z"},
                     {.id = "m1", .type = "maintenance", .status = "scheduled"},
                     {.id = "m2", .type = "maintenance"},
                     {.id = "dash", .type = "dashboard"}},
                    noteJson({.id = "block", .type = "maintenance", .start = "2030-07-01T00:00:00Z"})),
        mineReply({deliveryJson("d1", "in_app", "delivered", announcement),
                   deliveryJson("d2", "email", "delivered", ticket), deliveryJson("d3", "push", "pending", ticket),
                   deliveryJson("d4", "in_app", "dismissed", ticket), deliveryJson("d5", "in_app", "failed", ticket),
                   deliveryJson("d6", "in_app", "pending", std::nullopt),
                   deliveryJson("d7", "in_app", "read", ticket)}));

    // Taken from the reply and not from the local clock, which is years behind it here.
    EXPECT_EQ(state.serverTime, DateTime::utc(2030, 6, 1));
    EXPECT_EQ(ids(state.activeNotifications), (std::vector<std::string>{"a1", "m1", "m2", "dash"}));
    // The announcement stands twice: once active, once delivered.
    EXPECT_EQ(ids(state.notifications), (std::vector<std::string>{"a1", "m1", "m2", "dash", "a1", "t1"}));
    // Seven deliveries go in. d2 and d3 are for other channels, d4 is dismissed, d5 failed and d6
    // has no notification, which leaves d1 and d7. Having been read does not remove a delivery.
    ASSERT_EQ(state.deliveries.size(), 2u);
    EXPECT_EQ(state.deliveries[0].id, "d1");
    EXPECT_EQ(state.deliveries[1].id, "d7");
    // The blocking notice lies ahead: maintenance wins over the announcement.
    EXPECT_EQ(state.appStatus, SystemNotificationAppStatus::maintenanceNotice);
    // The first of the two active maintenance entries is chosen.
    EXPECT_EQ(state.statusNotification->id, "m1");
    // Its start is a month after the server's time, so it does not block yet.
    EXPECT_FALSE(state.blockingNotification);
    // a1 appears once although it is listed twice, and the dashboard entry is left out.
    EXPECT_EQ(activeSystemNotificationIds(state), (std::vector<std::string>{"a1", "m1", "m2", "t1"}));

    const SystemNotificationState announced = stateOf(activeReply({{.id = "a1"}}));
    EXPECT_EQ(announced.appStatus, SystemNotificationAppStatus::announcement);
    const SystemNotificationState blocking =
        stateOf(activeReply({{.id = "a1"}, {.id = "m1", .type = "maintenance"}}, noteJson({.id = "b", .type = "maintenance"})));
    // The blocking notice has started here and outranks both the announcement and the ordinary
    // maintenance entry.
    EXPECT_EQ(blocking.appStatus, SystemNotificationAppStatus::blockingMaintenance);
    EXPECT_EQ(blocking.blockingNotification->id, "b");
    EXPECT_EQ(blocking.statusNotification->id, "b");
    // Listed only as the blocking notice, it is not among the notifications.
    EXPECT_EQ(ids(blocking.notifications), (std::vector<std::string>{"a1", "m1"}));
    // A dashboard entry is active but does not affect the application's status.
    EXPECT_EQ(stateOf(activeReply({{.id = "d", .type = "dashboard"}})).appStatus, SystemNotificationAppStatus::normal);
}

TEST(SystemNotificationStateRules, DialogAndBlockingQuestion) {
    struct Case {
        const char* type;
        const char* source;
        bool shows;
    };
    // Announcement and maintenance show here with either source. For the other types the source
    // decides: dashboard is hidden with admin_manual but shown with ticket_created, and "x" is
    // hidden with share_granted and agent_question.
    const Case cases[] = {{"announcement", "email_sent", true}, {"maintenance", "admin_manual", true},
                          {"dashboard", "admin_manual", false}, {"dashboard", "ticket_created", true},
                          {"x", "ovrin_task_updated", true},    {"x", "blocking_question", true},
                          {"x", "share_granted", false},        {"x", "agent_question", false}};
    for (const Case& c : cases) {
        const SystemNotification n = SystemNotification::fromJson(
            Json::parse(noteJson({.id = "n", .type = c.type, .extra = std::string(R"("source":")") + c.source + "\""})));
        EXPECT_EQ(showsInNotificationDialog(n), c.shows) << c.type << " " << c.source;
    }

    auto question = [](const std::string& source, const std::optional<std::string>& metadata) {
        SystemNotification n("q1");
        n.source = SystemNotificationSource::fromString(source);
        n.metadataJson = metadata;
        return blockingQuestionId(n);
    };
    EXPECT_EQ(question("blocking_question", R"({"questionId":"qq"})"), "qq");
    // The metadata is valid, but this source is not a blocking question, so its id is not used.
    EXPECT_EQ(question("agent_question", R"({"questionId":"qq"})"), std::nullopt);
    // The id must be a string; a number is not converted.
    EXPECT_EQ(question("blocking_question", R"({"questionId":7})"), std::nullopt);
    EXPECT_EQ(question("blocking_question", R"({"questionId":""})"), std::nullopt);
    // Valid JSON that is not an object yields no id and does not throw.
    EXPECT_EQ(question("blocking_question", R"(["qq"])"), std::nullopt);
    EXPECT_EQ(question("blocking_question", ""), std::nullopt);
    EXPECT_EQ(question("blocking_question", std::nullopt), std::nullopt);
}

class SystemNotificationServiceTest : public NotificationTest {
protected:
    // Replies stay the same for the whole test, so a refresh after a read or dismissal gets the
    // old lists again. The wildcard answers both the single read and the dismiss-all POST.
    void serve(std::string active, std::string mine = R"({"notifications":[]})") {
        backend.on("GET", "/go-api/notifications/active", Reply::text(200, std::move(active), "application/json"));
        backend.on("GET", "/go-api/notifications/me", Reply::text(200, std::move(mine), "application/json"));
        backend.on("POST", "/go-api/notifications/*", Reply::empty(204));
    }
    std::shared_ptr<SystemNotificationController> controller() {
        return container->read(systemNotificationControllerProvider.notifier());
    }
    // Reads through the container on each call, so a check after a refresh sees the new state.
    const SystemNotificationState& state() { return container->read(systemNotificationControllerProvider); }
    void refresh() { runUntilComplete(controller()->refresh()); }
    std::vector<LoggedRequest> posts() const {
        std::vector<LoggedRequest> out;
        for (const auto& r : backend.requests()) {
            if (r.method == "POST") out.push_back(r);
        }
        return out;
    }
};

TEST_F(SystemNotificationServiceTest, WireRequestsAndOperationNames) {
    serve(activeReply({{.id = "a1"}}));
    refresh();
    // One refresh makes two GETs, the active list first and then the user's own.
    ASSERT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(backend.requests()[0].method, "GET");
    EXPECT_EQ(backend.requests()[0].path, "/go-api/notifications/active");
    EXPECT_EQ(backend.requests()[1].path, "/go-api/notifications/me");
    EXPECT_EQ(backend.requests()[1].header("Authorization"), "Bearer token-1");
    EXPECT_EQ(labels, (std::vector<std::string>{"fetchActiveSystemNotifications", "fetchUserNotifications"}));
    EXPECT_EQ(ids(state().notifications), std::vector<std::string>{"a1"});

    auto service = container->read(systemNotificationServiceProvider);
    runUntilComplete(service->markDeliveryRead("d/1 x"));
    runUntilComplete(service->markDeliveryRead(""));
    // Percent-encoding leaves dots unchanged, and a path segment of one or two dots has a special
    // meaning in URLs, so these ids are refused before a request is made.
    EXPECT_THROW(runUntilComplete(service->markDeliveryRead("..")), std::invalid_argument);
    EXPECT_THROW(runUntilComplete(service->markDeliveryRead(".")), std::invalid_argument);
    runUntilComplete(service->dismissAllDeliveries());
    const auto sent = posts();
    // Five calls, two requests: the empty id is skipped silently and the two dot ids throw.
    ASSERT_EQ(sent.size(), 2u);
    // The slash and the space are encoded, so the id remains one path segment.
    EXPECT_EQ(sent[0].path, "/go-api/notifications/d%2F1%20x/read");
    EXPECT_EQ(sent[0].body, "");
    EXPECT_EQ(sent[1].path, "/go-api/notifications/me/dismiss-all");
    EXPECT_EQ(sent[1].body, "");
    EXPECT_EQ(labels.back(), "updateUserNotification");
}

TEST_F(SystemNotificationServiceTest, UnreadSetLocalReadsAndDeliveries) {
    const Note local{.id = "local"};
    const Note delivered{.id = "delivered", .type = "x", .extra = R"("source":"ticket_created")"};
    const Note dashboard{.id = "dash", .type = "dashboard"};
    serve(activeReply({local, dashboard}),
          mineReply({deliveryJson("d1", "in_app", "delivered", delivered)}));
    // The delivered notification was once read locally: its delivery decides.
    runUntilComplete(preferences->setStringList("system_notification_read_ids", {"delivered"}));
    // The first read creates the controller, which loads the stored ids asynchronously. The pump
    // lets that finish before the unread set is examined.
    container->read(systemNotificationReadControllerProvider);
    testing_support::pumpUntilIdle();
    refresh();
    // "local" is in no read set and "delivered" has an unread delivery, so both count. The
    // dashboard entry never does.
    EXPECT_EQ(container->read(unreadSystemNotificationIdsProvider), (std::set<std::string>{"local", "delivered"}));
    EXPECT_EQ(container->read(unreadSystemNotificationCountProvider), 2);
    // Active notifications come first, followed by the delivered ones.
    EXPECT_EQ(ids(container->read(visibleSystemDialogNotificationsProvider)),
              (std::vector<std::string>{"local", "delivered"}));

    // Without a delivery: local only, nothing sent.
    runUntilComplete(markSystemNotificationRead(ref(), SystemNotification::fromJson(Json::parse(noteJson(local)))));
    EXPECT_TRUE(posts().empty());
    // "local" drops out through the local set alone, with no refresh in between.
    EXPECT_EQ(container->read(unreadSystemNotificationIdsProvider), std::set<std::string>{"delivered"});
    EXPECT_EQ(runUntilComplete(preferences->getStringList("system_notification_read_ids")),
              (std::vector<std::string>{"delivered", "local"}));
    // An empty id is ignored, so the set keeps its two entries.
    runUntilComplete(container->read(systemNotificationReadControllerProvider.notifier())->markRead({""}));
    EXPECT_EQ(container->read(systemNotificationReadControllerProvider).size(), 2u);

    // With an unread delivery: the server marks it, then both lists load again.
    const std::size_t before = backend.requests().size();
    runUntilComplete(markSystemNotificationRead(ref(), SystemNotification::fromJson(Json::parse(noteJson(delivered)))));
    ASSERT_EQ(posts().size(), 1u);
    // The path carries the delivery's id, d1, and not the id of the notification.
    EXPECT_EQ(posts()[0].path, "/go-api/notifications/d1/read");
    // One POST and the two GETs of a refresh.
    EXPECT_EQ(backend.requests().size(), before + 3);

    // A new run reads the local set back.
    endRun();
    startRun();
    container->read(systemNotificationReadControllerProvider);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(container->read(systemNotificationReadControllerProvider), (std::set<std::string>{"delivered", "local"}));
    refresh();
    // The backend still reports d1 as unread, and that outweighs the local set, which contains
    // "delivered" again.
    EXPECT_EQ(container->read(unreadSystemNotificationIdsProvider), std::set<std::string>{"delivered"});
}

TEST_F(SystemNotificationServiceTest, IdsAddedBeforeTheLoadKeepTheStoredOnes) {
    // The holder is first asked for by the mark itself: its stored set has not been read yet.
    runUntilComplete(preferences->setStringList("system_notification_read_ids", {"old"}));
    runUntilComplete(preferences->setStringList("system_notification_dismissed_ids", {"gone"}));
    // No read or pump comes first, so the mark arrives while the stored ids are still unknown.
    // Saving just the new id at this point would erase "old".
    runUntilComplete(container->read(systemNotificationReadControllerProvider.notifier())->markRead({"new"}));
    runUntilComplete(container->read(systemNotificationDismissControllerProvider.notifier())->dismissAll({"more"}));
    // Lets any load still under way finish, so one that replaced the set instead of merging into
    // it would show up in the checks below.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(container->read(systemNotificationReadControllerProvider), (std::set<std::string>{"new", "old"}));
    EXPECT_EQ(runUntilComplete(preferences->getStringList("system_notification_read_ids")),
              (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(runUntilComplete(preferences->getStringList("system_notification_dismissed_ids")),
              (std::vector<std::string>{"gone", "more"}));
}

TEST_F(SystemNotificationServiceTest, ClearAllDismissesLocallyAndAlwaysOnTheServer) {
    serve(activeReply({{.id = "a1"}, {.id = "a2", .type = "maintenance"}, {.id = "dash", .type = "dashboard"}}));
    refresh();
    runUntilComplete(clearAllSystemNotifications(ref()));
    // Sent even though the user's own list is empty, so the request does not depend on known
    // deliveries.
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_EQ(posts()[0].path, "/go-api/notifications/me/dismiss-all");
    // The dashboard entry is not dismissed, matching its absence from the dialog.
    EXPECT_EQ(container->read(systemNotificationDismissControllerProvider), (std::set<std::string>{"a1", "a2"}));
    EXPECT_EQ(runUntilComplete(preferences->getStringList("system_notification_dismissed_ids")),
              (std::vector<std::string>{"a1", "a2"}));
    // The refresh brought a1 and a2 back from the server; the local set of dismissed ids is what
    // hides them.
    EXPECT_TRUE(container->read(visibleSystemDialogNotificationsProvider).empty());
    EXPECT_TRUE(container->read(unreadSystemNotificationIdsProvider).empty());
    // Refreshed afterwards: two more GETs.
    EXPECT_EQ(backend.requests().size(), 5u);
}

TEST_F(SystemNotificationServiceTest, FailuresKeepWhatWasShown) {
    // Three refreshes in order: a good reply, an HTTP error, and a 200 whose serverTime is a
    // number.
    backend.onSequence("GET", "/go-api/notifications/active",
                       {Reply::text(200, activeReply({{.id = "a1"}}), "application/json"),
                        Reply::json(404, Json::object({{"message", "gone"}})),
                        Reply::text(200, R"({"serverTime":5,"notifications":[]})", "application/json")});
    // The user's own list fails every time, so the first refresh shows that failure on its own.
    backend.on("GET", "/go-api/notifications/me", Reply::json(404, Json::object({{"message", "no"}})));
    refresh();
    EXPECT_EQ(ids(state().notifications), std::vector<std::string>{"a1"});
    // Losing the targeted list is only logged. The active list is still taken and no error is
    // shown.
    EXPECT_FALSE(state().errorMessage);
    EXPECT_EQ(messages("Targeted system notification refresh failed: ").size(), 1u);

    refresh();
    EXPECT_EQ(ids(state().notifications), std::vector<std::string>{"a1"});
    // Losing the active list does set an error, but the notifications from the first refresh stay.
    ASSERT_TRUE(state().errorMessage);
    EXPECT_EQ(messages("System notification refresh failed: ").size(), 1u);

    refresh();
    // A serverTime of the wrong type is reported in the same way as a missing one.
    EXPECT_EQ(state().errorMessage, "Active notifications missing serverTime.");
    EXPECT_EQ(ids(state().notifications), std::vector<std::string>{"a1"});
}

TEST_F(SystemNotificationServiceTest, UserRepliesWithoutTheListFail) {
    serve(activeReply({}), R"({"notifications":null})");
    auto service = container->read(systemNotificationServiceProvider);
    // null in place of the list is a failure and is not read as an empty list.
    EXPECT_EQ(testing_support::failureText(service->fetchMine()), "User notifications missing notifications.");
    // The same reply through the lenient variant gives an empty list, so a caller can carry on
    // with the active notifications alone.
    EXPECT_TRUE(runUntilComplete(service->fetchMineOrEmpty()).empty());
}

TEST_F(SystemNotificationServiceTest, UnreadableMetadataWarnsOnce) {
    // Uses the fixture because the warning is looked up in the log instance that SetUp installs.
    SystemNotification n("q9");
    n.source = SystemNotificationSource::blockingQuestion;
    n.metadataJson = "{not json";
    // Text that does not parse gives no id and does not throw; the warning names the notification
    // so that it can be found.
    EXPECT_EQ(blockingQuestionId(n), std::nullopt);
    const auto warnings = messages("Blocking-question notification q9 has unreadable metadata: ");
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
