#include "vondi_common/models/integrations/integration_auth.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

Json FergusAuth::toJson() const { return Json::object({{"integrationId", "fergus"}, {"apiToken", apiToken}}); }

Json DizaredezedAuth::toJson() const {
    return Json::object({{"integrationId", "dizaredezed"}, {"apiToken", apiToken}});
}

Json PrimeEcoAuth::toJson() const {
    Json json = Json::object({{"integrationId", "primeeco"}});
    putIfSet(json, "username", username);
    putIfSet(json, "password", password);
    putIfSet(json, "clientId", clientId);
    putIfSet(json, "clientSecret", clientSecret);
    return json;
}

}  // namespace vondi
