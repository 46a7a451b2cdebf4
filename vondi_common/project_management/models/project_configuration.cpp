#include "vondi_common/project_management/models/project_configuration.h"

namespace vondi {

ProjectConfiguration ProjectConfiguration::fromJson(const std::string& projectId, const Json& json) {
    ProjectConfiguration configuration{.projectId = projectId};
    const Json* permissions = json.findMember("permissions");
    if (!permissions) return configuration;
    const Json* manage = permissions->findMember("canManage");
    configuration.permissions.canManage = manage && manage->is_boolean() && manage->get<bool>();
    return configuration;
}

}  // namespace vondi
