#pragma once

// Selects the damage items of a damage-and-maintenance assessment and saves
// their edits through its detail controller.

#include "app/screens/assessments/handlers/data_converter.h"
#include "app/screens/assessments/handlers/handler_support.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory {

class DialogHandler;

// Made with std::make_shared: a running operation keeps its handler alive.
class DamageItemHandler : public std::enable_shared_from_this<DamageItemHandler> {
public:
    DamageItemHandler(WidgetHandle context, engine::Ref ref, std::shared_ptr<DialogHandler> dialogHandler,
                      std::string assessmentId);

    void selectDamageItem(vondi::DamageItemPtr item);
    void clearSelection();
    vondi::DamageItemPtr getSelectedDamageItem() const;
    // The item at the tag's key, or null when the key is outside the list.
    static vondi::DamageItemPtr findDamageItemByTag(const DamageTag& tag,
                                                    const std::vector<vondi::DamageItemPtr>& damageItems);
    // Selects the tag's item; nothing when there is none.
    void handleDamageTagSelection(const DamageTag& tag, const std::vector<vondi::DamageItemPtr>& damageItems);

    // Saves the item's bounding box.
    engine::Future<void> handleDamageItemChanged(vondi::DamageItemPtr item);
    // Through the controller, which keeps a failure as the state's error.
    engine::Future<void> updateDamageItem(vondi::DamageItemPtr item, vondi::Json changes);
    // With a progress dialog and toasts; a failure is reported, never raised.
    engine::Future<void> updateDamageItemWithFeedback(vondi::DamageItemPtr item, vondi::Json changes);

private:
    // The work itself; the public form awaits it so that it runs on after the screen has gone.
    engine::Future<void> saveWithFeedback(vondi::DamageItemPtr item, vondi::Json changes);

    ScreenLink screen_;
    std::shared_ptr<DialogHandler> dialogHandler_;
};

}  // namespace quillory
