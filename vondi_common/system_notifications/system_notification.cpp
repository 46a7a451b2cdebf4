#include "vondi_common/system_notifications/system_notification.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <array>
#include <cstddef>

namespace vondi {

namespace {

struct EnumTexts {
    std::string_view name;
    std::string_view wire;
};

// The value whose wire text matches exactly; the last entry (unknown) never
// matches, so an empty text cannot select it.
template <std::size_t N>
std::optional<std::size_t> matchWire(const std::array<EnumTexts, N>& table, const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (table[i].wire == *text) return i;
    }
    return std::nullopt;
}

constexpr std::array<EnumTexts, 4> kTypeTexts{{
    {"announcement", "announcement"}, {"maintenance", "maintenance"}, {"dashboard", "dashboard"}, {"unknown", "unknown"}}};
constexpr std::array<EnumTexts, 4> kSeverityTexts{
    {{"info", "info"}, {"warning", "warning"}, {"critical", "critical"}, {"unknown", "unknown"}}};
constexpr std::array<EnumTexts, 7> kAudienceTexts{{{"global", "global"},
                                                   {"user", "user"},
                                                   {"admin", "admin"},
                                                   {"projectMembers", "project_members"},
                                                   {"assessmentMembers", "assessment_members"},
                                                   {"companyMembers", "company_members"},
                                                   {"unknown", ""}}};
constexpr std::array<EnumTexts, 6> kStatusTexts{{{"draft", "draft"},
                                                 {"scheduled", "scheduled"},
                                                 {"published", "published"},
                                                 {"disabled", "disabled"},
                                                 {"cancelled", "cancelled"},
                                                 {"unknown", "unknown"}}};
constexpr std::array<EnumTexts, 7> kIconTexts{{{"announcement", "announcement"},
                                               {"maintenance", "maintenance"},
                                               {"document", "document"},
                                               {"info", "info"},
                                               {"warning", "warning"},
                                               {"critical", "critical"},
                                               {"unknown", "unknown"}}};
constexpr std::array<EnumTexts, 4> kBarSizeTexts{
    {{"small", "small"}, {"medium", "medium"}, {"large", "large"}, {"unknown", "unknown"}}};
constexpr std::array<EnumTexts, 4> kChannelTexts{
    {{"inApp", "in_app"}, {"email", "email"}, {"push", "push"}, {"unknown", ""}}};
constexpr std::array<EnumTexts, 14> kSourceTexts{{{"adminManual", "admin_manual"},
                                                  {"ticketCreated", "ticket_created"},
                                                  {"ticketReplied", "ticket_replied"},
                                                  {"ovrinTaskCreated", "ovrin_task_created"},
                                                  {"ovrinTaskUpdated", "ovrin_task_updated"},
                                                  {"shareGranted", "share_granted"},
                                                  {"blockingQuestion", "blocking_question"},
                                                  {"agentQuestion", "agent_question"},
                                                  {"assessmentRunFinished", "assessment_run_finished"},
                                                  {"boardRunCompleted", "board_run_completed"},
                                                  {"emailSent", "email_sent"},
                                                  {"emailFailed", "email_failed"},
                                                  {"ticketStatusChanged", "ticket_status_changed"},
                                                  {"unknown", ""}}};
constexpr std::array<EnumTexts, 6> kDeliveryStatusTexts{{{"pending", "pending"},
                                                         {"delivered", "delivered"},
                                                         {"read", "read"},
                                                         {"dismissed", "dismissed"},
                                                         {"failed", "failed"},
                                                         {"unknown", "unknown"}}};

bool isMissingOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

// whenMissing: the value for none or "" (unknown where nothing else is said).
#define VONDI_NOTIFICATION_ENUM_TEXTS(Type, table, enumName, whenMissing)                                \
    std::string_view Type::wireText() const { return table[static_cast<std::size_t>(v_)].wire; }        \
    std::string_view Type::name() const { return table[static_cast<std::size_t>(v_)].name; }            \
    std::string Type::toString() const { return std::string(enumName ".") + std::string(name()); }      \
    Type Type::fromString(const std::optional<std::string>& text) {                                      \
        if (isMissingOrEmpty(text)) return whenMissing;                                                  \
        auto i = matchWire(table, text);                                                                 \
        return i ? Value(*i) : unknown;                                                                  \
    }

VONDI_NOTIFICATION_ENUM_TEXTS(SystemNotificationType, kTypeTexts, "SystemNotificationType", unknown)
VONDI_NOTIFICATION_ENUM_TEXTS(SystemNotificationSeverity, kSeverityTexts, "SystemNotificationSeverity", unknown)
VONDI_NOTIFICATION_ENUM_TEXTS(SystemNotificationAudienceType, kAudienceTexts, "SystemNotificationAudienceType", global)
VONDI_NOTIFICATION_ENUM_TEXTS(SystemNotificationStatus, kStatusTexts, "SystemNotificationStatus", unknown)
VONDI_NOTIFICATION_ENUM_TEXTS(SystemNotificationIcon, kIconTexts, "SystemNotificationIcon", unknown)
VONDI_NOTIFICATION_ENUM_TEXTS(SystemNotificationBarSize, kBarSizeTexts, "SystemNotificationBarSize", small)
VONDI_NOTIFICATION_ENUM_TEXTS(SystemNotificationChannel, kChannelTexts, "SystemNotificationChannel", unknown)
VONDI_NOTIFICATION_ENUM_TEXTS(SystemNotificationSource, kSourceTexts, "SystemNotificationSource", adminManual)
VONDI_NOTIFICATION_ENUM_TEXTS(NotificationDeliveryStatus, kDeliveryStatusTexts, "NotificationDeliveryStatus", unknown)

#undef VONDI_NOTIFICATION_ENUM_TEXTS

std::vector<SystemNotificationChannel> knownChannels(const Json* list) {
    std::vector<SystemNotificationChannel> channels;
    if (!list || !list->is_array()) return channels;
    for (const Json& element : *list) {
        if (!element.is_string()) continue;
        auto channel = SystemNotificationChannel::fromString(element.get_ref<const std::string&>());
        if (channel != SystemNotificationChannel::unknown) channels.push_back(channel);
    }
    return channels;
}

namespace {

// A missing or unusable list stands as in-app alone.
std::vector<SystemNotificationChannel> readChannels(const Json& json) {
    std::vector<SystemNotificationChannel> channels = knownChannels(json.findMember("channels"));
    if (channels.empty()) channels.push_back(SystemNotificationChannel::inApp);
    return channels;
}

// A malformed time fails rather than falling through to the next key.
DateTime displayStart(const Json& json) {
    for (const char* key : {"displayStartAt", "updatedAt", "createdAt"}) {
        if (auto time = optionalDateTime(json, key)) return *time;
    }
    return DateTime::fromMicrosecondsSinceEpoch(0);
}

bool requiredBool(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (!value || !value->is_boolean()) {
        throwWrongType(value ? *value : Json(), "bool", key);
    }
    return value->get<bool>();
}

void putTextIfNotEmpty(Json& json, const char* key, const std::optional<std::string>& text) {
    if (text && !text->empty()) json[key] = *text;
}

}  // namespace

SystemNotification SystemNotification::fromJson(const Json& json) {
    requireObject(json, "SystemNotification");
    ReadDepthGuard depth;
    SystemNotification n(requiredText(json, "id"));
    n.type = SystemNotificationType::fromString(optionalText(json, "type"));
    n.audienceType = SystemNotificationAudienceType::fromString(optionalText(json, "audienceType"));
    n.channels = readChannels(json);
    n.source = SystemNotificationSource::fromString(optionalText(json, "source"));
    n.title = requiredText(json, "title");
    n.message = requiredText(json, "message");
    n.barSize = SystemNotificationBarSize::fromString(optionalText(json, "barSize"));
    if (auto icon = optionalText(json, "icon"); icon && !icon->empty()) {
        n.icon = SystemNotificationIcon::fromString(icon);
    }
    n.severity = SystemNotificationSeverity::fromString(optionalText(json, "severity"));
    n.status = SystemNotificationStatus::fromString(optionalText(json, "status"));
    n.actionUrl = optionalText(json, "actionUrl");
    n.metadataJson = optionalText(json, "metadataJson");
    n.actorId = optionalText(json, "actorId");
    n.lineItemId = optionalText(json, "lineItemId");
    n.assessmentId = optionalText(json, "assessmentId");
    n.displayStartAt = displayStart(json);
    n.displayEndAt = optionalDateTime(json, "displayEndAt");
    n.timezone = requiredText(json, "timezone");
    n.blocksApp = requiredBool(json, "blocksApp");
    n.maintenanceStartAt = optionalDateTime(json, "maintenanceStartAt");
    n.maintenanceEndAt = optionalDateTime(json, "maintenanceEndAt");
    n.createdAt = optionalDateTime(json, "createdAt");
    n.updatedAt = optionalDateTime(json, "updatedAt");
    return n;
}

AnyMap SystemNotification::toMap() const {
    return AnyMap{{"id", id},
                  {"type", type},
                  {"audienceType", audienceType},
                  {"channels", channels},
                  {"source", source},
                  {"title", title},
                  {"message", message},
                  {"barSize", barSize},
                  {"icon", icon},
                  {"severity", severity},
                  {"status", status},
                  {"actionUrl", actionUrl},
                  {"metadataJson", metadataJson},
                  {"actorId", actorId},
                  {"lineItemId", lineItemId},
                  {"assessmentId", assessmentId},
                  {"displayStartAt", displayStartAt},
                  {"displayEndAt", displayEndAt},
                  {"timezone", timezone},
                  {"blocksApp", blocksApp},
                  {"maintenanceStartAt", maintenanceStartAt},
                  {"maintenanceEndAt", maintenanceEndAt},
                  {"createdAt", createdAt},
                  {"updatedAt", updatedAt}};
}

AnyValue SystemNotification::operator[](const std::string& key) const {
    static constexpr std::string_view ownKeys[] = {
        "type",       "audienceType", "channels",     "source",       "title",          "message",
        "barSize",    "icon",         "severity",     "status",       "actionUrl",      "metadataJson",
        "actorId",    "lineItemId",   "assessmentId", "displayStartAt", "displayEndAt", "timezone",
        "blocksApp",  "maintenanceStartAt", "maintenanceEndAt"};
    for (std::string_view own : ownKeys) {
        if (own == key) {
            const AnyMap map = toMap();
            return *map.find(key);
        }
    }
    return BaseModel::operator[](key);
}

Json SystemNotification::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["type"] = std::string(type.name());
    json["audienceType"] = audienceType.toJson();
    Json channelTexts = Json::array();
    for (SystemNotificationChannel channel : channels) channelTexts.push_back(channel.toJson());
    json["channels"] = std::move(channelTexts);
    json["source"] = source.toJson();
    json["title"] = title;
    json["message"] = message;
    json["barSize"] = std::string(barSize.name());
    if (icon) json["icon"] = std::string(icon->name());
    json["severity"] = std::string(severity.name());
    json["status"] = std::string(status.name());
    putTextIfNotEmpty(json, "actionUrl", actionUrl);
    putTextIfNotEmpty(json, "metadataJson", metadataJson);
    putTextIfNotEmpty(json, "actorId", actorId);
    putTextIfNotEmpty(json, "lineItemId", lineItemId);
    putTextIfNotEmpty(json, "assessmentId", assessmentId);
    json["displayStartAt"] = *formatDateTime(displayStartAt);
    putFormattedTime(json, "displayEndAt", displayEndAt);
    json["timezone"] = timezone;
    json["blocksApp"] = blocksApp;
    putFormattedTime(json, "maintenanceStartAt", maintenanceStartAt);
    putFormattedTime(json, "maintenanceEndAt", maintenanceEndAt);
    putFormattedTime(json, "createdAt", createdAt);
    putFormattedTime(json, "updatedAt", updatedAt);
    return json;
}

