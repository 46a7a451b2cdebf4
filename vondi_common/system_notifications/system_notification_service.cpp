/*
 * Fetches the user's active notifications and targeted deliveries, filters both by the server's
 * clock, and exposes the result through providers. A refresh runs from the controller through the
 * service's two GETs into SystemNotificationState::fromActiveResponse, which builds a complete new
 * state. Whether something is read or dismissed lives in two places: on the server for
 * notifications with a delivery, and in locally stored id sets for the rest. The derived providers
 * and the free functions at the end choose between the two by looking up the delivery first.
 * Coroutines here hold a shared pointer to their object across waits, and the notifiers check
 * mounted() again before setting state.
 */
#include "vondi_common/system_notifications/system_notification_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/system_notifications/reply_support.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/preferences.h"

#include "engine/async/scheduler.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace vondi {

namespace {

// UTC: the window includes its start and excludes its end.
bool isDisplayActive(const SystemNotification& notification, const DateTime& now) {
    // A scheduled notification counts as soon as its window opens, without waiting for its status
    // to become published. Drafts, disabled, cancelled and unknown statuses are hidden whatever
    // their times say.
    if (notification.status != SystemNotificationStatus::scheduled &&
        notification.status != SystemNotificationStatus::published) {
        return false;
    }
    if (now.isBefore(notification.displayStartAt.toUtc())) return false;
    // Without an end the notification stays active indefinitely. With a window of 10:00 to 11:00,
    // a server time of 10:00 passes both checks and 11:00 fails this one.
    return !notification.displayEndAt || now.isBefore(notification.displayEndAt->toUtc());
}

// Read deliveries pass, so a notification stays listed after it was read; pending and unknown
// statuses pass too. Email and push deliveries of the same notification are left out here.
bool isVisibleDelivery(const NotificationDelivery& delivery) {
    return delivery.channel == SystemNotificationChannel::inApp &&
           delivery.status != NotificationDeliveryStatus::dismissed &&
           delivery.status != NotificationDeliveryStatus::failed;
}

// Both parameters are taken by value so that they live in the coroutine's frame while the client
// is awaited; references could dangle by the time the POST is made.
engine::Future<void> postWithoutBody(engine::Ref ref, std::string url) {
    std::shared_ptr<HttpClientWrapper> http = co_await ref.read(httpClientProvider.future());
    co_await http->post(std::move(url), {.operationName = std::string("updateUserNotification")});
}

}  // namespace

SystemNotificationService::SystemNotificationService(NotificationGet getActive, NotificationGet getMine,
                                                     NotificationPost postAction, std::string activeEndpoint,
                                                     std::string userEndpoint)
    : getActive_(std::move(getActive)),
      getMine_(std::move(getMine)),
      postAction_(std::move(postAction)),
      activeEndpoint_(std::move(activeEndpoint)),
      userEndpoint_(std::move(userEndpoint)) {}

engine::Future<ActiveSystemNotificationResponse> SystemNotificationService::fetchActive() {
    // Keeps the service alive until the reply is decoded, even if its provider drops it meanwhile.
    // shared_from_this requires that the service is owned by a shared_ptr, as the provider
    // arranges.
    auto self = shared_from_this();
    const std::string body = co_await getActive_(activeEndpoint_);
    co_return ActiveSystemNotificationResponse::fromJson(decodeReplyBody(body));
}

engine::Future<std::vector<NotificationDelivery>> SystemNotificationService::fetchMine() {
    auto self = shared_from_this();
    const std::string body = co_await getMine_(userEndpoint_);
    const Json json = decodeReplyBody(body);
    requireObject(json, "User notifications");
    const Json* list = json.findMember("notifications");
    // Checked here so that a reply without the array counts as a failure and not as a user without
    // notifications.
    if (!list || !list->is_array()) throw FormatException("User notifications missing notifications.");
    co_return readObjectList(json, "notifications", &NotificationDelivery::fromJson);
}

