#include "app/screens/assessments/tender/widgets/material/material_list_model.h"

#include "app/screens/assessments/widgets/line_items/qs_format.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace quillory {

const std::vector<MaterialTier>& materialTiers() {
    static const std::vector<MaterialTier> tiers = {
        {kExactMatchTier.data(), "Exact product", "Grouped by the product details stored on its rows"},
        {"PARSED", "Product from name", "Grouped by the product details read from its rows' names"},
        {"NAME", "Name only", "Grouped by name and unit only — the product details are incomplete"},
        {"SINGLE", "Unmatched", "Could not be grouped with any other row"}};
    return tiers;
}

bool materialHasPurchasePrice(const vondi::MaterialListGroup& group) {
    return !group.purchases.empty() || group.purchaseTotal != 0;
}

std::vector<std::string> materialSuppliedBy(const vondi::MaterialListGroup& group) {
    std::vector<std::pair<std::string, double>> parties;
    for (const auto& [name, amount] : group.suppliedBy) {
        if (name == "unassigned" || amount == 0 || std::isnan(amount)) continue;
        parties.emplace_back(name, amount);
    }
    std::stable_sort(parties.begin(), parties.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> names;
    for (auto& party : parties) names.push_back(std::move(party.first));
    return names;
}

const std::string& materialDisplayName(const vondi::MaterialListGroup& group) {
    return group.displayLabel.empty() ? group.label : group.displayLabel;
}

std::optional<std::string> materialRate(const vondi::MaterialListGroup& group) {
    if (!group.minRate || !group.maxRate) return std::nullopt;
    const QsFormat format;
    if (std::abs(*group.maxRate - *group.minRate) >= 0.005)
        return format.rate(*group.minRate) + "–" + format.rate(*group.maxRate);
    return format.rate(*group.minRate);
}

std::optional<std::string> materialSourceUri(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string owned(text);
    GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    const char* host = g_uri_get_host(uri);
    const bool accepted = (scheme == "https" || scheme == "http") && host && *host != '\0';
    g_uri_unref(uri);
    if (!accepted) return std::nullopt;
    return owned;
}

}  // namespace quillory
