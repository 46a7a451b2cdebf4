#pragma once

#include "engine/async/subscription.h"
#include "vondi_common/navigation/popup_route_observer.h"

#include <memory>

namespace vondi {

// Reports every dialog and popover of the engine's UI layers to observer, so
// hasOpenPopup is true while one is open. Ends with the subscription.
[[nodiscard]] engine::Subscription reportLayerPopups(std::shared_ptr<PopupRouteObserver> observer);

}  // namespace vondi
