#pragma once

// The user's system notifications kept live in the state container: the REST
// client, the state built from its two replies (always at the server's time,
// never the local clock), the ids read or dismissed on this machine, and what
// the banner, toasts and notifications dialog ask of them.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/system_notifications/system_notification.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {

// Gives the reply body of a GET.
using NotificationGet = std::function<engine::Future<std::string>(std::string url)>;
// A POST without a body; the reply is not read.
using NotificationPost = std::function<engine::Future<void>(std::string url)>;

class SystemNotificationService : public std::enable_shared_from_this<SystemNotificationService> {
public:
    SystemNotificationService(NotificationGet getActive, NotificationGet getMine, NotificationPost postAction,
                              std::string activeEndpoint, std::string userEndpoint);

    engine::Future<ActiveSystemNotificationResponse> fetchActive();
    // FormatException "User notifications missing notifications." without that array.
    engine::Future<std::vector<NotificationDelivery>> fetchMine();
    // The deliveries, or none after one logged warning.
    engine::Future<std::vector<NotificationDelivery>> fetchMineOrEmpty();
    // Nothing is sent for an empty id; "." and ".." fail before anything is sent.
    engine::Future<void> markDeliveryRead(std::string deliveryId);
    engine::Future<void> dismissAllDeliveries();

    const std::string& activeEndpoint() const { return activeEndpoint_; }
    const std::string& userEndpoint() const { return userEndpoint_; }

private:
    // The user endpoint's scheme, host and port with another path.
    std::string userOriginWithPath(const std::string& path) const;

    NotificationGet getActive_;
    NotificationGet getMine_;
    NotificationPost postAction_;
    std::string activeEndpoint_;
    std::string userEndpoint_;
};

enum class SystemNotificationAppStatus { normal, announcement, maintenanceNotice, blockingMaintenance };

struct SystemNotificationState {
    SystemNotificationAppStatus appStatus = SystemNotificationAppStatus::normal;
    std::optional<DateTime> serverTime;
    // The active list's current notifications, then those of the visible deliveries.
    std::vector<SystemNotification> notifications;
    std::vector<SystemNotification> activeNotifications;
    std::vector<NotificationDelivery> deliveries;
    std::optional<SystemNotification> statusNotification;
    std::optional<SystemNotification> blockingNotification;
    std::optional<std::string> errorMessage;

    static SystemNotificationState fromActiveResponse(const ActiveSystemNotificationResponse& response,
                                                      const std::vector<NotificationDelivery>& deliveries);
    // Every field kept but the error, which takes the argument.
    SystemNotificationState copyWith(std::optional<std::string> errorMessage = std::nullopt) const;
};

class SystemNotificationController : public engine::Notifier<SystemNotificationState> {
public:
    // Reloads both lists; never raises. A failure keeps the lists and sets the error.
    engine::Future<void> refresh();
    std::shared_ptr<SystemNotificationService> service() const { return service_; }

protected:
    SystemNotificationState build() override;

private:
    std::shared_ptr<SystemNotificationService> service_;
};

// Ids of notifications without a server delivery, kept on this machine. The
// set only grows; it is written sorted after every change.
class SystemNotificationIdSetController : public engine::Notifier<std::set<std::string>> {
public:
    explicit SystemNotificationIdSetController(std::string preferenceKey) : key_(std::move(preferenceKey)) {}
    // Reads the stored list; dropped when the holder is gone meanwhile.
    engine::Future<void> load();

protected:
    std::set<std::string> build() override;
    // Adds the non-empty ids, sets the state, then stores the whole set.
    engine::Future<void> add(std::vector<std::string> ids);

private:
    std::string key_;
    bool loaded_ = false;
};

class SystemNotificationReadController : public SystemNotificationIdSetController {
public:
    SystemNotificationReadController() : SystemNotificationIdSetController("system_notification_read_ids") {}
    engine::Future<void> markRead(std::vector<std::string> ids) { return add(std::move(ids)); }
};

class SystemNotificationDismissController : public SystemNotificationIdSetController {
public:
    SystemNotificationDismissController() : SystemNotificationIdSetController("system_notification_dismissed_ids") {}
    engine::Future<void> dismissAll(std::vector<std::string> ids) { return add(std::move(ids)); }
};

extern const engine::Provider<std::string> systemNotificationActiveEndpointProvider;
extern const engine::Provider<std::string> userNotificationEndpointProvider;
extern const engine::Provider<std::shared_ptr<SystemNotificationService>> systemNotificationServiceProvider;
extern const engine::NotifierProvider<SystemNotificationController> systemNotificationControllerProvider;
extern const engine::NotifierProvider<SystemNotificationReadController> systemNotificationReadControllerProvider;
extern const engine::NotifierProvider<SystemNotificationDismissController> systemNotificationDismissControllerProvider;
extern const engine::Provider<std::set<std::string>> unreadSystemNotificationIdsProvider;
extern const engine::Provider<int> unreadSystemNotificationCountProvider;
extern const engine::Provider<std::vector<SystemNotification>> visibleSystemDialogNotificationsProvider;

// Announcements, maintenance notices and the ticket, task and blocking-question
// sources show in the dialog; dashboard notes and other sources never do.
bool showsInNotificationDialog(const SystemNotification& notification);
// The "questionId" of a blocking question's metadata, when it is a non-empty
// text. Unreadable metadata logs one warning and gives none.
std::optional<std::string> blockingQuestionId(const SystemNotification& notification);

// The ids of the state's notifications that show in the dialog, in order, once each.
std::vector<std::string> activeSystemNotificationIds(const SystemNotificationState& state);
const NotificationDelivery* deliveryForNotification(const SystemNotificationState& state,
                                                    const std::string& notificationId);

// A notification without a delivery is marked read locally; an unread
// delivery is marked read on the server, then everything is refreshed. The
// POST's failure reaches the caller.
engine::Future<void> markSystemNotificationRead(const engine::Ref& ref, SystemNotification notification);
// Dismisses locally what has no delivery, dismisses all deliveries on the
// server (always), then refreshes.
engine::Future<void> clearAllSystemNotifications(const engine::Ref& ref);

}  // namespace vondi
