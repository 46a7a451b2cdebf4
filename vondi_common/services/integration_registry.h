#pragma once

// The fixed table from integration id to the builder of its typed Integration.

#include "vondi_common/models/integrations/integration.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {

class IntegrationRegistry {
public:
    // The id is looked up exactly as given; an unknown id gives null. Settings
    // of another system's class are a TypeError.
    static IntegrationPtr build(const std::string& integrationId, std::shared_ptr<const IntegrationSettings> settings);
    // The registered ids, in table order.
    static std::vector<std::string> availableIntegrations();
};

}  // namespace vondi
