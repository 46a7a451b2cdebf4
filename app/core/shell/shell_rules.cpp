/*
 * Turns route patterns and notification lists into plain values, so the shell's choices can be
 * checked without a window. resolveShellRoute settles the location first, then the pattern, and
 * derives chrome and back button from that pattern, so the order of its assignments matters.
 * Patterns are compared as whole strings, so a concrete path such as /claims/e1 does not match
 * /claims/:eventId. The toaster keeps one flag between calls and otherwise works from the two
 * states it is given.
 */
#include "app/core/shell/shell_rules.h"

#include "engine/router/location.h"
#include "engine/router/router.h"
#include "vondi_common/system_notifications/system_notification_service.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace quillory {

namespace {

constexpr std::array<std::string_view, 2> kOwnHeaderRoutes{"/claims/:eventId", "/reports/:reportId"};
constexpr std::array<std::string_view, 6> kBackButtonRoutes{
    "/settings/profile", "/settings/policies/:policyId", "/settings/email",
    "/records/:recordId", "/reports/:reportId",          "/properties/:propertyId"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& set, std::string_view pattern) {
    return std::find(set.begin(), set.end(), pattern) != set.end();
}

// Reduces a location to its path. If parsing throws invalid_argument, the text is cut at the first
// ? or #, so /files?x=1 becomes /files; with neither present, find_first_of gives npos and substr
// keeps the whole text.
std::string pathOf(const std::string& uri) {
    try {
        return engine::Location::parse(uri).path;
    } catch (const std::invalid_argument&) {
        const auto end = uri.find_first_of("?#");
        return uri.substr(0, end);
    }
}

}  // namespace

bool routeHasOwnHeader(std::string_view routePattern) { return among(kOwnHeaderRoutes, routePattern); }

bool routeShowsBackButton(std::string_view routePattern, bool canPop) {
    if (routePattern == "/files" && canPop) return true;
    return among(kBackButtonRoutes, routePattern);
}

ShellRoute resolveShellRoute(const engine::Router* router, const std::string& publishedLocation) {
    ShellRoute route;
    // A router with no matched page has no location or pattern to offer, so both fall back, while
    // canPop is still asked of it.
    const bool usable = router && !router->root().pages.empty();
    if (usable) route.location = pathOf(router->location());
    if (route.location.empty()) route.location = publishedLocation.empty() ? "/dashboard" : pathOf(publishedLocation);
    if (route.location.empty()) route.location = "/dashboard";
    route.routePattern = usable && !router->state().fullPath.empty() ? router->state().fullPath : route.location;
    route.canPop = router && router->canPop();
    route.chromeShown = !routeHasOwnHeader(route.routePattern);
    route.showBackButton = routeShowsBackButton(route.routePattern, route.canPop);
    route.backToFiles = usable && router->state().query("from") == "files";
    return route;
}

std::optional<ShellToast> ShellNotificationToaster::onChanged(const vondi::SystemNotificationState* previous,
                                                              const vondi::SystemNotificationState& next,
                                                              const std::set<std::string>& readIds,
                                                              bool foreground) {
    const std::vector<std::string> listed = vondi::activeSystemNotificationIds(next);
    if (listed.empty()) return std::nullopt;
    if (!primed_) {
        primed_ = true;
        return std::nullopt;
    }
    // Without a previous state this stays empty, and each listed id that is unread counts as
    // fresh.
    std::vector<std::string> before;
    if (previous) before = vondi::activeSystemNotificationIds(*previous);
    std::set<std::string> fresh;
    for (const std::string& id : listed) {
        if (std::find(before.begin(), before.end(), id) == before.end() && !readIds.contains(id)) fresh.insert(id);
    }
    if (fresh.empty()) return std::nullopt;
    std::vector<const vondi::SystemNotification*> arrived;
    for (const vondi::SystemNotification& notification : next.notifications) {
        if (vondi::showsInNotificationDialog(notification) && fresh.contains(notification.id)) {
            arrived.push_back(&notification);
        }
    }
    // The foreground is tested this late so that a first list seen in the background still primes
    // the toaster.
    if (arrived.empty() || !foreground) return std::nullopt;
    ShellToast toast;
    toast.text = arrived.size() == 1 ? arrived.front()->title : std::to_string(arrived.size()) + " new notifications";
    // The first arrival in list order sets the kind, not the gravest one: a warning followed by a
    // critical notification gives a warning toast.
    switch (arrived.front()->severity) {
    case vondi::SystemNotificationSeverity::warning: toast.kind = ShellToastKind::warning; break;
    case vondi::SystemNotificationSeverity::critical: toast.kind = ShellToastKind::error; break;
    default: toast.kind = ShellToastKind::info; break;
    }
    return toast;
}

}  // namespace quillory