engine::Future<std::vector<NotificationDelivery>> SystemNotificationService::fetchMineOrEmpty() {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        // The co_await has to stay inside the try: passing the future on unawaited would let a
        // failed fetch bypass the catch.
        co_return co_await fetchMine();
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning("Targeted system notification refresh failed: " + errorText(failure));
    co_return std::vector<NotificationDelivery>{};
}

// Keeps everything of the user endpoint before its path, query or fragment and appends the given
// path. An endpoint with none of these is kept whole, because substr accepts npos as the length.
std::string SystemNotificationService::userOriginWithPath(const std::string& path) const {
    const std::size_t scheme = userEndpoint_.find("://");
    // Skips the separator so that its own slashes are not taken for the start of the path: for an
    // "https" endpoint scheme is 5 and the search starts at 8. Without a scheme it starts at 0.
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t pathStart = userEndpoint_.find_first_of("/?#", hostStart);
    return userEndpoint_.substr(0, pathStart) + path;
}

engine::Future<void> SystemNotificationService::markDeliveryRead(std::string deliveryId) {
    auto self = shared_from_this();
    // An empty id would otherwise produce the path "/go-api/notifications//read".
    if (deliveryId.empty()) co_return;
    // Encoded, "." and ".." would still address another path.
    if (deliveryId == "." || deliveryId == "..") {
        throw std::invalid_argument("Invalid notification delivery id: " + deliveryId);
    }
    co_await postAction_(userOriginWithPath("/go-api/notifications/" + percentEncode(deliveryId) + "/read"));
}

engine::Future<void> SystemNotificationService::dismissAllDeliveries() {
    auto self = shared_from_this();
    co_await postAction_(userOriginWithPath("/go-api/notifications/me/dismiss-all"));
}

SystemNotificationState SystemNotificationState::fromActiveResponse(
    const ActiveSystemNotificationResponse& response, const std::vector<NotificationDelivery>& deliveries) {
    SystemNotificationState state;
    // One instant serves every check below, so all notifications of a refresh are judged at the
    // same moment.
    const DateTime now = response.serverTime.toUtc();
    state.serverTime = now;
    for (const SystemNotification& n : response.notifications) {
        if (isDisplayActive(n, now)) state.activeNotifications.push_back(n);
    }
    for (const NotificationDelivery& d : deliveries) {
        // Deliveries without an embedded notification are dropped here, which is why the later
        // loop over state.deliveries can dereference d.notification unchecked.
        if (isVisibleDelivery(d) && d.notification && isDisplayActive(*d.notification, now)) {
            state.deliveries.push_back(d);
        }
    }
    // Nothing is deduplicated: a notification that is both in the active list and delivered
    // appears twice. Code that needs distinct ids, such as activeSystemNotificationIds, has to
    // handle that itself.
    state.notifications = state.activeNotifications;
    for (const NotificationDelivery& d : state.deliveries) state.notifications.push_back(*d.notification);

    // Blocking maintenance outranks everything else and must pass the same status and window
    // check. The lists are already filled at this point, so the early return still carries them.
    if (response.blockingMaintenance && isDisplayActive(*response.blockingMaintenance, now)) {
        state.appStatus = SystemNotificationAppStatus::blockingMaintenance;
        state.statusNotification = response.blockingMaintenance;
        state.blockingNotification = response.blockingMaintenance;
        return state;
    }
    // The order of this list is the priority: with an announcement first and a maintenance notice
    // second in the reply, the maintenance notice is chosen. Within a type the first in reply
    // order wins. Only the active list is searched, so a targeted delivery never sets the app
    // status.
    for (SystemNotificationType type : {SystemNotificationType::maintenance, SystemNotificationType::announcement}) {
        auto it = std::find_if(state.activeNotifications.begin(), state.activeNotifications.end(),
                               [type](const SystemNotification& n) { return n.type == type; });
        if (it != state.activeNotifications.end()) {
            state.statusNotification = *it;
            state.appStatus = type == SystemNotificationType::maintenance ? SystemNotificationAppStatus::maintenanceNotice
                                                                          : SystemNotificationAppStatus::announcement;
            break;
        }
    }
    return state;
}

SystemNotificationState SystemNotificationState::copyWith(std::optional<std::string> error) const {
    SystemNotificationState copy = *this;
    copy.errorMessage = std::move(error);
    return copy;
}

