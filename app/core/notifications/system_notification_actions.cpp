/*
 * Decides where a notification leads and carries out the tap on it. An assessment id wins;
 * otherwise the action link is split into parts and matched against the share pages and the web
 * application's own origin. The route is worked out first, then the notification is marked read,
 * the list closed, and the route pushed. A notification without a route has its link opened
 * outside instead. Everything up to the route is a plain function of its input and the configured
 * web address; only the last steps wait or have effects.
 */
#include "app/core/notifications/system_notification_actions.h"

#include "app/core/notifications/notification_text.h"
#include "engine/router/location.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <array>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// The parts of an absolute link, path and query still percent-encoded.
struct LinkParts {
    std::string scheme;  // lower case
    // An absent host or query is kept as an empty string, so "/files?" and "/files" give the same
    // parts.
    std::string host;
    std::string path;
    std::string query;
};

// The strings GLib hands out belong to the GUri, so they are copied before it is released. Scheme,
// host and query may be null; the path never is, at most empty.
std::optional<LinkParts> parseLink(const std::string& text) {
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    LinkParts parts;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const char* query = g_uri_get_query(uri);
    if (scheme) parts.scheme = vondi::lowerAscii(scheme);
    if (host) parts.host = host;
    parts.path = g_uri_get_path(uri);
    if (query) parts.query = query;
    g_uri_unref(uri);
    return parts;
}

// The views point into the given path, which must outlive them. One leading slash is dropped and
// empty segments are kept: "/s/x" gives "s" and "x", while "/s/x/" gives a third, empty one.
std::vector<std::string_view> pathSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    if (path.empty()) return segments;
    if (path.front() == '/') path.remove_prefix(1);
    for (;;) {
        const auto slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

std::string pathAndQuery(const LinkParts& link) {
    return link.query.empty() ? link.path : link.path + "?" + link.query;
}

// "/s/record_<id>" opens the private record itself, "/s/recordpub_…" the public share page.
std::optional<std::string> recordShareAppRoute(const LinkParts& link) {
    // Exactly two segments are accepted, so a trailing slash or a deeper path is no share link.
    // The query is not carried over.
    const auto segments = pathSegments(link.path);
    if (segments.size() != 2 || segments[0] != "s") return std::nullopt;
    const std::string_view last = segments[1];
    // The prefixes exclude each other, as "recordpub_" has a "p" where "record_" has its
    // underscore. "/s/record_42" becomes "/records/42", "/s/recordpub_42" stays as it is, and a
    // prefix with nothing after it gives no route.
    constexpr std::string_view kPrivate = "record_";
    constexpr std::string_view kPublic = "recordpub_";
    if (last.starts_with(kPrivate) && last.size() > kPrivate.size()) {
        return "/records/" + std::string(last.substr(kPrivate.size()));
    }
    if (last.starts_with(kPublic) && last.size() > kPublic.size()) return "/s/" + std::string(last);
    return std::nullopt;
}

// Links into the web application of the selected environment, by origin.
std::optional<std::string> inAppPathFromUri(const std::string& link, const LinkParts& parts) {
    const std::optional<std::string> appOrigin = vondi::urlOrigin(vondi::Config::webAppUrl());
    if (!appOrigin) return std::nullopt;
    const std::optional<std::string> linkOrigin = vondi::urlOrigin(link);
    if (!linkOrigin || *linkOrigin != *appOrigin) return std::nullopt;
    // Matched whole: "/files/x" is not taken.
    if (parts.path == "/files") return pathAndQuery(parts);
    if (auto share = recordShareAppRoute(parts)) return share;
    // The closing slash is part of each prefix, so "/records" alone or "/recordsets/1" gives no
    // route.
    static constexpr std::array<std::string_view, 4> kPrefixes{"/assessments/", "/records/", "/reports/",
                                                               "/properties/"};
    for (std::string_view prefix : kPrefixes) {
        if (parts.path.starts_with(prefix)) return pathAndQuery(parts);
    }
    return std::nullopt;
}

void logReadFailure(const std::string& id, const std::exception_ptr& error) {
    vondi::logWarning("Failed to mark system notification " + id + " read: " + vondi::errorText(error));
}

}  // namespace

