// The settings tabs without their views: the id a link names, the tab table,
// the selection as the table changes, a choice, and the sign-in launcher.
#include "app/screens/settings/settings_tabs.h"

#include "engine/embedding/method_channel.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory {
namespace {

using Ids = std::vector<std::string>;

// Keeps the table's order, so comparing the result with a list checks both which tabs are present
// and where they stand.
Ids idsOf(const std::vector<SettingsTabEntry>& tabs) {
    Ids ids;
    for (const auto& tab : tabs) ids.push_back(tab.id);
    return ids;
}

// The id rule lower-cases, including the non-ASCII Ü, and turns each space into one dash without
// trimming or merging. Two leading spaces therefore give "--company", while a tab character stays
// as it is.
TEST(SettingsTabId, LowerCasedWithBlanksAsDashesOnly) {
    struct Case {
        std::string text, id;
    };
    // The string holding a NUL is built with its length, 11 letters plus the NUL and the x making
    // 13, because a bare literal would end at the NUL and the case would shrink to "calibration".
    for (const Case& c : std::vector<Case>{{"Company", "company"},
                                           {"COMPANY", "company"},
                                           {"MCP Servers", "mcp-servers"},
                                           {"Your sections", "your-sections"},
                                           {"  Company", "--company"},
                                           {"a\tb", "a\tb"},
                                           {"Ü Ber", "ü-ber"},
                                           {std::string("calibration\0x", 13), std::string("calibration\0x", 13)},
                                           {"", ""}}) {
        EXPECT_EQ(settingsTabId(c.text), c.id) << c.text;
    }
}

TEST(SettingsTabTable, UsersOnlyWithACompany) {
    // Order matters here: the selection cases further down rely on invites at index 2, company at
    // 3 and notifications at 8.
    const Ids twelve{"calibration", "your-sections", "invites", "company", "integrations", "ovrin",
                     "security",    "mcp-servers",   "notifications", "triggers", "ui", "about"};
    EXPECT_EQ(idsOf(settingsTabDescriptors(false)), twelve);
    const auto withCompany = settingsTabDescriptors(true);
    std::vector<std::string> labels;
    for (const auto& tab : withCompany) labels.push_back(tab.label);
    EXPECT_EQ(labels, (Ids{"Calibration", "Your sections", "Users", "Invites", "Company", "Integrations", "Ovrin",
                           "Security", "MCP Servers", "Notifications", "Triggers", "UI", "About"}));
    Ids thirteen = twelve;
    // Users goes between your-sections and invites, which moves each later tab up by one;
    // notifications, for instance, goes from 8 to 9.
    thirteen.insert(thirteen.begin() + 2, "users");
    EXPECT_EQ(idsOf(withCompany), thirteen);
    // Every label names its tab through the id rule, as links use them.
    for (const auto& tab : withCompany) {
        EXPECT_EQ(settingsTabId(tab.label), tab.id);
        EXPECT_FALSE(tab.icon.empty()) << tab.id;
    }
}

// A listed id decides the selection and its index is corrected to match. The stored index matters
// only when the id is not found, and the first tab is the last resort.
TEST(SettingsTabSelection, FollowsTheIdThenThePositionThenTheFirst) {
    const auto with = settingsTabDescriptors(true);
    const auto without = settingsTabDescriptors(false);
    const std::vector<SettingsTabEntry> two{{"a", "A", "info"}, {"b", "B", "info"}};
    using Sel = SettingsTabSelection;
    struct Case {
        const char* what;
        std::vector<SettingsTabEntry> tabs;
        Sel before, after;
    };
    // Removing users from {2, "users"} leaves index 2 pointing at invites, so that tab is taken.
    // Index 5 in a list of two falls back to the first tab, not the last, and an empty list resets
    // the index and drops the id.
    for (const Case& c : std::vector<Case>{
             {"no tab", without, {0, std::nullopt}, {0, "calibration"}},
             {"id listed", without, {0, "company"}, {3, "company"}},
             {"id moves with the list", with, {9, "notifications"}, {9, "notifications"}},
             {"id moves back", without, {9, "notifications"}, {8, "notifications"}},
             {"unknown id at the start", without, {0, "reports"}, {0, "calibration"}},
             {"users not yet listed", without, {0, "users"}, {0, "calibration"}},
             {"removed: the tab now there", without, {2, "users"}, {2, "invites"}},
             {"removed past the end: the first", two, {5, "gone"}, {0, "a"}},
             {"empty list", {}, {3, "company"}, {0, std::nullopt}},
         }) {
        EXPECT_EQ(syncSelectedTab(c.tabs, c.before), c.after) << c.what;
    }
    // The initial selection applies the id rule but has no table to consult, so the index stays 0
    // until a sync finds the id's real place.
    EXPECT_EQ(initialSettingsTabSelection(std::string("MCP Servers")), (Sel{0, "mcp-servers"}));
    EXPECT_EQ(initialSettingsTabSelection(std::nullopt), (Sel{0, std::nullopt}));

    // A choice must match an id exactly. The label "Company" is not converted, and an id that is
    // not listed gives no selection instead of a fallback.
    EXPECT_EQ(chooseSettingsTab(with, "users"), (Sel{2, "users"}));
    EXPECT_EQ(chooseSettingsTab(without, "users"), std::nullopt);
    EXPECT_EQ(chooseSettingsTab(without, "Company"), std::nullopt);
}

// Answers as the plug-in does: refuses what is not http, https or mailto.
class ScriptedLauncher : public url_launcher::UrlLauncherPlatform {
public:
    bool opens = true;
    // Each request lands in asked, but launched receives only those that passed the scheme check
    // while opens was true.
    Ids asked, launched;
    engine::Future<bool> launch(std::string url) override {
        asked.push_back(url);
        // The co_return below makes this body a coroutine, so the exception goes to the future's
        // promise.
        if (!url.starts_with("http:") && !url.starts_with("https:") && !url.starts_with("mailto:")) {
            throw engine::PlatformException("refused_url", "only http, https and mailto addresses are opened",
                                            engine::Value());
        }
        if (opens) launched.push_back(url);
        co_return opens;
    }
    engine::Future<bool> canLaunch(std::string) override { co_return true; }
};

// A launcher that answers false and one that throws must end in the same failure text, so callers
// have one message to handle.
TEST(AuthorizationLauncher, CompletesOnlyWhenLaunched) {
    struct Case {
        const char* what;
        std::string url;
        bool opens;
        std::string failure;
        Ids launched;
    };
    const std::string consent = "https://login.example.test/authorize?client_id=q&state=s1";
    for (const Case& c : std::vector<Case>{
             {"launched", consent, true, "<no failure>", {consent}},
             {"no handler", consent, false, "Could not launch OAuth URL", {}},
             {"refused", "file:///etc/passwd", true, "Could not launch OAuth URL", {}},
         }) {
        SCOPED_TRACE(c.what);
        // A new launcher per case starts with empty lists, and it has to be installed before the
        // call because launchAuthorizationUrl receives only the address.
        auto platform = std::make_shared<ScriptedLauncher>();
        platform->opens = c.opens;
        url_launcher::UrlLauncherPlatform::setInstance(platform);
        EXPECT_EQ(testing_support::failureText(launchAuthorizationUrl(c.url)), c.failure);
        // Exactly one request is expected even for the file address, which shows that the refusal
        // comes from the platform and is not retried.
        EXPECT_EQ(platform->asked, (Ids{c.url}));
        EXPECT_EQ(platform->launched, c.launched);
    }
}

}  // namespace
}  // namespace quillory
