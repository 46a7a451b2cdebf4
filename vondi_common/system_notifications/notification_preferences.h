#pragma once

// Per source, over which channels the backend may notify the user. The
// backend owns the list; a switch shows at once and rolls back when the
// server refuses it.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/system_notifications/system_notification.h"
#include "vondi_common/system_notifications/system_notification_service.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct NotificationPreferenceSource {
    SystemNotificationSource source = SystemNotificationSource::adminManual;
    std::string label;
    std::string description;
    // The channels the source supports; may be empty.
    std::vector<SystemNotificationChannel> channels;
    bool inApp = false;
    bool push = false;
    bool email = false;
    // Whether the user changed it from the defaults.
    bool customized = false;

    // The switches are true only for a JSON true; anything else reads false.
    static NotificationPreferenceSource fromJson(const Json& json);
    // "source", "inApp", "push", "email": nothing else is ever sent.
    Json toJson() const;
    NotificationPreferenceSource copyWith(std::optional<bool> inApp = std::nullopt,
                                          std::optional<bool> push = std::nullopt,
                                          std::optional<bool> email = std::nullopt) const;
    bool supportsEmail() const;
    bool supportsPush() const;
};

struct NotificationPreferencesState {
    std::vector<NotificationPreferenceSource> sources;
    bool isLoading = false;
    bool isSaving = false;
    std::optional<std::string> errorMessage;

    // The error always takes the argument: a copy made without one has none.
    NotificationPreferencesState copyWith(std::optional<std::vector<NotificationPreferenceSource>> sources = std::nullopt,
                                          std::optional<bool> isLoading = std::nullopt,
                                          std::optional<bool> isSaving = std::nullopt,
                                          std::optional<std::string> errorMessage = std::nullopt) const;
};

// PUT with a JSON body; gives the reply body.
using NotificationPut = std::function<engine::Future<std::string>(std::string url, Json body)>;

class NotificationPreferencesService : public std::enable_shared_from_this<NotificationPreferencesService> {
public:
    NotificationPreferencesService(std::string endpoint, NotificationGet getPreferences, NotificationPut putPreferences);

    engine::Future<std::vector<NotificationPreferenceSource>> fetch();
    // Sends the one source; gives the server's full list after the change.
    engine::Future<std::vector<NotificationPreferenceSource>> update(NotificationPreferenceSource source);

    const std::string& endpoint() const { return endpoint_; }

private:
    std::string endpoint_;
    NotificationGet getPreferences_;
    NotificationPut putPreferences_;
};

class NotificationPreferencesController : public engine::Notifier<NotificationPreferencesState> {
public:
    engine::Future<void> load();
    // Nothing happens for a source that is not in the list.
    engine::Future<void> setChannel(SystemNotificationSource source, SystemNotificationChannel channel, bool enabled);

protected:
    NotificationPreferencesState build() override;

private:
    std::shared_ptr<NotificationPreferencesService> service_;
};

extern const engine::Provider<std::string> notificationPreferencesEndpointProvider;
extern const engine::Provider<std::shared_ptr<NotificationPreferencesService>> notificationPreferencesServiceProvider;
extern const engine::NotifierProvider<NotificationPreferencesController> notificationPreferencesControllerProvider;

}  // namespace vondi
