/*
 * Turns an integration id into a typed integration by scanning a constant table of ids and builder
 * functions. The same table supplies the list of available ids, so the two cannot drift apart.
 */
#include "vondi_common/services/integration_registry.h"

#include "vondi_common/models/integrations/integration_settings.h"

#include <utility>

namespace vondi {

namespace {

using Builder = IntegrationPtr (*)(std::shared_ptr<const IntegrationSettings>);

// Gives each class's fromSettings one common signature, so that a plain function pointer fits the
// table.
template <typename Class>
IntegrationPtr builder(std::shared_ptr<const IntegrationSettings> settings) {
    return Class::fromSettings(std::move(settings));
}

// Row order is visible to callers through availableIntegrations; a new integration needs just one
// row here.
const std::vector<std::pair<std::string, Builder>>& builders() {
    static const std::vector<std::pair<std::string, Builder>> table = {
        {"fergus", &builder<FergusIntegration>},      {"xero", &builder<XeroIntegration>},
        {"quickbooks", &builder<QuickBooksIntegration>}, {"myob", &builder<MyobIntegration>},
        {"primeeco", &builder<PrimeEcoIntegration>},  {"dizaredezed", &builder<DizaredezedIntegration>},
    };
    return table;
}

}  // namespace

IntegrationPtr IntegrationRegistry::build(const std::string& integrationId,
                                          std::shared_ptr<const IntegrationSettings> settings) {
    for (const auto& [id, build] : builders()) {
        // Moving is fine inside the loop, because the match returns at once.
        if (id == integrationId) return build(std::move(settings));
    }
    return nullptr;
}

std::vector<std::string> IntegrationRegistry::availableIntegrations() {
    std::vector<std::string> ids;
    for (const auto& entry : builders()) ids.push_back(entry.first);
    return ids;
}

}  // namespace vondi
