#pragma once

// The view mode and the scope each list keeps, by list key, for the
// container's life (memory only).

#include "engine/state/providers.h"
#include "vondi_common/widgets/entity_list/entity_list_rules.h"

#include <optional>
#include <string>

namespace vondi {

// The user's pick of list or grid; none until the first pick.
extern const engine::StateProviderFamily<std::optional<EntityViewMode>, std::string> entityViewModeProvider;
// Starts at mine.
extern const engine::StateProviderFamily<EntityListScope, std::string> entityListScopeProvider;

// The mode to show at windowWidth; watches the stored pick at every width, so
// a widening window shows it at once.
EntityViewMode watchEntityViewMode(const engine::Ref& ref, const std::string& listKey, int windowWidth);
EntityListScope watchEntityListScope(const engine::Ref& ref, const std::string& listKey, bool teamAvailable);

}  // namespace vondi
