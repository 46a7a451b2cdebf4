// The integrations page against the fake backend: one load after the first
// frame, the cards in registry order with their records' texts and badges,
// the error view in place of the list and above it, a list kept through
// reloads with its expanded card, collapse and expand, an unknown id, and the
// ledger section.
#include "vondi_common/settings/widgets/integrations_settings.h"

#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/settings/widgets/integration_cards/integration_card.h"
#include "vondi_common/settings/widgets/integration_cards/integration_settings_cards.h"
#include "vondi_common/settings/widgets/ovrin_finance_ledger_registry_section.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <map>

namespace vondi {
namespace {

using session_testing::LoggedRequest;
using session_testing::Reply;
using testing_support::findByName;
using testing_support::pumpUntilIdle;
using testing_support::tap;

// Each row gives instance id, display name, enabled flag and default flag, in that order, and
// every record repeats the one integration id. With no rows the reply still carries "instances" as
// an empty array.
Reply instancesOf(const std::string& id, const std::vector<std::tuple<std::string, std::string, bool, bool>>& rows) {
    Json list = Json::array();
    for (const auto& [instance, name, enabled, isDefault] : rows) {
        list.push_back(Json::object({{"integrationId", id},
                                     {"instanceId", instance},
                                     {"displayName", name},
                                     {"isEnabled", enabled},
                                     {"isDefault", isDefault}}));
    }
    return Reply::json(200, Json::object({{"instances", list}}));
}

// The route handlers read list, instances and ledger when a request arrives, so a test changes the
// next answer by assigning the member, before show() for the first load or before the tap that
// reloads.
class IntegrationsPageTest : public session_testing::SessionTest {
    testing_support::DisplayFocusChangesIgnored focusChanges;

protected:
    // The backend lists the systems in an order of its own.
    Reply list = Reply::json(200, Json::parse(R"({"integrations":[
        {"integrationId":"dizaredezed","displayName":"Dizaredezed","isConfigured":true},
        {"integrationId":"xero","displayName":"Xero","isConfigured":true},
        {"integrationId":"fergus","displayName":"Fergus","isConfigured":true},
        {"integrationId":"quickbooks","displayName":"QuickBooks","isConfigured":true}]})"));
    // The keys must cover every id in list: the handler looks rows up with at(), which throws for
    // a missing key. An id added to list therefore needs its rows here too. The rows differ on
    // purpose: one enabled account, three with one enabled, two with none enabled.
    std::map<std::string, Reply> instances = {
        {"dizaredezed", instancesOf("dizaredezed", {{"d-1", "Dz", false, true}, {"d-2", "Dz 2", false, false}})},
        {"xero", instancesOf("xero", {{"x-1", "Head office", true, true}, {"x-2", "Branch", false, false},
                                      {"x-3", "Old", false, false}})},
        {"fergus", instancesOf("fergus", {{"f-1", "Fergus A", true, true}})},
        {"quickbooks", instancesOf("quickbooks", {{"q-1", "Books", true, true}})},
    };
    // The first project name has spaces around it and the second record has none at all, which
    // gives the ledger test a name to trim and a gap to fill.
    Reply ledger = Reply::json(200, Json::parse(R"({"items":[
        {"provider":"XERO","status":"CONNECTED","projectName":"  Harbour fit-out "},
        {"provider":"MYOB","status":"PENDING"}]})"));
    // Declared before window, so that even plain member destruction takes the window and its page
    // down before the scope they refer to.
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    // Owned by the window through Gtk::manage, so it is valid only between show() and
    // window.reset(). It stays null in a test that builds its own window.
    IntegrationsSettings* page = nullptr;
    std::vector<std::string> opened;

    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so without a display no widget or session is made
        // and the test body does not run.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        SessionTest::SetUp();
        registerIconFonts(std::string(QUILLORY_SOURCE_DATA_DIR) + "/fonts");
        // Returns a copy of the member at each call; registering the reply itself would fix the
        // answer at the value it has during SetUp.
        backend.on("GET", "/go-api/integrations", [this](const LoggedRequest&) { return list; });
        backend.on("GET", "/go-api/integrations/:id/instances",
                   [this](const LoggedRequest& request) { return instances.at(request.params.at("id")); });
        // Every rename fails, whatever its instance id. The test of a failed account change
        // depends on this answer.
        backend.on("PUT", "/go-api/integrations/:id/instances/:instance",
                   Reply::json(500, Json::object({{"message", "Rename refused"}})));
        backend.on("GET", "/go-api/finance/ledger-connections", [this](const LoggedRequest&) { return ledger; });
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        pumpUntilIdle();
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    void TearDown() override {
        // The order matters: the page holds a reference made from the scope, and the scope was
        // made from the base fixture's container. The window goes first, the loop then runs out
        // its remaining work while the scope still exists, and only after that do the scope and
        // the session go.
        window.reset();
        pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }

    // Returns without running the loop, so a test can still look at the page as it is before its
    // first frame. Everything that needs loaded data has to go through settleUntil() first.
    void show(int width = 1000) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        // Records the address and opens no browser. The co_return makes the lambda a coroutine,
        // which is how it yields the Future the page expects.
        page = Gtk::manage(new IntegrationsSettings(scope->ref(), [this](std::string url) -> engine::Future<void> {
            opened.push_back(url);
            co_return;
        }));
        window->add(*page);
        window->show_all();
    }
    // Runs the loop, moving virtual time on when nothing else is ready, until done() holds.
    bool settleUntil(const std::function<bool()>& done) {
        // Bounded, so a condition that never comes true ends in false and a failed assertion
        // instead of a hang: 400 rounds of 20 ms are about 8 seconds of waiting.
        for (int i = 0; i < 400; ++i) {
            if (testing_support::pumpUntil(done, std::chrono::milliseconds(20))) {
                // Work still queued when done() first holds is run as well, so the checks that
                // follow see the settled page. The condition is not tested again after this.
                pumpUntilIdle();
                return true;
            }
            // Virtual time moves only when the loop has nothing ready, so a timer cannot overtake
            // work that is already queued.
            if (!testing_support::loopHasReadyWork()) clock->advanceToNextTimer();
        }
        return false;
    }
    const IntegrationsState& state() { return container->read(integrationsControllerProvider); }
    // True after a failed load too, since it looks at progress and not at the error. Tests
    // therefore pair it with a check that the column is shown or the error is gone.
    bool loaded() { return !state().isLoading && backend.pendingCount() == 0 && ledgerSettled(); }
    bool ledgerSettled() { return !shown("ledger-registry-progress"); }
    Gtk::Widget* find(const std::string& name) { return findByName(*window, name); }
    // Mapped is stricter than visible: a widget whose own flag is set but whose parent is hidden
    // does not count as shown. A name that is not found counts as not shown.
    bool shown(const std::string& name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->get_mapped();
    }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    std::size_t integrationListRequests() { return backend.requestsTo("GET", "/go-api/integrations").size(); }
    // Null when no card has this id. Tests look the card up again for each check, so a replaced
    // card would be noticed.
    IntegrationCard* card(const std::string& id) {
        for (IntegrationCard* c : page->cards()) {
            if (c->integrationId() == id) return c;
        }
        return nullptr;
    }
};

TEST_F(IntegrationsPageTest, LoadsOnceAndListsTheRegistryOrderWithRecordNamesAndBadges) {
    show();
    // Nothing before the first frame has gone out: a progress indicator only.
    EXPECT_TRUE(shown("integrations-progress"));
    ASSERT_TRUE(settleUntil([&] { return shown("integrations-column") && loaded(); }));
    // A second load started by the first frame or by a rebuild would make this 2.
    EXPECT_EQ(integrationListRequests(), 1u);
    EXPECT_FALSE(shown("integrations-progress"));
    EXPECT_FALSE(shown("integrations-error"));
    EXPECT_EQ(text("integrations-heading"), "Integrations");
    EXPECT_EQ(text("integrations-intro-text"),
              "Connect Quillory with your business tools to streamline workflows and export data.");

    std::vector<std::string> names;
    for (IntegrationCard* c : page->cards()) names.push_back(text("integration-card-name-" + c->integrationId()));
    // The backend names four systems, beginning with dizaredezed, yet six cards appear in another
    // order. MYOB and Prime Ecosystem are there without being in the reply, and "Dizaredezed
    // Connect" stands where the reply says "Dizaredezed".
    EXPECT_EQ(names, (std::vector<std::string>{"Fergus", "Xero", "QuickBooks", "MYOB", "Prime Ecosystem",
                                               "Dizaredezed Connect"}));
    EXPECT_EQ(text("integration-card-description-fergus"),
              "Job management software for trade contractors. Export assessments as jobs with quotes.");
    EXPECT_EQ(text("integration-card-description-myob"),
              "Accounting software. Export assessments as invoices with line items.");

    // Xero's default account is "Head office"; three accounts, one enabled.
    struct Badge {
        const char* id;
        std::optional<std::string> text;
        bool primaryTile;
    };
    // One enabled account reads "Active". Xero has three accounts with one enabled and reads "3
    // Active", so the number counts accounts and not the enabled ones. Dizaredezed has two
    // accounts, both disabled, and gets no badge, like the two systems without records.
    const Badge badges[] = {{"fergus", "Active", true},   {"xero", "3 Active", true},
                            {"quickbooks", "Active", true}, {"myob", std::nullopt, false},
                            {"primeeco", std::nullopt, false}, {"dizaredezed", std::nullopt, false}};
    for (const Badge& b : badges) {
        SCOPED_TRACE(b.id);
        const std::string id = b.id;
        EXPECT_EQ(shown("integration-card-badge-" + id), b.text.has_value());
        if (b.text) EXPECT_EQ(text("integration-card-badge-text-" + id), *b.text);
        auto icon = find("integration-card-icon-" + id)->get_style_context();
        EXPECT_EQ(icon->has_class("integrations-primary"), b.primaryTile);
        // Checked along with the class above it so that a tile carrying both classes, or neither,
        // fails.
        EXPECT_EQ(icon->has_class("integrations-dim"), !b.primaryTile);
    }
    // The page never opens an address itself.
    EXPECT_TRUE(opened.empty());
}