SystemNotificationState SystemNotificationController::build() {
    // Nothing is fetched during the build; the state stays empty until refresh() is called.
    service_ = ref().watch(systemNotificationServiceProvider);
    return SystemNotificationState{};
}

engine::Future<void> SystemNotificationController::refresh() {
    auto self = shared_from_this();
    if (!mounted()) co_return;
    // Clears an earlier error while the current lists stay in place during the requests.
    setState(state().copyWith());
    // A local copy sends both requests through the same service, even if a rebuild replaces
    // service_ during a wait.
    std::shared_ptr<SystemNotificationService> service = service_;
    std::exception_ptr failure;
    try {
        ActiveSystemNotificationResponse active = co_await service->fetchActive();
        // Only a failure of the first request reaches the catch below. If this one fails it gives
        // an empty list, so the state is still replaced, with the active notifications but no
        // deliveries.
        std::vector<NotificationDelivery> deliveries = co_await service->fetchMineOrEmpty();
        // The notifier may have been disposed during the waits, and its state must not be touched
        // after that.
        if (!mounted()) co_return;
        setState(SystemNotificationState::fromActiveResponse(active, deliveries));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) co_return;
    const std::string text = errorText(failure);
    logWarning("System notification refresh failed: " + text);
    // The state is read again after the waits, so the error is added to what is current now and
    // not to a copy from before the requests.
    setState(state().copyWith(text));
}

std::set<std::string> SystemNotificationIdSetController::build() {
    // Loads once the build is done: the state must exist before it merges in.
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    // The task holds only a weak pointer, so waiting in the queue does not keep the controller
    // alive. If it is gone by then, lock() gives null and nothing is loaded.
    engine::postTask([weak] {
        if (auto self = std::static_pointer_cast<SystemNotificationIdSetController>(weak.lock())) {
            engine::unawaited(self->load());
        }
    });
    return {};
}

engine::Future<void> SystemNotificationIdSetController::load() {
    auto self = shared_from_this();
    std::optional<std::vector<std::string>> stored = co_await Preferences::instance()->getStringList(key_);
    if (!mounted()) co_return;
    // Ids added before the load finished stay.
    std::set<std::string> ids = state();
    // A union, so running twice does no harm, which can happen when add() calls load() while the
    // posted one is still waiting. Stored ids a and b with c already in the state give a, b and c.
    if (stored) ids.insert(stored->begin(), stored->end());
    // Set even when nothing was stored, since there is then nothing to lose by writing. If reading
    // throws, it stays false and the next add() tries to load again.
    loaded_ = true;
    setState(std::move(ids));
}

engine::Future<void> SystemNotificationIdSetController::add(std::vector<std::string> ids) {
    auto self = shared_from_this();
    if (!mounted()) co_return;
    std::set<std::string> next = state();
    for (std::string& id : ids) {
        if (!id.empty()) next.insert(std::move(id));
    }
    // Set before any storage access, so watchers see the new ids without waiting for the
    // preferences.
    setState(next);
    // Written before the stored ids are read in, the set would replace them.
    if (!loaded_) {
        // With a stored and c just added, load() leaves a and c in the state, and both are written
        // below. If loading throws, nothing is written and the stored list remains.
        co_await load();
        if (!mounted()) co_return;
    }
    // A set iterates in ascending order.
    const std::set<std::string>& all = state();
    // The vector is a copy made before the wait, so a state change during the write does not
    // affect the list being stored.
    co_await Preferences::instance()->setStringList(key_, std::vector<std::string>(all.begin(), all.end()));
}

const engine::Provider<std::string> systemNotificationActiveEndpointProvider = engine::provider(
    "systemNotificationActiveEndpointProvider", [](engine::Ref&) { return apiUrl({"notifications", "active"}); });

// The service also derives the origin of its POST requests from this URL, so changing the host
// here moves those as well.
const engine::Provider<std::string> userNotificationEndpointProvider =
    engine::provider("userNotificationEndpointProvider", [](engine::Ref&) { return apiUrl({"notifications", "me"}); });

