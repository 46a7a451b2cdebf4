/*
 * Turns a material schedule and the tab's filters into the lists, totals and order text that the
 * material list shows. buildMaterialList narrows the groups step by step, by search text, then
 * tier, then selected share, and the section and card builders arrange groups of that kind for
 * display. Groups and usages are passed on as pointers into the schedule, so the schedule must
 * outlive the results and its vectors must not be changed meanwhile. Totals are gathered through
 * maps from a key to a vector index, which is why sorting comes only after the adding is done.
 */
#include "app/screens/assessments/tender/widgets/material/material_list_model.h"

#include "app/screens/assessments/widgets/line_items/qs_format.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace quillory {

namespace {

// Works byte by byte. The unsigned char parameter matters because std::tolower is undefined for
// negative values, which bytes of non-ASCII text can have where char is signed.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// For " a b " the first kept index is 1 and the last is 3, so the length is 3 - 1 + 1 = 3 and "a
// b" remains. Text of nothing but whitespace gives an empty string, which the search treats as no
// filter.
std::string trimmed(const std::string& text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// Returns a reference into the group, so the result is usable only as long as the group is.
const std::string& displayName(const vondi::MaterialListGroup& group) {
    return group.displayLabel.empty() ? group.label : group.displayLabel;
}

// The stable sort leaves equal amounts in their incoming order, so ties do not change places
// between rebuilds.
void sortLargestFirst(std::vector<MaterialShare>& shares) {
    std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.amount > b.amount; });
}

}  // namespace

double materialAmount(const vondi::MaterialListGroup& group, bool purchase) {
    return purchase ? group.purchaseTotal : group.sellCost;
}

// Groups without a family share one bucket with groups whose family is literally "other".
std::string materialFamilyKey(const vondi::MaterialListGroup& group) {
    return group.family.empty() ? "other" : group.family;
}

std::vector<MaterialShare> materialFamilyShares(const std::vector<const vondi::MaterialListGroup*>& groups,
                                                bool purchase) {
    std::vector<MaterialShare> shares;
    std::unordered_map<std::string, std::size_t> at;
    for (const auto* group : groups) {
        const std::string key = materialFamilyKey(*group);
        // The index stored is the size before the push, so it is where the new share lands. Timber
        // 10, steel 30, timber 5 gives timber index 0 and steel index 1, sums of 15 and 30, and
        // steel first after the sort. The label comes from the first group met in a family.
        auto [found, fresh] = at.emplace(key, shares.size());
        if (fresh) shares.push_back({key, group->familyLabel.empty() ? "Other" : group->familyLabel, 0});
        shares[found->second].amount += materialAmount(*group, purchase);
    }
    sortLargestFirst(shares);
    return shares;
}

// Sums usages rather than groups, since one group's usages can belong to different merchants. A
// usage without a purchase total adds 0 on the purchase basis, and a usage whose merchant key is
// not in the merchant list reaches no share.
std::vector<MaterialShare> materialMerchantShares(const std::vector<vondi::MaterialMerchant>& merchants,
                                                  const std::vector<const vondi::MaterialListGroup*>& groups,
                                                  bool purchase) {
    std::unordered_map<std::string, double> totals;
    for (const auto* group : groups)
        for (const auto& usage : group->children)
            totals[usage.merchantKey] += purchase ? usage.purchaseTotal.value_or(0) : usage.sellCost;
    std::vector<MaterialShare> shares;
    for (const auto& merchant : materialMerchantsOf(merchants, groups))
        shares.push_back({merchant.key, merchant.name, totals[merchant.key]});
    sortLargestFirst(shares);
    return shares;
}

// Keeps the order of the merchant list, which in turn decides ties in the merchant shares.
std::vector<vondi::MaterialMerchant> materialMerchantsOf(const std::vector<vondi::MaterialMerchant>& merchants,
                                                         const std::vector<const vondi::MaterialListGroup*>& groups) {
    std::set<std::string> named;
    for (const auto* group : groups)
        for (const auto& usage : group->children) named.insert(usage.merchantKey);
    std::vector<vondi::MaterialMerchant> out;
    for (const auto& merchant : merchants)
        if (named.count(merchant.key)) out.push_back(merchant);
    return out;
}