std::optional<std::string> systemNotificationAppRoute(const vondi::SystemNotification& notification) {
    const std::string_view assessmentId =
        notification.assessmentId ? vondi::trimWhitespace(*notification.assessmentId) : std::string_view();
    // An id made of blanks counts as none, and the action link decides instead.
    if (!assessmentId.empty()) {
        std::string route = "/assessments/" + engine::encodeComponent(assessmentId);
        const auto source = notification.source;
        if (source == vondi::SystemNotificationSource::blockingQuestion ||
            source == vondi::SystemNotificationSource::boardRunCompleted) {
            // "chat" comes first with the "?", so the question can follow with "&". Assessment
            // "a1" with question "q7" gives "/assessments/a1?chat=1&question=q7".
            route += "?chat=1";
            // Only blocking questions carry a question id.
            if (auto question = vondi::blockingQuestionId(notification)) {
                route += "&question=" + engine::encodeQueryComponent(*question);
            }
        }
        return route;
    }
    return systemNotificationActionAppRoute(notification.actionUrl, notification.source);
}

std::optional<std::string> systemNotificationActionAppRoute(const std::optional<std::string>& actionUrl,
                                                            vondi::SystemNotificationSource source) {
    if (!actionUrl) return std::nullopt;
    const std::string link(vondi::trimWhitespace(*actionUrl));
    if (link.empty()) return std::nullopt;
    const std::optional<LinkParts> parts = parseLink(link);
    // A mailto link has no host and ends here without a route, which leaves it to be opened
    // outside.
    if (!parts || parts->host.empty() || (parts->scheme != "https" && parts->scheme != "http")) return std::nullopt;
    if (source == vondi::SystemNotificationSource::shareGranted) {
        // Public share pages open inside the application whatever host sent them.
        if (auto share = recordShareAppRoute(*parts); share && share->starts_with("/s/")) return share;
    }
    return inAppPathFromUri(link, *parts);
}

void openSystemNotificationRoute(engine::Router& router, const std::string& location) {
    try {
        // Both sides are parsed and written out again, so two spellings of one location compare
        // equal. Without this check a second tap would stack the same page twice.
        if (engine::Location::parse(location).toString() == engine::Location::parse(router.location()).toString()) {
            return;
        }
    } catch (const std::invalid_argument&) {
        // Not comparable: the router decides what to show for it.
    }
    engine::unawaited(router.push(location));
}

engine::Future<void> openSystemNotification(Gtk::Widget& context, const engine::Ref& ref,
                                            vondi::SystemNotification notification, std::function<void()> close) {
    // The router is looked up during this call, while context is surely alive; the widget is not
    // kept for later.
    return openSystemNotification(engine::routerOf(context), ref, std::move(notification), std::move(close));
}

namespace {

// Everything by value: the caller's view may be gone after the first wait.
engine::Future<void> openNotification(std::shared_ptr<engine::Router> router, engine::Ref ref,
                                      vondi::SystemNotification notification, std::function<void()> close) {
    // Both before anything changes: the list and its view go with close().
    const std::optional<std::string> route = systemNotificationAppRoute(notification);
    std::exception_ptr failure;
    try {
        // A failure here does not stop the tap: it is logged, and the list still closes and the
        // route still opens.
        co_await vondi::markSystemNotificationRead(ref, notification);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logReadFailure(notification.id, failure);
    if (close) close();
    // A route settles the matter: even with no router to push it on, the link is not tried
    // outside.
    if (route) {
        if (router) openSystemNotificationRoute(*router, *route);
        co_return;
    }
    try {
        co_await openSystemNotificationLink(notification.actionUrl);
    } catch (...) {
        vondi::logWarning("Failed to open system notification " + notification.id + ": " +
                          vondi::errorText(std::current_exception()));
    }
}

}  // namespace

engine::Future<void> openSystemNotification(std::shared_ptr<engine::Router> router, const engine::Ref& ref,
                                            vondi::SystemNotification notification, std::function<void()> close) {
    // This wrapper is no coroutine, so ref is copied into the coroutine's own parameter before the
    // caller's reference can go away.
    return openNotification(std::move(router), ref, std::move(notification), std::move(close));
}

}  // namespace quillory
