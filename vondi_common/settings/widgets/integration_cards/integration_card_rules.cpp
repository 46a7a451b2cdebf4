/*
 * Turns plain counts, flags and ids into the texts and choices the integrations widgets show. The
 * functions keep no state and touch no widget, so the same input always gives the same answer.
 */
#include "vondi_common/settings/widgets/integration_cards/integration_card_rules.h"

#include "vondi_common/utils/text.h"

#include <array>
#include <utility>

namespace vondi {

// The enabled flag decides first: 3 accounts with none enabled give no badge, 3 with one enabled
// give "3 Active", and 0 or 1 with the flag set give "Active".
std::optional<std::string> integrationBadgeText(std::size_t instanceCount, bool hasEnabledInstance) {
    if (!hasEnabledInstance) return std::nullopt;
    if (instanceCount <= 1) return std::string("Active");
    return std::to_string(instanceCount) + " Active";
}

// Ids match exactly, case included: "primeeco" finds its card, "primeEco" ends as unavailable.
IntegrationSettingsBody integrationSettingsBodyFor(std::string_view integrationId) {
    static constexpr std::array<std::pair<std::string_view, IntegrationSettingsBody>, 6> bodies{{
        {"fergus", IntegrationSettingsBody::fergus},
        {"xero", IntegrationSettingsBody::xero},
        {"quickbooks", IntegrationSettingsBody::quickbooks},
        {"myob", IntegrationSettingsBody::myob},
        {"primeeco", IntegrationSettingsBody::primeEco},
        {"dizaredezed", IntegrationSettingsBody::dizaredezed},
    }};
    for (const auto& [id, body] : bodies) {
        if (id == integrationId) return body;
    }
    return IntegrationSettingsBody::unavailable;
}

IntegrationsPageContent integrationsPageContent(bool loading, bool hasError, bool listShown) {
    // Before the list exists loading outranks an error, so a retry swaps the error for progress.
    // Once it exists, loading no longer matters.
    if (!listShown && loading) return IntegrationsPageContent::progress;
    if (hasError) return listShown ? IntegrationsPageContent::errorAboveList : IntegrationsPageContent::errorOnly;
    return IntegrationsPageContent::list;
}

std::string ledgerConnectionCountText(std::size_t count) {
    return count == 1 ? std::string("1 connection") : std::to_string(count) + " connections";
}

std::string ledgerProjectText(const std::optional<std::string>& projectName) {
    // A missing name and a name of blanks both end up empty here, so both read "Unassigned".
    const std::string_view trimmed = projectName ? trimWhitespace(*projectName) : std::string_view();
    return trimmed.empty() ? std::string("Unassigned") : std::string(trimmed);
}

}  // namespace vondi
