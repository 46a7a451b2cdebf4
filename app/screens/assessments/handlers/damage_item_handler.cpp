#include "app/screens/assessments/handlers/damage_item_handler.h"

#include "app/screens/assessments/handlers/dialog_handler.h"
#include "app/screens/assessments/handlers/handler_support.h"
#include "app/services/api/damage_items_api.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "engine/async/task_scope.h"
#include "vondi_common/models/damage_item.h"

#include <algorithm>
#include <utility>

namespace quillory {

using handler_support::detailController;
using handler_support::detailState;
using vondi::Json;

DamageItemHandler::DamageItemHandler(WidgetHandle context, engine::Ref ref,
                                     std::shared_ptr<DialogHandler> dialogHandler, std::string assessmentId)
    : screen_(std::move(context), ref, std::move(assessmentId)), dialogHandler_(std::move(dialogHandler)) {}

void DamageItemHandler::selectDamageItem(vondi::DamageItemPtr item) {
    detailController(screen_.ref, screen_.assessmentId)->selectDamageItem(std::move(item));
}

void DamageItemHandler::clearSelection() { detailController(screen_.ref, screen_.assessmentId)->selectDamageItem(nullptr); }

vondi::DamageItemPtr DamageItemHandler::getSelectedDamageItem() const {
    return detailState(screen_.ref, screen_.assessmentId).selectedDamageItem;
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
    co_await engine::outlivingTheCaller(
        detailController(screen_.ref, screen_.assessmentId)->updateDamageItem(std::move(item), std::move(changes)));
}

engine::Future<void> DamageItemHandler::updateDamageItemWithFeedback(vondi::DamageItemPtr item, Json changes) {
    co_await engine::outlivingTheCaller(saveWithFeedback(std::move(item), std::move(changes)));
}

engine::Future<void> DamageItemHandler::saveWithFeedback(vondi::DamageItemPtr item, Json changes) {
    std::function<void()> close;
    std::exception_ptr failure;
    try {
        close = dialogHandler_->showLoadingDialog("Saving changes...", "Updating Damage Item");
        auto client = co_await handler_support::httpClient(screen_.ref);
        co_await DamageItemsApi(client).update(item->id, std::move(changes));
        if (auto image = detailState(screen_.ref, screen_.assessmentId).selectedImage) {
            auto controller = detailController(screen_.ref, screen_.assessmentId);
            co_await controller->selectImage(image, true);
            const auto& items = detailState(screen_.ref, screen_.assessmentId).damageItems;
            auto same = std::find_if(items.begin(), items.end(),
                                     [&](const vondi::DamageItemPtr& one) { return one && one->id == item->id; });
            controller->selectDamageItem(same != items.end() ? *same : item);
        }
        if (screen_.context.mounted()) {
            close();
            handler_support::infoToast(screen_.context, "Damage item updated successfully");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !screen_.context.mounted()) co_return;
    if (close) close();
    handler_support::errorToast(screen_.context, "Error updating damage item: ", failure);
}

}  // namespace quillory
