#include "app/services/providers/line_item_tree_standins.h"

namespace quillory {

const engine::FutureProviderFamily<std::vector<vondi::LineItemPtr>, std::string> assessmentLineItemsProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentLineItemsProvider",
        [](engine::Ref&, const std::string&) -> engine::Future<std::vector<vondi::LineItemPtr>> {
            co_return std::vector<vondi::LineItemPtr>{};
        })
        .autoDispose();

const engine::CounterProvider lineItemsVersionProvider = engine::counterProvider("lineItemsVersionProvider");

const engine::FutureProviderFamily<MaterialSchedule, std::string> assessmentMaterialListProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentMaterialListProvider",
        [](engine::Ref&, const std::string&) -> engine::Future<MaterialSchedule> { co_return MaterialSchedule{}; })
        .autoDispose();

const engine::FutureProviderFamily<vondi::LabourSummary, std::string> assessmentLabourSummaryProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentLabourSummaryProvider",
        [](engine::Ref&, const std::string&) -> engine::Future<vondi::LabourSummary> {
            co_return vondi::LabourSummary{};
        })
        .autoDispose();

}  // namespace quillory
