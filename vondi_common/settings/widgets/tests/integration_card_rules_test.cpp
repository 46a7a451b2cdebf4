// The integrations page's decisions without widgets: the badge, the settings
// card of each id, what the page shows for a state, the ledger texts and reader.
#include "vondi_common/settings/widgets/integration_cards/integration_card_rules.h"

#include "vondi_common/project_management/toasts/project_management_toasts.h"
#include "vondi_common/settings/widgets/ledger_connections.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vondi {
namespace {

// Being enabled decides first: two instances that are not enabled give no badge. After that one
// instance reads "Active" without a number, and three read "3 Active".
TEST(IntegrationBadge, FollowsTheCountOnlyWhileAnAccountIsEnabled) {
    struct Case {
        std::size_t instances;
        bool enabled;
        std::optional<std::string> badge;
    };
    const Case cases[] = {
        {0, false, std::nullopt},
        {1, true, "Active"},
        {3, true, "3 Active"},
        {2, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The streamed values tell which row of the table failed.
        EXPECT_EQ(integrationBadgeText(c.instances, c.enabled), c.badge) << c.instances << " " << c.enabled;
    }
}

// Ids are matched without folding case or trimming, so "Xero" and "primeeco " with its trailing
// space both end at unavailable, as the empty id does.
TEST(IntegrationSettingsBody, EachKnownIdHasItsCardAndAnyOtherNone) {
    EXPECT_EQ(integrationSettingsBodyFor("fergus"), IntegrationSettingsBody::fergus);
    EXPECT_EQ(integrationSettingsBodyFor("xero"), IntegrationSettingsBody::xero);
    EXPECT_EQ(integrationSettingsBodyFor("quickbooks"), IntegrationSettingsBody::quickbooks);
    EXPECT_EQ(integrationSettingsBodyFor("myob"), IntegrationSettingsBody::myob);
    EXPECT_EQ(integrationSettingsBodyFor("primeeco"), IntegrationSettingsBody::primeEco);
    EXPECT_EQ(integrationSettingsBodyFor("dizaredezed"), IntegrationSettingsBody::dizaredezed);
    // Exact ids only.
    for (const char* other : {"Xero", "", "acme", "primeeco "}) {
        EXPECT_EQ(integrationSettingsBodyFor(other), IntegrationSettingsBody::unavailable) << other;
    }
}

// Once the list has been shown, loading no longer hides it, and an error goes above it. Before
// that, loading wins over an error, and an error with no load running stands alone.
TEST(IntegrationsPageContent, TheListOnceShownStaysThroughReloadsAndErrors) {
    using C = IntegrationsPageContent;
    struct Case {
        bool loading, error, shown;
        C content;
    };
    // The columns are loading, error and shown. {true, true, false} gives progress, while the same
    // state with shown true gives errorAboveList.
    const Case cases[] = {
        {true, false, false, C::progress},  {true, true, false, C::progress},
        {false, true, false, C::errorOnly}, {false, false, false, C::list},
        {true, false, true, C::list},       {true, true, true, C::errorAboveList},
        {false, true, true, C::errorAboveList},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(integrationsPageContent(c.loading, c.error, c.shown), c.content)
            << c.loading << c.error << c.shown;
    }
}

// The limit itself is not mobile: 767.5 is, 768 is not.
TEST(NarrowWindows, BelowSevenSixtyEightAndOnlyForFiniteWidths) {
    EXPECT_TRUE(ProjectManagementBuildContextExtensions::isMobile(767));
    EXPECT_TRUE(ProjectManagementBuildContextExtensions::isMobile(767.5));
    EXPECT_FALSE(ProjectManagementBuildContextExtensions::isMobile(768));
    EXPECT_FALSE(ProjectManagementBuildContextExtensions::isMobile(std::nan("")));
    // Negative infinity is less than 768, so a bare comparison would call it mobile; this line
    // holds the rule that the width must be finite.
    EXPECT_FALSE(ProjectManagementBuildContextExtensions::isMobile(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(ProjectManagementBuildContextExtensions::isMobile(std::numeric_limits<double>::infinity()));
}

// Only a count of one is singular, so zero reads "0 connections". A project name is trimmed first,
// and one that is blank after that counts as no project.
TEST(LedgerTexts, CountAndProject) {
    EXPECT_EQ(ledgerConnectionCountText(0), "0 connections");
    EXPECT_EQ(ledgerConnectionCountText(1), "1 connection");
    EXPECT_EQ(ledgerConnectionCountText(3), "3 connections");
    EXPECT_EQ(ledgerProjectText(std::nullopt), "Unassigned");
    EXPECT_EQ(ledgerProjectText(std::string(" \t ")), "Unassigned");
    EXPECT_EQ(ledgerProjectText(std::string("  Harbour fit-out ")), "Harbour fit-out");
}

// Four entries go in and three rows come out. The number 7 is dropped, so rows[1] comes from the
// third entry, whose null provider and numeric status both fall back to the defaults.
TEST(LedgerReader, KeepsServerOrderDefaultsAndSkipsWhatIsNoObject) {
    const auto rows = readLedgerConnections(Json::parse(R"({"items":[
        {"provider":"XERO","status":"CONNECTED","projectName":"Harbour fit-out"},
        7,
        {"provider":null,"status":5},
        {"provider":"MYOB","status":"error","projectName":"<b>Mill</b>"}]})"));
    // An assertion rather than an expectation, because the lines below index into rows and must
    // not run on a shorter list.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].provider, "XERO");
    EXPECT_EQ(rows[0].status, "CONNECTED");
    EXPECT_EQ(rows[0].projectName, std::optional<std::string>("Harbour fit-out"));
    EXPECT_EQ(rows[1].provider, "Ledger");
    EXPECT_EQ(rows[1].status, "DISCONNECTED");
    EXPECT_EQ(rows[1].projectName, std::nullopt);
    // Status as received; names kept as plain text.
    EXPECT_EQ(rows[2].status, "error");
    EXPECT_EQ(rows[2].projectName, std::optional<std::string>("<b>Mill</b>"));

    // A missing list counts as no connections, but a body that is an array, or "items" holding an
    // object, is an error and must not pass for an empty list.
    EXPECT_TRUE(readLedgerConnections(Json::object()).empty());
    EXPECT_THROW(readLedgerConnections(Json::array()), TypeError);
    EXPECT_THROW(readLedgerConnections(Json::parse(R"({"items":{}})")), TypeError);
}

}  // namespace
}  // namespace vondi
