#include "app/screens/assessments/handlers/damage_item_handler.h"

#include "app/screens/assessments/handlers/dialog_handler.h"
#include "app/screens/assessments/handlers/handler_support.h"
#include "app/services/api/damage_items_api.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "vondi_common/models/damage_item.h"

#include <algorithm>
#include <utility>

namespace quillory {

using handler_support::detailController;
using handler_support::detailState;
using vondi::Json;

DamageItemHandler::DamageItemHandler(WidgetHandle context, engine::Ref ref,
                                     std::shared_ptr<DialogHandler> dialogHandler, std::string assessmentId)
    : context_(std::move(context)),
      scope_(ref),
      ref_(scope_.ref()),
      dialogHandler_(std::move(dialogHandler)),
      assessmentId_(std::move(assessmentId)) {}

void DamageItemHandler::selectDamageItem(vondi::DamageItemPtr item) {
    detailController(ref_, assessmentId_)->selectDamageItem(std::move(item));
}

void DamageItemHandler::clearSelection() { detailController(ref_, assessmentId_)->selectDamageItem(nullptr); }

vondi::DamageItemPtr DamageItemHandler::getSelectedDamageItem() const {
    return detailState(ref_, assessmentId_).selectedDamageItem;
}

vondi::DamageItemPtr DamageItemHandler::findDamageItemByTag(const DamageTag& tag,
                                                           const std::vector<vondi::DamageItemPtr>& damageItems) {
    if (tag.key < 0 || static_cast<std::size_t>(tag.key) >= damageItems.size()) return nullptr;
    return damageItems[static_cast<std::size_t>(tag.key)];
}

void DamageItemHandler::handleDamageTagSelection(const DamageTag& tag,
                                                 const std::vector<vondi::DamageItemPtr>& damageItems) {
    if (auto item = findDamageItemByTag(tag, damageItems)) selectDamageItem(std::move(item));
}

engine::Future<void> DamageItemHandler::handleDamageItemChanged(vondi::DamageItemPtr item) {
    Json box = Json();
    if (item->boundingBox) {
        box = Json::array();
        for (double value : *item->boundingBox) box.push_back(value);
    }
    co_await updateDamageItem(item, Json::object({{"boundingBox", std::move(box)}}));
}

engine::Future<void> DamageItemHandler::updateDamageItem(vondi::DamageItemPtr item, Json changes) {
    co_await detailController(ref_, assessmentId_)->updateDamageItem(std::move(item), std::move(changes));
}

engine::Future<void> DamageItemHandler::updateDamageItemWithFeedback(vondi::DamageItemPtr item, Json changes) {
    std::function<void()> close;
    std::exception_ptr failure;
    try {
        close = dialogHandler_->showLoadingDialog("Saving changes...", "Updating Damage Item");
        auto client = co_await handler_support::httpClient(ref_);
        co_await DamageItemsApi(client).update(item->id, std::move(changes));
        if (auto image = detailState(ref_, assessmentId_).selectedImage) {
            auto controller = detailController(ref_, assessmentId_);
            co_await controller->selectImage(image, true);
            const auto& items = detailState(ref_, assessmentId_).damageItems;
            auto same = std::find_if(items.begin(), items.end(),
                                     [&](const vondi::DamageItemPtr& one) { return one && one->id == item->id; });
            controller->selectDamageItem(same != items.end() ? *same : item);
        }
        if (context_.mounted()) {
            close();
            handler_support::infoToast(context_, "Damage item updated successfully");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !context_.mounted()) co_return;
    if (close) close();
    handler_support::errorToast(context_, "Error updating damage item: ", failure);
}

}  // namespace quillory
