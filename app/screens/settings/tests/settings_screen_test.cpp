// The settings page against the fake backend: the tab a link names, the Users
// tab following the company account over time, choices, and the bodies the
// tabs are given.
#include "app/screens/settings/settings_screen.h"

#include "app/screens/settings/settings_tab_bodies.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/widgets.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/settings/providers/account_company_provider.h"
#include "vondi_common/settings/widgets/settings_tabs_view.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/widgets/page_frame.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::tap;
using vondi::Json;
using vondi::session_testing::Reply;

// The widget name expected for each tab id, written out apart from the builders' own map so that a
// tab joined to the wrong body fails a test.
const std::map<std::string, std::string> kBodies{
    {"calibration", "CalibrationTab"},          {"your-sections", "SavedSectionsScreen"},
    {"users", "UserSettings"},                  {"invites", "PendingInvites"},
    {"company", "CompanySettings"},             {"integrations", "IntegrationsSettings"},
    {"ovrin", "OvrinSettings"},                 {"security", "SecuritySettings"},
    {"mcp-servers", "McpServersSettings"},      {"notifications", "NotificationSettings"},
    {"triggers", "TriggerSettingsEntry"},       {"ui", "UICustomization"},
    {"about", "AboutTab"}};

// "loading" is never answered, "error" is a server failure and "none" is a good answer without
// roles. Any other state, "with" in these tests, gives one owner role in a company.
Reply companyReply(const std::string& state) {
    if (state == "loading") return Reply::never();
    if (state == "error") return Reply::json(500, Json::object({{"message", "down"}}));
    if (state == "none") return Reply::json(200, Json::parse(R"({"userRoles":[]})"));
    return Reply::json(200, Json::parse(R"({"userRoles":[{"id":"r1","role":"OWNER","entity":{"id":"co-1",
        "userType":"COMPANY","firstName":"Harbour Builders"}}]})"));
}

// Signs a user in against the fake backend and shows the screen in a real window. A test sets
// company before show(), or calls changeCompany() later, and then reads what is mapped.
class SettingsScreenTest : public vondi::session_testing::SessionTest {
    testing_support::DisplayFocusChangesIgnored focusChanges;

protected:
    std::string company = "with";
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    SettingsScreen* screen = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        SessionTest::SetUp();
        vondi::registerIconFonts(std::string(QUILLORY_SOURCE_DATA_DIR) + "/fonts");
        // The state is read when the request arrives, not here, so a test can change company at
        // any time and the next request gets the new answer.
        backend.on("GET", "/go-api/companies", [this](const auto&) { return companyReply(company); });
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        pumpUntilIdle();
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    // The window goes first, since its screen listens through the scope's Ref; the scope goes
    // before the base fixture is torn down.
    void TearDown() override {
        window.reset();
        pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }

    // The default width gives a row of tab labels to tap; at 500 the tabs are chosen through a
    // picker instead.
    void show(std::optional<std::string> tab, std::optional<std::string> sub = std::nullopt, bool onboarding = false,
              int width = 1280) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 720);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        screen = Gtk::manage(new SettingsScreen(scope->ref(), std::move(tab), std::move(sub), onboarding));
        layer->setContent(*screen);
        window->add(*layer);
        window->show_all();
        settleCompany();
    }
    // Until the company account has loaded or failed (retries run on the virtual clock), or its request is held.
    void settleCompany() {
        if (company == "loading") {
            // A held request never completes, so waiting for its future would not end. It is
            // enough that the backend has the request pending.
            pumpUntil([&] { return backend.pendingCount() > 0; }, std::chrono::milliseconds(2000));
        } else {
            try {
                // In the "error" state the future fails, which is what the case wants, so the
                // exception is dropped and the checks look at the screen instead.
                settle(container->read(vondi::accountCompanyProvider.future()));
            } catch (const std::exception&) {
            }
        }
        pumpUntilIdle();
    }
    // The state is set before the refresh so that the new request is answered with it. The refresh
    // itself isn't awaited, as settleCompany() does the waiting.
    void changeCompany(const std::string& state) {
        company = state;
        engine::unawaited(container->read(vondi::accountCompanyProvider.notifier())->refresh());
        settleCompany();
    }

    Gtk::Widget* find(const std::string& name) { return findByName(*window, name); }
    // The tab whose body the user sees.
    std::string shownTab() {
        for (const auto& [id, body] : kBodies) {
            Gtk::Widget* widget = find(body);
            if (widget && widget->get_mapped()) return id;
        }
        return "<none>";
    }
    // The order is that of the screen's own list, not of the labels' places in the window; a tab
    // whose label is missing or unmapped is left out.
    std::vector<std::string> rowIds() {
        std::vector<std::string> ids;
        for (const auto& tab : screen->tabs()) {
            if (Gtk::Widget* button = find("settings-tab-" + tab.id); button && button->get_mapped()) ids.push_back(tab.id);
        }
        return ids;
    }
};

