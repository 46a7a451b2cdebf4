/*
 * Checks how notification records are read from JSON and written back as JSON or maps, with no
 * server or clock involved. Small helpers build a valid notification around the members a case
 * wants to vary, so a table row shows just its difference. Reading is lenient with enum text it
 * does not know but throws on missing required members and malformed dates. Writing leaves out
 * absent members and empty optional text, so reading and writing are not exact inverses. Written
 * JSON is compared as whole strings, which fixes the member order too. The last group covers the
 * response that wraps a list of notifications with the server's time.
 */
#include "vondi_common/system_notifications/system_notification.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vondi;

namespace {

// The required members of a notification around the given extra members.
Json notificationJson(std::string_view extra = "") {
    // The closing brace is left off until the extra members are in. They come as bare members
    // without a leading comma, since the comma is added here.
    std::string text = R"({"id":"n1","title":"T","message":"M","timezone":"Pacific/Auckland","blocksApp":false)";
    if (!extra.empty()) text += std::string(",") + std::string(extra);
    return Json::parse(text + "}");
}

SystemNotification read(std::string_view extra) { return SystemNotification::fromJson(notificationJson(extra)); }

// A braced list cannot be passed straight to EXPECT_EQ: the macro would split it at its commas,
// and its type could not be deduced. Inside this call's parentheses both problems go away.
std::vector<SystemNotificationChannel> channels(std::initializer_list<SystemNotificationChannel> list) { return list; }

TEST(SystemNotificationRecord, DecodeCases) {
    using Check = std::function<void(const SystemNotification&)>;
    struct Case {
        const char* extra;
        // A function for each row, so that a row asserts just the fields it is about.
        Check check;
    };
    // The start time falls back from displayStartAt to updatedAt, then createdAt, then the epoch,
    // and null counts as missing. The second row has a null start, an update in February and a
    // creation in January, and so starts on 1 February.
    const Case cases[] = {
        {R"("displayStartAt":"2026-03-01T10:00:00Z","updatedAt":"2026-02-01T00:00:00Z")",
         [](const SystemNotification& n) { EXPECT_EQ(n.displayStartAt, DateTime::utc(2026, 3, 1, 10)); }},
        {R"("displayStartAt":null,"updatedAt":"2026-02-01T00:00:00Z","createdAt":"2026-01-01T00:00:00Z")",
         [](const SystemNotification& n) { EXPECT_EQ(n.displayStartAt, DateTime::utc(2026, 2, 1)); }},
        {R"("createdAt":"2026-01-01T00:00:00Z")",
         [](const SystemNotification& n) { EXPECT_EQ(n.displayStartAt, DateTime::utc(2026, 1, 1)); }},
        {"",
         [](const SystemNotification& n) {
             EXPECT_EQ(n.displayStartAt.microsecondsSinceEpoch(), 0);
             // The epoch fallback is not marked as UTC, although it is the same instant.
             EXPECT_FALSE(n.displayStartAt.isUtc());
             // Defaults of a bare notification.
             EXPECT_EQ(n.channels, channels({SystemNotificationChannel::inApp}));
             EXPECT_EQ(n.barSize, SystemNotificationBarSize::small);
             EXPECT_EQ(n.audienceType, SystemNotificationAudienceType::global);
             EXPECT_EQ(n.source, SystemNotificationSource::adminManual);
             // Status, type and severity have no default of their own and become unknown, while
             // bar size, audience and source above get real values.
             EXPECT_EQ(n.status, SystemNotificationStatus::unknown);
             EXPECT_EQ(n.type, SystemNotificationType::unknown);
             EXPECT_EQ(n.severity, SystemNotificationSeverity::unknown);
             EXPECT_EQ(n.icon, std::nullopt);
         }},
        {R"("channels":[])",
         [](const SystemNotification& n) { EXPECT_EQ(n.channels, channels({SystemNotificationChannel::inApp})); }},
        {R"("channels":["fax"])",
         [](const SystemNotification& n) { EXPECT_EQ(n.channels, channels({SystemNotificationChannel::inApp})); }},
        {R"("channels":"email")",
         [](const SystemNotification& n) { EXPECT_EQ(n.channels, channels({SystemNotificationChannel::inApp})); }},
        {R"("channels":["email",3,"push"])",
         [](const SystemNotification& n) {
             // The 3 is not a string and is skipped without an error, and the order of the rest is
             // kept. The in-app default steps in when no usable channel is left, as with an empty
             // list, "fax" alone or a value that is no list.
             EXPECT_EQ(n.channels, channels({SystemNotificationChannel::email, SystemNotificationChannel::push}));
         }},
        {R"("icon":"")", [](const SystemNotification& n) { EXPECT_EQ(n.icon, std::nullopt); }},
        {R"("icon":null)", [](const SystemNotification& n) { EXPECT_EQ(n.icon, std::nullopt); }},
        {R"("icon":"rocket")", [](const SystemNotification& n) { EXPECT_EQ(n.icon, SystemNotificationIcon::unknown); }},
        {R"("icon":"document")",
         [](const SystemNotification& n) { EXPECT_EQ(n.icon, SystemNotificationIcon::document); }},
        {R"("barSize":"huge","audienceType":"Global","source":"nope","status":"PUBLISHED")",
         [](const SystemNotification& n) {
             // Matching is exact, case included, so "Global" and "PUBLISHED" are not recognised.
             // Text that is present but not recognised gives unknown, not the default a missing
             // member would get.
             EXPECT_EQ(n.barSize, SystemNotificationBarSize::unknown);
             EXPECT_EQ(n.audienceType, SystemNotificationAudienceType::unknown);
             EXPECT_EQ(n.source, SystemNotificationSource::unknown);
             EXPECT_EQ(n.status, SystemNotificationStatus::unknown);
         }},
        {R"("barSize":"","audienceType":"","source":"","type":"maintenance","severity":"critical")",
         [](const SystemNotification& n) {
             // For these three, empty text counts as missing and gives the default, not unknown.
             EXPECT_EQ(n.barSize, SystemNotificationBarSize::small);
             EXPECT_EQ(n.audienceType, SystemNotificationAudienceType::global);
             EXPECT_EQ(n.source, SystemNotificationSource::adminManual);
             EXPECT_EQ(n.type, SystemNotificationType::maintenance);
             EXPECT_EQ(n.severity, SystemNotificationSeverity::critical);
         }},
        {R"("audienceType":"project_members","source":"ticket_replied","status":"published","barSize":"large")",
         [](const SystemNotification& n) {
             EXPECT_EQ(n.audienceType, SystemNotificationAudienceType::projectMembers);
             EXPECT_EQ(n.source, SystemNotificationSource::ticketReplied);
             EXPECT_EQ(n.status, SystemNotificationStatus::published);
             EXPECT_EQ(n.barSize, SystemNotificationBarSize::large);
         }},
    };
    for (const Case& c : cases) {
        // The rows fail inside lambdas, so the trace prints the extra members to tell which row it
        // was.
        SCOPED_TRACE(c.extra);
        c.check(read(c.extra));
    }
}

TEST(SystemNotificationRecord, DecodeFailures) {
    struct Case {
        const char* json;
        // True where the value is text, as it should be, but does not parse as a date; false where
        // a member is missing, null or of the wrong JSON type.
        bool formatError;
    };
    // Optional members must have the right type when present, so actionUrl 5 and source 1 throw,
    // unlike a wrong entry in the channel list, which is skipped. The string "true" is not
    // converted to a bool.
    const Case cases[] = {
        {R"({"id":"n1","title":"T","message":"M","timezone":"UTC","blocksApp":"true"})", false},
        {R"({"id":"n1","title":"T","message":"M","blocksApp":false})", false},
        {R"({"id":"n1","title":"T","message":"M","timezone":"UTC"})", false},
        {R"({"title":"T","message":"M","timezone":"UTC","blocksApp":false})", false},
        {R"({"id":"n1","title":null,"message":"M","timezone":"UTC","blocksApp":false})", false},
        {R"({"id":"n1","title":"T","message":"M","timezone":"UTC","blocksApp":false,"actionUrl":5})", false},
        {R"({"id":"n1","title":"T","message":"M","timezone":"UTC","blocksApp":false,"source":1})", false},
        {R"({"id":"n1","title":"T","message":"M","timezone":"UTC","blocksApp":false,"displayStartAt":"soon"})", true},
        // A malformed start fails; it does not fall through to the update time.
        {R"({"id":"n1","title":"T","message":"M","timezone":"UTC","blocksApp":false,"displayStartAt":"x",)"
         R"("updatedAt":"2026-01-01T00:00:00Z"})",
         true},
    };
    for (const Case& c : cases) {
        if (c.formatError) {
            EXPECT_THROW(SystemNotification::fromJson(Json::parse(c.json)), FormatException) << c.json;
        } else {
            EXPECT_THROW(SystemNotification::fromJson(Json::parse(c.json)), TypeError) << c.json;
        }
    }
}

TEST(SystemNotificationRecord, ToJsonFixtures) {
    const SystemNotification full = read(
        R"("type":"announcement","audienceType":"company_members","channels":["push","in_app"],)"
        R"("source":"ticket_created","barSize":"medium","icon":"warning","severity":"warning","status":"published",)"
        R"("actionUrl":"https://x/y","metadataJson":"{\"a\":1}","actorId":"u1","lineItemId":"","assessmentId":"a1",)"
        R"("displayStartAt":"2026-03-01T10:00:00+13:00","displayEndAt":"2026-03-02T00:00:00Z",)"
        R"("maintenanceStartAt":"2026-03-01T12:00:00Z","createdAt":"2026-01-01T00:00:00Z")");
    // Times are written in UTC with milliseconds: 10:00 on 1 March at +13:00 becomes 21:00 on 28
    // February. The empty lineItemId is left out, and the members come in the writer's order, not
    // that of the input.
    EXPECT_EQ(full.toJson().dump(),
              R"({"id":"n1","type":"announcement","audienceType":"company_members","channels":["push","in_app"],)"
              R"("source":"ticket_created","title":"T","message":"M","barSize":"medium","icon":"warning",)"
              R"("severity":"warning","status":"published","actionUrl":"https://x/y","metadataJson":"{\"a\":1}",)"
              R"("actorId":"u1","assessmentId":"a1","displayStartAt":"2026-02-28T21:00:00.000Z",)"
              R"("displayEndAt":"2026-03-02T00:00:00.000Z","timezone":"Pacific/Auckland","blocksApp":false,)"
              R"("maintenanceStartAt":"2026-03-01T12:00:00.000Z","createdAt":"2026-01-01T00:00:00.000Z"})");

    // Unknown values are not all written alike: type, severity and status give "unknown", but
    // source and audienceType give empty text. Reading that empty text back yields adminManual and
    // global, so a round trip does not preserve an unknown source or audience.
    const SystemNotification odd = read(R"("source":"what","type":"popup","audienceType":"x","icon":"","actionUrl":"")");
    // The record keeps the empty text; it is dropped only on writing.
    EXPECT_EQ(odd.actionUrl, "");
    EXPECT_EQ(odd.toJson().dump(),
              R"({"id":"n1","type":"unknown","audienceType":"","channels":["in_app"],"source":"","title":"T",)"
              R"("message":"M","barSize":"small","severity":"unknown","status":"unknown",)"
              R"("displayStartAt":"1970-01-01T00:00:00.000Z","timezone":"Pacific/Auckland","blocksApp":false})");
    // An icon that was given but not recognised is written as "unknown", whereas an empty one
    // counts as absent and is left out.
    EXPECT_EQ(read(R"("icon":"sparkle")").toJson()["icon"], "unknown");

    const NotificationDelivery delivery = NotificationDelivery::fromJson(Json::parse(
        R"({"id":"d1","notificationId":"n1","notification":null,"recipientEmail":"","channel":"in_app",)"
        R"("status":"read","failureReason":"bounced","readAt":"2026-01-02T03:04:05.006Z"})"));
    // The null notification and the empty recipientEmail both disappear. A failure reason is kept
    // even beside the status "read", as the two are not checked against each other.
    EXPECT_EQ(delivery.toJson().dump(),
              R"({"id":"d1","notificationId":"n1","channel":"in_app","status":"read","failureReason":"bounced",)"
              R"("readAt":"2026-01-02T03:04:05.006Z"})");
    const NotificationDelivery odd2 = NotificationDelivery::fromJson(Json::parse(
        R"({"id":"d2","notificationId":"n2","channel":"sms","notification":)" + notificationJson().dump() + "}"));
    // A delivery has a single channel, so "sms" cannot be dropped as it would be from a
    // notification's list; it becomes unknown and is written as empty text. The missing status is
    // written as "unknown".
    EXPECT_EQ(odd2.toJson().dump(),
              R"({"id":"d2","notificationId":"n2","notification":)" + odd2.notification->toJson().dump() +
                  R"(,"channel":"","status":"unknown"})");
    // A delivery's map leaves absent members out, unlike the map of a notification, which holds
    // them as null.
    EXPECT_EQ(odd2.toMap().keys(), (std::vector<std::string>{"id", "notificationId", "notification", "channel", "status"}));
}

TEST(SystemNotificationRecord, MapFormsAndTexts) {
    const SystemNotification n = read(R"("source":"ticket_replied","status":"published")");
    const AnyMap map = n.toMap();
    // Absent fields are counted too, so the number does not depend on the input, but adding a
    // field to the map changes it.
    ASSERT_EQ(map.size(), 24u);
    ASSERT_TRUE(map.contains("displayEndAt"));
    EXPECT_TRUE(map.find("displayEndAt")->isNull());
    EXPECT_TRUE(map.find("icon")->isNull());
    // The map holds the enum value itself, not its JSON text.
    EXPECT_EQ(map.find("source")->asEnum<SystemNotificationSource>(), SystemNotificationSource::ticketReplied);
    EXPECT_EQ(n["status"].asEnum<SystemNotificationStatus>(), SystemNotificationStatus::published);
    EXPECT_EQ(n["channels"].asList().size(), 1u);
    EXPECT_EQ(n["title"].asString(), "T");
    EXPECT_EQ(n["id"].asString(), "n1");
    // A name that does not exist gives null and does not throw, so a misspelt name looks the same
    // as an absent field.
    EXPECT_TRUE(n["nothing"].isNull());

    // toString uses the constant's name, ticketReplied, and not the JSON form, ticket_replied, so
    // its result cannot be used in place of the written value.
    EXPECT_EQ(SystemNotificationSource(SystemNotificationSource::ticketReplied).toString(),
              "SystemNotificationSource.ticketReplied");
    EXPECT_EQ(SystemNotificationChannel(SystemNotificationChannel::inApp).toString(), "SystemNotificationChannel.inApp");
    EXPECT_EQ(NotificationDeliveryStatus::fromString("dismissed"), NotificationDeliveryStatus::dismissed);
    EXPECT_EQ(NotificationDeliveryStatus::fromString(std::nullopt), NotificationDeliveryStatus::unknown);
    // Empty text is unknown at this level; the in-app default is applied by the record when it
    // decodes its list.
    EXPECT_EQ(SystemNotificationChannel::fromString(""), SystemNotificationChannel::unknown);
    EXPECT_EQ(SystemNotificationChannel::fromString("IN_APP"), SystemNotificationChannel::unknown);
}

TEST(ActiveSystemNotificationResponse, DecodeAndFailures) {
    // The same notification is put in twice, and both copies are expected back: the response does
    // not remove repeated ids.
    const std::string one = notificationJson().dump();
    const auto response = ActiveSystemNotificationResponse::fromJson(Json::parse(
        R"({"serverTime":"2026-03-01T10:00:00+13:00","notifications":[)" + one + "," + one +
        R"(],"blockingMaintenance":null})"));
    EXPECT_EQ(response.serverTime, DateTime::utc(2026, 2, 28, 21));
    // The +13:00 offset is resolved to UTC on reading, so server times with different offsets
    // compare as instants.
    EXPECT_TRUE(response.serverTime.isUtc());
    EXPECT_EQ(response.notifications.size(), 2u);
    EXPECT_FALSE(response.blockingMaintenance);

    struct Case {
        std::string json;
        const char* message;  // none: a type error
    };
    // A missing serverTime and one of the wrong type give the same message. One bad notification,
    // such as the 1 or the record with just an id, fails the whole response and is not skipped.
    const Case cases[] = {
        {R"({"serverTime":5,"notifications":[]})", "Active notifications missing serverTime."},
        {R"({"notifications":[]})", "Active notifications missing serverTime."},
        {R"({"serverTime":"2026-03-01T00:00:00Z","notifications":null})", "Active notifications missing notifications."},
        {R"({"serverTime":"2026-03-01T00:00:00Z"})", "Active notifications missing notifications."},
        {R"({"serverTime":"2026-03-01T00:00:00Z","notifications":[1]})", nullptr},
        {R"({"serverTime":"2026-03-01T00:00:00Z","notifications":[],"blockingMaintenance":"x"})", nullptr},
        {R"({"serverTime":"2026-03-01T00:00:00Z","notifications":[{"id":"n"}]})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ActiveSystemNotificationResponse::fromJson(Json::parse(c.json));
            // Reached when decoding did not throw at all.
            ADD_FAILURE() << "no failure";
        } catch (const FormatException& e) {
            // The message must match in full. Where a row expects a type error there is no
            // message, and the placeholder makes the comparison fail readably, as a string cannot
            // be built from a null pointer.
            EXPECT_EQ(std::string(e.what()), c.message ? c.message : "<type error>");
        } catch (const TypeError&) {
            EXPECT_EQ(c.message, nullptr);
        }
    }
    // "later" is a string, so it gets past the check for a missing serverTime and fails as a date.
    // It stands outside the table because the text of that failure is not fixed here.
    EXPECT_THROW(ActiveSystemNotificationResponse::fromJson(Json::parse(R"({"serverTime":"later","notifications":[]})")),
                 FormatException);
}

}  // namespace