const engine::Provider<std::shared_ptr<SystemNotificationService>> systemNotificationServiceProvider =
    engine::provider("systemNotificationServiceProvider", [](engine::Ref& ref) {
        std::string active = ref.watch(systemNotificationActiveEndpointProvider);
        std::string user = ref.watch(userNotificationEndpointProvider);
        // The HTTP client is read at call time, so a new one is used at once.
        engine::Ref held = ref;
        // Each callable keeps its own copy of the ref, because it runs long after this callback
        // has returned.
        return std::make_shared<SystemNotificationService>(
            [held](std::string url) { return getReplyBody(held, std::move(url), "fetchActiveSystemNotifications"); },
            [held](std::string url) { return getReplyBody(held, std::move(url), "fetchUserNotifications"); },
            [held](std::string url) { return postWithoutBody(held, std::move(url)); }, std::move(active),
            std::move(user));
    });

const engine::NotifierProvider<SystemNotificationController> systemNotificationControllerProvider =
    engine::notifierProvider<SystemNotificationController>("systemNotificationControllerProvider");
// Read and dismissed ids are separate controllers with separate preference keys, so marking
// something read does not dismiss it.
const engine::NotifierProvider<SystemNotificationReadController> systemNotificationReadControllerProvider =
    engine::notifierProvider<SystemNotificationReadController>("systemNotificationReadControllerProvider");
const engine::NotifierProvider<SystemNotificationDismissController> systemNotificationDismissControllerProvider =
    engine::notifierProvider<SystemNotificationDismissController>("systemNotificationDismissControllerProvider");

const engine::Provider<std::set<std::string>> unreadSystemNotificationIdsProvider =
    engine::provider("unreadSystemNotificationIdsProvider", [](engine::Ref& ref) {
        const SystemNotificationState& state = ref.watch(systemNotificationControllerProvider);
        const std::set<std::string> read = ref.watch(systemNotificationReadControllerProvider);
        const std::set<std::string> dismissed = ref.watch(systemNotificationDismissControllerProvider);
        std::set<std::string> unread;
        for (const SystemNotification& n : state.notifications) {
            if (!showsInNotificationDialog(n)) continue;
            // Where a delivery exists, its server status alone decides and the local sets are
            // ignored: a pending delivery stays unread even if its id is in the local read set.
            if (const NotificationDelivery* delivery = deliveryForNotification(state, n.id)) {
                if (delivery->status != NotificationDeliveryStatus::read) unread.insert(n.id);
            } else if (!read.contains(n.id) && !dismissed.contains(n.id)) {
                unread.insert(n.id);
            }
        }
        return unread;
    });

const engine::Provider<int> unreadSystemNotificationCountProvider =
    engine::provider("unreadSystemNotificationCountProvider", [](engine::Ref& ref) {
        // Counts distinct ids, so a notification listed twice in the state counts once.
        return static_cast<int>(ref.watch(unreadSystemNotificationIdsProvider).size());
    });

const engine::Provider<std::vector<SystemNotification>> visibleSystemDialogNotificationsProvider =
    engine::provider("visibleSystemDialogNotificationsProvider", [](engine::Ref& ref) {
        const SystemNotificationState& state = ref.watch(systemNotificationControllerProvider);
        const std::set<std::string> dismissed = ref.watch(systemNotificationDismissControllerProvider);
        std::vector<SystemNotification> visible;
        for (const SystemNotification& n : state.notifications) {
            // Only local dismissals need checking, since dismissed deliveries were already removed
            // when the state was built. Read notifications remain visible.
            if (showsInNotificationDialog(n) && !dismissed.contains(n.id)) visible.push_back(n);
        }
        return visible;
    });

bool showsInNotificationDialog(const SystemNotification& n) {
    // These two types show whatever their source. For every other type, dashboard and unknown
    // included, the source decides.
    if (n.type == SystemNotificationType::announcement || n.type == SystemNotificationType::maintenance) return true;
    switch (n.source) {
        case SystemNotificationSource::ticketCreated:
        case SystemNotificationSource::ticketReplied:
        case SystemNotificationSource::ovrinTaskCreated:
        case SystemNotificationSource::ovrinTaskUpdated:
        case SystemNotificationSource::blockingQuestion:
            return true;
        default:
            return false;
    }
}

