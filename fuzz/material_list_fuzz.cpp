// Arbitrary bytes as a material schedule through every reader of the
// material list, and as a product-source address.

#include "app/screens/assessments/tender/widgets/material/material_list_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace quillory;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)materialSourceUri(text);
    MaterialSchedule schedule;
    try {
        schedule = MaterialSchedule::fromJson(vondi::Json::parse(text));
    } catch (...) {
        return 0;
    }
    std::vector<const vondi::MaterialListGroup*> groups;
    for (const auto& group : schedule.groups) {
        groups.push_back(&group);
        (void)materialSuppliedBy(group);
        (void)materialRate(group);
        (void)materialHasPurchasePrice(group);
        for (const auto& bought : group.purchases) (void)materialSourceUri(bought.sourceUrl);
    }
    for (bool purchase : {false, true}) {
        (void)materialFamilyShares(groups, purchase);
        (void)materialFamilySections(groups, purchase);
        const auto shares = materialMerchantShares(schedule.merchants, groups, purchase);
        (void)materialOtherKeys(shares);
    }
    MaterialListTabState state;
    state.query = size > 2 ? std::string(text.substr(0, 2)) : std::string();
    state.selectedShare = kMaterialOtherKey;
    for (auto view : {MaterialListView::materials, MaterialListView::merchant, MaterialListView::category}) {
        state.view = view;
        (void)buildMaterialList(schedule, state);
    }
    for (const auto& card : materialMerchantCards(schedule.merchants, groups, {}))
        (void)merchantOrderList(card.merchant, card.lines);
    return 0;
}