TEST_F(IntegrationsPageTest, AFailedLoadStandsInPlaceAndRetryEndsInTheListOrTheNewError) {
    // Set before show(), because the handler reads the member when the page's first request comes
    // in.
    list = Reply::json(500, Json::object({{"message", "Integrations are down"}}));
    show();
    ASSERT_TRUE(settleUntil([&] { return shown("integrations-error"); }));
    // Only a lower bound: this test does not fix how many attempts a failing load makes.
    EXPECT_EQ(integrationListRequests() >= 1, true);
    EXPECT_EQ(text("integrations-error-title"), "Error loading integrations");
    const std::string first = text("integrations-error-text");
    EXPECT_EQ(first, plainErrorWords(*state().error));
    // The comparison above would also pass if the wording dropped the server's message, so the
    // message itself is looked for as well.
    EXPECT_NE(first.find("Integrations are down"), std::string::npos);
    EXPECT_FALSE(shown("integrations-column"));

    // A second failure: the new text.
    list = Reply::json(500, Json::object({{"message", "Still down"}}));
    tap(*find("integrations-retry"));
    // The error view of the first failure is still up when the retry is tapped. Without the
    // isLoading part the wait could end on that old view.
    ASSERT_TRUE(settleUntil([&] { return !state().isLoading && shown("integrations-error"); }));
    EXPECT_EQ(text("integrations-error-text"), plainErrorWords(*state().error));
    EXPECT_NE(text("integrations-error-text").find("Still down"), std::string::npos);
    EXPECT_FALSE(shown("integrations-column"));

    // An empty list is a success and not an error. The count of 6 below shows that the cards do
    // not depend on what the backend lists.
    list = Reply::json(200, Json::parse(R"({"integrations":[]})"));
    tap(*find("integrations-retry"));
    ASSERT_TRUE(settleUntil([&] { return shown("integrations-column") && loaded(); }));
    EXPECT_FALSE(shown("integrations-error"));
    EXPECT_EQ(page->cards().size(), 6u);
}

