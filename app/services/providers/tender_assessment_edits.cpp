// Line-item edits of the tender workspace: an edit shows at once through the
// shared tree, is saved as a one-item batch edit and rolled back when the
// save fails.

#include "app/services/api/line_item_edit_service.h"
#include "app/services/api/line_items_api.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/async/task_scope.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace quillory {

namespace {

// The key of the first value, at any depth, that is a number but not a
// finite one; none when every number is finite.
std::optional<std::string> keyOfNonFiniteNumber(const vondi::Json& value, const std::string& key) {
    // An integer is finite once converted to double, so only a floating-point NaN or infinity is
    // reported.
    if (value.is_number()) {
        if (!std::isfinite(value.get<double>())) return key;
        return std::nullopt;
    }
    if (value.is_object()) {
        for (const auto& member : value.items()) {
            // A member is reported under its own key, not its parent's: {"a": {"b": NaN}} yields
            // "b".
            if (auto found = keyOfNonFiniteNumber(member.value(), member.key())) return found;
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            // Elements have no key of their own and report the array's: {"rates": [1, NaN]} yields
            // "rates".
            if (auto found = keyOfNonFiniteNumber(element, key)) return found;
        }
    }
    return std::nullopt;
}

// "uid" first, then the edit's entries; the edit's own "uid" replaces the first.
vondi::Json batchItem(const std::string& lineItemId, const vondi::Json& edit) {
    vondi::Json item = vondi::Json::object({{"uid", lineItemId}});
    // An edit that is not an object adds nothing, which leaves an item with only its "uid".
    if (edit.is_object()) {
        for (const auto& member : edit.items()) item[member.key()] = member.value();
    }
    return item;
}

bool replyHasItem(const std::vector<vondi::Json>& items, const std::string& lineItemId) {
    for (const auto& item : items) {
        if (!item.is_object()) continue;
        auto uid = item.find("uid");
        // The type is checked before the read because get<std::string>() throws on another type;
        // an entry with a numeric "uid" simply does not match.
        if (uid != item.end() && uid->is_string() && uid->get<std::string>() == lineItemId) return true;
    }
    return false;
}

}  // namespace

engine::Future<void> TenderAssessmentController::updateLineItem(std::string lineItemId, vondi::Json edit) {
    // The arguments are moved into the coroutine's own parameters, so they stay valid across its
    // suspensions whatever the caller does with its copies.
    return engine::outlivingTheCaller(saveLineItemEdit(std::move(lineItemId), std::move(edit)));
}

engine::Future<bool> TenderAssessmentController::deleteLineItem(std::string lineItemId) {
    return engine::outlivingTheCaller(removeLineItem(std::move(lineItemId)));
}

engine::Future<void> TenderAssessmentController::saveLineItemEdit(std::string lineItemId, vondi::Json edit) {
    // Held in the coroutine frame, this reference keeps the controller alive across every co_await
    // below.
    auto keep = shared_from_this();
    // NaN or infinity has no JSON form: the request would carry garbage and
    // the tree would hold a value the server never saw.
    if (auto key = keyOfNonFiniteNumber(edit, "")) {
        throw vondi::ValidationError("Line item " + lineItemId + " edit holds a non-finite number for \"" + *key + "\"",
                                     std::string("VALIDATION_ERROR"));
    }

    if (disposed()) co_return;
    std::shared_ptr<AssessmentLineItems> tree;
    std::optional<LineItemOptimisticMutation> mutation;
    // Without a loaded assessment there is no tree to update, but the edit is still sent. The
    // answer is kept because the state may change during the awaits.
    const bool loaded = state().assessment != nullptr;
    if (loaded) {
        tree = ref().read(assessmentLineItemsProvider(state().assessment->id).notifier());
        mutation = tree->applyOptimisticUpdate(lineItemId, edit);
    }
    // Requested while the controller is known to be live, but awaited inside the try below, so a
    // client that cannot be built also leads to the rollback.
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref().read(vondi::httpClientProvider.future());
    if (loaded) {
        notifyLineItemsVersionChanged(ref());
        co_await syncLineItemsFromProvider();
    }

    // C++ forbids co_await inside a catch handler, so the exception is stored and the rollback,
    // which awaits, runs after the block.
    std::exception_ptr failure;
    try {
        std::vector<vondi::Json> items = {batchItem(lineItemId, edit)};
        std::vector<vondi::Json> reply = co_await LineItemEditService(co_await client).batchEditLineItems(std::move(items));
        // A successful reply that leaves the item out counts as a failed save and takes the same
        // rollback path.
        if (!replyHasItem(reply, lineItemId)) {
            throw std::runtime_error("Line item " + lineItemId + " was not returned by the batch edit API");
        }
        // The server's values go in before the mutation is completed; if applying them throws, the
        // mutation is still open and can be restored.
        co_await applyLineItemEditsLocally(std::move(reply));
        if (mutation && tree) tree->completeOptimisticUpdate(*mutation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    // The tree is shared, so its snapshot is restored even after this controller is disposed; only
    // the signal and the sync need a live one.
    if (mutation && tree) {
        tree->restoreItemSnapshot(*mutation);
        if (!disposed()) {
            notifyLineItemsVersionChanged(ref());
            co_await syncLineItemsFromProvider();
        }
    }
    vondi::logError("Error updating line item: " + vondi::errorText(failure));
    vondi::CentralizedErrorHandler::instance().handleException(failure, "Failed to update line item");
    std::rethrow_exception(failure);
}

engine::Future<void> TenderAssessmentController::applyLineItemEditsLocally(std::vector<vondi::Json> items) {
    auto keep = shared_from_this();
    if (disposed() || !state().assessment) co_return;
    // The tree is looked up again by the current assessment id, since the state may have changed
    // while the request ran. It takes the reply's items directly, hence the signal without a tree
    // refresh.
    ref().read(assessmentLineItemsProvider(state().assessment->id).notifier())->applyUpdatedItems(items);
    notifyLineItemsChangedWithoutTreeRefresh(ref());
    co_await syncLineItemsFromProvider();
}

engine::Future<bool> TenderAssessmentController::removeLineItem(std::string lineItemId) {
    auto keep = shared_from_this();
    if (disposed()) co_return false;
    std::exception_ptr failure;
    try {
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        // Nothing is removed locally before the server accepts the delete, so a failure needs no
        // rollback.
        co_await LineItemsApi(std::move(client)).del(lineItemId);
        // The item is already gone on the server, so the result is true although no local state is
        // updated.
        if (disposed()) co_return true;
        if (state().assessment) {
            ref().invalidate(assessmentLineItemsProvider(state().assessment->id));
            notifyLineItemsChangedWithoutTreeRefresh(ref());
            co_await syncLineItemsFromProvider();
        }
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike an edit, a failed delete is not rethrown: it is logged, handed to the error handler
    // and returned as false.
    vondi::logError("Error deleting line item: " + vondi::errorText(failure));
    vondi::CentralizedErrorHandler::instance().handleException(failure, "Failed to delete line item");
    co_return false;
}

}  // namespace quillory
