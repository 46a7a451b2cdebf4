#include "app/services/providers/takeoff_detail_providers.h"

namespace quillory {

std::optional<TakeoffDetailJump> TakeoffDetailJumpNotifier::build(const std::string&) { return std::nullopt; }

const engine::StateProviderFamily<bool, std::string> takeoffDetailsInLeftPanelProvider =
    engine::stateProviderFamily<std::string, bool>("takeoffDetailsInLeftPanelProvider",
                                                    [](engine::Ref&, const std::string&) { return false; });

const engine::NotifierFamily<TakeoffDetailJumpNotifier> takeoffDetailJumpProvider =
    engine::notifierFamily<TakeoffDetailJumpNotifier>("takeoffDetailJumpProvider");

}  // namespace quillory
