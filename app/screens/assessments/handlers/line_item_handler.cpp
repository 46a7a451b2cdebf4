#include "app/screens/assessments/handlers/line_item_handler.h"

#include "app/screens/assessments/handlers/dialog_handler.h"
#include "app/screens/assessments/handlers/handler_support.h"
#include "app/services/api/line_item_edit_service.h"
#include "app/services/api/line_items_api.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/signed_in_user.h"
#include "engine/async/task_scope.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/units.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quillory {

using handler_support::detailController;
using handler_support::detailState;
using handler_support::errorToast;
using handler_support::failureText;
using handler_support::httpClient;
using handler_support::infoToast;
using handler_support::orNull;
using vondi::Json;

Json buildLineItemCreateData(const vondi::LineItem& item, const vondi::User* user) {
    Json body = Json::object();
    body["name"] = orNull(item.name);
    body["lineItemType"] = orNull(item.lineItemType);
    body["description"] = orNull(item.description);
    body["quantity"] = item.quantity ? Json(*item.quantity) : Json(0);
    body["unit"] = item.unit ? *item.unit : vondi::defaultLineItemUnitForType(item.lineItemType);
    body["unitPrice"] = orNull(item.unitPrice);
    body["margin"] = orNull(item.margin);
    body["discount"] = orNull(item.discount);
    body["isChecked"] = true;
    if (user) {
        const std::string now = vondi::DateTime::nowUtc().toIso8601String();
        body["modifiedBy"] =
            Json::array({Json::object({{"user", Json::object({{"id", user->id}})}, {"createdAt", now}, {"updatedAt", now}})});
    }
    return body;
}

LineItemHandler::LineItemHandler(WidgetHandle context, engine::Ref ref, std::shared_ptr<DialogHandler> dialogHandler,
                                 std::string assessmentId)
    : screen_(std::move(context), ref, std::move(assessmentId)), dialogHandler_(std::move(dialogHandler)) {}

engine::Future<void> LineItemHandler::addLineItem(vondi::LineItemPtr lineItem) {
    co_await engine::outlivingTheCaller(create(std::move(lineItem), nullptr));
}

engine::Future<void> LineItemHandler::addChildLineItem(vondi::LineItemPtr lineItem, vondi::LineItemPtr parent) {
    co_await engine::outlivingTheCaller(create(std::move(lineItem), std::move(parent)));
}

engine::Future<void> LineItemHandler::create(vondi::LineItemPtr lineItem, vondi::LineItemPtr parent) {
    std::function<void()> close;
    std::exception_ptr failure;
    try {
        close = dialogHandler_->showLoadingDialog(parent ? "Creating child line item..." : "Creating line item...",
                                                  "Creating Scope of Work");
        auto image = detailState(screen_.ref, screen_.assessmentId).selectedImage;
        if (!image) throw std::runtime_error("No image selected");
        auto user = currentSignedInUser(screen_.ref);
        Json body = buildLineItemCreateData(*lineItem, user.get());
        body["assessmentImage"] = Json::object({{"id", image->id}});
        if (parent) body["parentLineItem"] = Json::object({{"id", parent->id}});
        auto client = co_await httpClient(screen_.ref);
        co_await LineItemsApi(client).create(std::move(body));
        notifyLineItemsChangedFromWidgetWithoutTreeRefresh(screen_.ref);
        co_await detailController(screen_.ref, screen_.assessmentId)->selectImage(image, true);
        if (screen_.context.mounted()) {
            close();
            // Without a description the name stands between the quotes.
            const std::string shown = lineItem->description.value_or(lineItem->name.value_or(""));
            infoToast(screen_.context, "Scope of work \"" + shown + "\" created successfully");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    vondi::logError("Error creating line item: " + failureText(failure));
    if (screen_.context.mounted()) {
        if (close) close();
        errorToast(screen_.context, "Error creating line item: ", failure);
    }
}

engine::Future<void> LineItemHandler::updateLineItem(vondi::LineItemPtr lineItem, Json changes) {
    co_await engine::outlivingTheCaller(saveEdit(std::move(lineItem), std::move(changes)));
}

engine::Future<void> LineItemHandler::saveEdit(vondi::LineItemPtr lineItem, Json changes) {
    auto tree = screen_.ref.read(assessmentLineItemsProvider(screen_.assessmentId).notifier());
    auto mutation = tree->applyOptimisticUpdate(lineItem->id, changes);
    notifyLineItemsVersionChangedFromWidget(screen_.ref);
    std::exception_ptr failure;
    try {
        Json edit = Json::object({{"uid", lineItem->id}});
        if (changes.is_object()) {
            for (const auto& [key, value] : changes.items()) edit[key] = value;
        }
        auto client = co_await httpClient(screen_.ref);
        auto returned = co_await LineItemEditService(client).batchEditLineItems({std::move(edit)});
        const bool found = std::any_of(returned.begin(), returned.end(), [&](const Json& item) {
            return item.is_object() && item.contains("uid") && item["uid"] == lineItem->id;
        });
        if (!found) throw vondi::StateError("Line item " + lineItem->id + " was not returned by the batch edit API");
        tree->applyUpdatedItems(returned);
        if (mutation) tree->completeOptimisticUpdate(*mutation);
        notifyLineItemsChangedFromWidgetWithoutTreeRefresh(screen_.ref);
        infoToast(screen_.context, "Line item updated successfully");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (mutation) {
        tree->restoreItemSnapshot(*mutation);
        notifyLineItemsVersionChangedFromWidget(screen_.ref);
    }
    errorToast(screen_.context, "Error updating line item: ", failure);
    std::rethrow_exception(failure);
}

void LineItemHandler::startLineItemUpdate(vondi::LineItemPtr lineItem, Json changes) {
    // Shown to the user already: the application's tasks, where it runs on, take the failure quietly.
    static_cast<void>(engine::outlivingTheCaller(saveEdit(std::move(lineItem), std::move(changes))));
}

engine::Future<void> LineItemHandler::deleteLineItem(vondi::LineItemPtr lineItem) {
    auto* screen = screen_.context.get();
    if (!screen) co_return;
    const bool described = lineItem->description && !lineItem->description->empty();
    const std::string message =
        "Are you sure you want to delete \"" + (described ? *lineItem->description : std::string("this item")) + "\"?";
    const auto answer = co_await dialogHandler_->showConfirmationDialog(vondi::appThemeOf(*screen).colorScheme.error,
                                                                        message);
    if (answer != true) co_return;
    co_await engine::outlivingTheCaller(remove(std::move(lineItem)));
}

engine::Future<void> LineItemHandler::remove(vondi::LineItemPtr lineItem) {
    std::function<void()> close;
    std::exception_ptr failure;
    try {
        close = dialogHandler_->showLoadingDialog("Deleting line item...", "Deleting Scope of Work");
        auto client = co_await httpClient(screen_.ref);
        co_await LineItemsApi(client).del(lineItem->id);
        auto image = detailState(screen_.ref, screen_.assessmentId).selectedImage;
        notifyLineItemsAndAssessmentListChangedFromWidget(screen_.ref, screen_.assessmentId);
        if (image) co_await detailController(screen_.ref, screen_.assessmentId)->selectImage(image, true);
        if (screen_.context.mounted()) {
            close();
            infoToast(screen_.context, "Line item deleted successfully");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !screen_.context.mounted()) co_return;
    if (close) close();
    errorToast(screen_.context, "Error deleting line item: ", failure);
}

}  // namespace quillory