TEST_F(IntegrationsPageTest, ReloadsAndAFailedChangeKeepTheListAndTheExpandedCard) {
    show();
    ASSERT_TRUE(settleUntil([&] { return shown("integrations-column") && loaded(); }));
    tap(*find("integration-card-xero"));
    // Kept as a plain pointer to compare identity later: a settings card that was rebuilt during a
    // reload would lose whatever the user had entered in it.
    Gtk::Widget* settings = card("xero")->settingsCard();
    ASSERT_TRUE(settings && settings->get_mapped());
    auto* xero = dynamic_cast<XeroIntegrationSettings*>(settings);
    ASSERT_TRUE(xero);
    // The opener is the page's, handed down unchanged.
    engine::unawaited(xero->urlOpener()("https://login.example.test/xero"));
    pumpUntilIdle();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://login.example.test/xero"}));
    // The mark belongs to this one label. A rebuilt card would show the same text but come up
    // without it.
    testing_support::markWidget(*find("integration-card-name-xero"), "kept");

    // A held reload: no progress indicator, the same card and settings card.
    backend.holdAnswers("GET", "/go-api/integrations");
    auto reload = container->read(integrationsControllerProvider.notifier())->loadIntegrations();
    // Waits until the list request has reached the backend and is being held, so the checks below
    // run in the middle of a reload and not before it.
    ASSERT_TRUE(settleUntil([&] { return backend.pendingCount() > 0; }));
    EXPECT_TRUE(state().isLoading);
    EXPECT_FALSE(shown("integrations-progress"));
    EXPECT_EQ(card("xero")->settingsCard(), settings);
    EXPECT_TRUE(settings->get_mapped());
    // Holding ends before the release, so a later list request is answered straight away and only
    // the one already waiting needs letting go.
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    settle(reload);
    pumpUntilIdle();
    EXPECT_EQ(card("xero")->settingsCard(), settings);
    EXPECT_TRUE(testing_support::hasMark(*find("integration-card-name-xero"), "kept"));

    // A failed account change: the error above the cards, the card still open.
    auto change = container->read(integrationsControllerProvider.notifier())->updateInstance("xero", "x-1", "Main");
    // The PUT route answers 500, and failureOf() gives "<no failure>" for a future that succeeded,
    // so this proves the change was refused before the page is looked at.
    EXPECT_NE(failureOf(change), "<no failure>");
    pumpUntilIdle();
    ASSERT_TRUE(shown("integrations-error"));
    EXPECT_EQ(text("integrations-error-text"), plainErrorWords(*state().error));
    // Unlike a failed first load, which hides the column, an error that comes when a list is
    // already there leaves the list on the page.
    EXPECT_TRUE(shown("integrations-column"));
    EXPECT_EQ(card("xero")->settingsCard(), settings);
    EXPECT_TRUE(settings->get_mapped());

    // The next successful load takes the error away.
    tap(*find("integrations-retry"));
    // loaded() alone may already hold before the retry has begun, so the wait also asks for the
    // error to be gone.
    ASSERT_TRUE(settleUntil([&] { return loaded() && !shown("integrations-error"); }));
    EXPECT_EQ(card("xero")->settingsCard(), settings);
}

TEST_F(IntegrationsPageTest, CollapseDiscardsTheSettingsCardAndExpandBuildsANewOne) {
    show();
    ASSERT_TRUE(settleUntil([&] { return shown("integrations-column") && loaded(); }));
    EXPECT_TRUE(shown("expand_more"));
    tap(*find("integration-card-fergus"));
    ASSERT_TRUE(card("fergus")->expanded());
    auto* first = dynamic_cast<FergusIntegrationSettings*>(card("fergus")->settingsCard());
    ASSERT_TRUE(first && first->get_mapped());
    // After the collapse the new settings card may be allocated at the address of the old one, so
    // the two are told apart by this mark and not by comparing pointers. The old pointer is not
    // used again.
    testing_support::markWidget(*first, "first");
    EXPECT_TRUE(findByName(*card("fergus"), "expand_less"));

    tap(*find("integration-card-fergus"));
    pumpUntilIdle();
    EXPECT_FALSE(card("fergus")->expanded());
    EXPECT_EQ(card("fergus")->settingsCard(), nullptr);
    EXPECT_FALSE(findByName(*card("fergus"), "FergusIntegrationSettings"));

    tap(*find("integration-card-fergus"));
    // Read with no loop run in between: the tap itself has to build the settings card and map it.
    Gtk::Widget* second = card("fergus")->settingsCard();
    ASSERT_TRUE(second && second->get_mapped());
    EXPECT_FALSE(testing_support::hasMark(*second, "first"));

    // Each id its own card.
    tap(*find("integration-card-fergus"));
    // Neither MYOB nor Prime Ecosystem has accounts in the backend's data, yet both cards must
    // expand to a settings card of their own type.
    tap(*find("integration-card-myob"));
    EXPECT_TRUE(dynamic_cast<MyobIntegrationSettings*>(card("myob")->settingsCard()));
    tap(*find("integration-card-myob"));
    tap(*find("integration-card-primeeco"));
    EXPECT_TRUE(dynamic_cast<PrimeEcoIntegrationSettings*>(card("primeeco")->settingsCard()));
}

