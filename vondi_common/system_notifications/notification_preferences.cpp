#include "vondi_common/system_notifications/notification_preferences.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/system_notifications/reply_support.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace vondi {

namespace {

bool isTrue(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    return value && value->is_boolean() && value->get<bool>();
}

std::vector<NotificationPreferenceSource> readSources(const std::string& body) {
    const Json json = decodeReplyBody(body);
    requireObject(json, "Preferences response");
    const Json* sources = json.findMember("sources");
    if (!sources || !sources->is_array()) throw FormatException("Preferences response missing sources.");
    return readObjectList(json, "sources", &NotificationPreferenceSource::fromJson);
}

engine::Future<std::string> putPreferencesBody(engine::Ref ref, std::string url, Json body) {
    std::shared_ptr<HttpClientWrapper> http = co_await ref.read(httpClientProvider.future());
    HttpResponse reply = co_await http->put(
        std::move(url), {.body = HttpBody(std::move(body)), .operationName = std::string("updateNotificationPreferences")});
    co_return std::move(reply.body);
}

}  // namespace

NotificationPreferenceSource NotificationPreferenceSource::fromJson(const Json& json) {
    requireObject(json, "NotificationPreferenceSource");
    NotificationPreferenceSource s;
    s.source = SystemNotificationSource::fromString(optionalText(json, "source"));
    s.label = optionalText(json, "label").value_or("");
    s.description = optionalText(json, "description").value_or("");
    s.channels = knownChannels(json.findMember("channels"));
    s.inApp = isTrue(json, "inApp");
    s.push = isTrue(json, "push");
    s.email = isTrue(json, "email");
    s.customized = isTrue(json, "customized");
    return s;
}

Json NotificationPreferenceSource::toJson() const {
    Json json = Json::object();
    json["source"] = source.toJson();
    json["inApp"] = inApp;
    json["push"] = push;
    json["email"] = email;
    return json;
}

NotificationPreferenceSource NotificationPreferenceSource::copyWith(std::optional<bool> newInApp,
                                                                   std::optional<bool> newPush,
                                                                   std::optional<bool> newEmail) const {
    NotificationPreferenceSource copy = *this;
    copy.inApp = newInApp.value_or(inApp);
    copy.push = newPush.value_or(push);
    copy.email = newEmail.value_or(email);
    return copy;
}

bool NotificationPreferenceSource::supportsEmail() const {
    return std::find(channels.begin(), channels.end(), SystemNotificationChannel::email) != channels.end();
}

bool NotificationPreferenceSource::supportsPush() const {
    return std::find(channels.begin(), channels.end(), SystemNotificationChannel::push) != channels.end();
}

NotificationPreferencesState NotificationPreferencesState::copyWith(
    std::optional<std::vector<NotificationPreferenceSource>> newSources, std::optional<bool> newIsLoading,
    std::optional<bool> newIsSaving, std::optional<std::string> newErrorMessage) const {
    NotificationPreferencesState copy;
    copy.sources = newSources ? std::move(*newSources) : sources;
    copy.isLoading = newIsLoading.value_or(isLoading);
    copy.isSaving = newIsSaving.value_or(isSaving);
    copy.errorMessage = std::move(newErrorMessage);
    return copy;
}

NotificationPreferencesService::NotificationPreferencesService(std::string endpoint, NotificationGet getPreferences,
                                                               NotificationPut putPreferences)
    : endpoint_(std::move(endpoint)),
      getPreferences_(std::move(getPreferences)),
      putPreferences_(std::move(putPreferences)) {}

engine::Future<std::vector<NotificationPreferenceSource>> NotificationPreferencesService::fetch() {
    auto self = shared_from_this();
    const std::string body = co_await getPreferences_(endpoint_);
    co_return readSources(body);
}

engine::Future<std::vector<NotificationPreferenceSource>> NotificationPreferencesService::update(
    NotificationPreferenceSource source) {
    auto self = shared_from_this();
    Json preferences = Json::array();
    preferences.push_back(source.toJson());
    Json body = Json::object();
    body["preferences"] = std::move(preferences);
    const std::string reply = co_await putPreferences_(endpoint_, std::move(body));
    co_return readSources(reply);
}

NotificationPreferencesState NotificationPreferencesController::build() {
    service_ = ref().watch(notificationPreferencesServiceProvider);
    return NotificationPreferencesState{};
}

engine::Future<void> NotificationPreferencesController::load() {
    auto self = shared_from_this();
    if (!mounted()) co_return;
    setState(state().copyWith(std::nullopt, true));
    std::shared_ptr<NotificationPreferencesService> service = service_;
    std::exception_ptr failure;
    try {
        std::vector<NotificationPreferenceSource> sources = co_await service->fetch();
        if (!mounted()) co_return;
        setState(state().copyWith(std::move(sources), false));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) co_return;
    const std::string text = errorText(failure);
    logWarning("Notification preferences load failed: " + text);
    setState(state().copyWith(std::nullopt, false, std::nullopt, text));
}

engine::Future<void> NotificationPreferencesController::setChannel(SystemNotificationSource source,
                                                                   SystemNotificationChannel channel, bool enabled) {
    auto self = shared_from_this();
    if (!mounted()) co_return;
    const std::vector<NotificationPreferenceSource> previous = state().sources;
    auto it = std::find_if(previous.begin(), previous.end(),
                           [source](const NotificationPreferenceSource& s) { return s.source == source; });
    if (it == previous.end()) co_return;
    NotificationPreferenceSource changed = *it;
    switch (channel) {
        case SystemNotificationChannel::inApp: changed.inApp = enabled; break;
        case SystemNotificationChannel::email: changed.email = enabled; break;
        case SystemNotificationChannel::push: changed.push = enabled; break;
        case SystemNotificationChannel::unknown: break;
    }
    std::vector<NotificationPreferenceSource> next = previous;
    next[static_cast<std::size_t>(it - previous.begin())] = changed;
    setState(state().copyWith(std::move(next), std::nullopt, true));
    std::shared_ptr<NotificationPreferencesService> service = service_;
    std::exception_ptr failure;
    try {
        std::vector<NotificationPreferenceSource> saved = co_await service->update(changed);
        if (!mounted()) co_return;
        setState(state().copyWith(std::move(saved), std::nullopt, false));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) co_return;
    const std::string text = errorText(failure);
    logWarning("Notification preference update failed: " + text);
    NotificationPreferencesState rolledBack;
    rolledBack.sources = previous;
    rolledBack.errorMessage = text;
    setState(std::move(rolledBack));
}

const engine::Provider<std::string> notificationPreferencesEndpointProvider =
    engine::provider("notificationPreferencesEndpointProvider",
                     [](engine::Ref&) { return apiUrl({"notifications", "preferences"}); });

const engine::Provider<std::shared_ptr<NotificationPreferencesService>> notificationPreferencesServiceProvider =
    engine::provider("notificationPreferencesServiceProvider", [](engine::Ref& ref) {
        std::string endpoint = ref.watch(notificationPreferencesEndpointProvider);
        engine::Ref held = ref;
        return std::make_shared<NotificationPreferencesService>(
            std::move(endpoint),
            [held](std::string url) { return getReplyBody(held, std::move(url), "fetchNotificationPreferences"); },
            [held](std::string url, Json body) { return putPreferencesBody(held, std::move(url), std::move(body)); });
    });

const engine::NotifierProvider<NotificationPreferencesController> notificationPreferencesControllerProvider =
    engine::notifierProvider<NotificationPreferencesController>("notificationPreferencesControllerProvider");

}  // namespace vondi