NotificationDelivery NotificationDelivery::fromJson(const Json& json) {
    requireObject(json, "NotificationDelivery");
    ReadDepthGuard depth;
    NotificationDelivery d(requiredText(json, "id"));
    d.notificationId = requiredText(json, "notificationId");
    d.notification = readObject(json, "notification", [](const Json& value) { return SystemNotification::fromJson(value); });
    d.recipientId = optionalText(json, "recipientId");
    d.recipientEmail = optionalText(json, "recipientEmail");
    d.channel = SystemNotificationChannel::fromString(optionalText(json, "channel"));
    d.status = NotificationDeliveryStatus::fromString(optionalText(json, "status"));
    d.providerMessageId = optionalText(json, "providerMessageId");
    d.failureReason = optionalText(json, "failureReason");
    d.readAt = optionalDateTime(json, "readAt");
    d.sentAt = optionalDateTime(json, "sentAt");
    d.failedAt = optionalDateTime(json, "failedAt");
    d.createdAt = optionalDateTime(json, "createdAt");
    d.updatedAt = optionalDateTime(json, "updatedAt");
    return d;
}

Json NotificationDelivery::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["notificationId"] = notificationId;
    if (notification) json["notification"] = notification->toJson();
    putTextIfNotEmpty(json, "recipientId", recipientId);
    putTextIfNotEmpty(json, "recipientEmail", recipientEmail);
    json["channel"] = channel.toJson();
    json["status"] = std::string(status.name());
    putTextIfNotEmpty(json, "providerMessageId", providerMessageId);
    putTextIfNotEmpty(json, "failureReason", failureReason);
    putFormattedTime(json, "readAt", readAt);
    putFormattedTime(json, "sentAt", sentAt);
    putFormattedTime(json, "failedAt", failedAt);
    putFormattedTime(json, "createdAt", createdAt);
    putFormattedTime(json, "updatedAt", updatedAt);
    return json;
}

AnyMap NotificationDelivery::toMap() const { return AnyValue::fromJson(toJson()).asMap(); }

ActiveSystemNotificationResponse ActiveSystemNotificationResponse::fromJson(const Json& json) {
    requireObject(json, "ActiveSystemNotificationResponse");
    const Json* serverTime = json.findMember("serverTime");
    if (!serverTime || !serverTime->is_string()) throw FormatException("Active notifications missing serverTime.");
    const Json* notifications = json.findMember("notifications");
    if (!notifications || !notifications->is_array()) {
        throw FormatException("Active notifications missing notifications.");
    }
    auto time = SkeletonModel::parseDateTimeText(serverTime->get_ref<const std::string&>());
    if (!time) throw FormatException("Active notifications missing serverTime.");
    ActiveSystemNotificationResponse response{time->toUtc(), {}, std::nullopt};
    response.notifications = readObjectList(json, "notifications", &SystemNotification::fromJson);
    response.blockingMaintenance = readObject(json, "blockingMaintenance", [](const Json& value) {
        return SystemNotification::fromJson(value);
    });
    return response;
}

}  // namespace vondi
