#include "vondi_common/widgets/entity_list/entity_list_state.h"

namespace vondi {

const engine::StateProviderFamily<std::optional<EntityViewMode>, std::string> entityViewModeProvider =
    engine::stateProviderFamily<std::string>(
        "entityViewModeProvider",
        [](engine::Ref&, const std::string&) -> std::optional<EntityViewMode> { return std::nullopt; });

const engine::StateProviderFamily<EntityListScope, std::string> entityListScopeProvider =
    engine::stateProviderFamily<std::string>("entityListScopeProvider",
                                             [](engine::Ref&, const std::string&) { return EntityListScope::mine; });

EntityViewMode watchEntityViewMode(const engine::Ref& ref, const std::string& listKey, int windowWidth) {
    const std::optional<EntityViewMode> stored = ref.watch(entityViewModeProvider(listKey));
    return entityViewModeFor(windowWidth, stored);
}

EntityListScope watchEntityListScope(const engine::Ref& ref, const std::string& listKey, bool teamAvailable) {
    const EntityListScope stored = ref.watch(entityListScopeProvider(listKey));
    return entityListScopeFor(stored, teamAvailable);
}

}  // namespace vondi