TEST_F(IntegrationsPageTest, AnIdTheRegistryCannotBuildTakesNoSpace) {
    // The cards are built directly, without the page, so page stays null here and only window and
    // the name lookups can be used.
    window = std::make_unique<Gtk::Window>();
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* unknown = Gtk::manage(new IntegrationCard(scope->ref(), "acme", {}));
    auto* fergus = Gtk::manage(new IntegrationCard(scope->ref(), "fergus", {}));
    column->pack_start(*unknown, false, false);
    column->pack_start(*fergus, false, false);
    window->add(*column);
    window->show_all();
    pumpUntilIdle();
    // show_all() has just gone over every child, so the card must keep its own visible flag off
    // even then. A box gives no room to an invisible child.
    EXPECT_FALSE(unknown->get_visible());
    EXPECT_TRUE(fergus->get_mapped());
    EXPECT_EQ(text("integration-card-name-fergus"), "Fergus");
}

TEST_F(IntegrationsPageTest, TheLedgerSectionCountsListsFailsAndRefreshes) {
    show();
    ASSERT_TRUE(settleUntil([&] { return shown("integrations-column") && loaded(); }));
    EXPECT_EQ(text("ledger-registry-title"), "Accounting integrations");
    EXPECT_EQ(text("ledger-registry-count"), "2 connections");
    std::vector<std::string> projects, providers;
    // Each row uses the same widget names, so the rows are collected by name inside the section,
    // in the order they are found.
    auto* section = findByName(*window, "ovrin_finance_ledger_registry_section");
    for (Gtk::Widget* w : testing_support::findAllByName(*section, "ledger-connection-project")) {
        projects.push_back(static_cast<Gtk::Label*>(w)->get_text());
    }
    for (Gtk::Widget* w : testing_support::findAllByName(*section, "ledger-connection-provider")) {
        providers.push_back(static_cast<Gtk::Label*>(w)->get_text());
    }
    EXPECT_EQ(providers, (std::vector<std::string>{"XERO", "MYOB"}));
    // "  Harbour fit-out " comes out trimmed, and the MYOB record without a project name reads
    // "Unassigned".
    EXPECT_EQ(projects, (std::vector<std::string>{"Harbour fit-out", "Unassigned"}));
    EXPECT_EQ(find("refresh_ledger_registry")->get_tooltip_text(), "Refresh ledger connections");

    struct Case {
        Reply reply;
        std::string count;
        std::string body;
    };
    // The count runs from 2 through 1, 3 and 0, each differing from the one before, so waiting for
    // the new text cannot be satisfied by the old answer. Records without any field still count,
    // and only 1 takes the singular.
    const std::vector<Case> cases = {
        {Reply::json(200, Json::parse(R"({"items":[{"provider":"XERO"}]})")), "1 connection", ""},
        {Reply::json(200, Json::parse(R"({"items":[{},{},{}]})")), "3 connections", ""},
        {Reply::json(200, Json::parse(R"({"items":[]})")), "0 connections",
         "No accounting ledger is connected yet. Connect one from a project\u2019s Bills section."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ledger = c.reply;
        const auto before = backend.requestsTo("GET", "/go-api/finance/ledger-connections").size();
        testing_support::click(*window, "refresh_ledger_registry");
        ASSERT_TRUE(settleUntil([&] { return text("ledger-registry-count") == c.count; }));
        // Exactly one request for each click on refresh.
        EXPECT_EQ(backend.requestsTo("GET", "/go-api/finance/ledger-connections").size(), before + 1);
        if (!c.body.empty()) EXPECT_EQ(text("ledger-registry-empty"), c.body);
    }

    ledger = Reply::json(500, Json::object({{"message", "Ledger offline"}}));
    testing_support::click(*window, "refresh_ledger_registry");
    ASSERT_TRUE(settleUntil([&] { return shown("ledger-registry-error"); }));
    // rfind with position 0 matches only at the start, so this tests the prefix. The next line
    // then requires that some words follow it.
    EXPECT_EQ(text("ledger-registry-error").rfind("Failed to load ledger connections: ", 0), 0u);
    EXPECT_NE(text("ledger-registry-error"), "Failed to load ledger connections: ");
    ASSERT_TRUE(shown("ledger-registry-retry"));

    ledger = Reply::json(200, Json::parse(R"({"items":[{"provider":"XERO"}]})"));
    testing_support::click(*window, "ledger-registry-retry");
    // The last count before the failure was "0 connections", so "1 connection" can only come from
    // the retried load.
    ASSERT_TRUE(settleUntil([&] { return text("ledger-registry-count") == "1 connection" && !shown("ledger-registry-error"); }));
}

}  // namespace
}  // namespace vondi
