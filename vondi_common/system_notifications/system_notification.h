#pragma once

// System notifications as the backend sends them: announcements, maintenance
// notices, dashboard notes and targeted notifications, a user's delivery of
// one, and the reply listing the active ones.

#include "vondi_common/models/base_model.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// Each enumeration reads like an enum and carries its texts: wireText() is
// what toJson writes, name() the value's name, toString() "Type.value".
// fromString never throws; unknown texts give the fallback value.
#define VONDI_NOTIFICATION_ENUM(Type, ...)                                      \
    class Type {                                                               \
    public:                                                                    \
        enum Value : std::uint8_t { __VA_ARGS__ };                             \
        constexpr Type(Value v) : v_(v) {}                                     \
        constexpr operator Value() const { return v_; }                        \
        std::string_view wireText() const;                                     \
        std::string_view name() const;                                         \
        std::string toString() const;                                          \
        Json toJson() const { return std::string(wireText()); }                \
        static Type fromString(const std::optional<std::string>& text);        \
                                                                               \
    private:                                                                   \
        Value v_;                                                              \
    }

// Exact match; anything else, none included, is unknown.
VONDI_NOTIFICATION_ENUM(SystemNotificationType, announcement, maintenance, dashboard, unknown);
VONDI_NOTIFICATION_ENUM(SystemNotificationSeverity, info, warning, critical, unknown);
// None and "" give global. Wire texts are snake case; unknown writes "".
VONDI_NOTIFICATION_ENUM(SystemNotificationAudienceType, global, user, admin, projectMembers, assessmentMembers,
                        companyMembers, unknown);
VONDI_NOTIFICATION_ENUM(SystemNotificationStatus, draft, scheduled, published, disabled, cancelled, unknown);
VONDI_NOTIFICATION_ENUM(SystemNotificationIcon, announcement, maintenance, document, info, warning, critical, unknown);
// None and "" give small.
VONDI_NOTIFICATION_ENUM(SystemNotificationBarSize, small, medium, large, unknown);
// "in_app", "email", "push"; unknown writes "".
VONDI_NOTIFICATION_ENUM(SystemNotificationChannel, inApp, email, push, unknown);
// None and "" give adminManual. Wire texts are snake case; unknown writes "".
VONDI_NOTIFICATION_ENUM(SystemNotificationSource, adminManual, ticketCreated, ticketReplied, ovrinTaskCreated,
                        ovrinTaskUpdated, shareGranted, blockingQuestion, agentQuestion, assessmentRunFinished,
                        boardRunCompleted, emailSent, emailFailed, ticketStatusChanged, unknown);
VONDI_NOTIFICATION_ENUM(NotificationDeliveryStatus, pending, delivered, read, dismissed, failed, unknown);

#undef VONDI_NOTIFICATION_ENUM

// The recognised channels of a JSON list, in order: non-texts skipped and
// unknown texts dropped; anything but a list (none included) gives none.
std::vector<SystemNotificationChannel> knownChannels(const Json* list);

// One system notification. The server's blocksApp, timezone and maintenance
// window are carried as sent; nothing here decides on them.
class SystemNotification : public BaseModel {
public:
    SystemNotificationType type = SystemNotificationType::unknown;
    SystemNotificationAudienceType audienceType = SystemNotificationAudienceType::global;
    // Never empty: in-app stands in for a missing or unusable list.
    std::vector<SystemNotificationChannel> channels{SystemNotificationChannel::inApp};
    SystemNotificationSource source = SystemNotificationSource::adminManual;
    std::string title;
    std::string message;
    SystemNotificationBarSize barSize = SystemNotificationBarSize::small;
    std::optional<SystemNotificationIcon> icon;
    SystemNotificationSeverity severity = SystemNotificationSeverity::unknown;
    SystemNotificationStatus status = SystemNotificationStatus::unknown;
    std::optional<std::string> actionUrl;
    // A JSON document carried as text.
    std::optional<std::string> metadataJson;
    std::optional<std::string> actorId;
    std::optional<std::string> lineItemId;
    std::optional<std::string> assessmentId;
    DateTime displayStartAt = DateTime::fromMicrosecondsSinceEpoch(0);
    std::optional<DateTime> displayEndAt;
    std::string timezone;
    bool blocksApp = false;
    std::optional<DateTime> maintenanceStartAt;
    std::optional<DateTime> maintenanceEndAt;

    SystemNotification() = default;
    explicit SystemNotification(std::string id) : BaseModel(std::move(id)) {}

    // TypeError for a missing or mistyped "id", "title", "message",
    // "timezone" or "blocksApp" and for a non-text optional text;
    // FormatException for a malformed time. The display start falls back to
    // "updatedAt", then "createdAt", then the epoch.
    static SystemNotification fromJson(const Json& json);

    // The 21 own keys from "type" to "maintenanceEndAt"; others go to BaseModel.
    AnyValue operator[](const std::string& key) const override;
    // All 24 keys, null where unset.
    AnyMap toMap() const override;
    // Unset optional values are left out, never null.
    Json toJson() const override;
};

// One user's delivery of a notification over one channel.
class NotificationDelivery : public BaseModel {
public:
    std::string notificationId;
    std::optional<SystemNotification> notification;
    std::optional<std::string> recipientId;
    std::optional<std::string> recipientEmail;
    SystemNotificationChannel channel = SystemNotificationChannel::unknown;
    NotificationDeliveryStatus status = NotificationDeliveryStatus::unknown;
    std::optional<std::string> providerMessageId;
    std::optional<std::string> failureReason;
    std::optional<DateTime> readAt;
    std::optional<DateTime> sentAt;
    std::optional<DateTime> failedAt;

    NotificationDelivery() = default;
    explicit NotificationDelivery(std::string id) : BaseModel(std::move(id)) {}

    static NotificationDelivery fromJson(const Json& json);

    // The map form of toJson.
    AnyMap toMap() const override;
    Json toJson() const override;
};

// The reply of the active-notifications listing.
struct ActiveSystemNotificationResponse {
    DateTime serverTime;  // UTC
    std::vector<SystemNotification> notifications;
    std::optional<SystemNotification> blockingMaintenance;

    // FormatException "Active notifications missing serverTime." or
    // "... missing notifications." when those are not a text and an array;
    // any notification that fails fails the whole reply.
    static ActiveSystemNotificationResponse fromJson(const Json& json);
};

}  // namespace vondi
