#pragma once

// A project's configuration as far as other areas read it: what the user may do.

#include "vondi_common/utils/json.h"

#include <string>

namespace vondi {

struct ProjectPermissions {
    bool canManage = false;
};

struct ProjectConfiguration {
    std::string projectId;
    ProjectPermissions permissions;

    // canManage only when "permissions" is an object whose "canManage" is true.
    static ProjectConfiguration fromJson(const std::string& projectId, const Json& json);
};

}  // namespace vondi
