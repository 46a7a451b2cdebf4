#pragma once

// What the shell decides without widgets: which chrome a route gets, where
// its back button leads, and which newly arrived system notifications become
// a toast.

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine {
class Router;
}

namespace vondi {
struct SystemNotificationState;
}

namespace quillory {

// Windows narrower than this get the drawer; from it on the side navigation.
inline constexpr int kShellSideNavigationWidth = 768;

// Routes that draw their own header: no app bar, navigation or chrome scope.
bool routeHasOwnHeader(std::string_view routePattern);
// "/files" only when something can pop; the detail pages always.
bool routeShowsBackButton(std::string_view routePattern, bool canPop);

struct ShellRoute {
    std::string location;      // a path, never empty
    std::string routePattern;  // the deepest matched pattern, else the location
    bool canPop = false;
    bool chromeShown = true;
    bool showBackButton = false;
    // The location carries from=files: back goes to "/files".
    bool backToFiles = false;
};

// From the router when it has matched something, else from the published
// location, else "/dashboard".
ShellRoute resolveShellRoute(const engine::Router* router, const std::string& publishedLocation);

enum class ShellToastKind { info, warning, error };

struct ShellToast {
    std::string text;
    ShellToastKind kind = ShellToastKind::info;
    friend bool operator==(const ShellToast&, const ShellToast&) = default;
};

// Turns notification state changes into at most one toast each. The first
// state that lists anything only primes it: what is there at start is old news.
class ShellNotificationToaster {
public:
    // foreground: the window is resumed or inactive (not hidden or detached).
    std::optional<ShellToast> onChanged(const vondi::SystemNotificationState* previous,
                                        const vondi::SystemNotificationState& next,
                                        const std::set<std::string>& readIds, bool foreground);
    bool primed() const { return primed_; }

private:
    bool primed_ = false;
};

}  // namespace quillory
