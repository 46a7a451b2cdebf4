#pragma once

// What the material list shows, worked out from a schedule and the tab's
// filters without any widget: matching, tiers, shares, families, merchants
// and the order list text.

#include "app/services/api/resource_schedule_api.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The service's tier code for a group matched by the product details stored on its rows (its text is
// the service's, not ours).
inline constexpr std::string_view kExactMatchTier = "SPEC";

enum class MaterialListView { materials, merchant, category };

struct MaterialShare {
    std::string key;
    std::string label;
    double amount = 0;
};

// The share key that gathers every share after the first five.
inline const std::string kMaterialOtherKey = std::string(1, '\0') + "other";

// The filters and selections the tab keeps for as long as it lives.
struct MaterialListTabState {
    bool purchase = false;
    MaterialListView view = MaterialListView::materials;
    std::string tier = "All";
    std::string query;
    std::optional<std::string> selectedShare;
    std::set<std::string> expandedGroups;
    std::set<std::string> collapsedFamilies;
    // The family key, "/" and the category.
    std::set<std::string> collapsedCategories;
    std::set<std::string> expandedMerchants;
    std::set<std::string> selectedUsages;

    void setView(MaterialListView next) {
        if (next != view) selectedShare.reset();
        view = next;
    }
};

// Some purchase, or a purchase total that is not zero.
bool materialHasPurchasePrice(const vondi::MaterialListGroup& group);
// Who provides the material on site, largest amount first ("unassigned" and zero amounts left out).
std::vector<std::string> materialSuppliedBy(const vondi::MaterialListGroup& group);
// The display label, else the label.
const std::string& materialDisplayName(const vondi::MaterialListGroup& group);
// The sell rate, or a range "low–high" when they are 0.005 or more apart; none unless both are given.
std::optional<std::string> materialRate(const vondi::MaterialListGroup& group);
// Only an http or https address with a host opens as a product source.
std::optional<std::string> materialSourceUri(std::string_view text);

// The match-quality tiers in their order, with chip label and tooltip.
struct MaterialTier {
    const char* code;
    const char* label;
    const char* tooltip;
};
const std::vector<MaterialTier>& materialTiers();

struct MerchantLine {
    const vondi::MaterialListGroup* group = nullptr;
    const vondi::MaterialUsage* usage = nullptr;
};

double materialAmount(const vondi::MaterialListGroup& group, bool purchase);
// The family, or "other" when it has none.
std::string materialFamilyKey(const vondi::MaterialListGroup& group);

// Largest first; families in first-met order before the sort.
std::vector<MaterialShare> materialFamilyShares(const std::vector<const vondi::MaterialListGroup*>& groups,
                                                bool purchase);
std::vector<MaterialShare> materialMerchantShares(const std::vector<vondi::MaterialMerchant>& merchants,
                                                  const std::vector<const vondi::MaterialListGroup*>& groups,
                                                  bool purchase);
std::vector<vondi::MaterialMerchant> materialMerchantsOf(const std::vector<vondi::MaterialMerchant>& merchants,
                                                         const std::vector<const vondi::MaterialListGroup*>& groups);
// The keys of the shares after the first five.
std::set<std::string> materialOtherKeys(const std::vector<MaterialShare>& shares);
// The uids named by the schedule's findings of stored product details that disagree with a line's name.
std::set<std::string> materialConflictUids(const MaterialSchedule& schedule);

struct MaterialListBuild {
    std::vector<const vondi::MaterialListGroup*> matching;
    std::vector<const vondi::MaterialListGroup*> tierGroups;
    std::vector<MaterialShare> shares;
    std::set<std::string> selectedKeys;
    std::vector<const vondi::MaterialListGroup*> visible;
    std::set<std::string> conflicts;
};
MaterialListBuild buildMaterialList(const MaterialSchedule& schedule, const MaterialListTabState& state);

struct MaterialCategorySection {
    std::string key;
    std::string label;
    double amount = 0;
    std::vector<const vondi::MaterialListGroup*> groups;
};
struct MaterialFamilySection {
    std::string key;
    std::string label;
    double amount = 0;
    std::size_t groupCount = 0;
    std::vector<MaterialCategorySection> categories;
};
// Families by amount with "other" last; categories by amount.
std::vector<MaterialFamilySection> materialFamilySections(const std::vector<const vondi::MaterialListGroup*>& groups,
                                                          bool purchase);

struct MerchantCardLines {
    vondi::MaterialMerchant merchant;
    std::vector<MerchantLine> lines;
};
// The merchants with lines among the visible groups, limited to the selected keys when there are any.
std::vector<MerchantCardLines> materialMerchantCards(const std::vector<vondi::MaterialMerchant>& merchants,
                                                     const std::vector<const vondi::MaterialListGroup*>& visible,
                                                     const std::set<std::string>& selectedKeys);

// The merchant's order list as plain text, without a final line break.
std::string merchantOrderList(const vondi::MaterialMerchant& merchant, const std::vector<MerchantLine>& lines);

}  // namespace quillory