// Runs each case on one container: open the screen with a route tab, check the tab shown, then
// change the company or tap labels and check the tab, its position and its id after every step.
TEST_F(SettingsScreenTest, TheRouteTabChoosesOnceAndTheSelectionFollowsTheCompany) {
    struct Step {
        // "company:<state>" changes the company account, "choose:<id>" taps a label.
        std::string action;
        std::string shown;
        std::size_t index;
    };
    struct Case {
        const char* what;
        std::optional<std::string> tab;
        std::string company;
        std::string shown;
        std::optional<std::string> id;
        std::vector<Step> steps;
        // Another view holds the company account already when the screen opens.
        bool held = false;
    };
    // "Users" opens its tab only if the company is held beforehand. Otherwise the first build has
    // no such tab, so the selection falls back to position 0 and takes the id "calibration", and
    // the later arrival of Users doesn't bring it back. Notifications is at 8 of twelve tabs and
    // at 9 once Users is put in at 2; an error takes Users out again and the position returns to
    // 8.
    const std::vector<Case> cases{
        {"no tab", std::nullopt, "with", "calibration", "calibration", {}},
        {"label", "Company", "with", "company", "company", {}},
        {"id", "company", "none", "company", "company", {}},
        {"upper case", "COMPANY", "error", "company", "company", {}},
        {"label with a blank", "MCP Servers", "with", "mcp-servers", "mcp-servers", {}},
        {"no such tab", "reports", "with", "calibration", "calibration", {}},
        {"users while loading", "Users", "loading", "calibration", "calibration",
         {{"company:with", "calibration", 0}}},
        {"users not yet read", "Users", "with", "calibration", "calibration", {}},
        {"users with a company", "Users", "with", "users", "users",
         // Users removed: the tab now at its place.
         {{"company:none", "invites", 2}},
         true},
        {"notifications across changes", std::nullopt, "none", "calibration", "calibration",
         {{"choose:notifications", "notifications", 8},
          {"company:with", "notifications", 9},
          {"company:error", "notifications", 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        company = c.company;
        std::optional<engine::ListenerHandle> held;
        if (c.held) {
            // The listener and the wait come before show(), so the company is already known at the
            // screen's first build.
            held = scope->ref().listen(vondi::accountCompanyProvider, [](const auto*, const auto&) {});
            settleCompany();
        }
        show(c.tab);
        EXPECT_EQ(shownTab(), c.shown);
        EXPECT_EQ(screen->selectedTabId(), c.id);
        EXPECT_EQ(screen->tabs().size(), c.company == "with" ? 13u : 12u);
        // Kept only to compare addresses: a step that leaves the same tab shown must leave the
        // same widget in place.
        Gtk::Widget* body = screen->tabsView().body();
        std::string bodyTab = c.shown;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.action);
            // The part after the colon: "choose:notifications" gives "notifications",
            // "company:none" gives "none".
            const std::string value = step.action.substr(step.action.find(':') + 1);
            if (step.action.starts_with("company:")) {
                changeCompany(value);
            } else {
                tap(*find("settings-tab-" + value));
                pumpUntilIdle();
            }
            EXPECT_EQ(shownTab(), step.shown);
            EXPECT_EQ(screen->selectedTabIndex(), step.index);
            EXPECT_EQ(screen->selectedTabId(), std::optional<std::string>(step.shown));
            // The same tab shown: the same body, kept through the change.
            if (step.shown == bodyTab) EXPECT_EQ(screen->tabsView().body(), body);
            body = screen->tabsView().body();
            bodyTab = step.shown;
        }
        // The screen's listener ends with the window and the held one is closed after it, so
        // neither is left when the provider is invalidated below.
        window.reset();
        if (held) held->close();
        pumpUntilIdle();
        // The next case starts from a company state of its own.
        container->invalidate(vondi::accountCompanyProvider);
        pumpUntilIdle();
    }
}

// Marks are put on the widgets themselves, so a mark found after the change shows that the label
// or body is the same object and was not made again under the same name.
TEST_F(SettingsScreenTest, ACompanyChangeAddsOneLabelInPlace) {
    company = "none";
    // With no company the list has twelve tabs, and the selected one lies after the place where
    // Users will go in, so its label has to move without being replaced.
    show(std::string("Notifications"));
    std::vector<std::string> twelve = rowIds();
    ASSERT_EQ(twelve.size(), 12u);
    for (const auto& id : twelve) testing_support::markWidget(*find("settings-tab-" + id), "kept");
    testing_support::markWidget(*screen->tabsView().body(), "kept");
    changeCompany("with");
    EXPECT_EQ(rowIds().size(), 13u);
    EXPECT_EQ(rowIds()[2], "users");
    for (const auto& id : twelve) EXPECT_TRUE(testing_support::hasMark(*find("settings-tab-" + id), "kept")) << id;
    // The new label must be unmarked, which also shows that the marks don't simply turn up on
    // every widget.
    EXPECT_FALSE(testing_support::hasMark(*find("settings-tab-users"), "kept"));
    EXPECT_TRUE(testing_support::hasMark(*screen->tabsView().body(), "kept"));
}

TEST_F(SettingsScreenTest, TheCalibrationTabGetsTheRouteValuesAndIntegrationsTheLauncher) {
    show(std::string("Calibration"), std::string("rates"), true);
    auto* calibration = dynamic_cast<vondi::PageFrame*>(find("CalibrationTab"));
    ASSERT_TRUE(calibration);
    EXPECT_EQ(calibration->argument("sub"), "\"rates\"");
    EXPECT_EQ(calibration->argument("onboarding"), "true");

    tap(*find("settings-tab-integrations"));
    pumpUntilIdle();
    Gtk::Widget* integrations = find("IntegrationsSettings");
    ASSERT_TRUE(integrations && integrations->get_mapped());
    const AuthorizationLauncher* launcher = integrationsLauncherOf(*integrations);
    // Both are checked: the pointer is null for another tab's body, and the function it points to
    // could be empty.
    ASSERT_TRUE(launcher && *launcher);
    // The launcher is the URL launcher's, with its one failure text.
    class Refusing : public url_launcher::UrlLauncherPlatform {
    public:
        std::vector<std::string> asked;
        // Notes the address and answers false, which launchAuthorizationUrl turns into its
        // exception.
        engine::Future<bool> launch(std::string url) override {
            asked.push_back(url);
            co_return false;
        }
        engine::Future<bool> canLaunch(std::string) override { co_return false; }
    };
    auto platform = std::make_shared<Refusing>();
    // Set after the tab's body was built, yet the launcher still uses it, because the platform is
    // looked up when an address is launched.
    url_launcher::UrlLauncherPlatform::setInstance(platform);
    EXPECT_EQ(testing_support::failureText((*launcher)("https://login.example.test/a")), "Could not launch OAuth URL");
    // One entry, equal to the address given, shows that it was passed on unchanged and not tried a
    // second time.
    EXPECT_EQ(platform->asked, (std::vector<std::string>{"https://login.example.test/a"}));
}

// The same choice as a tap on a label, made by way of the picker and its sheet; it must end in the
// same selection.
TEST_F(SettingsScreenTest, NarrowWindowsChooseThroughTheSheet) {
    company = "with";
    // The company is loaded by the time show() returns, so Users is among the choices in the
    // sheet.
    show(std::string("company"), std::nullopt, false, 500);
    ASSERT_TRUE(find("settings-tab-picker")->get_mapped());
    tap(*find("settings-tab-picker"));
    ASSERT_TRUE(find("settings-tab-sheet") && find("settings-tab-sheet")->get_mapped());
    tap(*find("settings-tab-choice-users"));
    pumpUntilIdle();
    EXPECT_EQ(shownTab(), "users");
    EXPECT_EQ(screen->selectedTabId(), std::optional<std::string>("users"));
    // Passes whether the closed sheet has been removed or is only hidden.
    EXPECT_FALSE(find("settings-tab-sheet") && find("settings-tab-sheet")->get_mapped());
}

}  // namespace
}  // namespace quillory
