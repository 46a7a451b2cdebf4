#pragma once

// The tabs of the product's settings screen without their views: the id a
// link's `tab` value names, the table of tabs a user sees, how the selection
// follows the table as it changes, and the launcher the integrations tab opens
// sign-in pages with.

#include "engine/async/future.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Lower-cased, each blank (U+0020) turned into "-"; nothing else changes, so
// labels match too ("MCP Servers" gives "mcp-servers").
std::string settingsTabId(std::string_view text);

struct SettingsTabEntry {
    std::string id;
    std::string label;
    // A Material icon name.
    std::string icon;
    friend bool operator==(const SettingsTabEntry&, const SettingsTabEntry&) = default;
};

// The tabs in order: twelve, and "users" third while the user's company account is known.
std::vector<SettingsTabEntry> settingsTabDescriptors(bool companyKnown);

// Where the selection stands: a position in the current list and the id it follows.
struct SettingsTabSelection {
    std::size_t index = 0;
    std::optional<std::string> id;
    friend bool operator==(const SettingsTabSelection&, const SettingsTabSelection&) = default;
};

// The selection at the start: position 0, the id from the route's tab value, or none.
SettingsTabSelection initialSettingsTabSelection(const std::optional<std::string>& tab);

// The selection in step with tabs: the id kept while it is listed (at its new
// position); else the same position while it is in range, else the first, and
// the id becomes that tab's. An empty list gives position 0 and no id.
SettingsTabSelection syncSelectedTab(const std::vector<SettingsTabEntry>& tabs, SettingsTabSelection selection);

// The first tab with that id as the new selection; none when no tab has it.
std::optional<SettingsTabSelection> chooseSettingsTab(const std::vector<SettingsTabEntry>& tabs, std::string_view id);

inline constexpr const char* kOAuthLaunchFailed = "Could not launch OAuth URL";

// Opens the address in the system browser through the URL launcher, which
// opens only http, https and mailto; completes once launched, and fails with
// kOAuthLaunchFailed when the launch was refused or failed.
engine::Future<void> launchAuthorizationUrl(std::string url);

}  // namespace quillory
