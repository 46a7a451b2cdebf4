#include "vondi_common/models/integrations/integration_export_run.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

IntegrationExportRun IntegrationExportRun::fromJson(const Json& json) {
    requireObject(json, "IntegrationExportRun");
    IntegrationExportRun run;
    run.id = requiredText(json, "id");
    run.status = textOrEmpty(json, "status");
    run.response = readObject(json, "response", [](const Json& object) { return object; });
    run.errorStatus = optionalTruncatedInt(json, "errorStatus");
    if (const Json* error = presentMember(json, "error")) {
        run.error = error->is_string() ? error->get<std::string>() : error->dump();
    }
    (void)optionalText(json, "integrationId");
    (void)optionalText(json, "instanceId");
    (void)optionalText(json, "assessmentId");
    return run;
}

}  // namespace vondi