// Relies on the shares being sorted already. With seven shares the keys at indexes 5 and 6 are
// returned; with five or fewer the set is empty.
std::set<std::string> materialOtherKeys(const std::vector<MaterialShare>& shares) {
    std::set<std::string> keys;
    for (std::size_t i = 5; i < shares.size(); ++i) keys.insert(shares[i].key);
    return keys;
}

// Findings are loosely typed data, so the type of every value is checked before it is read, and an
// entry of another shape is passed over. The set drops a uid named by several findings.
std::set<std::string> materialConflictUids(const MaterialSchedule& schedule) {
    std::set<std::string> uids;
    for (const auto& finding : schedule.findings) {
        if (!finding.is_object()) continue;
        const auto* code = finding.findMember("code");
        const auto* list = finding.findMember("lineItemUids");
        if (!code || !code->is_string() || code->get<std::string>() != "MATERIAL_SPEC_CONFLICT") continue;
        if (!list || !list->is_array()) continue;
        for (const auto& uid : *list)
            if (uid.is_string()) uids.insert(uid.get<std::string>());
    }
    return uids;
}

MaterialListBuild buildMaterialList(const MaterialSchedule& schedule, const MaterialListTabState& state) {
    MaterialListBuild out;
    const std::string query = lower(trimmed(state.query));
    for (const auto& group : schedule.groups) {
        bool match = query.empty() || lower(displayName(group)).find(query) != std::string::npos ||
                     lower(group.label).find(query) != std::string::npos;
        // Line item names are searched only when neither group name matched. One hit keeps the
        // whole group, including its line items that do not match.
        for (std::size_t i = 0; !match && i < group.children.size(); ++i)
            match = lower(group.children[i].name).find(query) != std::string::npos;
        if (match) out.matching.push_back(&group);
    }
    for (const auto* group : out.matching)
        if (state.tier == "All" || group->tier == state.tier) out.tierGroups.push_back(group);
    const bool merchant = state.view == MaterialListView::merchant;
    // Shares are computed before the share selection is applied, so picking one share does not
    // make the others vanish from the breakdown.
    out.shares = merchant ? materialMerchantShares(schedule.merchants, out.tierGroups, state.purchase)
                          : materialFamilyShares(out.tierGroups, state.purchase);
    if (state.selectedShare) {
        // This key begins with a null character, so it stays distinct from the plain "other" key
        // of groups without a family.
        if (*state.selectedShare == kMaterialOtherKey) out.selectedKeys = materialOtherKeys(out.shares);
        else out.selectedKeys = {*state.selectedShare};
    }
    // In the merchant view the groups stay whole, because a group may be used by several
    // merchants. There the selection takes effect through selectedKeys in materialMerchantCards.
    if (!merchant && state.selectedShare) {
        for (const auto* group : out.tierGroups)
            if (out.selectedKeys.count(materialFamilyKey(*group))) out.visible.push_back(group);
    } else {
        out.visible = out.tierGroups;
    }
    out.conflicts = materialConflictUids(schedule);
    return out;
}

std::vector<MaterialFamilySection> materialFamilySections(const std::vector<const vondi::MaterialListGroup*>& groups,
                                                          bool purchase) {
    std::vector<MaterialFamilySection> families;
    std::unordered_map<std::string, std::size_t> at;
    // Runs parallel to families: entry i maps the categories of family i to their positions, so
    // the same category name in two families stays separate.
    std::vector<std::unordered_map<std::string, std::size_t>> categoryAt;
    for (const auto* group : groups) {
        const std::string key = materialFamilyKey(*group);
        auto [found, fresh] = at.emplace(key, families.size());
        if (fresh) {
            families.push_back({key, group->familyLabel.empty() ? "Other" : group->familyLabel, 0, 0, {}});
            categoryAt.emplace_back();
        }
        // Taken after the possible push_back, which could reallocate the vector and leave an
        // earlier reference dangling.
        auto& family = families[found->second];
        const double amount = materialAmount(*group, purchase);
        family.amount += amount;
        ++family.groupCount;
        auto [cat, newCat] = categoryAt[found->second].emplace(group->category, family.categories.size());
        if (newCat) {
            std::string label = !group->categoryLabel.empty() ? group->categoryLabel
                                : !group->category.empty()    ? group->category
                                                              : "Uncategorised";
            family.categories.push_back({group->category, std::move(label), 0, {}});
        }
        family.categories[cat->second].amount += amount;
        family.categories[cat->second].groups.push_back(group);
    }
    for (auto& family : families)
        std::stable_sort(family.categories.begin(), family.categories.end(),
                         [](const auto& a, const auto& b) { return a.amount > b.amount; });
    std::stable_sort(families.begin(), families.end(), [](const auto& a, const auto& b) {
        // When exactly one side is "other", the remaining family goes first whatever the amounts:
        // timber at 10 comes before "other" at 900.
        const bool aOther = a.key == "other", bOther = b.key == "other";
        if (aOther != bOther) return bOther;
        return a.amount > b.amount;
    });
    return families;
}

