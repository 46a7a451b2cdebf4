#include "app/services/providers/line_item_view_state.h"

#include "app/screens/assessments/widgets/line_items/line_item_filter.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/api/invalid_argument_error.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

using vondi::LineItemPtr;

std::optional<std::string> SelectedLineItemNotifier::build(const std::string&) { return std::nullopt; }

void SelectedLineItemNotifier::select(const std::string& lineItemId, LineItemSelectionOrigin origin) {
    origin_ = origin;
    setState(lineItemId);
}

void SelectedLineItemNotifier::clear() {
    origin_ = LineItemSelectionOrigin::list;
    setState(std::nullopt);
}

void SelectedLineItemNotifier::toggle(const std::string& lineItemId) {
    origin_ = LineItemSelectionOrigin::list;
    if (state() == lineItemId) {
        setState(std::nullopt);
    } else {
        setState(lineItemId);
    }
}

const engine::NotifierFamily<SelectedLineItemNotifier> selectedLineItemIdProvider =
    engine::notifierFamily<SelectedLineItemNotifier>("selectedLineItemIdProvider");

namespace {

LineItemPtr selectedItemIn(engine::Ref& ref, const std::string& assessmentId) {
    const std::optional<std::string> id = ref.watch(selectedLineItemIdProvider(assessmentId));
    if (!id) return nullptr;
    const engine::AsyncValue<LineItemsGroupedData>& tree = ref.watch(assessmentLineItemsProvider(assessmentId));
    return tree.when([&](const LineItemsGroupedData& data) { return LineItemsComponents::findLineItemByUid(data.allItems, *id); },
                     [](const std::exception_ptr&) -> LineItemPtr { return nullptr; },
                     []() -> LineItemPtr { return nullptr; });
}

}  // namespace

const engine::ProviderFamily<LineItemPtr, std::string> selectedLineItemProvider =
    engine::providerFamily<std::string>("selectedLineItemProvider", selectedItemIn)
        .updateShouldNotify([](const LineItemPtr& previous, const LineItemPtr& next) { return previous != next; }).userScoped();

const engine::StateProviderFamily<LineItemScope, std::string> lineItemScopeProvider =
    engine::stateProviderFamily<std::string>("lineItemScopeProvider",
                                             [](engine::Ref&, const std::string&) { return LineItemScope::all; });

const engine::StateProvider<LineItemDisplayMode> lineItemDisplayModeProvider =
    engine::stateProvider("lineItemDisplayModeProvider", [](engine::Ref&) { return LineItemDisplayMode::cards; });

const engine::StateProvider<bool> lineItemShowMarkupProvider =
    engine::stateProvider("lineItemShowMarkupProvider", [](engine::Ref&) { return false; });

const engine::StateProvider<bool> lineItemShowPreMarginCostProvider =
    engine::stateProvider("lineItemShowPreMarginCostProvider", [](engine::Ref&) { return true; });

const engine::StateProvider<std::optional<bool>> lineItemOutlinePreferenceProvider = engine::stateProvider(
    "lineItemOutlinePreferenceProvider", [](engine::Ref&) { return std::optional<bool>(); });

const engine::FutureProvider<std::shared_ptr<LineItemExplainApi>> lineItemExplainApiProvider = engine::futureProvider(
    "lineItemExplainApiProvider", [](engine::Ref& ref) -> engine::Future<std::shared_ptr<LineItemExplainApi>> {
        engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref.watch(vondi::httpClientProvider.future());
        co_return std::make_shared<LineItemExplainApi>(co_await client);
    });

const engine::FutureProviderFamily<LineItemGroupSummary, std::pair<std::string, std::string>>
    lineItemGroupSummaryProvider =
        engine::futureProviderFamily<std::pair<std::string, std::string>>(
            "lineItemGroupSummaryProvider",
            [](engine::Ref& ref, const std::pair<std::string, std::string>& ids) -> engine::Future<LineItemGroupSummary> {
                const auto [assessmentId, lineItemId] = ids;
                engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client =
                    ref.watch(vondi::httpClientProvider.future());
                if (assessmentId.empty()) throw InvalidArgumentError("assessmentId", "must not be empty");
                if (lineItemId.empty()) throw InvalidArgumentError("lineItemId", "must not be empty");
                LineItemGroupSummaryApi api(co_await client);
                co_return co_await api.get(assessmentId, lineItemId);
            })
            .autoDispose().userScoped();

bool lineItemIsOnSheet(const vondi::LineItem& item, const std::string& fileId, std::int64_t pageNumber) {
    for (const vondi::MeasurementRef& ref : item.sourceMeasurementRefs()) {
        if (ref.fileId == fileId && ref.pageNumber == pageNumber) return true;
    }
    for (const vondi::LineItemCitation& citation : item.citations) {
        if (citation.fileId == fileId && citation.pageNumber == pageNumber) return true;
    }
    return false;
}

std::vector<LineItemPtr> applyLineItemScope(const std::optional<std::string>& currentFileId,
                                            const std::vector<LineItemPtr>& items, std::int64_t currentPageNumber,
                                            LineItemScope scope) {
    if (scope == LineItemScope::all || !currentFileId || currentFileId->empty()) return items;
    return filterLineItemTree(items, [&](const vondi::LineItem& item) {
        return lineItemIsOnSheet(item, *currentFileId, currentPageNumber);
    });
}

}  // namespace quillory
