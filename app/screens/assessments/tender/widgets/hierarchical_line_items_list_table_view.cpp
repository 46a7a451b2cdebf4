// The grid's handlers from the line-item tree: row info and checkbox, the
// insert and paste actions that need an assessment, and the paste of rows
// beyond the grid's end, which outlives the list once it has started.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_table.h"
#include "app/services/api/line_item_edit_service.h"
#include "app/services/api/line_items_api.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/async/task_scope.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

namespace {

using HttpClient = std::shared_ptr<vondi::HttpClientWrapper>;

engine::Future<std::vector<vondi::LineItemPtr>> pasteSequence(engine::Future<HttpClient> client, engine::Ref ref,
                                                              std::string assessmentId, LineItemPastePlan plan) {
    HttpClient http = co_await client;
    // The new keys stay when the creation then fails: the gap waits for the next renumbering.
    if (!plan.orderEdits.empty()) co_await LineItemEditService(http).batchEditLineItems(std::move(plan.orderEdits));
    std::vector<vondi::LineItemPtr> created = co_await LineItemsApi(http).batchCreate(std::move(plan.creates));
    co_await ref.read(tenderAssessmentControllerProvider(assessmentId).notifier())->refreshLineItems();
    notifyLineItemsVersionChangedFromWidget(ref);
    co_return created;
}

engine::Future<void> withoutItems(engine::Future<std::vector<vondi::LineItemPtr>> work) { co_await work; }

}  // namespace

engine::Future<std::vector<vondi::LineItemPtr>> HierarchicalLineItemsList::pasteTableRows(
    vondi::LineItemPtr anchor, std::vector<std::map<std::string, std::string>> rows) {
    LineItemPastePlan plan;
    try {
        plan = planLineItemPaste(inputs_.items, anchor, rows, inputs_.assessmentId, inputs_.readOnly);
    } catch (...) {
        engine::Completer<std::vector<vondi::LineItemPtr>> refused;
        refused.completeError(std::current_exception());
        return refused.future();
    }
    return engine::outlivingTheCaller(
        pasteSequence(read(vondi::httpClientProvider.future()), ref(), inputs_.assessmentId, std::move(plan)));
}

void HierarchicalLineItemsList::fillTableHookup(LineItemGridTableSettings& settings) {
    settings.onDetails = [this](const vondi::LineItemPtr& item) { showItemInfo(item); };
    const bool canCreate = !inputs_.readOnly && !inputs_.assessmentId.empty();
    if (!canCreate) settings.onInsert = nullptr;
    if (canCreate) {
        settings.onPasteRows = [this](vondi::LineItemPtr anchor, std::vector<std::map<std::string, std::string>> rows) {
            return withoutItems(pasteTableRows(std::move(anchor), std::move(rows)));
        };
    }
}

}  // namespace quillory