// Cards follow the merchant list's order, not amounts. Each card has its own vector of lines, but
// the pointers in it still refer to the schedule.
std::vector<MerchantCardLines> materialMerchantCards(const std::vector<vondi::MaterialMerchant>& merchants,
                                                     const std::vector<const vondi::MaterialListGroup*>& visible,
                                                     const std::set<std::string>& selectedKeys) {
    std::unordered_map<std::string, std::vector<MerchantLine>> lines;
    for (const auto* group : visible)
        for (const auto& usage : group->children) lines[usage.merchantKey].push_back({group, &usage});
    std::vector<MerchantCardLines> cards;
    for (const auto& merchant : merchants) {
        auto found = lines.find(merchant.key);
        if (found == lines.end() || found->second.empty()) continue;
        if (!selectedKeys.empty() && !selectedKeys.count(merchant.key)) continue;
        cards.push_back({merchant, found->second});
    }
    return cards;
}

std::string merchantOrderList(const vondi::MaterialMerchant& merchant, const std::vector<MerchantLine>& lines) {
    struct Entry {
        std::string identity;
        bool isOrder;
        std::string unit;
        double quantity;
    };
    std::vector<Entry> entries;
    // The unit and the order flag are part of the key, so quantities in different units, or gross
    // needs and real order quantities, are never added together. Two gross lines of 10 and 5 with
    // the same name and unit become one entry of 15.
    std::map<std::tuple<std::string, bool, std::string>, std::size_t> at;
    auto add = [&](std::string identity, bool isOrder, const std::string& unit, double quantity) {
        // The tuple copies the identity into the map key, so moving the string into the entry
        // afterwards leaves the key intact.
        auto [found, fresh] = at.emplace(std::tuple(identity, isOrder, unit), entries.size());
        if (fresh) entries.push_back({std::move(identity), isOrder, unit, 0});
        entries[found->second].quantity += quantity;
    };
    for (const auto& line : lines) {
        if (!line.group || !line.usage) continue;
        const auto& usage = *line.usage;
        // The empty check is needed because all_of is true for an empty range. A single purchase
        // of unknown quantity sends the whole usage to its gross quantity, so known purchases are
        // not counted on top of it.
        const bool known = !usage.purchases.empty() &&
                           std::all_of(usage.purchases.begin(), usage.purchases.end(),
                                       [](const auto& bought) { return bought.quantityKnown; });
        if (!known) {
            add(displayName(*line.group), false, line.group->unit, usage.quantity);
            continue;
        }
        for (const auto& bought : usage.purchases) {
            std::string identity = bought.materialName.empty() ? displayName(*line.group) : bought.materialName;
            // Brand, product id and pack size become part of the identity, so variants of one
            // material are listed separately.
            for (const std::string* part : {&bought.brand, &bought.productId, &bought.packSize})
                if (!part->empty()) identity += " · " + *part;
            if (!bought.supplier.empty()) identity += " · source: " + bought.supplier;
            add(std::move(identity), true, bought.unit, bought.quantity);
        }
    }
    const QsFormat format;
    std::string text = merchant.name + " — order list";
    for (const auto& entry : entries) {
        const std::optional<std::string> unit =
            entry.unit.empty() ? std::nullopt : std::optional<std::string>(entry.unit);
        text += "\n• " + entry.identity + ": " + format.quantity(unit, entry.quantity);
        const std::string shown = QsFormat::displayUnit(unit);
        // Without a unit to show, the space is left out too.
        if (!shown.empty()) text += " " + shown;
        if (!entry.isOrder) text += " (gross requirement; order quantity unavailable)";
    }
    return text;
}

}  // namespace quillory
