#pragma once

// A project's configuration, keyed by project id.

#include "engine/state/state.h"
#include "vondi_common/project_management/models/project_configuration.h"

#include <string>

namespace vondi {

// Stands in until the project settings load it: every read fails, so what
// depends on its permissions stays read-only. Tests and hosts override it.
extern const engine::FutureProviderFamily<ProjectConfiguration, std::string> projectConfigurationProvider;

}  // namespace vondi
