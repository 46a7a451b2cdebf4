#include "vondi_common/project_management/providers/project_configuration_provider.h"

#include <stdexcept>

namespace vondi {

const engine::FutureProviderFamily<ProjectConfiguration, std::string> projectConfigurationProvider =
    engine::futureProviderFamily<std::string>(
        "projectConfigurationProvider",
        [](engine::Ref&, const std::string&) -> engine::Future<ProjectConfiguration> {
            throw std::runtime_error("Project configuration is not available");
            co_return ProjectConfiguration{};
        })
        .userScoped();

}  // namespace vondi
