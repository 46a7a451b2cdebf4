/*
 * Holds the rules of the tab list apart from any widget. A link's text becomes a first selection,
 * which is then fitted to the current list, and a choice by id makes a new one. The tab functions
 * keep no state, so the caller owns the list and the selection and must sync them whenever the
 * list changes. The launcher is separate: a coroutine that turns a refusal or a standard exception
 * into one error.
 */
#include "app/screens/settings/settings_tabs.h"

#include "plugins/url_launcher/client/url_launcher.h"

#include <glib.h>

#include <stdexcept>
#include <utility>

namespace quillory {

std::string settingsTabId(std::string_view text) {
    std::string id;
    // g_utf8_strdown needs valid UTF-8, and its result is read up to the first NUL, so text with a
    // NUL inside would be cut short and could match a tab.
    if (text.find('\0') == std::string_view::npos &&
        g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
        id = lower;
        g_free(lower);
    } else {
        // Not text a link could name a tab with: ASCII letters only, so it still matches nothing.
        id.assign(text);
        for (char& c : id) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (char& c : id) {
        if (c == ' ') c = '-';
    }
    return id;
}

std::vector<SettingsTabEntry> settingsTabDescriptors(bool companyKnown) {
    std::vector<SettingsTabEntry> tabs{
        {"calibration", "Calibration", "tune"},
        {"your-sections", "Your sections", "view_list"},
        {"invites", "Invites", "mail"},
        {"company", "Company", "business"},
        {"integrations", "Integrations", "extension"},
        {"ovrin", "Ovrin", "bolt"},
        {"security", "Security", "security"},
        {"mcp-servers", "MCP Servers", "dns"},
        {"notifications", "Notifications", "notifications"},
        {"triggers", "Triggers", "schedule"},
        {"ui", "UI", "palette"},
        {"about", "About", "info"},
    };
    // Position 2 is just after "your-sections", so "invites" moves from 2 to 3 and the later tabs
    // move by one too.
    if (companyKnown) tabs.insert(tabs.begin() + 2, SettingsTabEntry{"users", "Users", "people"});
    return tabs;
}

SettingsTabSelection initialSettingsTabSelection(const std::optional<std::string>& tab) {
    return {0, tab ? std::optional<std::string>(settingsTabId(*tab)) : std::nullopt};
}

SettingsTabSelection syncSelectedTab(const std::vector<SettingsTabEntry>& tabs, SettingsTabSelection selection) {
    if (tabs.empty()) return {0, std::nullopt};
    if (selection.id) {
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (tabs[i].id == *selection.id) return {i, selection.id};
        }
    }
    // If "users" at position 2 is removed, position 2 is still in range and now holds "invites",
    // which becomes the selection.
    const std::size_t index = selection.index < tabs.size() ? selection.index : 0;
    return {index, tabs[index].id};
}

std::optional<SettingsTabSelection> chooseSettingsTab(const std::vector<SettingsTabEntry>& tabs, std::string_view id) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].id == id) return SettingsTabSelection{i, tabs[i].id};
    }
    return std::nullopt;
}

engine::Future<void> launchAuthorizationUrl(std::string url) {
    bool launched = false;
    try {
        launched = co_await url_launcher::launchUrl(std::move(url));
    } catch (const std::exception&) {
        // A refused address or a broken channel: the caller hears one thing, and the address is not repeated.
        launched = false;
    }
    // Thrown outside the try, so the catch above can't swallow it.
    if (!launched) throw std::runtime_error(kOAuthLaunchFailed);
}

}  // namespace quillory