std::optional<std::string> blockingQuestionId(const SystemNotification& n) {
    if (n.source != SystemNotificationSource::blockingQuestion || !n.metadataJson || n.metadataJson->empty()) {
        return std::nullopt;
    }
    Json metadata;
    try {
        metadata = Json::parse(*n.metadataJson);
    } catch (const Json::parse_error& e) {
        logWarning("Blocking-question notification " + n.id + " has unreadable metadata: " + e.what());
        return std::nullopt;
    }
    // Valid JSON may still be an array or a plain text, which has no members to look up; that
    // gives no id and no warning.
    if (!metadata.is_object()) return std::nullopt;
    const Json* id = metadata.findMember("questionId");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;
    return id->get<std::string>();
}

std::vector<std::string> activeSystemNotificationIds(const SystemNotificationState& state) {
    std::vector<std::string> ids;
    for (const SystemNotification& n : state.notifications) {
        // The linear search keeps the order of first appearance, which a set would lose: ids b, a,
        // b give b, a.
        if (showsInNotificationDialog(n) && std::find(ids.begin(), ids.end(), n.id) == ids.end()) ids.push_back(n.id);
    }
    return ids;
}

// Matches the id of the embedded notification, not the delivery's own id; the first match wins.
// The pointer refers into state.deliveries, so it is valid only while that state exists unchanged.
const NotificationDelivery* deliveryForNotification(const SystemNotificationState& state,
                                                    const std::string& notificationId) {
    for (const NotificationDelivery& d : state.deliveries) {
        if (d.notification && d.notification->id == notificationId) return &d;
    }
    return nullptr;
}

engine::Future<void> markSystemNotificationRead(const engine::Ref& ref, SystemNotification notification) {
    // Everything the steps need is taken now: the caller's ref may be gone after a wait.
    std::shared_ptr<SystemNotificationController> controller = ref.read(systemNotificationControllerProvider.notifier());
    std::shared_ptr<SystemNotificationReadController> readIds =
        ref.read(systemNotificationReadControllerProvider.notifier());
    // Held as a copy because delivery points into it and is still used after this; a refresh
    // replacing the controller's state cannot invalidate it.
    const SystemNotificationState state = ref.read(systemNotificationControllerProvider);
    const NotificationDelivery* delivery = deliveryForNotification(state, notification.id);
    if (!delivery) {
        co_await readIds->markRead({notification.id});
        co_return;
    }
    if (delivery->status == NotificationDeliveryStatus::read) co_return;
    std::shared_ptr<SystemNotificationService> service = controller->service();
    // The server is addressed with the delivery's id, not the notification's. If this throws, the
    // refresh is skipped and the state keeps the delivery as unread.
    co_await service->markDeliveryRead(delivery->id);
    co_await controller->refresh();
}

engine::Future<void> clearAllSystemNotifications(const engine::Ref& ref) {
    std::shared_ptr<SystemNotificationController> controller = ref.read(systemNotificationControllerProvider.notifier());
    std::shared_ptr<SystemNotificationDismissController> dismissIds =
        ref.read(systemNotificationDismissControllerProvider.notifier());
    const SystemNotificationState state = ref.read(systemNotificationControllerProvider);
    std::vector<std::string> local;
    for (std::string& id : activeSystemNotificationIds(state)) {
        // Ids with a delivery are left to the server call below. The lookup has finished before
        // the id is moved out.
        if (!deliveryForNotification(state, id)) local.push_back(std::move(id));
    }
    // Local dismissals come first, so they remain in place if the server request then fails. If
    // storing them throws, the server request is not made.
    if (!local.empty()) co_await dismissIds->dismissAll(std::move(local));
    std::shared_ptr<SystemNotificationService> service = controller->service();
    co_await service->dismissAllDeliveries();
    // The dismissed ids are not applied to the controller's state itself; it changes only through
    // this reload, in which deliveries reported as dismissed are filtered out.
    co_await controller->refresh();
}

}  // namespace vondi
