#pragma once

#include "engine/async/subscription.h"
#include "vondi_common/navigation/popup_route_observer.h"

#include <memory>

namespace vondi {

// Reports every dialog and popover of the engine's UI layers to observer, so
// hasOpenPopup is true while one is open. Ends with the subscription.
[[nodiscard]] engine::Subscription reportLayerPopups(std::shared_ptr<PopupRouteObserver> observer);

// While one of these lives, the layers' dialogs and popovers opened meanwhile
// are not reported, now or when they close: a view's own overlay entries (the
// chat panel's confirmation, history, menus) that must not count as popup routes.
class UnreportedLayerPopups {
public:
    UnreportedLayerPopups();
    ~UnreportedLayerPopups();
    UnreportedLayerPopups(const UnreportedLayerPopups&) = delete;
    UnreportedLayerPopups& operator=(const UnreportedLayerPopups&) = delete;
};

}  // namespace vondi
