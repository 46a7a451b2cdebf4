#pragma once

// What the integrations page and its cards decide without widgets: the active
// badge, which settings card an id opens, what the page shows for a state,
// and the texts of the ledger connections.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

inline constexpr const char* kIntegrationSettingsUnavailable = "Settings for this integration are not yet available.";

// "Active" for at most one account, else "<count> Active"; none while no account is enabled.
std::optional<std::string> integrationBadgeText(std::size_t instanceCount, bool hasEnabledInstance);

enum class IntegrationSettingsBody { fergus, xero, quickbooks, myob, primeEco, dizaredezed, unavailable };
IntegrationSettingsBody integrationSettingsBodyFor(std::string_view integrationId);

enum class IntegrationsPageContent {
    progress,        // the first load runs, nothing shown yet
    errorOnly,       // the list was never shown: the error stands in its place
    errorAboveList,  // the list stays below the error
    list,
};
// listShown: the page has shown its list once; a reload after that keeps it.
IntegrationsPageContent integrationsPageContent(bool loading, bool hasError, bool listShown);

// "1 connection", else "<n> connections".
std::string ledgerConnectionCountText(std::size_t count);
// The trimmed project name, or "Unassigned" when there is none.
std::string ledgerProjectText(const std::optional<std::string>& projectName);

}  // namespace vondi
